#include "KeyDown.h"

namespace corvane {

bool TKeyInterpreter::DefinitionArmed = false;

namespace {

constexpr std::uint8_t ScKeypadMultiply = 0x37;

constexpr char16_t Vowels[] = u"aeiou";
constexpr char16_t WithCircumflex[] = u"\u00e2\u00ea\u00ee\u00f4\u00fb";
constexpr char16_t WithDiaeresis[] = u"\u00e4\u00eb\u00ef\u00f6\u00fc";

int VowelIndex(char16_t ch) {
    for (int i = 0; i < 5; ++i)
        if (Vowels[i] == ch)
            return i;
    return -1;
}

bool IsModifierKey(int virtKey) {
    return virtKey == vk::Shift || virtKey == vk::Control || virtKey == vk::Menu;
}

// Printable in a key table file as it is; everything else (quote and backslash included)
// is written as \x and two hex digits.
bool PrintsAsItself(char16_t ch) {
    return (ch >= ' ' && ch <= '&') || (ch >= '(' && ch <= '[') || (ch >= ']' && ch <= '~');
}

} // namespace

TKeyAction TKeyInterpreter::KeyDown(const TKeyDown& Key, int FKeys) {
    const TFuncKeyTable table = FuncKeyTable(FKeys);
    if (!IsModifierKey(Key.VirtKey)) {
        if (Key.ScanCode == ScKeypadMultiply && Key.Shift == TShiftState{ssCtrl, ssAlt} &&
            !Key.Ext) {
            DefinitionArmed = true;
            return {TKeyAction::Consumed, {}, 0};
        }
        if (DefinitionArmed) {
            DefinitionArmed = false;
            const TFuncKey* entry = FindFuncKey(table, Key.ScanCode, Key.Shift, Key.Ext);
            return {TKeyAction::Describe, DescribeKey(Key.ScanCode, Key.Shift, Key.Ext, entry), 0};
        }
        if (const TFuncKey* entry = FindFuncKey(table, Key.ScanCode, Key.Shift, Key.Ext))
            return {TKeyAction::KeyBuffer,
                    QString::fromUtf16(entry->Value.data(), qsizetype(entry->Value.size())), 0};
    }
    switch (Key.VirtKey) {
    case vk::Back:
    case vk::Tab:
    case vk::Return:
    case vk::Escape:
        return {TKeyAction::KeyPress, {}, Key.Char};
    case vk::Oem6:
        if (Key.Shift.Contains(ssAlt))
            return {};
        if (Key.Dead == TDeadKey::Diaeresis ||
            (Key.Dead == TDeadKey::Unknown && Key.Shift.Contains(ssShift)))
            diaeresis_ = true;
        else
            circumflex_ = true;
        return {TKeyAction::Consumed, {}, 0};
    default:
        break;
    }
    if (Key.VirtKey >= vk::Prior && Key.VirtKey <= vk::Down) {
        // The keypad's arrows with Num Lock off arrive without the extended flag.
        if (const TFuncKey* entry = FindFuncKey(table, Key.ScanCode, Key.Shift, true))
            return {TKeyAction::KeyBuffer,
                    QString::fromUtf16(entry->Value.data(), qsizetype(entry->Value.size())), 0};
        return {};
    }
    if (Key.VirtKey >= vk::A && Key.VirtKey <= vk::Z)
        return Letter(Key);
    return {};
}

TKeyAction TKeyInterpreter::Letter(const TKeyDown& Key) {
    char16_t ch = Key.Char;
    if (Key.Shift.Contains(ssCtrl))
        ch = ch & 31;
    else if (!Key.ShiftLock && !Key.Shift.Contains(ssShift))
        ch = ch - 'A' + 'a';
    // A pending accent lasts for one letter: a letter it does not fit loses it.
    const int vowel = VowelIndex(ch);
    if (circumflex_ && vowel >= 0)
        ch = WithCircumflex[vowel];
    else if (diaeresis_ && vowel >= 0)
        ch = WithDiaeresis[vowel];
    circumflex_ = false;
    diaeresis_ = false;
    return {TKeyAction::KeyPress, {}, ch};
}

QString DescribeKey(std::uint16_t ScanCode, TShiftState Shift, bool Ext, const TFuncKey* Entry) {
    static constexpr const char* Names[] = {"ssShift ", "ssAlt ",    "ssCtrl ",  "ssLeft ",
                                            "ssRight ", "ssMiddle ", "ssDouble "};
    QString text = QStringLiteral("%1, ").arg(ScanCode, 2, 16, QLatin1Char('0')).toUpper();
    if (Shift.Empty())
        text += QStringLiteral("ssNormal");
    for (int item = ssShift; item <= ssDouble; ++item)
        if (Shift.Contains(TShiftStateItem(item)))
            text += QLatin1String(Names[item]);
    text += Ext ? QStringLiteral(", TRUE") : QStringLiteral(", FALSE");
    if (Entry) {
        text += QStringLiteral(", '");
        for (char16_t ch : Entry->Value) {
            if (PrintsAsItself(ch))
                text += QChar(ch);
            else
                text += QStringLiteral("\\x") +
                        QStringLiteral("%1").arg(int(ch), 2, 16, QLatin1Char('0')).toUpper();
        }
        text += QLatin1Char('\'');
    }
    return text;
}

} // namespace corvane
