// Scan codes are the PC keyboard's set 1 make codes; the cursor block and the keypad share
// codes and differ only in the extended flag.

#include "KeyTables.h"

#include <array>

namespace corvane {

namespace {

constexpr TShiftState None{};
constexpr TShiftState Shift{ssShift};
constexpr TShiftState Ctrl{ssCtrl};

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
    {ScUp, None, true, u"\x1b[A"},      {ScDown, None, true, u"\x1b[B"},
    {ScRight, None, true, u"\x1b[C"},   {ScLeft, None, true, u"\x1b[D"},
    {ScPageUp, None, true, u"\x1b[5~"}, {ScPageDown, None, true, u"\x1b[6~"},
    {ScInsert, None, true, u"\x1b[2~"}, {ScDelete, None, true, u"\x7f"},
    {ScF1, None, false, u"\x1bOP"},     {ScF2, None, false, u"\x1bOQ"},
    {ScF3, None, false, u"\x1bOR"},     {ScF4, None, false, u"\x1bOS"},
    {ScF11, None, false, u"\x1b[28~"},  {ScF12, None, false, u"\x1b[29~"},
    {ScEnter, None, false, u"\r\n"},
};

constexpr TFuncKey Table0[] = {
    {ScUp, None, true, u"\x1b[A"},
    {ScDown, None, true, u"\x1b[B"},
    {ScRight, None, true, u"\x1b[C"},
    {ScLeft, None, true, u"\x1b[D"},
    {ScPageUp, None, true, u"\x1b[I"},
    {ScPageDown, None, true, u"\x1b[G"},
    {ScHome, None, true, u"\x1b[H"},
    {ScEnd, None, true, u"\x1b[F"},
    {ScInsert, None, true, u"\x1b[L"},
    {ScDelete, None, true, u"\x7f"},
    {ScTab, None, false, u"\x1b[Z"},
    {ScF1, None, false, u"\x1b[M"},
    {ScF2, None, false, u"\x1b[N"},
    {ScF3, None, false, u"\x1b[O"},
    {ScF4, None, false, u"\x1b[P"},
    {ScF5, None, false, u"\x1b[Q"},
    {ScF6, None, false, u"\x1b[R"},
    {ScF7, None, false, u"\x1b[S"},
    {ScF8, None, false, u"\x1b[T"},
    {ScF9, None, false, u"\x1b[U"},
    {ScF10, None, false, u"\x1b[V"},
    {ScUnreachable1, None, false, u"\x1b[W"},
    {ScUnreachable2, None, false, u"\x1b[X"},
    {ScF1, Shift, false, u"\x1b[V"},
    {ScF2, Shift, false, u"\x1b[Z"},
    {ScF3, Shift, false, u"\x1b[a"},
    {ScF4, Shift, false, u"\x1b[b"},
    {ScF5, Shift, false, u"\x1b[c"},
    {ScF6, Shift, false, u"\x1b[d"},
    {ScF7, Shift, false, u"\x1b[e"},
    {ScF8, Shift, false, u"\x1b[f"},
    {ScF9, Shift, false, u"\x1b[g"},
    {ScF10, Shift, false, u"\x1b[h"},
    {ScUnreachable1, Shift, false, u"\x1b[i"},
    {ScUnreachable2, Shift, false, u"\x1b[j"},
    {ScF1, Ctrl, false, u"\x1b[k"},
    {ScF2, Ctrl, false, u"\x1b[l"},
    {ScF3, Ctrl, false, u"\x1b[m"},
    {ScF4, Ctrl, false, u"\x1b[n"},
    {ScF5, Ctrl, false, u"\x1b[o"},
    {ScF6, Ctrl, false, u"\x1b[p"},
    {ScF7, Ctrl, false, u"\x1b[q"},
    {ScF8, Ctrl, false, u"\x1b[r"},
    {ScF9, Ctrl, false, u"\x1b[s"},
    {ScF10, Ctrl, false, u"\x1b[t"},
    {ScUnreachable1, Ctrl, false, u"\x1b[u"},
    {ScUnreachable2, Ctrl, false, u"\x1b[v"},
    {ScEnter, None, false, u"\r\n"},
};

constexpr TFuncKey Table2[] = {
    {ScUp, None, true, u"\x1b[A"},
    {ScDown, None, true, u"\x1b[B"},
    {ScRight, None, true, u"\x1b[C"},
    {ScLeft, None, true, u"\x1b[D"},
    {ScPageUp, None, true, u"\x1b-"},
    {ScPageDown, None, true, u"\x1b+"},
    {ScHome, None, true, u"\x1bH"},
    {ScHome, Ctrl, true,
     u"\x1b"
     u"C"},
    {ScEnd, None, true, u"\x1bR"},
    {ScInsert, None, true, u"\x1bI"},
    {ScDelete, None, true, u"\x7f"},
    {ScF1, None, false, u"\x1bOP"},
    {ScF2, None, false, u"\x1bOQ"},
    {ScF3, None, false, u"\x1bOR"},
    {ScF4, None, false, u"\x1bOS"},
    {ScF9, None, false, u"\x1bOP"},
    {ScF10, None, false, u""}, // consumed, nothing sent
    {ScF11, None, false, u"\x1bOQ"},
    {ScF12, None, false, u"\x1bOS"},
    {ScTab, None, false, u"\x1bZ"},
    {ScF6, None, false, u"\x1bK"},
    {ScDelete, Ctrl, true,
     u"\x1b"
     u"D"},
    {ScInsert, Ctrl, true, u"\x1bL"},
    {ScEnter, None, false, u"\r\n"},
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
