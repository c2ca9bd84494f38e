// Two pages a sheet (--2up), in PostScript and in PDF: the sheets counted,
// the pages on them in reading order, each page drawn as it is alone, and
// every mark inside the printable area of the sheet.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "layout/page_geometry.h"
#include "support/listings.h"
#include "support/harness.h"
#include "support/pdf.h"

namespace kvl::testing {
namespace {

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The drawn lines of a document (" x y m (text) s "), in order: the ink of
// its pages without the frame around them.
std::vector<std::string> drawnLines(const std::string& doc) {
  std::vector<std::string> lines;
  for (const std::string& line : inkLines(doc)) {
    if (line.find(" m (") != std::string::npos || line.ends_with("font")) lines.push_back(line);
  }
  return lines;
}

// The text runs and font switches of a PDF's content streams, in order.
std::vector<std::string> pdfInk(const std::string& pdf) {
  std::vector<std::string> lines;
  for (const std::string& stream : contentStreams(pdf)) {
    std::istringstream in(stream);
    for (std::string line; std::getline(in, line);) {
      if (line.find(" Tm (") != std::string::npos || line.ends_with("Tf\r")) lines.push_back(line);
    }
  }
  return lines;
}

// What pdftotext reads from each page of a PDF, in reading order.
std::vector<std::string> pageTexts(const std::string& pdf, int pages) {
  const ScopedTempDir dir;
  dir.write("doc.pdf", pdf);
  std::vector<std::string> texts;
  for (int page = 1; page <= pages; ++page) {
    const std::string n = std::to_string(page);
    texts.push_back(runShell("pdftotext -f " + n + " -l " + n + " doc.pdf -").output);
  }
  return texts;
}

// The sheets of a listing of pages pages, as "Page N" headers and lines
// read in order: sheet 1 holds pages 1 and 2, the last an odd page alone.
TEST(TwoUp, SheetsHoldTwoPagesInReadingOrder) {
  // 56 lines fill a page of the defaults: 250 lines are 5 pages, 3 sheets.
  const std::string content = numberedLines(250, "text line ");
  for (const char* format : {"portrait", "landscape"}) {
    SCOPED_TRACE(format);
    std::vector<std::string> options = {"--2up"};
    if (format == std::string("landscape")) options.push_back("-P");
    const std::string ps = listing(content, options);
    const int pages = format == std::string("landscape") ? 6 : 5;  // 42 lines a landscape page
    const int sheets = (pages + 1) / 2;
    EXPECT_EQ(count(ps, "\r\n%%Page: "), sheets);
    EXPECT_NE(ps.find("\r\n%%Pages: " + std::to_string(sheets) + "\r\n"), std::string::npos);
    EXPECT_EQ(count(ps, " showpage\r\n"), sheets);
    EXPECT_NE(ps.find("%%Page: 1 1\r\n"), std::string::npos);
    EXPECT_NE(ps.find("%%Page: 3 2\r\n"), std::string::npos);
    EXPECT_NE(ps.find(format == std::string("landscape") ? "%%Orientation: Portrait" : "%%Orientation: Landscape"),
              std::string::npos);
    const std::string pdf = pdfListing(content, options);
    EXPECT_EQ(count(pdf, "/Type /Page "), sheets);
    if (!haveGhostscript() || !haveTools({"ps2pdf", "pdftotext", "pdfinfo"})) continue;
    for (const std::string& document : {ps2pdf(ps), pdf}) {
      EXPECT_TRUE(std::regex_search(onPdfFile("pdfinfo", document).output, std::regex("\nPages: +" + std::to_string(sheets) + "\n")));
      const std::vector<std::string> texts = pageTexts(document, sheets);
      for (int sheet = 1; sheet <= sheets; ++sheet) {
        SCOPED_TRACE("sheet " + std::to_string(sheet));
        const std::string& text = texts[sheet - 1];
        const int first = 2 * sheet - 1;
        const std::size_t firstHeader = text.find("Page " + std::to_string(first));
        ASSERT_NE(firstHeader, std::string::npos) << text;
        const int linesPerPage = format == std::string("landscape") ? 42 : 56;
        const std::size_t firstLine = text.find("text line " + std::to_string((first - 1) * linesPerPage + 1) + "\n");
        EXPECT_NE(firstLine, std::string::npos) << text;
        if (first < pages) {
          const std::size_t secondLine = text.find("text line " + std::to_string(first * linesPerPage + 1) + "\n");
          EXPECT_NE(text.find("Page " + std::to_string(first + 1)), std::string::npos);
          EXPECT_NE(secondLine, std::string::npos);
          EXPECT_LT(firstLine, secondLine);
        } else {
          EXPECT_EQ(text.find("Page " + std::to_string(first + 1)), std::string::npos);
        }
      }
    }
  }
}

// Each page is drawn as it is without --2up: the same lines, in the same
// places of the page, the same font switches; in both frames.
TEST(TwoUp, PagesAreDrawnAsAlone) {
  std::string content = numberedLines(130, "line ");
  content += "\x1bGbold\x1bH and a long line that wraps at the right edge of the page, as it does without two pages a sheet\r\n";
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"-P"}, {"--paper=a4"}, {"-2"}, {"-9", "--line-numbers"}}) {
    for (const DocumentFrame frame : {DocumentFrame::Dsc, DocumentFrame::Classic}) {
      std::vector<std::string> twoUp = options;
      twoUp.push_back("--2up");
      EXPECT_EQ(drawnLines(listing(content, twoUp, "NOTES.TXT", frame)),
                drawnLines(listing(content, options, "NOTES.TXT", frame)));
    }
    std::vector<std::string> twoUp = options;
    twoUp.push_back("--2up");
    EXPECT_EQ(pdfInk(pdfListing(content, twoUp)), pdfInk(pdfListing(content, options)));
  }
}

// Every mark of every sheet lies inside the paper's edge less 12 points,
// and each page is scaled alike: the two pages of a sheet, side by side or
// one above the other, and as large as half the printable area allows.
TEST(TwoUp, SheetsStayInsideThePrintableArea) {
  if (!haveGhostscript()) GTEST_SKIP() << "Ghostscript is not installed";
  // Lines that reach the right edge and the bottom of every page.
  std::string content;
  for (int i = 0; i < 200; ++i) content += std::string(120, 'W') + "\r\n";
  const struct {
    std::vector<std::string> options;
    int width, height;  // of the paper, portrait
  } cases[] = {
      {{"--2up"}, 612, 792},
      {{"--2up", "-P"}, 612, 792},
      {{"--2up", "--paper=a4"}, 595, 842},
      {{"--2up", "--paper=a4", "-P"}, 595, 842},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.size() == 1 ? "letter" : c.options[1] + (c.options.size() > 2 ? " -P" : ""));
    const ScopedTempDir dir;
    dir.write("doc.ps", listing(content, c.options));
    const std::string paper = c.width == 595 ? "a4" : "letter";
    const std::string boxes =
        runShell("gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=" + paper + " -sDEVICE=bbox doc.ps 2>&1").output;
    const std::regex box(R"(%%HiResBoundingBox: ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+))");
    int sheets = 0;
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), box); it != std::sregex_iterator(); ++it) {
      ++sheets;
      EXPECT_GE(std::stod((*it)[1]), 12);
      EXPECT_GE(std::stod((*it)[2]), 12);
      EXPECT_LE(std::stod((*it)[3]), c.width - 12);
      EXPECT_LE(std::stod((*it)[4]), c.height - 12);
    }
    EXPECT_GE(sheets, 2);
  }
  // The sheet's two pages and their scale, worked out.
  PageGeometry portrait;
  portrait.paper = paperOf(PaperSize::Letter);
  portrait.width = 612;
  portrait.height = 792;
  const SheetLayout side = sheetLayout(portrait);
  EXPECT_TRUE(side.turned);
  EXPECT_NEAR(side.scale, 384.0 / 612, 1e-9);  // half of 792 - 24 across
  EXPECT_NEAR(side.x[1] - side.x[0], 384, 1e-9);
  EXPECT_EQ(side.y[0], side.y[1]);
  PageGeometry landscape = portrait;
  landscape.turned = true;
  landscape.width = 792;
  landscape.height = 612;
  const SheetLayout stacked = sheetLayout(landscape);
  EXPECT_FALSE(stacked.turned);
  EXPECT_NEAR(stacked.scale, 384.0 / 612, 1e-9);  // half of 792 - 24 high
  EXPECT_NEAR(stacked.y[0] - stacked.y[1], 384, 1e-9);
  EXPECT_EQ(stacked.x[0], stacked.x[1]);
}

// Each listing starts a sheet of its own: the first listing's odd last page
// is alone on its sheet; the sheets of a document are counted together.
TEST(TwoUp, EachListingStartsASheet) {
  ScopedTempDir dir;
  dir.write("a.txt", numberedLines(70, "a "));  // 2 pages
  dir.write("b.txt", numberedLines(10, "b "));  // 1 page
  dir.write("c.txt", numberedLines(120, "c "));  // 3 pages
  Kvl kvl;
  ASSERT_EQ(kvl.run({"--2up", "-G", "a.txt", "b.txt", "c.txt"}).code, 0);
  const std::string& ps = kvl.targets.disk;
  EXPECT_EQ(count(ps, "\r\n%%Page: "), 4);
  EXPECT_NE(ps.find("\r\n%%Pages: 4\r\n"), std::string::npos);
  EXPECT_NE(ps.find("%%Page: 1 2\r\n"), std::string::npos);  // b.txt's page 1
  EXPECT_NE(ps.find("%%Page: 3 4\r\n"), std::string::npos);  // c.txt's page 3
  EXPECT_EQ(count(ps, "gsave\r\n"), 6);
  EXPECT_EQ(count(ps, "grestore\r\n"), 6);
  if (!haveGhostscript()) return;
  const ScopedTempDir check;
  check.write("doc.ps", ps);
  EXPECT_EQ(count(runShell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox doc.ps").output, "%%HiResBoundingBox"), 4);
}

}  // namespace
}  // namespace kvl::testing
