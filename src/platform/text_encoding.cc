#include "platform/text_encoding.h"

#include <algorithm>
#include <cctype>

namespace kvl {

namespace {
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Characters beyond Latin-1 that have a plain one-character form; the rest
// print as "?". One character stays one character so columns keep their
// meaning, which rules out forms like "..." for the ellipsis.
struct PlainForm {
  char32_t from;
  char32_t to;  // inclusive range from..to
  unsigned char plain;
};
constexpr PlainForm PlainForms[] = {
    {0x1680, 0x1680, ' '},   // ogham space mark
    {0x2000, 0x200A, ' '},   // en quad .. hair space
    {0x2010, 0x2015, '-'},   // hyphen, non-breaking hyphen, figure, en and em dash, bar
    {0x2018, 0x201B, '\''},  // single curly quotes
    {0x201C, 0x201F, '"'},   // double curly quotes
    {0x2022, 0x2022, 0xB7},  // bullet: middle dot
    {0x202F, 0x202F, ' '},   // narrow no-break space
    {0x2039, 0x2039, '<'},   // single angle quotes
    {0x203A, 0x203A, '>'},
    {0x205F, 0x205F, ' '},   // medium mathematical space
    {0x2212, 0x2212, '-'},   // minus sign
    {0x3000, 0x3000, ' '},   // ideographic space
};

unsigned char latin1Of(char32_t c) {
  if (c <= 0xFF) return static_cast<unsigned char>(c);
  for (const PlainForm& f : PlainForms)
    if (c >= f.from && c <= f.to) return f.plain;
  return '?';
}

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at the start of s and its code
// point, or 0: overlong forms, surrogates and values above U+10FFFF are not
// valid, nor is a sequence cut short.
std::size_t decodeOne(std::string_view s, char32_t& c) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t length;
  char32_t min;
  if (b0 < 0x80) {
    c = b0;
    return 1;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, min = 0x80, c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, min = 0x800, c = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, min = 0x10000, c = b0 & 0x07;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (!isContinuation(b)) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}
}  // namespace

std::optional<InputEncoding> parseInputEncoding(const char* value) {
  if (value == nullptr) return InputEncoding::Bytes;
  const std::string_view text(value);
  if (text.empty() || equalsIgnoringCase(text, "bytes")) return InputEncoding::Bytes;
  if (equalsIgnoringCase(text, "UTF-8") || equalsIgnoringCase(text, "utf8")) return InputEncoding::Utf8;
  return std::nullopt;
}

std::string badInputEncodingMessage(std::string_view value) {
  std::string shown(value);
  // Control characters would break the one line or play on the terminal.
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return std::string(InputEncodingVariable) + ": \"" + shown + "\" is not an input encoding; use bytes or UTF-8";
}

std::size_t latin1FromUtf8(std::string_view utf8, std::string* out, std::size_t capacity) {
  if (out) out->clear();
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < utf8.size() && count < capacity) {
    char32_t c = 0;
    const std::size_t length = decodeOne(utf8.substr(pos), c);
    if (length == 0) {
      // Not UTF-8: the byte is taken as a Latin-1 character of its own.
      c = static_cast<unsigned char>(utf8[pos]);
      pos += 1;
    } else {
      pos += length;
    }
    if (out) out->push_back(static_cast<char>(latin1Of(c)));
    ++count;
  }
  return count;
}

}  // namespace kvl
