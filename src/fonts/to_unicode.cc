#include "fonts/to_unicode.h"

#include <algorithm>
#include <vector>

namespace kvl {

namespace {
// A CMap's blocks hold at most 100 entries each.
constexpr std::size_t BlockSize = 100;

void appendHex(std::string& text, std::uint32_t value, int digits) {
  constexpr char Digits[] = "0123456789ABCDEF";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) text += Digits[(value >> shift) & 0xF];
}

// A character in UTF-16BE, as a CMap's destination string; a surrogate
// code point or one beyond Unicode as U+FFFD.
std::string utf16(char32_t c) {
  std::string text = "<";
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  if (c < 0x10000) {
    appendHex(text, c, 4);
  } else {
    const std::uint32_t v = c - 0x10000;
    appendHex(text, 0xD800 + (v >> 10), 4);
    appendHex(text, 0xDC00 + (v & 0x3FF), 4);
  }
  return text + ">";
}

struct Mapping {
  std::uint32_t code;
  char32_t character;
};

// The CMap's text: codes of codeBytes bytes, runs of consecutive codes
// standing for consecutive characters as ranges. A range keeps to codes
// that differ in their last byte only and to characters of one 256-block
// of the BMP, which every reader increments right.
std::string cmap(std::vector<Mapping> mappings, int codeBytes) {
  std::sort(mappings.begin(), mappings.end(), [](const Mapping& a, const Mapping& b) { return a.code < b.code; });
  struct Range {
    std::uint32_t first, last;
    char32_t character;
  };
  std::vector<Mapping> singles;
  std::vector<Range> ranges;
  for (std::size_t i = 0; i < mappings.size();) {
    std::size_t j = i + 1;
    while (j < mappings.size() && mappings[j].code == mappings[j - 1].code + 1 &&
           mappings[j].character == mappings[j - 1].character + 1 && (mappings[j].code & 0xFF) != 0 &&
           (mappings[j].character & 0xFF) != 0 && mappings[j].character < 0x10000)
      ++j;
    if (j - i > 1) ranges.push_back({mappings[i].code, mappings[j - 1].code, mappings[i].character});
    else singles.push_back(mappings[i]);
    i = j;
  }
  const int digits = 2 * codeBytes;
  std::string text =
      "/CIDInit /ProcSet findresource begin\r\n12 dict begin\r\nbegincmap\r\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\r\n"
      "/CMapName /Adobe-Identity-UCS def\r\n/CMapType 2 def\r\n1 begincodespacerange\r\n<";
  appendHex(text, 0, digits);
  text += "> <";
  appendHex(text, codeBytes == 1 ? 0xFF : 0xFFFF, digits);
  text += ">\r\nendcodespacerange\r\n";
  for (std::size_t i = 0; i < singles.size(); i += BlockSize) {
    const std::size_t n = std::min(BlockSize, singles.size() - i);
    text += std::to_string(n) + " beginbfchar\r\n";
    for (std::size_t k = i; k < i + n; ++k) {
      text += "<";
      appendHex(text, singles[k].code, digits);
      text += "> " + utf16(singles[k].character) + "\r\n";
    }
    text += "endbfchar\r\n";
  }
  for (std::size_t i = 0; i < ranges.size(); i += BlockSize) {
    const std::size_t n = std::min(BlockSize, ranges.size() - i);
    text += std::to_string(n) + " beginbfrange\r\n";
    for (std::size_t k = i; k < i + n; ++k) {
      text += "<";
      appendHex(text, ranges[k].first, digits);
      text += "> <";
      appendHex(text, ranges[k].last, digits);
      text += "> " + utf16(ranges[k].character) + "\r\n";
    }
    text += "endbfrange\r\n";
  }
  text += "endcmap\r\nCMapName currentdict /CMap defineresource pop\r\nend\r\nend\r\n";
  return text;
}
}  // namespace

std::string simpleFontToUnicode(std::span<const char32_t, 256> characters) {
  std::vector<Mapping> mappings;
  for (std::uint32_t code = 0; code < 256; ++code)
    if (characters[code] != 0) mappings.push_back({code, characters[code]});
  return cmap(std::move(mappings), 1);
}

std::string cidFontToUnicode(std::span<const std::pair<std::uint16_t, char32_t>> glyphs) {
  std::vector<Mapping> mappings;
  for (const auto& [glyph, character] : glyphs)
    if (character != 0) mappings.push_back({glyph, character});
  return cmap(std::move(mappings), 2);
}

}  // namespace kvl
