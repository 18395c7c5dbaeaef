#pragma once
// The terminal's function-key tables: which keys send which sequences to the host. A key is
// matched on its PC scan code, its exact modifier set and its extended-key flag.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

namespace corvane {

enum TShiftStateItem : std::uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };

class TShiftState {
public:
    constexpr TShiftState() = default;
    constexpr TShiftState(std::initializer_list<TShiftStateItem> items) {
        for (TShiftStateItem item : items)
            Include(item);
    }
    constexpr bool Contains(TShiftStateItem item) const { return (Bits & Bit(item)) != 0; }
    constexpr void Include(TShiftStateItem item) { Bits |= Bit(item); }
    constexpr void Exclude(TShiftStateItem item) { Bits &= ~Bit(item); }
    constexpr bool Empty() const { return Bits == 0; }
    friend constexpr bool operator==(TShiftState, TShiftState) = default;

private:
    static constexpr unsigned Bit(TShiftStateItem item) { return 1u << item; }
    unsigned Bits = 0;
};

struct TFuncKey {
    // Wider than a byte: two entries of table 0 carry codes no key produces.
    std::uint16_t ScanCode;
    TShiftState Shift;
    bool Ext;
    std::u16string_view Value;
};

using TFuncKeyTable = std::span<const TFuncKey>;

// Tables 0, 1 and 2; any other number gives table 1.
TFuncKeyTable FuncKeyTable(int FKeys);

// The first entry whose scan code, modifiers and extended flag all equal the key's, or null.
const TFuncKey* FindFuncKey(TFuncKeyTable Table, std::uint16_t ScanCode, TShiftState Shift,
                            bool Ext);

} // namespace corvane
