#pragma once

#include <array>

// The folders of the receiver's driver modules, one per kernel the range ships, newest first;
// a receiver has exactly one of them.
inline constexpr std::array<const char*, 4> kModuleFolders = {
    "/lib/modules/3.3.8-2.0/extra/",
    "/lib/modules/3.3.6-1.2/extra/",
    "/lib/modules/3.1.1/extra/",
    "/lib/modules/2.6.18-7.3/extra/",
};
