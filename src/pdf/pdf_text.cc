/*
 * Turns text and times into the string forms PDF syntax takes, choosing between a literal and
 * hexadecimal UTF-16BE by the bytes found.
 */
#include "pdf/pdf_text.h"

#include <cstdio>

#include "text/string_escape.h"
#include "text/utf8.h"
#include "text/visible_text.h"

namespace kvl {

std::string pdfLiteral(std::string_view text) { return stringLiteral(text, Escaping::OutsideAscii); }

namespace {
void appendUnit(std::string& hex, unsigned unit) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04X", unit);
  hex += digits;
}
}  // namespace

std::string pdfTextString(std::string_view utf8) {
  bool plain = true;
  // Bytes from 0x80 on fail whether char is signed or not.
  for (const char c : utf8) plain = plain && c >= 0x20 && c <= 0x7E;
  if (plain) return pdfLiteral(utf8);
  std::string hex = "<FEFF";
  for (std::size_t at = 0; at < utf8.size();) {
    const std::string_view rest = utf8.substr(at);
    std::size_t length = characterLength(rest, TerminalCharset::Utf8);
    // A sequence cut short by the end of the text starts none.
    if (length == 0) length = 1;
    // A single byte, ASCII or stray, stands for its own value: 0xE9 alone becomes 00E9.
    const char32_t code = length == 1 ? static_cast<unsigned char>(rest[0]) : utf8CodePoint(rest.substr(0, length));
    if (code > 0xFFFF) {
      // Beyond 16 bits a surrogate pair is needed: U+1F600 leaves 0xF600, whose upper bits give
      // D83D and lower ten DE00.
      const char32_t v = code - 0x10000;
      appendUnit(hex, 0xD800 + static_cast<unsigned>(v >> 10));
      appendUnit(hex, 0xDC00 + static_cast<unsigned>(v & 0x3FF));
    } else {
      appendUnit(hex, static_cast<unsigned>(code));
    }
    at += length;
  }
  hex += '>';
  return hex;
}

std::string pdfDate(const DateTime& t) {
  char text[40];
  std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  std::string date = text;
  if (t.utcOffsetMinutes == 0) return date + "Z";
  // Divided without its sign, so that -90 minutes gives -01'30' with only the leading minus.
  const int magnitude = t.utcOffsetMinutes < 0 ? -t.utcOffsetMinutes : t.utcOffsetMinutes;
  std::snprintf(text, sizeof text, "%c%02d'%02d'", t.utcOffsetMinutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  return date + text;
}

}  // namespace kvl
