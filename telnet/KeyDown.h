#pragma once
// What the terminal does with a key before the platform turns it into a character: function
// and cursor keys become sequences, letters become (control) characters, the circumflex and
// diaeresis dead keys accent the next vowel, and the rest is left to character translation.

#include "KeyTables.h"

#include <QString>
#include <cstdint>

namespace corvane {

// Windows virtual key codes the terminal looks at.
namespace vk {
inline constexpr int Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18,
                     Escape = 27, Prior = 33, Next = 34, End = 35, Home = 36, Left = 37, Up = 38,
                     Right = 39, Down = 40, Insert = 45, Delete = 46, A = 65, Z = 90, Numpad0 = 96,
                     Multiply = 106, Add = 107, Subtract = 109, Decimal = 110, Divide = 111,
                     F1 = 112, Oem6 = 221;
} // namespace vk

// Which dead key a key is, when the platform says so (the same virtual key carries both on
// French layouts, where Shift picks the diaeresis).
enum class TDeadKey { Unknown, Circumflex, Diaeresis };

struct TKeyDown {
    int VirtKey = 0;
    char16_t Char = 0; // the low 8 bits of VirtKey
    TShiftState Shift;
    bool ShiftLock = false; // Caps Lock on
    std::uint8_t ScanCode = 0;
    bool Ext = false;
    TDeadKey Dead = TDeadKey::Unknown;
};

struct TKeyAction {
    enum Kind {
        Unhandled, // normal character translation goes on
        Consumed,  // nothing more happens
        KeyBuffer, // Text goes to the control's key buffer
        KeyPress,  // Char goes to the control's key press
        Describe,  // Text is the key's definition, for the clipboard and a box
    };
    Kind Action = Unhandled;
    QString Text;
    char16_t Char = 0;
};

class TKeyInterpreter {
public:
    // Steps after the key-down hook: the definition display, the function-key table, then the
    // keys the terminal types itself.
    TKeyAction KeyDown(const TKeyDown& Key, int FKeys);

    bool CircumflexPending() const { return circumflex_; }
    bool DiaeresisPending() const { return diaeresis_; }

    // One switch for the whole program: Ctrl+Alt+keypad * arms it in any terminal.
    static bool DefinitionArmed;

private:
    TKeyAction Letter(const TKeyDown& Key);
    bool circumflex_ = false;
    bool diaeresis_ = false;
};

// "48, ssShift , TRUE, '\x1B[A'": the key as it would be written in a key table file.
QString DescribeKey(std::uint16_t ScanCode, TShiftState Shift, bool Ext, const TFuncKey* Entry);

} // namespace corvane
