// The generated glyph widths: of the font table's fonts, for every glyph a
// listing draws, and what Ghostscript's fonts advance for each byte in
// both encodings a listing draws with.
#include "layout/font_metrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "layout/glyph_encodings.h"
#include "support/harness.h"

namespace kvl {
namespace {

TEST(FontMetrics, AreTheFontTablesFontsInItsOrder) {
  for (int font = 1; font <= FontCount; ++font) EXPECT_EQ(FontMetrics.fontNames[font - 1], fontEntry(font).name) << font;
}

TEST(FontMetrics, HoldEveryGlyphAListingDraws) {
  for (bool latin1 : {false, true}) {
    for (std::string_view glyph : listingGlyphs(latin1)) {
      EXPECT_TRUE(std::binary_search(FontMetrics.glyphNames.begin(), FontMetrics.glyphNames.end(), glyph))
          << glyph << (latin1 ? " (latin1)" : "");
    }
  }
  EXPECT_TRUE(std::is_sorted(FontMetrics.glyphNames.begin(), FontMetrics.glyphNames.end()));
}

TEST(FontMetrics, PublishedWidths) {
  const struct {
    int font;
    std::string_view glyph;
    int width;
  } cases[] = {
      {1, "W", 944},        {1, "space", 278},   {1, "i", 222},       {7, "W", 944},        {7, "a", 556},
      {3, "W", 600},        {2, "W", 944},       {17, "W", 940},      {33, "W", 880},       {21, "W", 774},
      {34, "W", 774},       {35, "W", 774},      {1, "nonesuch", 278},  // drawn as .notdef
  };
  for (const auto& c : cases) EXPECT_EQ(glyphWidth(c.font, c.glyph), c.width) << fontEntry(c.font).name << " " << c.glyph;
}

TEST(FontMetrics, ByteWidthsFollowTheEncodingAndTellTheInk) {
  const ByteWidths standard = byteWidths(1, listingGlyphs(false));
  const ByteWidths latin1 = byteWidths(1, listingGlyphs(true));
  EXPECT_EQ(standard.width['W'], 944u);
  EXPECT_EQ(standard.width['-'], 333u);  // hyphen in both
  EXPECT_EQ(latin1.width['-'], 333u);
  EXPECT_EQ(standard.width[0xB0], 278u);  // no glyph in StandardEncoding: .notdef
  EXPECT_EQ(standard.width[0xE9], 778u);  // Oslash
  EXPECT_EQ(latin1.width[0xE9], 556u);    // eacute
  EXPECT_EQ(latin1.width[0x85], 1000u);   // ellipsis
  EXPECT_FALSE(standard.inked[' ']);
  EXPECT_FALSE(standard.inked[1]);
  EXPECT_FALSE(latin1.inked[0xA0]);  // no-break space
  EXPECT_TRUE(standard.inked['.']);
  EXPECT_EQ(standard.widest, 1015);  // at
}

// Ghostscript prints the advance of every byte of every font, in both
// encodings, at 1000 points; each is the table's width.
TEST(FontMetrics, WidthsAreWhatGhostscriptDraws) {
  if (!testing::haveGhostscript()) GTEST_SKIP() << "gs not installed";
  std::string program = latin1Procedures();
  for (int font = 1; font <= FontCount; ++font) program += latin1Fonts(font, font);
  for (int font = 1; font <= FontCount; ++font) {
    for (bool latin1 : {false, true}) {
      program += "/" + prologFontName(font, latin1) + " findfont 1000 scalefont setfont\n";
      program += "0 1 255 { ( ) dup 0 4 -1 roll put stringwidth pop round cvi =only ( ) print } for (\\n) print\n";
    }
  }
  const testing::ScopedTempDir dir;
  dir.write("widths.ps", program);
  const std::string printed = testing::runShell("gs -q -dNODISPLAY -dSAFER -dBATCH -dNOPAUSE widths.ps").output;
  std::istringstream lines(printed);
  for (int font = 1; font <= FontCount; ++font) {
    for (bool latin1 : {false, true}) {
      std::string line;
      ASSERT_TRUE(std::getline(lines, line)) << printed;
      std::istringstream widths(line);
      const ByteWidths table = byteWidths(font, listingGlyphs(latin1));
      for (int byte = 0; byte < 256; ++byte) {
        int width = -1;
        widths >> width;
        EXPECT_EQ(width, static_cast<int>(table.width[static_cast<std::size_t>(byte)]))
            << fontEntry(font).name << (latin1 ? " latin1" : "") << " byte " << byte;
      }
    }
  }
}

}  // namespace
}  // namespace kvl
