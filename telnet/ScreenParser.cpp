// From received characters to actions: the literal counter, translation, the control
// characters, and collecting the characters of an escape sequence until its final one.

#include "EmulVT.h"

namespace corvane {

namespace {

// Finals that end a sequence right after ESC.
constexpr bool IsFinalAlone(char16_t c) {
    switch (c) {
    case '7':
    case '8':
    case '<':
    case '=':
    case '>':
    case 'D':
    case 'E':
    case 'H':
    case 'M':
        return true;
    default:
        return false;
    }
}

// ESC ( ) * + designate a character set with the next character, whatever it is.
constexpr bool IsDesignation(char c) {
    return c == '(' || c == ')' || c == '*' || c == '+';
}

constexpr bool IsIntermediate(char16_t c) {
    return c == '(' || c == ')' || c == '*' || c == '+' || c == '[';
}

constexpr bool IsParameter(char16_t c) {
    return c == ' ' || (c >= '0' && c <= '9') || c == ';' || c == '?';
}

} // namespace

void TScreen::WriteChar(char16_t Ch) {
    if (CntLiteral_ > 0) {
        WriteLiteral(Ch);
        return;
    }
    if (TranslateInput)
        Ch = (*XlatInputTable)[Ch & 0xFF];
    if (EscFlag_) {
        CollectEscape(Ch);
        return;
    }
    // Everything from the space up, and the control codes without a meaning here, is shown.
    if (Ch >= ' ')
        WritePrintable(Ch);
    else
        ExecuteControl(Ch);
}

void TScreen::WriteStr(std::u16string_view S) {
    for (char16_t ch : S)
        WriteChar(ch);
}

void TScreen::WriteStr(std::string_view S) {
    for (char ch : S)
        WriteChar(static_cast<unsigned char>(ch));
}

void TScreen::ExecuteControl(char16_t Ch) {
    switch (Ch) {
    case 0: // NUL
        break;
    case 7: // BEL
        NotificationSound();
        break;
    case 8: // BS
        if (Col_ > 0)
            --Col_;
        break;
    case 9: // HT
        Tab();
        break;
    case 10: // LF
        LineFeed();
        if (AutoCR)
            Col_ = 0;
        break;
    case 13: // CR
        Col_ = 0;
        if (AutoLF)
            LineFeed();
        break;
    case 14: // SO: line drawing
        XlatInputTable = &GraphicsXlatTable;
        XlatOutputTable = &GraphicsXlatTable;
        break;
    case 15: // SI: back to text
        XlatInputTable = &AsciiXlatTable;
        XlatOutputTable = &AsciiXlatTable;
        break;
    case 27: // ESC
        EscLength_ = 0;
        EscFlag_ = true;
        break;
    default:
        WritePrintable(Ch);
        break;
    }
}

void TScreen::CollectEscape(char16_t Ch) {
    const bool ends = (EscLength_ == 0 && IsFinalAlone(Ch)) ||
                      (EscLength_ == 1 && IsDesignation(EscBuffer_[0])) ||
                      !(IsParameter(Ch) || (EscLength_ == 0 && IsIntermediate(Ch)));
    if (!ends) {
        EscBuffer_[EscLength_++] = static_cast<char>(Ch);
        if (EscLength_ > 79) {
            // Runaway parameters: drop the sequence and let the user hear it.
            EscLength_ = 0;
            EscFlag_ = false;
            NotificationSound();
        }
        return;
    }
    // The state is reset first so that a handler called from the sequence may write again.
    const std::string_view buffer(EscBuffer_.data(), EscLength_);
    EscLength_ = 0;
    EscFlag_ = false;
    ExecuteSequence(buffer, Ch);
}

void TScreen::NotificationSound() {
    if (OnNotificationSound)
        OnNotificationSound(*this);
}

} // namespace corvane
