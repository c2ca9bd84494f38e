#include "text/number_text.h"

#include "settings/settings.h"

namespace kvl {

namespace {
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// bounded: a value beyond 32 bits does not convert; otherwise the digits
// are taken modulo 2^32, which keeps the low 16 bits exact. exact, when
// given: whether the whole value is a 16-bit one, not only its low bits.
std::optional<std::int16_t> convert(std::string_view text, bool bounded, bool* exact = nullptr) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  if (i == text.size()) return std::nullopt;
  const std::uint64_t limit = hex ? 0xFFFFFFFFull : 2147483647ull;
  std::uint64_t value = 0;
  bool beyond = false;  // the magnitude has passed 32768, whatever the masking kept
  for (; i < text.size(); ++i) {
    const int d = hex ? hexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (d < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<unsigned>(d);
    beyond = beyond || value > 32768;
    if (!bounded) value &= 0xFFFFFFFFull;
    else if (value > limit) return std::nullopt;
  }
  if (exact != nullptr) *exact = !beyond && value <= (negative ? 32768u : 32767u);
  const std::uint64_t bits = negative ? (0 - value) : value;
  return wrap16(static_cast<long long>(bits & 0xFFFFu));
}
}  // namespace

std::optional<std::int16_t> convertNumber(std::string_view text) { return convert(text, true); }

std::optional<std::int16_t> convertAnswer(std::string_view text, bool* exact) { return convert(text, false, exact); }

}  // namespace kvl
