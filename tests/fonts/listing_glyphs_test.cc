// The characters the listing's own fonts draw beyond Windows-1252, with
// their glyphs' widths and ink, as the URW AFM files give them.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "fonts/listing_glyphs.h"
#include "text/text_encoding.h"

namespace kvl {
namespace {

// One lookup and its answer: font and codePoint go into listingGlyph, the other four fields must
// come back. The ink box is written left, bottom, right, top, in the thousandths of an em that AFM
// files use.
struct Expected {
  int font;
  char32_t codePoint;
  std::string_view glyph;
  int width;
  InkBox ink;
  bool resident;
};

TEST(ListingGlyphs, CharactersOfEveryScriptTheFontsHold) {
  const Expected cases[] = {
      {1, U'Ł', "Lslash", 556, {0, 0, 552, 729}, true},           // Polish, in Latin-1's set already
      {1, U'Ğ', "Gbreve", 778, {44, -23, 709, 931}, true},        // Turkish, Central European
      {1, U'α', "alpha", 578, {32, -23, 596, 538}, false},        // Greek
      {1, U'А', "afii10017", 667, {16, 0, 652, 729}, false},      // Cyrillic
      {1, U'Ѐ', "uni0400", 667, {90, 0, 613, 939}, false},        // a uniXXXX name
      {1, U'─', "SF100000", 1000, {0, 217, 1000, 283}, false},    // box drawing
      {1, U'→', "arrowright", 1000, {85, 143, 913, 479}, false},
      {1, U'≤', "lessequal", 549, {28, -11, 517, 639}, true},
      {1, U' ', "space", 278, {191, 0, 191, 0}, true},
      {9, U'А', "afii10017", 600, {-25, 0, 625, 564}, false},     // Courier-Bold: ink past the advance
      {27, U'Ł', "Lslash", 667, {-37, 0, 630, 722}, true},        // NewCenturySchlbk-Italic
      {27, U'≤', "lessequal", 1000, {246, 0, 754, 628}, true},
      {0, U'α', "alpha", 578, {32, -23, 596, 538}, false},        // out of range: as font 1
  };
  for (const Expected& c : cases) {
    // The cast to int is needed because C++20 deletes the stream operator that would print a
    // char32_t to a narrow stream.
    SCOPED_TRACE(testing::Message() << "font " << c.font << " U+" << std::hex << static_cast<int>(c.codePoint));
    const std::optional<ListingGlyph> g = listingGlyph(c.font, c.codePoint);
    // Ends the test on an empty result, since the lines below dereference g.
    ASSERT_TRUE(g);
    EXPECT_EQ(g->name, c.glyph);
    EXPECT_EQ(g->width, c.width);
    EXPECT_EQ(g->ink, c.ink);
    EXPECT_EQ(g->resident, c.resident);
    // The way back takes no font: "Lslash" must give U+0141 for the rows of font 1 and font 27
    // alike.
    EXPECT_EQ(characterOfGlyph(c.glyph), c.codePoint);
  }
}

TEST(ListingGlyphs, CharactersNoListingFontHolds) {
  // These are Unicode code points, not Windows-1252 bytes: U+0085 is a control character here, not
  // the ellipsis that byte 0x85 stands for.
  for (char32_t c : {U'\0', U'\t', U'\x7F', U'\x85', U'✓', U'漢', U'한', U'\xE000', U'\xF6C3', U'\xFFFD',
                     U'\x1F600'})
    for (int font : {1, 3, 33}) EXPECT_FALSE(listingGlyph(font, c)) << font << " " << static_cast<int>(c);
  // A name without a character gives an empty optional, not character 0.
  EXPECT_FALSE(characterOfGlyph("nosuchglyph"));
  EXPECT_FALSE(characterOfGlyph(".notdef"));
}

TEST(ListingGlyphs, WholeScriptsAreCovered) {
  // Greek and Cyrillic letters of modern text, the single box drawing lines.
  for (char32_t c = U'Α'; c <= U'ω'; ++c)
    if (c != 0x3A2) {
      // U+03A2 is skipped because Unicode leaves it unassigned, between capital rho (U+03A1) and
      // capital sigma (U+03A3).
      EXPECT_TRUE(listingGlyph(1, c)) << static_cast<int>(c);
    }
  // U+0410 to U+044F, 64 letters; Ё and ё lie outside this run.
  for (char32_t c = U'А'; c <= U'я'; ++c) EXPECT_TRUE(listingGlyph(1, c)) << static_cast<int>(c);
  for (char32_t c : {U'─', U'│', U'┌', U'┐', U'└', U'┘', U'├', U'┤', U'┬', U'┴', U'┼', U'═', U'║'})
    EXPECT_TRUE(listingGlyph(1, c)) << static_cast<int>(c);
  // Every Windows-1252 character the re-encoded fonts print has its glyph
  // here too, under the same name.
  for (const TypographicCharacter& t : TypographicCharacters) {
    const std::optional<ListingGlyph> g = listingGlyph(1, t.codePoint);
    ASSERT_TRUE(g) << t.glyph;
    EXPECT_EQ(g->name, t.glyph);
    EXPECT_TRUE(g->resident);
  }
  for (char32_t c = 0x20; c < 0x7F; ++c) EXPECT_TRUE(listingGlyph(1, c)) << static_cast<int>(c);
  // Starts at 0xA0 because 0x7F to 0x9F are control characters, two of which the test above
  // expects to be absent.
  for (char32_t c = 0xA0; c <= 0xFF; ++c) EXPECT_TRUE(listingGlyph(1, c)) << static_cast<int>(c);
}

TEST(ListingGlyphs, TheCharactersOfAnEncoding) {
  std::array<std::string_view, 256> glyphs;
  glyphs.fill(".notdef");
  glyphs[32] = "space";
  glyphs[39] = "quotesingle";
  glyphs[96] = "grave";
  glyphs[128] = "Euro";
  // The glyph's name decides, not its position: code 200 is È in Latin-1 but must come back as
  // Cyrillic U+0410.
  glyphs[200] = "afii10017";
  glyphs[201] = "uni0400";
  glyphs[202] = "nosuchglyph";
  const std::array<char32_t, 256> chars = encodingCharacters(glyphs);
  // Zero-filled, so each code not set below must come back as 0, both the .notdef ones and code
  // 202 with its unknown name.
  std::array<char32_t, 256> expected{};
  expected[32] = U' ';
  expected[39] = U'\'';
  expected[96] = U'`';
  expected[128] = U'€';
  expected[200] = U'А';
  expected[201] = U'Ѐ';
  EXPECT_EQ(chars, expected);
}

TEST(ListingGlyphs, TablesAreSortedAndWhole) {
  const ListingGlyphData& d = ListingGlyphs;
  EXPECT_TRUE(std::is_sorted(d.names.begin(), d.names.end()));
  EXPECT_EQ(d.resident.size(), d.names.size());
  // Strictly ascending, so no code point has two entries.
  for (std::size_t i = 1; i < d.characters.size(); ++i) EXPECT_LT(d.characters[i - 1].codePoint, d.characters[i].codePoint);
  // A character's glyph is an index into names, so it must stay below their count.
  for (const CharacterGlyph& c : d.characters) EXPECT_LT(c.glyph, d.names.size());
  std::size_t faces = 0;
  // Faces are numbered from 0, so the highest number in use plus one is their count.
  for (std::uint8_t f : d.faceOfFont) faces = std::max<std::size_t>(faces, f + 1u);
  // Five numbers for each name in each face, as many as a width and four box sides make: 2 faces
  // of 10 names would need 100.
  EXPECT_EQ(d.metrics.size(), faces * d.names.size() * 5);
  EXPECT_GT(d.characters.size(), 700u);
}

// Glyph name -> (width, box), from an AFM file.
std::map<std::string, std::pair<int, InkBox>> readAfm(const std::string& path) {
  std::map<std::string, std::pair<int, InkBox>> glyphs;
  // A file that can't be opened yields no lines, so the result is an empty map, which the caller
  // takes as not installed.
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // The space matters: it keeps out header lines such as "Comment" and "CapHeight".
    if (!line.starts_with("C ")) continue;
    std::istringstream fields(line);
    std::string word, name;
    double wx = 0;
    InkBox box;
    // Goes word by word and passes over what it doesn't know, semicolons included: "C 65 ; WX 667
    // ; N A ; B 16 0 652 729 ;" is stored under "A" as width 667 and box 16, 0, 652, 729.
    while (fields >> word) {
      if (word == "WX") fields >> wx;
      if (word == "N") fields >> name;
      if (word == "B") fields >> box.left >> box.bottom >> box.right >> box.top;
    }
    glyphs[name] = {static_cast<int>(wx), box};
  }
  return glyphs;
}

TEST(ListingGlyphs, MatchTheInstalledAfmFiles) {
  const std::pair<int, std::string> fonts[] = {{1, "NimbusSans-Regular"}, {12, "NimbusMonoPS-BoldItalic"},
                                               {33, "Z003-MediumItalic"}, {37, "NimbusSansNarrow-Bold"}};
  for (const auto& [font, file] : fonts) {
    const auto afm = readAfm(std::string("/usr/share/fonts/type1/urw-base35/") + file + ".afm");
    // Skipping returns from the whole test, so one missing file also leaves the fonts after it
    // uncompared.
    if (afm.empty()) GTEST_SKIP() << "fonts-urw-base35 not installed";
    // Walks the listing's characters rather than the file's glyphs, so further glyphs in the AFM
    // file are no failure.
    for (const CharacterGlyph& c : ListingGlyphs.characters) {
      const std::optional<ListingGlyph> g = listingGlyph(font, c.codePoint);
      ASSERT_TRUE(g);
      const auto at = afm.find(std::string(g->name));
      ASSERT_NE(at, afm.end()) << g->name;
      EXPECT_EQ(g->width, at->second.first) << file << " " << g->name;
      EXPECT_EQ(g->ink, at->second.second) << file << " " << g->name;
    }
  }
}

}  // namespace
}  // namespace kvl
