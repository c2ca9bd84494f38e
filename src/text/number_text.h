// The number rule shared by command-line values and typed answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kvl {

// Leading blanks, an optional sign, then decimal digits or "$" and hex
// digits, nothing after them. Formed in 32 bits (decimal magnitude at most
// 2147483647, hex at most FFFFFFFF); the result is the low 16 bits, signed.
// nullopt when the text does not convert.
std::optional<std::int16_t> convertNumber(std::string_view text);

// The same form with any number of digits, as typed at a prompt: the low
// 16 bits of the whole value, signed; exact, when given, tells whether the
// whole value is that 16-bit one (65537 is not 1).
std::optional<std::int16_t> convertAnswer(std::string_view text, bool* exact = nullptr);

}  // namespace kvl
