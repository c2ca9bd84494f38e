// The version of kvl: the one place it is written (CMake reads it here).
#pragma once

#include <string_view>

namespace kvl {

constexpr std::string_view Version = "2.13";

}  // namespace kvl
