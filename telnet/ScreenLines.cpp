// The rows of the screen and the history behind them: addressing, resizing and scrolling.
//
// Lines_ holds RowCount + BackRowCount lines. Row r sits at position RowCount - 1 - r, so the
// last screen row is at position 0 and the history (rows -1, -2, ...) follows the first screen
// row, newest first. Scrolling moves line objects, never cell contents.

#include "EmulVT.h"

#include <algorithm>

namespace corvane {

TScreen::TScreen() {
    Reallocate();
}

int TScreen::Position(int Row) const {
    const int last = static_cast<int>(Lines_.size()) - 1;
    return std::clamp(RowCount_ - 1 - Row, 0, last);
}

TLine& TScreen::Lines(int Row) {
    return *Lines_[static_cast<std::size_t>(Position(Row))];
}

const TLine& TScreen::Lines(int Row) const {
    return *Lines_[static_cast<std::size_t>(Position(Row))];
}

void TScreen::Reallocate() {
    const auto total = static_cast<std::size_t>(RowCount_ + BackRowCount_);
    Lines_.resize(total);
    for (auto& line : Lines_) {
        if (!line)
            line = std::make_unique<TLine>();
    }
}

void TScreen::SetRowCount(int Count) {
    Count = std::max(Count, 1);
    if (Count == RowCount_)
        return;
    RowCount_ = Count;
    Reallocate();
    // Rows now stand elsewhere, so the changed region no longer names the right cells.
    AllInvalid = true;
    ScrollRowBottom_ = RowCount_ - 1;
    // A smaller screen must not leave the cursor or the region's top outside it.
    if (ScrollRowTop_ > ScrollRowBottom_)
        ScrollRowTop_ = 0;
    Row_ = std::min(Row_, RowCount_ - 1);
}

void TScreen::SetBackRowCount(int Count) {
    Count = std::max(Count, 0);
    if (Count == BackRowCount_)
        return;
    BackRowCount_ = Count;
    Reallocate();
    AllInvalid = true;
    // A smaller history forgets its oldest lines rather than pointing past them.
    BackEndRow_ = std::max(BackEndRow_, -std::max(BackRowCount_ - 1, 0));
}

void TScreen::SetColCount(int Count) {
    ColCount_ = std::clamp(Count, 1, MaxColCount);
}

void TScreen::SetCursor(int Col, int Row) {
    Col_ = std::clamp(Col, 0, ColCount_ - 1);
    Row_ = std::clamp(Row, 0, RowCount_ - 1);
}

void TScreen::ClearScreen() {
    BlankRows(0, RowCount_ - 1, Attribute);
    Row_ = 0;
    Col_ = 0;
    AllInvalid = true;
}

void TScreen::ResetChanged() {
    AllInvalid = false;
    ChangedRowMin = 9999;
    ChangedRowMax = -1;
    ChangedColMin = 9999;
    ChangedColMax = -1;
}

void TScreen::BlankRows(int First, int Last, std::uint8_t attribute) {
    for (int row = First; row <= Last; ++row)
        Lines(row).Clear(attribute);
}

// Rows First..Last (First <= Last, both on the screen) turn by Count: down moves row i to
// row i + Count and the bottom Count rows come round to the top; up is the reverse.
void TScreen::RotateRows(int First, int Last, int Count, bool Down) {
    // Higher rows sit at lower positions.
    const auto begin = Lines_.begin() + Position(Last);
    const auto end = Lines_.begin() + Position(First) + 1;
    std::rotate(begin, Down ? begin + Count : end - Count, end);
}

// SU: the top row of the region leaves it (into the history when there is one), the rest move
// up, and a blank line with the default attribute enters at the bottom.
void TScreen::ScrollUp() {
    ScrollRegionUp(ScrollRowTop_, ScrollRowBottom_);
    AllInvalid = true;
}

void TScreen::ScrollRegionUp(int Top, int Bottom) {
    const std::size_t top = static_cast<std::size_t>(Position(Top));
    const std::size_t bottom = static_cast<std::size_t>(Position(Bottom));
    std::unique_ptr<TLine> reused;
    if (BackRowCount_ > 0) {
        if (-BackEndRow_ < BackRowCount_ - 1)
            --BackEndRow_;
        // The oldest history line, or the unused one just past it while the history has room.
        // With room for no history at all (BackRowCount 1) that is the one spare line.
        const auto oldest = static_cast<std::size_t>(RowCount_ - 1 - std::min(BackEndRow_, -1));
        const auto newest = static_cast<std::size_t>(RowCount_);
        reused = std::move(Lines_[oldest]);
        std::move_backward(Lines_.begin() + static_cast<std::ptrdiff_t>(newest),
                           Lines_.begin() + static_cast<std::ptrdiff_t>(oldest),
                           Lines_.begin() + static_cast<std::ptrdiff_t>(oldest) + 1);
        TLine& leaving = *Lines_[top];
        if (Options.Contains(vtoBackColor)) {
            const auto background = static_cast<std::uint8_t>(BackColor << 4);
            for (int col = 0; col < ColCount_; ++col)
                leaving.Att[col] =
                    static_cast<std::uint8_t>((leaving.Att[col] & 0x8F) | background);
        }
        Lines_[newest] = std::move(Lines_[top]);
    } else {
        reused = std::move(Lines_[top]);
    }
    std::move_backward(Lines_.begin() + static_cast<std::ptrdiff_t>(bottom),
                       Lines_.begin() + static_cast<std::ptrdiff_t>(top),
                       Lines_.begin() + static_cast<std::ptrdiff_t>(top) + 1);
    reused->Clear(DefaultAttribute);
    Lines_[bottom] = std::move(reused);
}

// The reverse of ScrollUp inside the region; the history is not touched.
void TScreen::ScrollDown() {
    RotateRows(ScrollRowTop_, ScrollRowBottom_, 1, true);
    Lines(ScrollRowTop_).Clear(DefaultAttribute);
    AllInvalid = true;
}

// Before a full clear the screen may be kept in the history, but only when the history can
// hold a whole screen. Every row scrolls off in order, so the last screen row becomes the
// newest history line.
void TScreen::CopyScreenToHistory() {
    if (BackRowCount_ < RowCount_)
        return;
    for (int count = 0; count < RowCount_; ++count)
        ScrollRegionUp(0, RowCount_ - 1);
}

} // namespace corvane
