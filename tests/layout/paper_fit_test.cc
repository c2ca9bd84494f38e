// Everything on the paper: wide text (capitals, W's, long identifiers, bold
// passages, tabs) listed in a table of fonts, sizes, orientations and
// papers. Ghostscript's bbox device finds no ink past the paper on any
// page, and the text pdftotext reads back from the PDF of the listing holds
// every character of the file. And in every proportional font, no text
// after a tab starts over the text before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <regex>
#include <sstream>

#include "support/harness.h"

namespace kvl::testing {
namespace {

const std::string Fixture = crlf({
    "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG AND KEEPS RUNNING ACROSS THE WHOLE WIDE PAGE UNTIL IT STOPS",
    std::string(127, 'W'),
    "#define RES_SNGLKUPREOP_WITH_A_VERY_LONG_IDENTIFIER_NAME\t0x00400000\t/* MAXIMUM_IDENTIFIER_LENGTH_EXCEEDED */",
    "plain \x1bGBOLD CAPITALS RUNNING WELL PAST THE MIDDLE OF THE LINE AND ON TO THE RIGHT EDGE\x1bH and plain",
    "\tint\tMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM\tWWWWWWWW\t@@@@@@@@@@",
    std::string(40, 'x') + "\t" + std::string(30, 'M') + "\t" + std::string(20, '%'),
    "\x1bG" + std::string(100, 'm') + "\x1bH",
    "struct sockaddr_in6 *ADDRESS_OF_THE_PEER_WITH_THE_LONGEST_NAME_EVER = (struct sockaddr_in6 *) &storage;",
});

// The characters a listing of the fixture prints: all but blanks, tabs,
// line ends, form feeds and the bold codes.
std::string printedCharacters(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && (text[i + 1] == 'G' || text[i + 1] == 'H')) {
      ++i;
    } else if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n' && text[i] != '\f') {
      out += text[i];
    }
  }
  return out;
}

// A normal font and the bold one it is listed with.
struct Face {
  int normal;
  int bold;
};
const Face Faces[] = {{1, 7},   {2, 8},   {3, 9},   {4, 10},  {13, 15}, {19, 17}, {20, 18}, {21, 22},
                      {25, 26}, {28, 27}, {29, 30}, {31, 32}, {33, 8},  {34, 35}, {36, 37}};
const int Sizes[] = {8, 12, 20};

struct Case {
  Face face;
  PaperSize paper;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << fontEntry(c.face.normal).name << " and " << fontEntry(c.face.bold).name << " on " << paperOf(c.paper).name;
}

std::string nameOf(const ::testing::TestParamInfo<Case>& info) {
  return "Font" + std::to_string(info.param.face.normal) +
         (info.param.paper == PaperSize::A4 ? "A4" : "Letter");
}

class PaperFit : public ::testing::TestWithParam<Case> {};

TEST_P(PaperFit, NoInkPassesThePaperAndEveryCharacterIsOnIt) {
  if (!haveGhostscript()) GTEST_SKIP() << "gs not installed";
  if (std::system("pdftotext -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext not installed";
  const Case c = GetParam();
  const Paper& paper = paperOf(c.paper);
  // Every size in both orientations, one listing each, in one document;
  // lines as far apart as the font is high, so that no line runs into
  // another.
  std::vector<Job> jobs;
  std::vector<PageFormat> formats;
  for (int size : Sizes) {
    for (PageFormat format : {PageFormat::Portrait, PageFormat::Landscape}) {
      jobs.push_back({Fixture, [=](ListingSettings& s) {
                        s.normalFont = static_cast<std::int16_t>(c.face.normal);
                        s.boldFont = static_cast<std::int16_t>(c.face.bold);
                        s.fontSize = s.lineSpacing = static_cast<std::int16_t>(size);
                        s.pageFormat = format;
                        s.paper = c.paper;
                      }});
      formats.push_back(format);
    }
  }
  const ScopedTempDir dir;
  dir.write("doc.ps", documentOf(jobs));

  // Each page's ink lies on the paper; the pages of a listing's one page
  // of text are as many as there are listings.
  const std::string boxes = runShell("gs -q -dNOEPS -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox doc.ps").output;
  const std::regex box(R"(%%HiResBoundingBox: ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+))");
  int pages = 0;
  for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), box); it != std::sregex_iterator(); ++it, ++pages) {
    const double x0 = std::stod((*it)[1]), y0 = std::stod((*it)[2]), x1 = std::stod((*it)[3]), y1 = std::stod((*it)[4]);
    SCOPED_TRACE("page " + std::to_string(pages + 1) + ": " + it->str());
    EXPECT_GE(x0, 0);
    EXPECT_GE(y0, 0);
    EXPECT_LE(x1, paper.width);
    EXPECT_LE(y1, paper.height);
  }
  EXPECT_EQ(pages, static_cast<int>(jobs.size())) << boxes;

  // The text on the paper, header lines left out, holds the file's every
  // character, in order, once for each listing.
  const std::string name = std::string(paper.name) == "A4" ? "a4" : "letter";
  const std::string pdf = runShell("ps2pdf -sPAPERSIZE=" + name + " -dFIXEDMEDIA doc.ps doc.pdf && pdftotext -layout doc.pdf -").output;
  std::istringstream lines(pdf);
  std::string text;
  for (std::string line; std::getline(lines, line);) {
    if (line.find_first_not_of(" \f") != std::string::npos && line.substr(line.find_first_not_of(" \f")).starts_with("File: "))
      continue;
    text += line + "\n";
  }
  std::string expected;
  for (std::size_t i = 0; i < jobs.size(); ++i) expected += printedCharacters(Fixture);
  const std::string printed = printedCharacters(text);
  const auto [missing, found] = std::mismatch(expected.begin(), expected.end(), printed.begin(), printed.end());
  EXPECT_TRUE(missing == expected.end() && found == printed.end())
      << "from character " << missing - expected.begin() << " on, the file holds «"
      << std::string(missing, std::min(missing + 40, expected.end())) << "», the paper «"
      << std::string(found, std::min(found + 40, printed.end())) << "»\n" << pdf;
}

// Each page's ink box, as Ghostscript's bbox device has it: x0 y0 x1 y1.
std::vector<std::array<double, 4>> inkBoxes(const std::string& file) {
  const std::string boxes = runShell("gs -q -dNOEPS -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox " + file).output;
  const std::regex box(R"(%%HiResBoundingBox: ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+))");
  std::vector<std::array<double, 4>> out;
  for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), box); it != std::sregex_iterator(); ++it)
    out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
  return out;
}

// Where the ink reaches far: tall accented capitals, deep descenders,
// glyphs whose ink passes their advance or starts left of it, at the start
// and the end of lines, and a line of more than 127 characters.
const std::string InkExtremes = crlf({
    "jjjj fffff gjpqy |[]{}() ___ QQQQ",
    std::string(200, 'j'),
    "W\tj\tf\t_\tQ",
});
// The same in UTF-8, listed decoded: the fonts' re-encoded glyphs.
const std::string InkExtremesUtf8 =
    crlf({"\xC3\x85\xC3\x87\xC3\x9D\xC3\x9F\xC3\xBE\xC3\xBF \xE2\x80\xB0\xE2\x82\xAC\xE2\x80\x9E \xC5\xA0\xC5\xBD",
          std::string(130, 'j') + "\xC3\x85"});

// The printable area: in every font, at every size up to 36 points, in both
// orientations, on Letter and A4, with page feed Off (-2), automatic
// margins (-9) and margins of 0 or more, no ink lies within 12 points of the
// paper's edges, in the PostScript document and in the PDF (nor the origin
// of a blank, which the bbox device counts).
TEST_P(PaperFit, InkStaysInsideThePrintableArea) {
  if (!haveGhostscript()) GTEST_SKIP() << "gs not installed";
  const Case c = GetParam();
  const Paper& paper = paperOf(c.paper);
  std::vector<Job> jobs;
  for (int size : {6, 12, 24, 36}) {
    for (PageFormat format : {PageFormat::Portrait, PageFormat::Landscape}) {
      for (int mode = 0; mode < 5; ++mode) {
        if (mode >= 3 && size != 12 && size != 36) continue;
        jobs.push_back({mode == 3 ? InkExtremesUtf8 : Fixture + InkExtremes, [=](ListingSettings& s) {
                          s.normalFont = static_cast<std::int16_t>(c.face.normal);
                          s.boldFont = static_cast<std::int16_t>(c.face.bold);
                          s.fontSize = s.lineSpacing = static_cast<std::int16_t>(size);
                          s.pageFormat = format;
                          s.paper = c.paper;
                          if (mode == 1) s.pageFeed = Toggle::Off;
                          if (mode == 2) s.autoMargins = Toggle::On;
                          if (mode == 3) s.inputEncoding = InputEncoding::Utf8;
                          if (mode == 4) {  // margins, and the right one's pad after every piece
                            s.leftMargin = 3;
                            s.rightMargin = 6;
                            s.rightPad = spaces(6);
                          }
                        }});
      }
    }
  }
  const ScopedTempDir dir;
  dir.write("doc.ps", documentOf(jobs));
  std::vector<Job> pdfJobs = jobs;
  for (Job& job : pdfJobs) {
    job.adjust = [adjust = job.adjust](ListingSettings& s) {
      adjust(s);
      s.outputFormat = OutputFormat::Pdf;
    };
  }
  dir.write("doc.pdf", documentOf(pdfJobs));
  // Ghostscript shows a PDF's landscape page turned upright, as its
  // /Rotate asks: its box is of the turned paper. The page objects come in
  // page order.
  const std::string pdf = dir.read("doc.pdf");
  std::vector<bool> turned;
  for (std::size_t at = 0; (at = pdf.find("<< /Type /Page /Parent", at)) != std::string::npos; ++at)
    turned.push_back(pdf.substr(at, pdf.find(">>", at) - at).find("/Rotate 90") != std::string::npos);
  for (const char* file : {"doc.ps", "doc.pdf"}) {
    const bool isPdf = std::string(file) == "doc.pdf";
    const std::vector<std::array<double, 4>> boxes = inkBoxes(dir.path() + "/" + file);
    EXPECT_GE(boxes.size(), jobs.size()) << file;
    if (isPdf) {
      ASSERT_EQ(turned.size(), boxes.size());
    }
    for (std::size_t page = 0; page < boxes.size(); ++page) {
      const auto [x0, y0, x1, y1] = boxes[page];
      SCOPED_TRACE(std::string(file) + " page " + std::to_string(page + 1) + ": " + std::to_string(x0) + " " +
                   std::to_string(y0) + " " + std::to_string(x1) + " " + std::to_string(y1));
      const bool upright = isPdf && turned[page];
      EXPECT_GE(x0, 12);
      EXPECT_GE(y0, 12);
      EXPECT_LE(x1, (upright ? paper.height : paper.width) - 12);
      EXPECT_LE(y1, (upright ? paper.width : paper.height) - 12);
    }
  }
}

std::vector<Case> allCases() {
  std::vector<Case> cases;
  for (const Face& face : Faces)
    for (PaperSize paper : {PaperSize::Letter, PaperSize::A4}) cases.push_back({face, paper});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(FontsAndPapers, PaperFit, ::testing::ValuesIn(allCases()), nameOf);

// Lines of tabs between wide and narrow text, none with a blank before a
// tab: where the pen stands after a show is where its ink ends.
const std::string TabbedLines = crlf({
    "#define RES_SNGLKUPREOP\t0x00400000",
    "WWWWWWW\tWWWWWWW\tWWW\tx",
    "MMMM\tmmmm\t%%%%\t@@@@\tend",
    "x\tWWWWWWWWWWWWWW\ty\tz",
    "\tint\tMAXIMUM_LENGTH_OF_A_NAME\t= 1;\t/* COMMENT */",
    "AAAA\tBBBB\tCCCC\tDDDD\tEEEE\tFFFF\tGGGG\tHHHH\tIIII",
    "ab\t\x1bGWWWWWWWWWW\t\x1bHcd\tWWWWW\x1bG\tef",
    "\x1bGMMMMMMM\tbold all along\x1bH\tnormal again",
});

// The listing with "m" and "s" that report, as Ghostscript runs it, a
// move on a line to the left of where the last show on it ended, and a
// show that ends past the page width.
std::string checkedListing(const std::string& document, int pageWidth) {
  const std::string show = "/s {show} def\r\n";
  std::string checked = document;
  const std::size_t at = checked.find(show);
  if (at == std::string::npos) return checked;
  checked.insert(at + show.size(),
                 "/kvlx -1 def /kvly -1 def\r\n"
                 "/m {2 copy exch pop kvly eq {1 index kvlx 0.05 sub lt {(OVERLAP) = } if} if moveto} def\r\n"
                 "/s {show currentpoint /kvly exch def /kvlx exch def kvlx " +
                     std::to_string(pageWidth) + " gt {(PAST) =} if} def\r\n");
  return checked;
}

class TabStops : public ::testing::TestWithParam<int> {};

TEST_P(TabStops, NoTextStartsOverTheTextBeforeIt) {
  if (!haveGhostscript()) GTEST_SKIP() << "gs not installed";
  const int font = GetParam();
  for (int size : {9, 12, 17}) {
    SCOPED_TRACE(std::string(fontEntry(font).name) + " " + std::to_string(size));
    const std::string doc = documentOf({{TabbedLines, [=](ListingSettings& s) {
                                           s.normalFont = static_cast<std::int16_t>(font);
                                           s.fontSize = static_cast<std::int16_t>(size);
                                         }}});
    const ScopedTempDir dir;
    dir.write("doc.ps", checkedListing(doc, 612));
    const std::string said = runShell("gs -q -dNOEPS -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage doc.ps").output;
    EXPECT_EQ(said, "") << doc;
  }
}

std::vector<int> proportionalFonts() {
  std::vector<int> fonts;
  for (int font = 1; font <= FontCount; ++font)
    if (!isMonospaced(font)) fonts.push_back(font);
  return fonts;
}

INSTANTIATE_TEST_SUITE_P(ProportionalFonts, TabStops, ::testing::ValuesIn(proportionalFonts()),
                         [](const ::testing::TestParamInfo<int>& font) { return "Font" + std::to_string(font.param); });

}  // namespace
}  // namespace kvl::testing
