/*
 * Pins, byte for byte, the PostScript that LineRenderer writes for a single line of text,
 * including the blanks that pad the pen's x. The drawn helpers turn settings into a page geometry,
 * render one line into a memory channel and return what arrived there, and tables of cases compare
 * that with output spelled out in full. Later tests go below or beside the renderer, to the page
 * writer's break between pages, the number format of x and the count of leading blanks. No state
 * passes between cases, as each has its own settings and channel.
 */
#include "layout/render.h"

#include <gtest/gtest.h>

#include "layout/page_geometry.h"
#include "postscript/postscript_writer.h"
#include "support/harness.h"

namespace kvl {
namespace {

using testing::crlf;
using testing::MemoryChannel;

// Draws one line on the default settings changed by adjust; returns the
// PostScript written.
template <typename Adjust>
std::string drawn(std::string_view line, int slot, Adjust adjust) {
  ListingSettings set;
  adjust(set);
  MemoryChannel out;
  // The geometry is computed after adjust has run, so renderer and geometry see the same settings.
  // The renderer is a temporary, so no font or pen position carries over to the next call. A page
  // break here fails the test, but the written text is still returned.
  EXPECT_EQ(LineRenderer(set, pageGeometry(set), out, false, postScriptInk()).renderLine(line, static_cast<std::int16_t>(slot)),
            LineDrawn::Drawn);
  return out.written();
}

std::string drawn(std::string_view line, int slot) {
  return drawn(line, slot, [](ListingSettings&) {});
}

TEST(RenderLine, WorkedExamples) {
  const struct {
    const char* what;
    // A literal is split after an escape where a hex digit follows, as in "\x1b" "A"; unsplit, the
    // A would become part of the escape.
    std::string line;
    int slot;
    // One entry for each output line, in order and without its line end, which crlf adds.
    std::vector<std::string> out;
  } cases[] = {
      {"header slot", "Hello", 1, {" 18.0 780 m (Hello) s "}},
      {"first text slot", "Hello", 4, {" 18.0 744 m (Hello) s "}},
      {"bold passage", "Total: \x1bG" "42\x1bH items", 5,
       {" 18.0 732 m (Total: ) s ", "boldfont", "(42) s ", "normalfont", "( items) s "}},
      {"tab stop", "Name\tValue", 6, {" 18.0 720 m (Name) s ", " 71.4 720 m (Value) s "}},
      {"tab in column 9", "12345678\tX", 4, {" 18.0 744 m (12345678) s ", "124.8 744 m (X) s "}},
      {"blanks after a tab move half a width", "  \t  x", 4, {" 18.0 744 m (  ) s ", " 78.0 744 m (  x) s "}},
      {"escapes", "a(b)c\\d", 4, {" 18.0 744 m (a\\(b\\)c\\\\d) s "}},
      {"bold then tab", "\x1bGTitle\x1bH\tpage", 4,
       {"boldfont", " 18.0 744 m (Title) s ", "normalfont", " 71.4 744 m (page) s "}},
      {"bold off first", "\x1bH" "abc\tdef", 4, {"normalfont", " 18.0 744 m (abc) s ", " 71.4 744 m (def) s "}},
      {"ESC H before ESC G stays text", "a\x1bHb\x1bGz", 4, {" 18.0 744 m (a\x1bHb) s ", "boldfont", "(z) s "}},
      {"segment after a tab starts at its counted column", "ab\t\x1bG" "cd\tef", 4,
       {" 18.0 744 m (ab) s ", "boldfont", " 38.0 744 m (cd) s ", " 71.4 744 m (ef) s "}},
      {"two tabs in a row", "a\t\tb", 4, {" 18.0 744 m (a) s ", "124.8 744 m (b) s "}},
      {"spaces only are drawn", "   ", 4, {" 18.0 744 m (   ) s "}},
      {"control bytes and high bytes pass", "\x01\x1b" "A\x80\xff", 4, {" 18.0 744 m (\x01\x1b" "A\x80\xff) s "}},
      {"escape pairs only", "\x1bG\x1bH", 4, {"boldfont", "normalfont"}},
      {"empty", "", 4, {}},
      {"tab alone", "\t", 4, {}},
      {"tabs only", "\t\t\t", 4, {}},
      {"far below the page: y -1008 keeps 4 characters", "x", 150, {" 18.0 -100 m (x) s "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(drawn(c.line, c.slot), crlf(c.out));
  }
}

// With automatic margins, margin 10 gives 10 * 6.672 = 66.7, without the 18 points. Otherwise they
// are added: margin -5 gives 18 - 33.36 = -15.4, left of the paper's edge. Landscape changes y
// alone, 612 - 48 = 564.
TEST(RenderLine, SettingsThatMoveThePen) {
  const struct {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*adjust)(ListingSettings&);
    int slot;
    std::string out;
  } cases[] = {
      {"Courier 10 with left margin 5", [](ListingSettings& s) { s.normalFont = 3; s.fontSize = 10; s.leftMargin = 5; },
       4, " 48.0 744 m (x) s "},
      {"automatic margins drop the 18 points", [](ListingSettings& s) { s.autoMargins = Toggle::On; s.leftMargin = 10; }, 4,
       " 66.7 744 m (x) s "},
      // The line starts where the ink reaching furthest left (Helvetica's
      // fraction, 0.119 of the size) stays 12 points in from the paper's
      // edge: 12 / 0.98 + 1.43, and 0.1 for rounding.
      {"automatic margins, margin 0", [](ListingSettings& s) { s.autoMargins = Toggle::On; }, 4, " 13.8 744 m (x) s "},
      {"landscape", [](ListingSettings& s) { s.pageFormat = PageFormat::Landscape; }, 4, " 18.0 564 m (x) s "},
      {"negative margin", [](ListingSettings& s) { s.leftMargin = -5; }, 4, "-15.4 744 m (x) s "},
      {"automatic margin from the worked example", [](ListingSettings& s) { s.autoMargins = Toggle::On; s.leftMargin = 26; }, 4,
       "173.5 744 m (x) s "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(drawn("x", c.slot, c.adjust), c.out + "\r\n");
  }
}

// Seven W's end at 18 + 7 * 11.33 = 97.3, past the stop at 71.4, so the text goes to 124.8. In
// "WWWW\t\x1bGx" the counted column, 5 * 6.672 + 18 = 51.4, lies under ink that ends at 63.3, so
// the segment moves on to the stop at 71.4.
TEST(RenderLine, TextAfterATabStartsClearOfTheInkBeforeIt) {
  // Helvetica 12: W is 11.3 points wide, a column 6.7; tab stops every 8
  // columns at 71.4, 124.8, 178.1, 231.5.
  const struct {
    const char* what;
    std::string line;
    std::vector<std::string> out;
  } cases[] = {
      {"the define of the report", "#define RES_SNGLKUPREOP\t0x00400000",
       {" 18.0 744 m (#define RES_SNGLKUPREOP) s ", "231.5 744 m (0x00400000) s "}},
      {"ink short of the stop: as ever", "WWWWWWWW\tx", {" 18.0 744 m (WWWWWWWW) s ", "124.8 744 m (x) s "}},
      {"ink past the stop: the next one", "WWWWWWW\tx", {" 18.0 744 m (WWWWWWW) s ", "124.8 744 m (x) s "}},
      {"a second tab counts from the moved one", "WWWWWWW\t\tx", {" 18.0 744 m (WWWWWWW) s ", "178.1 744 m (x) s "}},
      {"blanks after the moved tab", "WWWWWWW\t  x", {" 18.0 744 m (WWWWWWW) s ", "131.4 744 m (  x) s "}},
      {"narrow text keeps its stop", "Name\tValue", {" 18.0 744 m (Name) s ", " 71.4 744 m (Value) s "}},
      {"a segment after a tab clears the ink too", "WWWW\t\x1bGx", {" 18.0 744 m (WWWW) s ", "boldfont", " 71.4 744 m (x) s "}},
      {"in the bold font", "\x1bGWWWWWWW\tx", {"boldfont", " 18.0 744 m (WWWWWWW) s ", "124.8 744 m (x) s "}},
      // The pen after the blanks stands at 126.6, past the stop at 124.8
      // that the ink (120.0) leaves free: the first stop a blank beyond it.
      {"blanks before the tab count", "WWWWWWWWW  \tX", {" 18.0 744 m (WWWWWWWWW  ) s ", "178.1 744 m (X) s "}},
      {"blanks that end a blank short of the stop keep it", "WWWWWWWW   \tX",
       {" 18.0 744 m (WWWWWWWW   ) s ", "124.8 744 m (X) s "}},
      {"blanks past the stop", "WWWWWWWW     \tX", {" 18.0 744 m (WWWWWWWW     ) s ", "178.1 744 m (X) s "}},
      {"a segment after codes clears the pen too", "WWWWWWWWW  \t\x1bGX",
       {" 18.0 744 m (WWWWWWWWW  ) s ", "boldfont", "178.1 744 m (X) s "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(drawn(c.line, 4), crlf(c.out));
  }
  // The classic rules clear the ink only, where it has passed the stop.
  ListingSettings set;
  MemoryChannel out;
  // The same line gives 178.1 under the default rules. Here the ink ends at 120.0, short of 124.8,
  // so the stop holds although the two blanks carried the pen to 126.6.
  LineRenderer(set, pageGeometry(set, false, LayoutRules::Classic), out, false, postScriptInk())
      .renderLine("WWWWWWWWW  \tX", 4);
  EXPECT_EQ(out.written(), crlf({" 18.0 744 m (WWWWWWWWW  ) s ", "124.8 744 m (X) s "}));
}

TEST(RenderLine, PenOfAThousandPointsIsWrittenWhole) {
  // Bookman 12: the bold segment after the tab starts at its counted column
  // 150, 149 * 12 * 0.66 + 18 points from the left edge.
  const std::string out = drawn(std::string(148, 'a') + "\t\x1bGc", 4, [](ListingSettings& s) { s.normalFont = 19; });
  // x grows beyond its five characters when it must, whereas y is cut to four, as the case at slot
  // 150 shows.
  EXPECT_EQ(out, crlf({" 18.0 744 m (" + std::string(148, 'a') + ") s ", "boldfont", "1198.1 744 m (c) s "}));
}

TEST(RenderLine, BoldFontEqualToNormalWritesNormalfont) {
  // The switch still ends the first string and names a font, though the face stays the same.
  EXPECT_EQ(drawn("a\x1bGb", 4, [](ListingSettings& s) { s.boldFont = 1; }),
            crlf({" 18.0 744 m (a) s ", "normalfont", "(b) s "}));
}

TEST(RenderLine, FormFeedAsksForAPageBreakAndDrawsNothing) {
  ListingSettings set;
  MemoryChannel out;
  // Even the text, bold switch and tab ahead of the form feed leave no output; the return value
  // alone reports the break.
  EXPECT_EQ(LineRenderer(set, pageGeometry(set), out, false, postScriptInk()).renderLine("text\x1bG\tmore\fafter", 30),
            LineDrawn::PageBreak);
  EXPECT_EQ(out.written(), "");
}

TEST(ClassicPageBreak, ClosesThePageAndOpensTheNextInTheNormalFont) {
  MemoryChannel out;
  ClassicWriter writer(out, {});
  writer.endPage();
  writer.beginPage(2);
  // The restore must precede the new save: it returns to the state kept in saveobj2 and uses that
  // save up, so the next page needs one of its own. The page number 2 does not appear in the
  // output.
  EXPECT_EQ(out.written(), crlf({" showpage", "saveobj2 restore", "/saveobj2 save def", "normalfont"}));
}

TEST(RenderLine, LongEscapedPieceStaysOneValidString) {
  // 200 parentheses escape to 400 characters: written whole, string closed.
  std::string escaped;
  for (int i = 0; i < 200; ++i) escaped += "\\(";
  // A cut between a backslash and its parenthesis would let the backslash escape the closing one,
  // and the string would run on.
  EXPECT_EQ(drawn(std::string(200, '('), 4), " 18.0 744 m (" + escaped + ") s \r\n");
}

TEST(PenX, FormatRoundsHalvesAwayFromZero) {
  const struct {
    long double x;
    const char* text;
  } cases[] = {{18.0L, " 18.0"}, {71.376L, " 71.4"}, {0.05L, "  0.1"}, {-0.05L, " -0.1"}, {0.04L, "  0.0"},
               {-0.04L, "  0.0"}, {1198.08L, "1198.1"}, {-1234.56L, "-1234.6"}, {99.96L, "100.0"}, {99.94L, " 99.9"}};
  // Values pass through roundTo40Bits before they are formatted. Results are padded to five
  // characters, and -0.04 loses its sign when it rounds to zero.
  for (const auto& c : cases) EXPECT_EQ(formatFixed1(roundTo40Bits(c.x)), c.text) << static_cast<double>(c.x);
}

// A tab ends the count, so blanks behind it do not add to it, and 200 blanks report 127.
TEST(CountLeadingSpaces, CountsOnlyBlanksWithin127) {
  EXPECT_EQ(countLeadingSpaces(""), 0);
  EXPECT_EQ(countLeadingSpaces("  \tx"), 2);
  EXPECT_EQ(countLeadingSpaces("\t  x"), 0);
  EXPECT_EQ(countLeadingSpaces(std::string(200, ' ')), 127);
}

}  // namespace
}  // namespace kvl
