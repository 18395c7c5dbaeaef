#pragma once
// Draws screen codes 0-255 as code page 437 characters in a given font, placing every glyph at
// its cell's left edge whatever the font's own advance is.

#include <QFont>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <array>
#include <cstdint>

class QPainter;

namespace corvane {

class TTerminalGlyphs {
public:
    explicit TTerminalGlyphs(const QFont& Font);

    int Ascent() const { return ascent_; }
    // Codes[i] is drawn with its left edge at Xs[i] on the baseline.
    void Draw(QPainter& Painter, const std::uint8_t* Codes, const int* Xs, int Count, int Baseline);

private:
    QFont font_;
    QRawFont raw_;
    std::array<quint32, 256> index_{};
    // Codes the font has no glyph for are drawn through font fallback instead.
    std::array<bool, 256> fallback_{};
    std::array<bool, 256> blank_{};
    int ascent_ = 0;
    QList<quint32> runIndexes_;
    QList<QPointF> runPositions_;
};

} // namespace corvane
