// The ToUnicode maps that give the text of a PDF's fonts back.
#include <gtest/gtest.h>

#include <algorithm>

#include "fonts/to_unicode.h"

namespace kvl {
namespace {

TEST(ToUnicode, SimpleFontMapsCodesAsSinglesAndRanges) {
  std::array<char32_t, 256> chars{};
  for (int code = 65; code <= 70; ++code) chars[code] = U'Α' + static_cast<char32_t>(code - 65);  // a run
  chars[33] = U'Ł';
  chars[200] = U'\x1F600';  // beyond the BMP: a surrogate pair
  const std::string expected =
      "/CIDInit /ProcSet findresource begin\r\n12 dict begin\r\nbegincmap\r\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\r\n"
      "/CMapName /Adobe-Identity-UCS def\r\n/CMapType 2 def\r\n"
      "1 begincodespacerange\r\n<00> <FF>\r\nendcodespacerange\r\n"
      "2 beginbfchar\r\n<21> <0141>\r\n<C8> <D83DDE00>\r\nendbfchar\r\n"
      "1 beginbfrange\r\n<41> <46> <0391>\r\nendbfrange\r\n"
      "endcmap\r\nCMapName currentdict /CMap defineresource pop\r\nend\r\nend\r\n";
  EXPECT_EQ(simpleFontToUnicode(chars), expected);
}

TEST(ToUnicode, CidFontRangesKeepToOneLowByteAndBlocksToAHundred) {
  std::vector<std::pair<std::uint16_t, char32_t>> glyphs;
  // 0x01FE..0x0202 -> U+4E00..: the run breaks where the glyph id's high
  // byte changes.
  for (std::uint16_t g = 0x1FE; g <= 0x202; ++g) glyphs.emplace_back(g, U'\x4E00' + (g - 0x1FE));
  // 150 glyphs standing for unrelated characters: two blocks of singles.
  for (std::uint16_t g = 0; g < 150; ++g) glyphs.emplace_back(static_cast<std::uint16_t>(0x1000 + 2 * g), U'A' + g % 20);
  std::reverse(glyphs.begin(), glyphs.end());
  const std::string cmap = cidFontToUnicode(glyphs);
  EXPECT_NE(cmap.find("<0000> <FFFF>\r\nendcodespacerange"), std::string::npos);
  EXPECT_NE(cmap.find("100 beginbfchar\r\n<1000> <0041>\r\n"), std::string::npos) << cmap;
  EXPECT_NE(cmap.find("50 beginbfchar\r\n"), std::string::npos);
  EXPECT_NE(cmap.find("2 beginbfrange\r\n<01FE> <01FF> <4E00>\r\n<0200> <0202> <4E02>\r\nendbfrange"), std::string::npos)
      << cmap;
}

}  // namespace
}  // namespace kvl
