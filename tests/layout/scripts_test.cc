// Every script the listing's own fonts hold, drawn as itself: Latin
// Extended, Greek, Cyrillic, box drawing and signs from further encodings
// of the same fonts (PostScript re-encodes the resident font once more for
// each, a PDF names each as a simple font with Differences and a ToUnicode
// map), measured in their glyphs' own widths; what no font has is counted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fonts/glyph_pages.h"
#include "fonts/listing_glyphs.h"
#include "support/harness.h"

namespace kvl {
namespace {

using testing::BinaryRun;
using testing::FixedEpoch;
using testing::ScopedTempDir;

const std::vector<std::string> Scripts = {
    "Łódź, Kraków, Győr, İstanbul",
    "Καλημέρα κόσμε",
    "Съешь же ещё этих мягких французских булок",
    "┌──┐ │ok│ └──┘ → ≤ ≠ ∑ ∞ ✓",
    "漢字とかな、한국어",
};

// The lines as the listing prints them: what no font of the system's own
// draws, ✓ and the CJK characters, is the stand-in.
const std::vector<std::string> Printed = {
    "Łódź, Kraków, Győr, İstanbul",
    "Καλημέρα κόσμε",
    "Съешь же ещё этих мягких французских булок",
    "┌──┐ │ok│ └──┘ → ≤ ≠ ∑ ∞ ?",
    "?????????",
};

// Text as a text extractor gives it: each line's blanks made single
// spaces, the page header left out.
std::vector<std::string> textLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : text + "\n") {
    if (c == '\r') continue;
    if (c != '\n' && c != '\f') {
      if (c != ' ' || (!line.empty() && line.back() != ' ')) line += c;
      continue;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    const bool header = line.starts_with("File: ") || line.starts_with("Page ") || line.find(" 1990 ") != std::string::npos;
    if (!line.empty() && !header) lines.push_back(line);
    line.clear();
  }
  return lines;
}

class ScriptsListing : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string text;
    for (const std::string& line : Scripts) text += line + "\n";
    dir_.write("SCRIPTS.TXT", text);
  }
  BinaryRun list(std::vector<std::string> args) {
    args.insert(args.end(), {"--encoding=utf-8", "-G", "SCRIPTS.TXT"});
    return testing::runBinary(args, dir_.path(), {FixedEpoch});
  }
  testing::ShellRun shell(const std::string& command) { return testing::runShell("cd '" + dir_.path() + "' && " + command); }
  ScopedTempDir dir_;
};

constexpr const char* Counted =
    "kvl: SCRIPTS.TXT: 10 characters had no glyph in any font: U+2713 U+6F22 U+5B57 U+3068 U+304B U+306A U+3001 "
    "U+D55C and others\n";

TEST_F(ScriptsListing, PostScriptPrintsThemAndGivesTheTextBack) {
  const BinaryRun r = list({});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, Counted);
  if (!testing::haveGhostscript()) GTEST_SKIP() << "Ghostscript is not installed";
  // Ghostscript prints it, and its text device and ps2pdf's PDF give each line back.
  const testing::ShellRun printed =
      shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=- output.ps 2>&1");
  EXPECT_EQ(textLines(printed.output), Printed);
  if (!testing::haveTools({"ps2pdf", "pdftotext"})) GTEST_SKIP() << "ps2pdf or pdftotext missing";
  const testing::ShellRun converted = shell("ps2pdf output.ps out.pdf 2>&1 && pdftotext -q out.pdf - 2>&1");
  EXPECT_EQ(textLines(converted.output), Printed);
  // Each page of the document defines the pages of the fonts it draws with.
  const std::string document = dir_.read("output.ps");
  EXPECT_NE(document.find("/Helvetica-Page1 exch definefont pop"), std::string::npos);
  EXPECT_EQ(document.find("Helvetica-Bold-Page"), std::string::npos);  // no bold text, no bold page
}

TEST_F(ScriptsListing, PdfHasEveryFontStandardOrEmbeddedAndGivesTheTextBack) {
  for (const std::vector<std::string>& font : {std::vector<std::string>{}, std::vector<std::string>{"-3=25"}}) {
    SCOPED_TRACE(font.empty() ? "Helvetica" : "an embedded font");
    std::vector<std::string> args = font;
    args.insert(args.begin(), "--pdf");
    const BinaryRun r = list(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.substr(r.err.find("kvl: SCRIPTS.TXT")), Counted);
    if (!testing::haveTools({"qpdf", "pdffonts", "pdftotext"})) GTEST_SKIP() << "qpdf or poppler missing";
    EXPECT_EQ(shell("qpdf --check output.pdf >/dev/null 2>&1").status, 0);
    const testing::ShellRun fonts = shell("pdffonts output.pdf 2>&1");
    const std::vector<std::string> rows = textLines(fonts.output);
    ASSERT_GE(rows.size(), 3u) << fonts.output;
    for (std::size_t i = 2; i < rows.size(); ++i) {
      // name type encoding emb sub uni object generation: embedded, or one of the standard 14, and a ToUnicode map.
      const std::string& row = rows[i];
      const bool standard = row.starts_with("Helvetica ") || row.starts_with("Helvetica-Bold ");
      EXPECT_TRUE(standard || row.find(" yes yes yes ") != std::string::npos) << row;
      EXPECT_NE(row.find(" yes "), std::string::npos) << row;
    }
    EXPECT_EQ(textLines(shell("pdftotext -q output.pdf - 2>&1").output), Printed);
  }
}

// Pages in the bold font, after tabs, with a right pad, in the classic
// frame and composed of letters and accents: each line comes back whole.
TEST_F(ScriptsListing, PagesInEveryKindOfLine) {
  dir_.write("SCRIPTS.TXT",
             "\tΚαλη\x1bGμέρα Жук\x1bH Łódź\n"
             "e\xCC\x81t\xCC\x81 \xCE\xB1\xCC\x81 \xD0\x96\tok\n");
  if (!testing::haveGhostscript()) GTEST_SKIP() << "Ghostscript is not installed";
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-R=5"}, {"-3=3", "-4=6"}}) {
    for (const bool classic : {false, true}) {
      SCOPED_TRACE((args.empty() ? std::string("defaults") : args[0]) + (classic ? ", classic frame" : ""));
      std::vector<std::string> all = args;
      all.insert(all.end(), {"--encoding=utf-8", "-G", "SCRIPTS.TXT"});
      std::vector<std::string> env = {FixedEpoch};
      if (classic) env.push_back("KVL_COMPAT=2.13");
      const BinaryRun r = testing::runBinary(all, dir_.path(), env);
      ASSERT_EQ(r.exitCode, 0) << r.err;
      // t and alpha with an acute have no letter of their own: the accent is the stand-in.
      EXPECT_EQ(r.err, "kvl: SCRIPTS.TXT: 2 characters had no glyph in any font: U+0301\n");
      const testing::ShellRun text = shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=- output.ps 2>&1");
      EXPECT_EQ(textLines(text.output), (std::vector<std::string>{"Καλημέρα Жук Łódź", "ét? α? Ж ok"}));
    }
  }
}

// Each character of the pages in its font's own glyph: a table of some,
// with the page that holds them, their widths in Helvetica and Times, and
// the glyph that draws them.
TEST(GlyphPages, EachCharacterHasItsPlaceWidthAndGlyph) {
  const struct {
    char32_t character;
    const char* glyph;
    int helvetica;  // width, 1/1000 of the size, as the URW AFM files give it
    int times;
  } cases[] = {
      {0x141, "Lslash", 556, 611},     {0x151, "ohungarumlaut", 556, 500}, {0x130, "Idotaccent", 278, 333},
      {0x39A, "Kappa", 667, 722},      {0x3B1, "alpha", 578, 524},         {0x416, "afii10024", 923, 896},
      {0x2500, "SF100000", 1000, 1000}, {0x2192, "arrowright", 1000, 722}, {0x2264, "lessequal", 549, 1000},
      {0x221E, "infinity", 713, 1000},
  };
  const auto paged = pagedCharacters();
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.character));
    const auto at = std::find_if(paged.begin(), paged.end(), [&](const PagedCharacter& p) { return p.character == c.character; });
    ASSERT_NE(at, paged.end());
    ASSERT_GE(at->page, 1);
    ASSERT_LE(static_cast<std::size_t>(at->page), glyphPages().size());
    const GlyphPage& page = glyphPages()[at->page - 1];
    EXPECT_EQ(page.glyphs[at->code], c.glyph);
    EXPECT_EQ(page.characters[at->code], c.character);
    EXPECT_GE(at->code, 33);  // never a control, never the space
    const auto helvetica = listingGlyph(1, c.character), times = listingGlyph(2, c.character);
    ASSERT_TRUE(helvetica && times);
    EXPECT_EQ(helvetica->width, c.helvetica);
    EXPECT_EQ(times->width, c.times);
  }
  // Nothing the fonts' encoding prints is paged, and no character twice.
  for (std::size_t i = 0; i < paged.size(); ++i) {
    EXPECT_EQ(listedByteOf(paged[i].character), '?');
    if (i > 0) {
      EXPECT_LT(paged[i - 1].character, paged[i].character);
    }
  }
  for (const GlyphPage& page : glyphPages()) EXPECT_EQ(page.glyphs[' '], "space");
}

// Lines of wide letters of the pages are cut where their real widths reach
// the paper's edge: no ink past it, and little room left before it.
TEST_F(ScriptsListing, WideLettersAreCutAtTheirOwnWidths) {
  if (!testing::haveGhostscript()) GTEST_SKIP() << "Ghostscript is not installed";
  std::string text;
  for (const char* letter : {"Ш", "Ж", "Ω", "═", "Ŵ"}) {
    for (int i = 0; i < 100; ++i) text += letter;
    text += "\n";
  }
  dir_.write("SCRIPTS.TXT", text);
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-3=9", "-0=10"}}) {
    const BinaryRun r = list(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const testing::ShellRun box = shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox output.ps 2>&1");
    const std::size_t at = box.output.find("%%HiResBoundingBox: ");
    ASSERT_NE(at, std::string::npos) << box.output;
    double left = 0, bottom = 0, right = 0, top = 0;
    ASSERT_EQ(std::sscanf(box.output.c_str() + at, "%%%%HiResBoundingBox: %lf %lf %lf %lf", &left, &bottom, &right,
                          &top),
              4);
    EXPECT_LE(right, 612.0);  // Letter
    EXPECT_GT(right, 580.0);
  }
}

}  // namespace
}  // namespace kvl
