#pragma once
// The screen stores code page 437 codes (its translation produces them); the view draws each
// code with the character code page 437 shows for it, box drawing and accents included.

#include <cstdint>

namespace corvane {

// The Unicode character for a code page 437 code; 0 gives a space.
char16_t Cp437ToUnicode(std::uint8_t Code);

} // namespace corvane
