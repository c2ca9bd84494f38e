// The characters the listing fonts lack, placed as they are read: each once,
// on pages of the face that draws it, nearest the listing font's kind; what
// no face has stands in as U+FFFD where a face has that, and is counted.
#include <gtest/gtest.h>

#include "fonts/glyph_pages.h"
#include "os/fallback_placer.h"
#include "support/fallback_fakes.h"
#include "text/text_encoding.h"

namespace kvl {
namespace {

using testing::MemoryFace;
using testing::MemoryFallbackFonts;

// A face of the kind with the characters given, glyph ids from first on,
// each 1000 wide with ink but for the space (500, none).
std::unique_ptr<MemoryFace> faceOf(const std::string& name, LetterKind kind, std::vector<char32_t> characters,
                                   std::uint16_t first = 10) {
  std::map<char32_t, FallbackGlyph> glyphs{{U' ', {3, 500, {}}}};
  for (const char32_t c : characters) glyphs[c] = {first++, 1000, {50, 0, 950, 800}};
  FallbackFaceInfo info;
  info.postScriptName = name;
  return std::make_unique<MemoryFace>(info, kind, glyphs);
}

std::vector<char32_t> range(char32_t from, int count) {
  std::vector<char32_t> r;
  for (int i = 0; i < count; ++i) r.push_back(from + static_cast<char32_t>(i));
  return r;
}

TEST(FallbackPlacers, EachCharacterOnceOnPagesOfItsFace) {
  MemoryFallbackFonts fonts;
  fonts.add(faceOf("Han", LetterKind::Sans, range(0x4E00, 300)));
  fonts.add(faceOf("Check", LetterKind::Sans, {0x2713}));
  FallbackPlacers placers(&fonts);
  CharacterPlacer& placer = placers.placerFor(1);  // Helvetica
  const int first = FallbackPages::firstPage();
  ASSERT_EQ(first, static_cast<int>(glyphPages().size()) + 1);

  struct Case {
    char32_t c;
    int page;
    int code;
  };
  // The codes a page fills: 33..126, then 128..255; a face's next page when one is full.
  const Case cases[] = {{0x4E00, first, 33},       {0x2713, first + 1, 33},       {0x4E01, first, 34},
                        {0x4E00 + 93, first, 126}, {0x4E00 + 94, first, 128},     {0x4E00 + 221, first, 255},
                        {0x4E00 + 222, first + 2, 33}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.c));
    if (c.c >= 0x4E02 && c.c < 0x4E00 + 222)  // the ones before it, in order
      for (char32_t d = 0x4E02; d < c.c; ++d) placer.place(d);
    const CharacterPlace at = placer.place(c.c);
    EXPECT_FALSE(at.standIn);
    EXPECT_EQ(at.place, c.page << 8 | c.code);
    EXPECT_EQ(placer.table()[c.c], at.place);  // the decoder finds it there from now on
  }
  const int lookups = fonts.lookups;
  EXPECT_EQ(placer.place(0x4E00).place, first << 8 | 33);
  EXPECT_EQ(fonts.lookups, lookups);  // asked for once

  const FallbackPage& page = *placers.pages().page(first);
  EXPECT_EQ(placers.face(page.face).info().postScriptName, "Han");
  EXPECT_EQ(page.characters[' '], U' ');  // the face's space, so that blanks join the run
  EXPECT_EQ(page.glyphs[' '], 3);
  EXPECT_EQ(page.widths[' '], 500u);
  EXPECT_EQ(page.characters[33], U'\u4E00');
  EXPECT_EQ(page.glyphs[33], 10);
  EXPECT_EQ(page.widths[33], 1000u);
  EXPECT_TRUE(page.inked[33]);
  EXPECT_EQ(page.filled, 222);
  EXPECT_EQ(placers.pages().page(first - 1), nullptr);  // a glyph page is none of these
  // What the listing fonts draw is in the table already, and never asked for.
  EXPECT_NE(placer.table()[0x3B1], 0);  // alpha, on a glyph page
}

TEST(FallbackPlacers, WhatNoFaceHasStandsInAndIsCounted) {
  for (const bool replacement : {true, false}) {
    SCOPED_TRACE(replacement ? "a face has U+FFFD" : "none has");
    MemoryFallbackFonts fonts;
    fonts.add(faceOf("Some", LetterKind::Sans, replacement ? std::vector<char32_t>{0xFFFD, 0x2713} : std::vector<char32_t>{0x2713}));
    FallbackPlacers placers(&fonts);
    CharacterPlacer& placer = placers.placerFor(1);
    for (int twice = 0; twice < 2; ++twice) {
      const CharacterPlace none = placer.place(0x10FFFD);
      EXPECT_TRUE(none.standIn);
      EXPECT_EQ(none.place != 0, replacement);
      if (replacement) EXPECT_EQ(placers.pages().page(none.place >> 8)->characters[none.place & 0xFF], U'\uFFFD');
    }
    // Decoded: the stand-in drawn, each counted; "?" where there is none.
    const std::string text = "\xE2\x9C\x93 \xF4\x8F\xBF\xBD \xE4\xB8\x80";
    std::string out(text.size(), '\0');
    std::vector<std::uint8_t> pages(text.size());
    MissingGlyphs missing;
    const ComposedStep step =
        composedLatin1FromUtf8(text, out.data(), missing, placer.table(), pages.data(), true, &placer);
    EXPECT_EQ(step.made, 5u);
    EXPECT_TRUE(step.paged);
    EXPECT_EQ(missing.count, 2);
    EXPECT_EQ(missing.first, (std::vector<char32_t>{0x10FFFD, 0x4E00}));
    EXPECT_NE(pages[0], 0);
    EXPECT_EQ(pages[2] != 0, replacement);
    if (!replacement) EXPECT_EQ(out[2], '?');
  }
}

TEST(FallbackPlacers, TheFaceOfTheListingFontsKindAndMarksWithoutRoom) {
  MemoryFallbackFonts fonts;
  fonts.add(faceOf("Sans", LetterKind::Sans, {0x2713, 0x0301}));
  fonts.add(faceOf("Mono", LetterKind::Mono, {0x2713}, 100));
  FallbackPlacers placers(&fonts);
  const auto faceName = [&](CharacterPlacer& placer, char32_t c) {
    const CharacterPlace at = placer.place(c);
    return placers.face(placers.pages().page(at.place >> 8)->face).info().postScriptName;
  };
  EXPECT_EQ(faceName(placers.placerFor(3), 0x2713), "Mono");   // Courier
  EXPECT_EQ(faceName(placers.placerFor(1), 0x2713), "Sans");   // Helvetica
  EXPECT_EQ(faceName(placers.placerFor(3), 0x0301), "Sans");   // the mono face lacks it
  EXPECT_EQ(&placers.placerFor(3), &placers.placerFor(12));    // Courier-BoldOblique: the same kind
  // A combining mark is drawn over the letter before it: no advance.
  const CharacterPlace mark = placers.placerFor(1).place(0x0301);
  EXPECT_EQ(placers.pages().page(mark.place >> 8)->widths[mark.place & 0xFF], 0u);
  // Without fonts every character stands in as "?".
  FallbackPlacers none(nullptr);
  const CharacterPlace at = none.placerFor(1).place(0x2713);
  EXPECT_TRUE(at.standIn);
  EXPECT_EQ(at.place, 0);
}

TEST(FallbackPlacers, ASealedPageTakesNoMore) {
  MemoryFallbackFonts fonts;
  fonts.add(faceOf("Han", LetterKind::Sans, range(0x4E00, 10)));
  FallbackPlacers placers(&fonts);
  CharacterPlacer& placer = placers.placerFor(1);
  const int first = FallbackPages::firstPage();
  EXPECT_EQ(placer.place(0x4E00).place, first << 8 | 33);
  placers.sealPages();
  EXPECT_EQ(placer.place(0x4E01).place, (first + 1) << 8 | 33);
  EXPECT_EQ(placer.place(0x4E00).place, first << 8 | 33);  // placed once, where it was
  EXPECT_EQ(placers.pages().page(first)->filled, 1);
}

// Decoded with a face for every character: what the decoder makes of
// text, codes and pages, and how many characters it counted as missing.
struct Decoded {
  std::string codes;
  std::vector<std::uint8_t> pages;
  std::int64_t missing = 0;
  friend bool operator==(const Decoded&, const Decoded&) = default;
};
Decoded decoded(const std::string& utf8, CharacterPlacer& placer) {
  Decoded d;
  d.codes.resize(utf8.size());
  d.pages.resize(utf8.size());
  MissingGlyphs missing;
  const ComposedStep step =
      composedLatin1FromUtf8(utf8, d.codes.data(), missing, placer.table(), d.pages.data(), true, &placer);
  d.codes.resize(step.made);
  d.pages.resize(step.made);
  d.missing = missing.count;
  return d;
}

// Text in decomposed form (macOS file names, text copied from them) reads as
// its composed form; what draws nothing is left out, and counts nothing.
TEST(FallbackPlacers, KanaAndHangulComposeAndIgnorablesDrawNothing) {
  testing::EveryCharacterFonts fonts;
  FallbackPlacers placers(&fonts);
  CharacterPlacer& placer = placers.placerFor(1);
  const struct {
    const char* text;
    const char* same;
  } cases[] = {
      {"\u304B\u3099\u304D\u3099 \u306F\u309A", "\u304C\u304E \u3071"},  // ga gi pa
      {"\u30AB\u3099\u30DB\u309A\u30A6\u3099\u30EF\u3099", "\u30AC\u30DD\u30F4\u30F7"},  // GA PO VU VA
      {"\u3046\u3099\u309D\u3099", "\u3094\u309E"},
      {"\u1112\u1161\u11AB\u1100\u116E\u11A8\u110B\u1165", "\uD55C\uAD6D\uC5B4"},  // hangugeo
      {"a\u3099 \u3042\u3099", "a\u3099 \u3042\u3099"},  // nothing to voice: the mark stays
      {"a\u200Bb\uFE0F\u2066c\u2069\u200D\U000E0101", "abc"},
      {"\u845B\U000E0101", "\u845B"},  // an ideograph and its variation selector
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Decoded text = decoded(c.text, placer), same = decoded(c.same, placer);
    EXPECT_EQ(text, same);
    EXPECT_EQ(text.missing, 0);
  }
}

TEST(FallbackPlacers, PagesRunOutAtThe255th) {
  MemoryFallbackFonts fonts;
  fonts.add(faceOf("Many", LetterKind::Sans, range(0x10000, 260 * 222), 1));
  FallbackPlacers placers(&fonts);
  CharacterPlacer& placer = placers.placerFor(1);
  const int pages = FallbackPages::LastPage - FallbackPages::firstPage() + 1;
  const char32_t last = 0x10000 + static_cast<char32_t>(pages * 222 - 1);
  for (char32_t c = 0x10000; c <= last; ++c) ASSERT_NE(placer.place(c).place, 0) << static_cast<unsigned>(c);
  EXPECT_EQ(placer.place(last).place, FallbackPages::LastPage << 8 | 255);
  EXPECT_TRUE(placer.place(last + 1).standIn);
  EXPECT_EQ(placers.pages().pageCount(), pages);
}

}  // namespace
}  // namespace kvl
