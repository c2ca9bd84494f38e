#include "platform/text_encoding.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kvl {

namespace {
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Characters beyond the fonts' encoding that have a plain one-character
// form; the rest print as "?". One character stays one character so columns
// keep their meaning, which rules out forms like "..." for the ellipsis.
struct PlainForm {
  char32_t from;
  char32_t to;  // inclusive range from..to
  unsigned char plain;
};
constexpr PlainForm PlainForms[] = {
    {0x1680, 0x1680, ' '},   // ogham space mark
    {0x2000, 0x200A, ' '},   // en quad .. hair space
    {0x2010, 0x2012, '-'},   // hyphen, non-breaking hyphen, figure dash
    {0x2015, 0x2015, '-'},   // horizontal bar
    {0x201B, 0x201B, '\''},  // single high-reversed-9 quote
    {0x201F, 0x201F, '"'},   // double high-reversed-9 quote
    {0x202F, 0x202F, ' '},   // narrow no-break space
    {0x205F, 0x205F, ' '},   // medium mathematical space
    {0x2212, 0x2212, '-'},   // minus sign
    {0x3000, 0x3000, ' '},   // ideographic space
};

constexpr bool isC1Control(char32_t c) { return c >= 0x80 && c <= 0x9F; }

// Characters beyond Latin-1 are rare: out of line, so that the decoding loop
// stays small.
[[gnu::noinline]] unsigned char beyondLatin1(char32_t c) {
  for (const TypographicCharacter& t : TypographicCharacters)
    if (c == t.codePoint) return t.byte;
  for (const PlainForm& f : PlainForms)
    if (c >= f.from && c <= f.to) return f.plain;
  return '?';
}

unsigned char latin1Of(char32_t c) {
  if (c <= 0xFF) return isC1Control(c) ? '?' : static_cast<unsigned char>(c);
  return beyondLatin1(c);
}

using ByteTable = std::array<unsigned char, 256>;

// Each byte of a single-byte encoding as the fonts' encoding prints it.
constexpr ByteTable byteTable(InputEncoding encoding) {
  ByteTable table{};
  for (char32_t b = 0; b < table.size(); ++b) table[b] = isC1Control(b) ? '?' : static_cast<unsigned char>(b);
  if (encoding == InputEncoding::Cp1252)
    for (const TypographicCharacter& t : TypographicCharacters) table[t.byte] = t.byte;
  return table;
}
constexpr ByteTable Latin1Table = byteTable(InputEncoding::Latin1);
constexpr ByteTable Cp1252Table = byteTable(InputEncoding::Cp1252);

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
  if (equalsIgnoringCase(text, "latin1") || equalsIgnoringCase(text, "ISO-8859-1")) return InputEncoding::Latin1;
  if (equalsIgnoringCase(text, "cp1252") || equalsIgnoringCase(text, "windows-1252")) return InputEncoding::Cp1252;
  return std::nullopt;
}

std::string badInputEncodingMessage(std::string_view value) {
  std::string shown(value);
  // Control characters would break the one line or play on the terminal.
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return std::string(InputEncodingVariable) + ": \"" + shown +
         "\" is not an input encoding; use bytes, UTF-8, latin1 or cp1252";
}

std::size_t latin1FromUtf8(std::string_view utf8, std::string* out, std::size_t capacity) {
  if (out) out->clear();
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < utf8.size() && count < capacity) {
    // A run of ASCII, the bulk of most text, is copied whole.
    const std::size_t limit = pos + std::min(utf8.size() - pos, capacity - count);
    std::size_t end = pos;
    while (end < limit && static_cast<unsigned char>(utf8[end]) < 0x80) ++end;
    if (end > pos) {
      if (out) out->append(utf8.data() + pos, end - pos);
      count += end - pos;
      pos = end;
      continue;
    }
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

namespace {
// Whether data[0, n) may be the start of a valid character cut short: a
// lead byte and continuation bytes, fewer than the lead asks for.
bool mayBeCutShort(const char* data, std::size_t n) {
  const auto lead = static_cast<unsigned char>(data[0]);
  const std::size_t wanted = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  if (n >= wanted) return false;
  for (std::size_t i = 1; i < n; ++i)
    if (!isContinuation(static_cast<unsigned char>(data[i]))) return false;
  return true;
}

// Copies the ASCII run at utf8[pos] to out[made] and steps both past it;
// sixteen bytes are stored at a time, the bytes after the run included,
// which later steps overwrite.
void copyAsciiRun(const char* utf8, std::size_t n, char* out, std::size_t& made, std::size_t& pos) {
#ifdef __SSE2__
  while (n - pos >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(utf8 + pos));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + made), v);
    if (const int high = _mm_movemask_epi8(v)) {
      const auto run = static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(high)));
      made += run;
      pos += run;
      return;
    }
    made += 16;
    pos += 16;
  }
#endif
  while (pos < n && static_cast<unsigned char>(utf8[pos]) < 0x80) out[made++] = utf8[pos++];
}
}  // namespace

Utf8Step latin1FromUtf8Block(const char* utf8, std::size_t n, char* out, bool final) {
  std::size_t made = 0;
  std::size_t pos = 0;
  for (;;) {
    // ASCII, the bulk of most text, goes as it is.
    copyAsciiRun(utf8, n, out, made, pos);
    if (pos == n) break;
    const auto lead = static_cast<unsigned char>(utf8[pos]);
    if ((lead == 0xC2 || lead == 0xC3) && pos + 1 < n && isContinuation(static_cast<unsigned char>(utf8[pos + 1]))) {
      // U+0080..U+00FF, the accented letters of Latin-1: at once.
      const char32_t c = ((lead & 0x03u) << 6) | (static_cast<unsigned char>(utf8[pos + 1]) & 0x3Fu);
      out[made++] = static_cast<char>(latin1Of(c));
      pos += 2;
      continue;
    }
    char32_t c = 0;
    const std::string_view rest(utf8 + pos, n - pos);
    std::size_t length = decodeOne(rest, c);
    if (length == 0) {
      if (!final && mayBeCutShort(rest.data(), rest.size())) break;
      c = lead;  // not UTF-8: a Latin-1 character of its own
      length = 1;
    }
    out[made++] = static_cast<char>(latin1Of(c));
    pos += length;
  }
  return {made, pos};
}

void decodeSingleByte(char* text, std::size_t n, InputEncoding encoding) {
  const ByteTable& table = encoding == InputEncoding::Cp1252 ? Cp1252Table : Latin1Table;
  for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>(table[static_cast<unsigned char>(text[i])]);
}

void decodeSingleByte(std::string& text, InputEncoding encoding) { decodeSingleByte(text.data(), text.size(), encoding); }

std::string printedFileName(std::string_view name, InputEncoding encoding) {
  if (encoding == InputEncoding::Bytes) return std::string(name);
  std::string printed;
  latin1FromUtf8(name, &printed, name.size());
  return printed;
}

}  // namespace kvl
