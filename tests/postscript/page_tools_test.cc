// What users do with a document: psutils select and impose its pages,
// Ghostscript shows it as it stands, ps2pdf makes a PDF of it. Each test
// skips only when its tools are missing.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kvl::testing
