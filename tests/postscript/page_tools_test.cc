// What users do with a document: psutils select and impose its pages,
// Ghostscript shows it as it stands, ps2pdf makes a PDF of it. Each test
// skips only when its tools are missing.
#include <cctype>
#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>

#include "support/harness.h"

namespace kvl::testing {
namespace {

// 200 lines: four pages, the last one short.
std::string fourPages() {
  std::string text;
  for (int i = 1; i <= 200; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// What a command makes of document: its output file, and what it said.
struct Converted {
  std::string document;
  std::string said;
  int status = -1;
};
Converted convert(const std::string& document, const std::string& command) {
  const ScopedTempDir dir;
  dir.write("in.ps", document);
  const ShellRun run = runShell(command + " in.ps out.ps");
  return {dir.read("out.ps"), run.output, run.status};
}

// psselect keeps the prolog and the page asked for; the page prints as it
// does in place, also the first and the last alone.
TEST(PageTools, PsselectGivesAPageAsItLooksInPlace) {
  if (!haveTools({"psselect", "gs"})) GTEST_SKIP() << "psutils or Ghostscript is not installed";
  const std::string doc = listing(fourPages());
  const RenderedPages inPlace = renderImages(doc);
  ASSERT_EQ(inPlace.errors, "");
  ASSERT_EQ(inPlace.pages.size(), 4u);
  for (const auto& [pages, shown] : {std::pair{"2", 1}, std::pair{"1", 0}, std::pair{"_1", 3}}) {
    SCOPED_TRACE(pages);
    const Converted selected = convert(doc, std::string("psselect -p") + pages);
    ASSERT_EQ(selected.status, 0) << selected.said;
    EXPECT_NE(selected.said.find("Wrote 1 pages"), std::string::npos) << selected.said;
    const RenderedPages alone = renderImages(selected.document);
    EXPECT_EQ(alone.errors, "");
    ASSERT_EQ(alone.pages.size(), 1u);
    EXPECT_TRUE(alone.pages[0] == inPlace.pages[static_cast<std::size_t>(shown)]) << "page " << pages << " differs";
  }
}

// psnup puts two pages on each sheet: four pages on two sheets, three on
// two as well, without a PostScript error.
TEST(PageTools, PsnupHalvesTheSheets) {
  if (!haveTools({"psnup", "gs"})) GTEST_SKIP() << "psutils or Ghostscript is not installed";
  for (const auto& [lines, sheets] : {std::pair{200, 2u}, std::pair{150, 2u}, std::pair{56, 1u}}) {
    SCOPED_TRACE(lines);
    std::string text;
    for (int i = 1; i <= lines; ++i) text += "row " + std::to_string(i) + "\r\n";
    const Converted nUp = convert(listing(text), "psnup -2");
    ASSERT_EQ(nUp.status, 0) << nUp.said;
    const RenderedPages printed = renderText(nUp.document);
    EXPECT_EQ(printed.errors, "");
    ASSERT_EQ(printed.pages.size(), sheets);
    // Each sheet holds the text of both its pages.
    EXPECT_NE(printed.pages[0].find("row 1"), std::string::npos);
    if (lines > 56) {
      EXPECT_NE(printed.pages[0].find("row 112"), std::string::npos) << printed.pages[0];
    }
  }
}

// The last page of a document made from the menu, two listings in other
// fonts and formats, printed alone looks as it does in place: it sets up
// its own fonts, copies (two: Ghostscript shows each page twice) and turn.
TEST(PageTools, LastPageOfATwoListingMenuDocumentStandsAlone) {
  if (!haveTools({"psselect", "gs"})) GTEST_SKIP() << "psutils or Ghostscript is not installed";
  ScopedTempDir dir;
  dir.write("a.txt", fourPages());
  dir.write("b.txt", "in \x1bGbold\x1bH Courier\r\n\f\r\nlast page, turned\r\n");
  Kvl kvl;
  kvl.keys.press("F").type("a.txt").press("G");
  kvl.keys.press("F").type("b.txt").press("P").press("3").press("3").press("N").type("2").press("G").press("Q");
  ASSERT_EQ(kvl.run({}).code, 0);
  const std::string& doc = kvl.targets.disk;
  ASSERT_NE(doc.find("%%Page: 2 6\r\n"), std::string::npos);
  const RenderedPages inPlace = renderImages(doc);
  ASSERT_EQ(inPlace.errors, "");
  ASSERT_EQ(inPlace.pages.size(), 4u + 2 * 2);
  const Converted last = convert(doc, "psselect -p_1");
  ASSERT_EQ(last.status, 0) << last.said;
  const RenderedPages alone = renderImages(last.document);
  EXPECT_EQ(alone.errors, "");
  ASSERT_EQ(alone.pages.size(), 2u);
  EXPECT_TRUE(alone.pages[0] == inPlace.pages[7]) << "the last page differs alone";
  EXPECT_TRUE(alone.pages[1] == inPlace.pages[7]);
  EXPECT_FALSE(alone.pages[0] == inPlace.pages[5]);
  EXPECT_NE(renderText(last.document).pages.at(0).find("last page, turned"), std::string::npos);
}

// Plain gs, no -dNOEPS: the first line names a document, not an EPS file.
TEST(PageTools, PlainGhostscriptShowsEveryPage) {
  if (!haveTools({"gs"})) GTEST_SKIP() << "Ghostscript is not installed";
  ScopedTempDir dir;
  dir.write("NOTES.TXT", fourPages());
  const BinaryRun run = runBinary({"-G", "NOTES.TXT"}, dir.path(), {FixedEpoch});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const ShellRun gs = runShell("cd '" + dir.path() + "' && gs -sDEVICE=nullpage output.ps");
  EXPECT_EQ(gs.status, 0) << gs.output;
  EXPECT_EQ(gs.output.find("Error"), std::string::npos) << gs.output;
  EXPECT_EQ(renderText(dir.read("output.ps")).pages.size(), 4u);
}

// ps2pdf carries the title and the creator into the PDF's information.
TEST(PageTools, Ps2pdfKeepsTitleAndCreator) {
  if (!haveTools({"ps2pdf", "pdfinfo"})) GTEST_SKIP() << "Ghostscript or poppler-utils is not installed";
  ScopedTempDir dir;
  dir.write("report (May).txt", fourPages());
  const BinaryRun run = runBinary({"-G", "report (May).txt"}, dir.path(), {FixedEpoch});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ShellRun pdf = runShell("cd '" + dir.path() + "' && ps2pdf output.ps output.pdf && pdfinfo output.pdf");
  pdf.output.insert(0, "\n");
  ASSERT_EQ(pdf.status, 0) << pdf.output;
  EXPECT_NE(pdf.output.find("\nTitle:           report (May).txt\n"), std::string::npos) << pdf.output;
  EXPECT_NE(pdf.output.find("\nCreator:         kvl 2.13\n"), std::string::npos) << pdf.output;
  EXPECT_NE(pdf.output.find("\nPages:           4\n"), std::string::npos) << pdf.output;
}

// ps2pdf, its own paper the other one, makes pages of the paper the
// document asks for, in either orientation, whichever way kvl's paper was
// chosen; a Courier line as wide as Letter's text loses nothing (on A4
// its end would pass the paper's edge).
TEST(PageTools, Ps2pdfMakesThePaperTheDocumentAsksFor) {
  if (!haveTools({"ps2pdf", "pdfinfo", "pdftotext"})) GTEST_SKIP() << "Ghostscript or poppler-utils is not installed";
  const std::string wide = std::string(78, 'x') + " END";  // 82 characters: Letter's line in Courier 12
  const struct {
    std::vector<std::string> env, options;
    const char* gsPaper;  // ps2pdf's own: -sPAPERSIZE=, or its environment's PAPERSIZE (libpaper's)
    const char* size;
    const char* rotation;
    bool byEnvironment = false;
  } cases[] = {
      {{}, {}, "a4", "612 x 792 pts (letter)", "0"},  // the tests' PAPERSIZE=letter
      {{}, {}, "a4", "612 x 792 pts (letter)", "0", true},
      {{"PAPERSIZE=a4"}, {}, "letter", "595 x 842 pts (A4)", "0"},
      {{"PAPERSIZE=a4"}, {}, "letter", "595 x 842 pts (A4)", "0", true},
      {{"PAPERSIZE=a4"}, {"-P"}, "letter", "595 x 842 pts (A4)", "90"},
      {{}, {"--paper=a4", "-P"}, "letter", "595 x 842 pts (A4)", "90"},
      {{"PAPERSIZE=a4"}, {"--paper=legal"}, "a4", "612 x 1008 pts", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.size) + (c.options.empty() ? "" : " " + c.options.back()) +
                 (c.byEnvironment ? ", ps2pdf's paper from its environment" : ""));
    ScopedTempDir dir;
    dir.write("wide.txt", wide + "\r\nsecond line\r\n");
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-3=3", "-G", "wide.txt"});
    std::vector<std::string> env = c.env;
    env.push_back(FixedEpoch);
    const BinaryRun run = runBinary(args, dir.path(), env);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string ps2pdf = c.byEnvironment ? std::string("PAPERSIZE=") + c.gsPaper + " ps2pdf"
                                               : std::string("ps2pdf -sPAPERSIZE=") + c.gsPaper;
    ShellRun pdf = runShell("cd '" + dir.path() + "' && " + ps2pdf + " output.ps output.pdf && pdfinfo output.pdf");
    pdf.output.insert(0, "\n");
    ASSERT_EQ(pdf.status, 0) << pdf.output;
    EXPECT_NE(pdf.output.find("\nPage size:       " + std::string(c.size) + "\n"), std::string::npos) << pdf.output;
    EXPECT_NE(pdf.output.find("\nPage rot:        " + std::string(c.rotation) + "\n"), std::string::npos) << pdf.output;
    // Where the paper is narrower, the line goes on in a piece of its own.
    const ShellRun text = runShell("cd '" + dir.path() + "' && pdftotext -raw output.pdf -");
    std::string letters;
    for (const char ch : text.output)
      if (ch != ' ' && ch != '\n') letters += ch;
    EXPECT_NE(letters.find(std::string(78, 'x') + "ENDsecondline"), std::string::npos) << text.output;
  }
}

// A printer that has not the paper and refuses the request (its media
// policy raises a configurationerror, played here by a setpagedevice that
// does) still prints every page, in both orientations.
TEST(PageTools, APrinterRefusingThePaperStillPrintsThePages) {
  if (!haveTools({"gs"})) GTEST_SKIP() << "Ghostscript is not installed";
  for (const std::vector<std::string>& options : {std::vector<std::string>{"--paper=a4"}, {"--paper=legal", "-P"}}) {
    SCOPED_TRACE(options.front());
    const ScopedTempDir dir;
    dir.write("doc.ps", listing(fourPages(), options));
    const ShellRun gs = runShell(
        "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=- "
        "-c '/setpagedevice { pop /setpagedevice errordict /configurationerror get exec } bind def' -f doc.ps");
    EXPECT_EQ(gs.status, 0) << gs.output;
    EXPECT_EQ(gs.output.find("Error"), std::string::npos) << gs.output;
    for (const char* line : {"line 1", "line 57", "line 200"}) EXPECT_NE(gs.output.find(line), std::string::npos) << line;
  }
}

// The page tools that reorder and resize take the pages too: psbook makes
// a booklet, psresize and psnup fit A4 pages to Letter sheets (psutils
// put the document's own paper request out of play), every line printed
// inside the sheet, without a PostScript error.
TEST(PageTools, PsbookPsresizeAndPsnupKeepEveryLine) {
  if (!haveTools({"psbook", "psresize", "psnup", "gs"})) GTEST_SKIP() << "psutils or Ghostscript is not installed";
  std::string text;
  for (int i = 1; i <= 150; ++i) text += "row " + std::to_string(i) + "\r\n";
  const std::string doc = listing(text, {"--paper=a4"});
  ASSERT_NE(doc.find("%%BeginFeature: *PageSize A4\r\n<< /PageSize [595 842] >> setpagedevice\r\n"), std::string::npos);
  const struct {
    const char* command;
    std::size_t sheets;
  } cases[] = {{"psbook", 4}, {"psresize -Pa4 -pletter", 3}, {"psnup -Pa4 -pletter -2", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const Converted made = convert(doc, c.command);
    ASSERT_EQ(made.status, 0) << made.said;
    const RenderedPages printed = renderText(made.document);
    EXPECT_EQ(printed.errors, "");
    ASSERT_EQ(printed.pages.size(), c.sheets);
    std::string all;
    for (const std::string& page : printed.pages) all += page;
    for (int i = 1; i <= 150; ++i) {
      const std::string row = "row " + std::to_string(i);
      std::size_t at = all.find(row);
      while (at != std::string::npos && std::isdigit(static_cast<unsigned char>(all[at + row.size()])))
        at = all.find(row, at + 1);
      EXPECT_NE(at, std::string::npos) << row;
    }
    // The ink lies inside a Letter sheet, 612 by 792 points.
    const ScopedTempDir dir;
    dir.write("out.ps", made.document);
    const ShellRun box = runShell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox out.ps 2>&1");
    std::istringstream lines(box.output);
    std::size_t boxes = 0;
    for (std::string line; std::getline(lines, line);) {
      int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      if (std::sscanf(line.c_str(), "%%%%BoundingBox: %d %d %d %d", &x0, &y0, &x1, &y1) != 4) continue;
      ++boxes;
      // psbook's sheets are the A4 pages themselves.
      const int width = c.sheets == 4 ? 595 : 612, height = c.sheets == 4 ? 842 : 792;
      EXPECT_TRUE(x0 >= 0 && y0 >= 0 && x1 <= width && y1 <= height) << line;
    }
    EXPECT_EQ(boxes, c.sheets) << box.output;  // a blank sheet too: psbook fills a booklet of four
  }
}

}  // namespace
}  // namespace kvl::testing
