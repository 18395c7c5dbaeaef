#pragma once
// X11 and Wayland report their own key codes, not the PC scan codes the function-key tables
// are written in, so each Qt key is given the virtual key, scan code and extended flag that a
// PC keyboard reports for it.

#include "KeyDown.h"

#include <cstdint>

namespace corvane {

struct TPcKey {
    int VirtKey = 0;
    std::uint8_t ScanCode = 0;
    bool Ext = false;
    TDeadKey Dead = TDeadKey::Unknown;
};

// Keypad is Qt's keypad modifier: the keypad's keys share scan codes with the main block and
// the cursor block. A key without a PC counterpart gives virtual key 0 and scan code 0.
TPcKey PcKeyFor(int QtKey, bool Keypad);

} // namespace corvane
