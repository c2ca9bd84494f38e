// Well-formed UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing
// above U+10FFFF), the one rule every reader of UTF-8 here keeps.
#pragma once

#include <cstddef>
#include <string_view>

namespace kvl {

// What a sequence starting with a byte is: its length (1 for ASCII, 0 for
// a byte no sequence starts with) and the range its second byte must lie
// in; the bytes after the second lie in 0x80..0xBF.
struct Utf8Lead {
  std::size_t length;
  unsigned char secondLow, secondHigh;
};
constexpr Utf8Lead utf8Lead(unsigned char b) {
  if (b < 0x80) return {1, 0, 0};
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// The sequence at the start of text: length, of a well-formed one (0 when
// none starts there); cutShort, the text ends inside one whose bytes so
// far are well formed. REQUIRES: text is not empty.
struct Utf8Sequence {
  std::size_t length = 0;
  bool cutShort = false;
};
constexpr Utf8Sequence utf8Sequence(std::string_view text) {
  const Utf8Lead lead = utf8Lead(static_cast<unsigned char>(text[0]));
  for (std::size_t i = 1; i < lead.length; ++i) {
    if (i >= text.size()) return {0, true};
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < (i == 1 ? lead.secondLow : 0x80) || b > (i == 1 ? lead.secondHigh : 0xBF)) return {};
  }
  return {lead.length, false};
}

// The code point of a well-formed sequence.
constexpr char32_t utf8CodePoint(std::string_view sequence) {
  const auto lead = static_cast<unsigned char>(sequence[0]);
  if (sequence.size() == 1) return lead;
  char32_t cp = lead & (0x7Fu >> sequence.size());
  for (std::size_t i = 1; i < sequence.size(); ++i) cp = (cp << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3Fu);
  return cp;
}

}  // namespace kvl
