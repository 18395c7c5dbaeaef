#include "TerminalGlyphs.h"

#include "Cp437.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>

namespace corvane {

TTerminalGlyphs::TTerminalGlyphs(const QFont& Font)
    : font_(Font), raw_(QRawFont::fromFont(Font)), ascent_(QFontMetrics(Font).ascent()) {
    for (int code = 0; code < 256; ++code) {
        const char16_t ch = Cp437ToUnicode(std::uint8_t(code));
        blank_[code] = ch == u' ' || ch == u'\u00A0';
        const QList<quint32> indexes =
            raw_.isValid() ? raw_.glyphIndexesForString(QString(QChar(ch))) : QList<quint32>();
        index_[code] = indexes.isEmpty() ? 0 : indexes.front();
        fallback_[code] = !blank_[code] && index_[code] == 0;
    }
}

void TTerminalGlyphs::Draw(QPainter& Painter, const std::uint8_t* Codes, const int* Xs, int Count,
                           int Baseline) {
    runIndexes_.clear();
    runPositions_.clear();
    for (int i = 0; i < Count; ++i) {
        const std::uint8_t code = Codes[i];
        if (blank_[code])
            continue;
        if (fallback_[code]) {
            Painter.setFont(font_);
            Painter.drawText(QPointF(Xs[i], Baseline), QString(QChar(Cp437ToUnicode(code))));
            continue;
        }
        runIndexes_.append(index_[code]);
        runPositions_.append(QPointF(Xs[i], Baseline));
    }
    if (runIndexes_.isEmpty())
        return;
    QGlyphRun run;
    run.setRawFont(raw_);
    run.setGlyphIndexes(runIndexes_);
    run.setPositions(runPositions_);
    Painter.drawGlyphRun(QPointF(0, 0), run);
}

} // namespace corvane
