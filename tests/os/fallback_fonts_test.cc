// Fallback fonts: fontconfig finds a face for a character the listing's
// fonts lack, FreeType reads its glyphs; the in-memory fake keeps the same
// contract.
#include <gtest/gtest.h>

#include <filesystem>

#include "fonts/listing_glyphs.h"
#include "os/fallback_fonts.h"
#include "support/fallback_fakes.h"

namespace kvl {
namespace {

const std::string DejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string DroidFallback = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
const std::string NanumGothic = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";

// A missing path gives false rather than an exception, so a test can ask about a font that is not
// installed and skip itself.
bool haveFile(const std::string& path) { return std::filesystem::is_regular_file(path); }

#ifdef KVL_HAVE_FALLBACK_FONTS
// A constant rather than a preprocessor guard round the tests: both branches are compiled in every
// build, and the choice between them is made when the test runs.
constexpr bool BuiltWithFallbacks = true;
#else
constexpr bool BuiltWithFallbacks = false;
#endif

TEST(FaceStyle, OfTheListingFonts) {
  struct Case {
    int font;
    FaceStyle style;
  };
  // Each entry reads kind, bold, italic. Font 99 is expected to give the same plain sans style as
  // font 1.
  const Case cases[] = {
      {1, {LetterKind::Sans, false, false}},  {2, {LetterKind::Serif, false, false}},
      {3, {LetterKind::Mono, false, false}},  {10, {LetterKind::Sans, true, true}},
      {12, {LetterKind::Mono, true, true}},   {15, {LetterKind::Sans, true, false}},   // AvantGarde-Demi
      {17, {LetterKind::Serif, true, false}}, {33, {LetterKind::Serif, false, true}},  // ZapfChancery
      {37, {LetterKind::Sans, true, true}},   {99, {LetterKind::Sans, false, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(faceStyle(c.font), c.style) << c.font;
}

TEST(FallbackFace, FreeTypeReadsAdvancesAndInkInThousandths) {
  if (!BuiltWithFallbacks) GTEST_SKIP() << "built without FreeType";
  if (!haveFile(DejaVuSans)) GTEST_SKIP() << "fonts-dejavu-core not installed";
  const std::unique_ptr<FallbackFace> face = openFallbackFace(DejaVuSans);
  ASSERT_TRUE(face);
  const FallbackFaceInfo& info = face->info();
  EXPECT_EQ(info.postScriptName, "DejaVuSans");
  EXPECT_FALSE(info.fixedPitch);
  EXPECT_FALSE(info.serif);
  // These metrics are held only to bounds, in thousandths of an em with descent negative below the
  // baseline, so a font release with slightly different figures still passes.
  EXPECT_GT(info.ascent, 700);
  EXPECT_LT(info.descent, -200);
  EXPECT_GT(info.capHeight, 600);
  EXPECT_LT(info.boundingBox.left, 0);
  // DejaVu Sans: 2048 units an em; A advances 1401 of them, the space 651.
  const std::optional<FallbackGlyph> a = face->glyph(U'A');
  ASSERT_TRUE(a);
  // 1401 * 1000 / 2048 = 684.08, which gives 684.
  EXPECT_EQ(a->width, 684);
  EXPECT_GT(a->ink.top, 700);
  EXPECT_EQ(a->ink.bottom, 0);
  // 651 * 1000 / 2048 = 317.87, and 318 is expected: the conversion rounds to the nearest, where
  // truncation would give 317.
  EXPECT_EQ(face->glyph(U' ')->width, 318);
  EXPECT_TRUE(face->glyph(U' ')->ink.empty());
  const std::optional<FallbackGlyph> check = face->glyph(U'✓');
  ASSERT_TRUE(check);
  // Both lookups return an optional glyph, and comparing them whole checks that the id found by
  // character leads back to the same id, width and ink.
  EXPECT_EQ(face->glyphById(check->id), check);
  // A character the face lacks gives an empty optional, not a substitute glyph.
  EXPECT_FALSE(face->glyph(U'漢'));
  EXPECT_FALSE(face->glyph(U'\x10FFFD'));
  EXPECT_EQ(face->program().size(), std::filesystem::file_size(DejaVuSans));
}

TEST(FallbackFace, OnlyTrueTypeOutlinesOpen) {
  if (!BuiltWithFallbacks) GTEST_SKIP() << "built without FreeType";
  const std::string type1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
  if (haveFile(type1)) {
    EXPECT_FALSE(openFallbackFace(type1));
  }
  // A path that cannot be opened is reported by a null face, so callers must test the pointer
  // before using it.
  EXPECT_FALSE(openFallbackFace("/nonexistent/font.ttf"));
  EXPECT_FALSE(openFallbackFace(std::string(KVL_TEST_DATA) + "/CMakeLists.txt"));
}

TEST(FallbackFonts, FontconfigFindsAFaceOfTheListingFontsKindForEachCharacter) {
  // Even a build without fallbacks gets an object here, one that reports itself unavailable and
  // finds no face, so callers need no null check on it.
  const std::unique_ptr<FallbackFonts> fonts = systemFallbackFonts();
  if (!BuiltWithFallbacks) {
    EXPECT_FALSE(fonts->available());
    EXPECT_FALSE(fonts->faceFor(U'漢', {}));
    return;
  }
  ASSERT_TRUE(fonts->available());
  if (!haveFile(DejaVuSans) || !haveFile(DroidFallback)) GTEST_SKIP() << "DejaVu or Droid Sans Fallback not installed";
  struct Case {
    char32_t c;
    FaceStyle style;
    std::string file;
  };
  // Nanum's Korean faces, where installed, rank before Droid Sans Fallback for CJK.
  const bool nanum = haveFile(NanumGothic);
  // The check mark comes three times with different styles: the character alone does not settle
  // the face, since the mono and bold requests must each reach their own file.
  const Case cases[] = {
      {U'漢', {LetterKind::Sans, false, false}, nanum ? "NanumGothic.ttf" : "DroidSansFallbackFull.ttf"},
      {U'か', {LetterKind::Serif, false, true}, nanum ? "NanumMyeongjo.ttf" : "DroidSansFallbackFull.ttf"},
      {U'✓', {LetterKind::Mono, false, false}, "DejaVuSansMono.ttf"},
      {U'✓', {LetterKind::Sans, true, false}, "DejaVuSans-Bold.ttf"},
      {U'✓', {LetterKind::Sans, false, false}, "DejaVuSans.ttf"},
  };
  for (const Case& c : cases) {
    FallbackFace* face = fonts->faceFor(c.c, c.style);
    ASSERT_TRUE(face) << c.file;
    // Only the file name is compared, so the directory fontconfig reports does not matter.
    EXPECT_EQ(std::filesystem::path(face->info().path).filename(), c.file);
    EXPECT_TRUE(face->glyph(c.c));
    // The same pointer must come back for a repeated request, which is why the face is held as a
    // plain pointer and not released here.
    EXPECT_EQ(fonts->faceFor(c.c, c.style), face) << "opened once";
  }
  EXPECT_FALSE(fonts->faceFor(U'\x10FFFD', {}));  // private use: no face has it
  const std::optional<FallbackGlyph> han = fonts->faceFor(U'漢', {})->glyph(U'漢');
  // The advance depends on which face answered: 940 thousandths from the Nanum face, a full em
  // from the Droid one.
  EXPECT_EQ(han->width, nanum ? 940 : 1000);
}

FallbackFaceInfo named(const std::string& name) {
  FallbackFaceInfo info;
  info.postScriptName = name;
  return info;
}

TEST(FallbackFonts, TheFakeKeepsTheContract) {
  testing::MemoryFallbackFonts fonts;
  // Glyphs are given as id, advance and ink box. The check mark is in both faces with different
  // ids and widths, the Han character in this one alone.
  fonts.add(std::make_unique<testing::MemoryFace>(named("Sans"), LetterKind::Sans,
                                                  std::map<char32_t, FallbackGlyph>{{U'✓', {3, 784, {}}}, {U'漢', {4, 1000, {}}}}));
  fonts.add(std::make_unique<testing::MemoryFace>(named("Mono"), LetterKind::Mono,
                                                  std::map<char32_t, FallbackGlyph>{{U'✓', {7, 602, {}}}}));
  EXPECT_EQ(fonts.faceFor(U'✓', {LetterKind::Mono})->info().postScriptName, "Mono");
  // No serif face was added, so a face of another kind that has the character answers instead of
  // none.
  EXPECT_EQ(fonts.faceFor(U'✓', {LetterKind::Serif})->info().postScriptName, "Sans");
  // Having the character outweighs matching the kind: the mono face is passed over because it
  // lacks this one.
  EXPECT_EQ(fonts.faceFor(U'漢', {LetterKind::Mono})->info().postScriptName, "Sans");
  EXPECT_FALSE(fonts.faceFor(U'한', {}));
  // Switched off last, since from here on even the check mark, found above, must yield no face.
  fonts.isAvailable = false;
  EXPECT_FALSE(fonts.available());
  EXPECT_FALSE(fonts.faceFor(U'✓', {}));
}

}  // namespace
}  // namespace kvl
