// The number rule against a plain second reading of it, and the typed-answer
// reader on the same text.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/null_platform.h"
#include "os/keyboard.h"
#include "text/number_text.h"
#include "os/program_exit.h"
#include "support/fakes.h"

namespace {

// bounded: the command line's 32-bit limit; otherwise any number of digits.
std::optional<std::int16_t> reference(std::string_view t, bool bounded) {
  std::size_t i = t.find_first_not_of(" \t");
  if (i == std::string_view::npos) return std::nullopt;
  bool negative = false;
  if (t[i] == '+' || t[i] == '-') negative = t[i++] == '-';
  int base = 10;
  if (i < t.size() && t[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == t.size()) return std::nullopt;
  std::uint64_t v = 0;
  for (; i < t.size(); ++i) {
    const std::string_view digits = base == 16 ? "0123456789abcdef" : "0123456789";
    const char c = static_cast<char>(t[i] >= 'A' && t[i] <= 'F' ? t[i] - 'A' + 'a' : t[i]);
    const std::size_t d = digits.find(c);
    if (c == '\0' || d == std::string_view::npos) return std::nullopt;
    v = v * static_cast<std::uint64_t>(base) + d;
    if (!bounded) v %= 0x100000000ull;
    else if (v > (base == 16 ? 0xFFFFFFFFull : 0x7FFFFFFFull)) return std::nullopt;
  }
  const std::uint32_t low = static_cast<std::uint32_t>(negative ? 0 - v : v) & 0xFFFFu;
  return static_cast<std::int16_t>(low >= 0x8000u ? static_cast<int>(low) - 0x10000 : static_cast<int>(low));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (kvl::convertNumber(text) != reference(text, true)) std::abort();
  if (kvl::convertAnswer(text) != reference(text, false)) std::abort();

  // The same text as answers at a number prompt: a number, no number, or
  // (blank lines only) the end of the script.
  kvl::fuzzing::CountingConsole screen;
  kvl::testing::ScriptedKeyboard keys(screen);
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    keys.type(text.substr(start, nl - start));
  keys.type(text.substr(start));
  try {
    kvl::readInteger(keys);
  } catch (const kvl::ProgramExit& end) {
    if (end.code != kvl::exitcode::EndOfInput) std::abort();
  }
  return 0;
}
