// The page header line on the page, page feed off pages within the
// paper, and A4: listings in process, their pages measured by
// Ghostscript's bbox device where ink could leave the paper.
#include <gtest/gtest.h>

#include <regex>

#include "layout/page_geometry.h"
#include "support/harness.h"

namespace kvl::testing {
namespace {

// The text of the show commands of a document: "y text" a line.
std::vector<std::string> shows(const std::string& doc) {
  std::vector<std::string> out;
  const std::regex show(R"(\r\n *-?[0-9.]+ (-?[0-9]+) m \((.*)\) s )");
  for (auto it = std::sregex_iterator(doc.begin(), doc.end(), show); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1].str() + " " + (*it)[2].str());
  return out;
}

// The right edge of the ink of each page, as Ghostscript's bbox device has it.
std::vector<double> inkRightEdges(const std::string& doc) {
  const ScopedTempDir dir;
  dir.write("doc.ps", doc);
  const std::string boxes = runShell("gs -q -dNOEPS -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox doc.ps").output;
  const std::regex box(R"(%%HiResBoundingBox: [-0-9.]+ [-0-9.]+ ([-0-9.]+) [-0-9.]+)");
  std::vector<double> edges;
  for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), box); it != std::sregex_iterator(); ++it)
    edges.push_back(std::stod((*it)[1]));
  return edges;
}

const std::string Stamp = "Mon 12 Mar 1990   09:05:30";
const std::string LongName = "A_VERY_LONG_NAME_OF_THE_FILE_TO_LIST_HERE.TXT";

TEST(HeaderLine, StaysOnThePage) {
  const std::string shortLines = crlf({"short", "lines", "only"});
  const struct {
    const char* what;
    std::string name;
    std::vector<std::string> options;
    std::string header;  // a pattern of the header line's text
    int pageWidth;
  } cases[] = {
      {"a header that fits is as ever", "NOTES.TXT", {},
       "File: NOTES\\.TXT {24}" + Stamp + " {24}Page   1", 612},
      {"centred short lines: the pads shrink", "NOTES.TXT", {"-9"},
       "File: NOTES\\.TXT( {1,23})" + Stamp + "\\1Page   1", 612},
      {"a long name: ... and its last characters", LongName, {"-9"},
       "File: \\.\\.\\.[A-Z_.]*HERE\\.TXT " + Stamp + " Page   1", 612},
      {"a long name on A4 in landscape", LongName, {"-9", "-P", "--paper=a4"},
       "File: \\.\\.\\.[A-Z_.]*HERE\\.TXT " + Stamp + " Page   1", 842},
      {"a name longer than the count leaves blanks for: one each side", LongName, {"-0=16"},
       "File: \\.\\.\\.[A-Z_.]*HERE\\.TXT " + Stamp + " Page   1", 612},
      // Its first piece, without the pad it ends with; the rest follows in
      // the slots below it.
      {"a header that cannot fit shortened wraps as any line", "NOTES.TXT", {"-0=36"},
       "File: NOTES\\.TXTMon 12 Mar 1990", 612},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string doc = listing(shortLines, c.options, c.name);
    const std::vector<std::string> lines = shows(doc);
    ASSERT_FALSE(lines.empty());
    const std::string header = lines.front().substr(lines.front().find(' ') + 1);
    EXPECT_TRUE(std::regex_match(header, std::regex(c.header))) << header;
    if (c.options == std::vector<std::string>{"-0=36"}) {
      ASSERT_GE(lines.size(), 3u);
      EXPECT_EQ(lines[1], "756 09:05:30Page   1");
      EXPECT_EQ(lines[2], "720 short");  // after the two blank lines at the top
    }
    if (!haveGhostscript()) continue;
    for (double edge : inkRightEdges(doc)) EXPECT_LE(edge, c.pageWidth);
  }
}

TEST(HeaderLine, CodesInTheFileNameAreNotActedOnWhenTheNameIsShortened) {
  // A form feed in the name breaks no page and ESC G makes nothing bold,
  // also when the name gives way to "..." and its last characters.
  const std::string name = "a\fb\x1bGc\td" + LongName;
  const std::string doc = listing("text\r\n", {"-9"}, name);
  const std::vector<std::string> lines = shows(doc);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex("780 File: \\.\\.\\.[A-Z_.]*HERE\\.TXT " + Stamp + " Page   1")))
      << lines[0];
  const std::string whole = shows(listing("text\r\n", {}, "a\fb\x1bGc\td.txt"))[0];
  EXPECT_TRUE(whole.starts_with("780 File: a\\fb\\033Gc\\td.txt ")) << whole;
  EXPECT_EQ(doc.find("boldfont\r\n", doc.find("(File:")), std::string::npos);
  EXPECT_EQ(doc.find("showpage"), doc.rfind("showpage"));
  // The codes in the characters kept are drawn as they are.
  const std::string tail = shows(listing("text\r\n", {"-9"}, LongName + "\f\x1bG.TXT"))[0];
  EXPECT_TRUE(std::regex_match(tail, std::regex("780 File: \\.\\.\\.[A-Z_.]*TXT\\\\f\\\\033G\\.TXT " + Stamp + " Page   1")))
      << tail;
}

TEST(PageFeedOff, ALongFileStartsAPageBeforeTheBottomOfThePaper) {
  // 12-point lines from y 780: Helvetica's deepest descent (0.220 of the
  // size) stays 12 points above the paper's bottom (12 / 0.98 in the
  // drawing) from y 15 up: slot 64 at y 24 is the last on the paper.
  const std::string doc = listing(numberedLines(200), {"-2"});
  std::size_t pages = 0;
  for (std::size_t at = 0; (at = doc.find(" showpage\r\n", at)) != std::string::npos; ++at) ++pages;
  EXPECT_EQ(pages, 4u);  // 64 + 64 + 64 + 8 lines
  const std::vector<std::string> lines = shows(doc);
  ASSERT_EQ(lines.size(), 200u);
  EXPECT_EQ(lines[63], "24 line 64");
  EXPECT_EQ(lines[64], "780 line 65");
  EXPECT_EQ(lines[199], "696 line 200");
  for (const std::string& line : lines) EXPECT_GE(std::stoi(line), 15) << line;
  // Landscape A4, 13-point lines: slot 44 at y 23 is the last.
  const std::vector<std::string> a4 = shows(listing(numberedLines(50), {"-2", "-P", "--paper=a4", "-1=13"}));
  ASSERT_EQ(a4.size(), 50u);
  EXPECT_EQ(a4[43], "23 line 44");
  EXPECT_EQ(a4[44], "582 line 45");
  // The classic rules end the page at the paper's edge: slot 65 at y 12.
  const std::vector<std::string> classic = shows(listing(numberedLines(70), {"-2"}, "NOTES.TXT", DocumentFrame::Classic));
  ASSERT_EQ(classic.size(), 70u);
  EXPECT_EQ(classic[64], "12 line 65");
  EXPECT_EQ(classic[65], "780 line 66");
}

TEST(PageFeedOff, TextBesideFormFeedsIsKept) {
  const struct {
    const char* what;
    std::string content;
    std::vector<std::string> shows;  // "y text", and "|" for each page break
    std::vector<std::string> options = {"-2"};
  } cases[] = {
      {"a form feed alone breaks the page, the next line in slot 2", "a\r\n\f\r\nb\r\n", {"780 a", "|", "768 b"}},
      {"text before and after", "one\r\nbefore\fafter\r\nnext\r\n", {"780 one", "768 before", "|", "780 after", "768 next"}},
      {"two in a row: a page of nothing", "x\f\fy\r\n", {"780 x", "|", "|", "780 y"}},
      {"at the end of a line", "end\f\r\nnext\r\n", {"780 end", "|", "768 next"}},
      // 300-point lines: slot 3 lies below the paper.
      {"a form feed first in a line below the paper: one page break", "a\r\nb\r\n\fc\r\nd\r\n",
       {"492 a", "192 b", "|", "492 c", "192 d"}, {"-2", "-1=300"}},
      {"a line below the paper starts a page", "a\r\nb\r\nc\r\n", {"492 a", "192 b", "|", "492 c"}, {"-2", "-1=300"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string doc = listing(c.content, c.options);
    std::vector<std::string> got;
    const std::regex item(R"(\r\n *-?[0-9.]+ (-?[0-9]+) m \((.*)\) s |\r\n showpage\r\n)");
    for (auto it = std::sregex_iterator(doc.begin(), doc.end(), item); it != std::sregex_iterator(); ++it)
      got.push_back((*it)[1].matched ? (*it)[1].str() + " " + (*it)[2].str() : "|");
    got.pop_back();  // the epilog's showpage
    EXPECT_EQ(got, c.shows);
  }
}

TEST(Paper, A4InBothOrientations) {
  const std::string portrait = listing("text\r\n", {"--paper=a4"});
  EXPECT_NE(portrait.find("\r\n 18.0 830 m (File: NOTES.TXT"), std::string::npos);  // 842 - 12
  EXPECT_NE(portrait.find("\r\n%%DocumentMedia: A4 595 842 0 () ()\r\n"), std::string::npos);
  EXPECT_NE(portrait.find("\r\n%%BoundingBox: 0 0 595 842\r\n"), std::string::npos);
  EXPECT_EQ(portrait.find("translate"), std::string::npos);
  const std::string landscape = listing("text\r\n", {"--paper=A4", "-P"});
  EXPECT_NE(landscape.find("\r\n595 0 translate 90 rotate\r\n"), std::string::npos);
  EXPECT_NE(landscape.find("\r\n 18.0 583 m (File: NOTES.TXT"), std::string::npos);  // 595 - 12
  EXPECT_NE(landscape.find("\r\n%%BoundingBox: 0 0 595 842\r\n"), std::string::npos);  // a turned A4 page
  // The classic frame keeps its boxes, of the paper.
  const std::string classic = listing("text\r\n", {"--paper=A4", "-P"}, "NOTES.TXT", DocumentFrame::Classic);
  EXPECT_NE(classic.find("\r\n%%BoundingBox:0 0 842 595\r\n"), std::string::npos);
  EXPECT_NE(classic.find("\r\n595 0 translate 90 rotate\r\n"), std::string::npos);
  // Letter, named or not, is as ever.
  EXPECT_EQ(listing("text\r\n", {"--paper=letter"}), listing("text\r\n"));
}

// Where the settings cannot keep every glyph 12 points in from the paper's
// edges, the listing is laid out as ever (and said once); the classic rules
// never ask.
TEST(PrintableArea, SettingsThatCannotFit) {
  const struct {
    const char* what;
    void (*adjust)(ListingSettings&);
    bool cannotFit;
  } cases[] = {
      {"the defaults", [](ListingSettings&) {}, false},
      {"36 points, landscape A4", [](ListingSettings& s) { s.fontSize = s.lineSpacing = 36; s.pageFormat = PageFormat::Landscape; s.paper = PaperSize::A4; }, false},
      {"a negative left margin", [](ListingSettings& s) { s.leftMargin = -3; }, true},
      {"negative bottom lines", [](ListingSettings& s) { s.bottomBlankLines = -20; }, true},
      {"a glyph wider than the line", [](ListingSettings& s) { s.fontSize = s.lineSpacing = 700; }, true},
      {"no line spacing", [](ListingSettings& s) { s.lineSpacing = 0; }, true},
      // A page's first text line, below the header and the top blank
      // lines, past the last slot but still on A4; then under its bottom.
      {"a first text line low on the page", [](ListingSettings& s) { s.topBlankLines = 66; s.paper = PaperSize::A4; }, false},
      {"a first text line under the page", [](ListingSettings& s) { s.topBlankLines = 67; s.paper = PaperSize::A4; }, true},
      {"top blank lines under the page, no header", [](ListingSettings& s) { s.topBlankLines = 68; s.headerLine = Toggle::Off; s.paper = PaperSize::A4; }, true},
      {"top blank lines with page feed off, never drawn", [](ListingSettings& s) { s.topBlankLines = 69; s.pageFeed = Toggle::Off; }, false},
      {"a line spacing taller than the page", [](ListingSettings& s) { s.lineSpacing = 1000; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ListingSettings set;
    c.adjust(set);
    const PageGeometry sound = pageGeometry(set);
    EXPECT_EQ(sound.cannotFit, c.cannotFit);
    EXPECT_EQ(sound.inkInside, !c.cannotFit);
    if (c.cannotFit) {
      EXPECT_EQ(sound.drop, 0);
      EXPECT_EQ(sound.startShift, 0);
      EXPECT_EQ(sound.lowestY, 1);
    }
    const PageGeometry classic = pageGeometry(set, false, LayoutRules::Classic);
    EXPECT_FALSE(classic.cannotFit);
    EXPECT_FALSE(classic.inkInside);
  }
}

}  // namespace
}  // namespace kvl::testing
