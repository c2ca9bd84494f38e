// The version of kvl: the one place it is written (CMake reads it here).
#pragma once

#include <string_view>

namespace kvl {

constexpr std::string_view Version = "2.13";

// The maker's notice, in the classic header's comment line and on the menu.
constexpr const char* MakerNotice = "kvl - plain text to PostScript listings";

}  // namespace kvl
