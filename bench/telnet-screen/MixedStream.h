#pragma once
// A mixed terminal stream as a receiver's shell produces it: plain text, coloured listings and
// full-screen redraws with cursor addressing (as top draws them). The same seed every time, so
// runs compare.

#include <cstddef>
#include <string>

namespace corvane {

// At least Bytes bytes, in whole rounds of text, listings and redraws.
std::string MixedTerminalStream(std::size_t Bytes);

} // namespace corvane
