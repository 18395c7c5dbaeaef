// Scan codes are the PC keyboard's set 1 make codes; the cursor block and the keypad share
// codes and differ only in the extended flag.

#include "KeyTables.h"

#include <array>

namespace corvane {

namespace {

constexpr TShiftState Plain{};
constexpr TShiftState WithShift{ssShift};
constexpr TShiftState WithCtrl{ssCtrl};

// Scan codes of the keys the tables name.
enum : std::uint16_t {
    ScTab = 0x0F,
    ScEnter = 0x1C,
    ScF1 = 0x3B,
    ScF2,
    ScF3,
    ScF4,
    ScF5,
    ScF6,
    ScF7,
    ScF8,
    ScF9,
    ScF10,
    ScHome = 0x47,
    ScUp = 0x48,
    ScPageUp = 0x49,
    ScLeft = 0x4B,
    ScRight = 0x4D,
    ScEnd = 0x4F,
    ScDown = 0x50,
    ScPageDown = 0x51,
    ScInsert = 0x52,
    ScDelete = 0x53,
    ScF11 = 0x57,
    ScF12 = 0x58,
    // Codes that no key produces; table 0 still lists them.
    ScUnreachable1 = 0x2026,
    ScUnreachable2 = 0x2020,
};

// Cursor, editing and function keys as a Linux console sends them (table 0 differs).
constexpr TFuncKey Table1[] = {
    {ScUp, Plain, true, u"\x1b[A"},      {ScDown, Plain, true, u"\x1b[B"},
    {ScRight, Plain, true, u"\x1b[C"},   {ScLeft, Plain, true, u"\x1b[D"},
    {ScPageUp, Plain, true, u"\x1b[5~"}, {ScPageDown, Plain, true, u"\x1b[6~"},
    {ScInsert, Plain, true, u"\x1b[2~"}, {ScDelete, Plain, true, u"\x7f"},
    {ScF1, Plain, false, u"\x1bOP"},     {ScF2, Plain, false, u"\x1bOQ"},
    {ScF3, Plain, false, u"\x1bOR"},     {ScF4, Plain, false, u"\x1bOS"},
    {ScF11, Plain, false, u"\x1b[28~"},  {ScF12, Plain, false, u"\x1b[29~"},
    {ScEnter, Plain, false, u"\r\n"},
};

constexpr TFuncKey Table0[] = {
    {ScUp, Plain, true, u"\x1b[A"},
    {ScDown, Plain, true, u"\x1b[B"},
    {ScRight, Plain, true, u"\x1b[C"},
    {ScLeft, Plain, true, u"\x1b[D"},
    {ScPageUp, Plain, true, u"\x1b[I"},
    {ScPageDown, Plain, true, u"\x1b[G"},
    {ScHome, Plain, true, u"\x1b[H"},
    {ScEnd, Plain, true, u"\x1b[F"},
    {ScInsert, Plain, true, u"\x1b[L"},
    {ScDelete, Plain, true, u"\x7f"},
    {ScTab, Plain, false, u"\x1b[Z"},
    {ScF1, Plain, false, u"\x1b[M"},
    {ScF2, Plain, false, u"\x1b[N"},
    {ScF3, Plain, false, u"\x1b[O"},
    {ScF4, Plain, false, u"\x1b[P"},
    {ScF5, Plain, false, u"\x1b[Q"},
    {ScF6, Plain, false, u"\x1b[R"},
    {ScF7, Plain, false, u"\x1b[S"},
    {ScF8, Plain, false, u"\x1b[T"},
    {ScF9, Plain, false, u"\x1b[U"},
    {ScF10, Plain, false, u"\x1b[V"},
    {ScUnreachable1, Plain, false, u"\x1b[W"},
    {ScUnreachable2, Plain, false, u"\x1b[X"},
    {ScF1, WithShift, false, u"\x1b[V"},
    {ScF2, WithShift, false, u"\x1b[Z"},
    {ScF3, WithShift, false, u"\x1b[a"},
    {ScF4, WithShift, false, u"\x1b[b"},
    {ScF5, WithShift, false, u"\x1b[c"},
    {ScF6, WithShift, false, u"\x1b[d"},
    {ScF7, WithShift, false, u"\x1b[e"},
    {ScF8, WithShift, false, u"\x1b[f"},
    {ScF9, WithShift, false, u"\x1b[g"},
    {ScF10, WithShift, false, u"\x1b[h"},
    {ScUnreachable1, WithShift, false, u"\x1b[i"},
    {ScUnreachable2, WithShift, false, u"\x1b[j"},
    {ScF1, WithCtrl, false, u"\x1b[k"},
    {ScF2, WithCtrl, false, u"\x1b[l"},
    {ScF3, WithCtrl, false, u"\x1b[m"},
    {ScF4, WithCtrl, false, u"\x1b[n"},
    {ScF5, WithCtrl, false, u"\x1b[o"},
    {ScF6, WithCtrl, false, u"\x1b[p"},
    {ScF7, WithCtrl, false, u"\x1b[q"},
    {ScF8, WithCtrl, false, u"\x1b[r"},
    {ScF9, WithCtrl, false, u"\x1b[s"},
    {ScF10, WithCtrl, false, u"\x1b[t"},
    {ScUnreachable1, WithCtrl, false, u"\x1b[u"},
    {ScUnreachable2, WithCtrl, false, u"\x1b[v"},
    {ScEnter, Plain, false, u"\r\n"},
};

constexpr TFuncKey Table2[] = {
    {ScUp, Plain, true, u"\x1b[A"},
    {ScDown, Plain, true, u"\x1b[B"},
    {ScRight, Plain, true, u"\x1b[C"},
    {ScLeft, Plain, true, u"\x1b[D"},
    {ScPageUp, Plain, true, u"\x1b-"},
    {ScPageDown, Plain, true, u"\x1b+"},
    {ScHome, Plain, true, u"\x1bH"},
    {ScHome, WithCtrl, true,
     u"\x1b"
     u"C"},
    {ScEnd, Plain, true, u"\x1bR"},
    {ScInsert, Plain, true, u"\x1bI"},
    {ScDelete, Plain, true, u"\x7f"},
    {ScF1, Plain, false, u"\x1bOP"},
    {ScF2, Plain, false, u"\x1bOQ"},
    {ScF3, Plain, false, u"\x1bOR"},
    {ScF4, Plain, false, u"\x1bOS"},
    {ScF9, Plain, false, u"\x1bOP"},
    {ScF10, Plain, false, u""}, // consumed, nothing sent
    {ScF11, Plain, false, u"\x1bOQ"},
    {ScF12, Plain, false, u"\x1bOS"},
    {ScTab, Plain, false, u"\x1bZ"},
    {ScF6, Plain, false, u"\x1bK"},
    {ScDelete, WithCtrl, true,
     u"\x1b"
     u"D"},
    {ScInsert, WithCtrl, true, u"\x1bL"},
    {ScEnter, Plain, false, u"\r\n"},
};

static_assert(std::size(Table0) == 48 && std::size(Table1) == 15 && std::size(Table2) == 24);

} // namespace

TFuncKeyTable FuncKeyTable(int FKeys) {
    switch (FKeys) {
    case 0:
        return Table0;
    case 2:
        return Table2;
    default:
        return Table1;
    }
}

const TFuncKey* FindFuncKey(TFuncKeyTable Table, std::uint16_t ScanCode, TShiftState Shift,
                            bool Ext) {
    for (const TFuncKey& key : Table)
        if (key.ScanCode == ScanCode && key.Shift == Shift && key.Ext == Ext)
            return &key;
    return nullptr;
}

} // namespace corvane
