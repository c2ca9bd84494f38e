// Ghostscript renders kvl's documents: no PostScript error, the expected
// number of pages, and the listed text on the right pages.
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <regex>

#include "support/harness.h"

namespace kvl {
namespace {

using testing::documentOf;
using testing::haveGhostscript;
using testing::Job;
using testing::ScopedTempDir;

// The page count and the text come from two separate Ghostscript runs, so tests check both pages
// and text.size().
struct Rendered {
  std::string log;                 // everything gs said
  int pages = 0;                   // pages the bbox device reported
  std::vector<std::string> text;   // txtwrite's text, one entry a page
};

// The document is run through the bbox device first, then through renderText for its words. Pages
// are counted from the log before the second run's errors are added, so only the bbox output is
// counted.
Rendered render(const std::string& document) {
  Rendered r;
  const ScopedTempDir dir;
  dir.write("doc.ps", document);
  // What epsOff returns is joined directly to -dSAFER, so unless empty it has to end in a blank.
  const testing::ShellRun bbox =
      testing::runShell("gs " + testing::epsOff(document) + "-dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox doc.ps");
  r.log = bbox.output;
  // The marker lets expectClean catch a run that failed without printing "Error".
  if (bbox.status != 0) r.log += "\n[exit status " + std::to_string(bbox.status) + "]";
  // The bbox device also prints a %%HiResBoundingBox line for each page; this pattern does not
  // match it, so a page counts once.
  const std::regex box("%%BoundingBox:");
  r.pages = static_cast<int>(std::distance(std::sregex_iterator(r.log.begin(), r.log.end(), box), std::sregex_iterator()));
  testing::RenderedPages text = testing::renderText(document);
  r.log += text.errors;
  r.text = std::move(text.pages);
  return r;
}

// These checks do not stop the calling test, so callers assert the size of text before indexing
// it.
void expectClean(const Rendered& r) {
  EXPECT_EQ(r.log.find("Error"), std::string::npos) << r.log;
  EXPECT_EQ(r.log.find("[exit status"), std::string::npos) << r.log;
}

std::string lines(int count, const std::string& prefix) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += prefix + " " + std::to_string(i) + "\r\n";
  return text;
}

TEST(Ghostscript, TwoListingsBoldAndLandscapePrint) {
  if (!haveGhostscript()) GTEST_SKIP() << "gs not installed";
  const std::string doc = documentOf({
      {lines(60, "alpha") + "plain \x1bGbold words\x1bH plain\r\n", [](ListingSettings&) {}},
      {lines(45, "beta"), [](ListingSettings& s) { s.pageFormat = PageFormat::Landscape; s.normalFont = 3; }},
  });
  const Rendered r = render(doc);
  expectClean(r);
  // 56 + 5 lines on two portrait pages; 42 + 3 on two landscape pages.
  EXPECT_EQ(r.pages, 4);
  ASSERT_EQ(r.text.size(), 4u);
  EXPECT_NE(r.text[0].find("alpha 56"), std::string::npos);
  EXPECT_EQ(r.text[0].find("alpha 57"), std::string::npos);
  EXPECT_NE(r.text[1].find("alpha 57"), std::string::npos);
  EXPECT_NE(r.text[1].find("bold words"), std::string::npos);
  EXPECT_NE(r.text[2].find("beta 42"), std::string::npos);
  EXPECT_NE(r.text[3].find("beta 43"), std::string::npos);
  // The fourth page of the document is the second of its listing, so the header's number has to
  // start again with each listing.
  EXPECT_NE(r.text[3].find("Page   2"), std::string::npos);
}

TEST(Ghostscript, EveryFontPrints) {
  if (!haveGhostscript()) GTEST_SKIP() << "gs not installed";
  // One listing a font, normal and bold alike; the font number is the text.
  std::vector<Job> jobs;
  for (int font = 1; font <= FontCount; ++font) {
    // The font is captured by value because the adjustment is called after the loop variable is
    // gone.
    jobs.push_back({"font number " + std::to_string(font) + " \x1bGbold\x1bH\r\n", [font](ListingSettings& s) {
                      s.normalFont = s.boldFont = static_cast<std::int16_t>(font);
                    }});
  }
  const Rendered r = render(documentOf(jobs));
  expectClean(r);
  EXPECT_EQ(r.pages, FontCount);
  ASSERT_EQ(r.text.size(), static_cast<std::size_t>(FontCount));
  for (int font = 1; font <= FontCount; ++font) {
    EXPECT_NE(r.text[font - 1].find("number " + std::to_string(font)), std::string::npos) << font << ": " << r.text[font - 1];
  }
}

TEST(Ghostscript, AutomaticMarginsFormFeedsAndLongLinesPrint) {
  if (!haveGhostscript()) GTEST_SKIP() << "gs not installed";
  const std::string doc = documentOf({
      {"centred\r\n\f\r\nsecond page (with parens) and \\ backslash\r\n" + std::string(300, 'w') + "\r\n",
       [](ListingSettings& s) { s.autoMargins = Toggle::On; }},
      {"\ttab\t\ttabs\r\n", [](ListingSettings& s) { s.pageFeed = Toggle::Off; }},
  });
  const Rendered r = render(doc);
  expectClean(r);
  // The form feed splits the first listing into two pages and the second listing adds one; the
  // line of 300 characters must not add another.
  EXPECT_EQ(r.pages, 3);
  ASSERT_EQ(r.text.size(), 3u);
  EXPECT_NE(r.text[0].find("centred"), std::string::npos);
  // Parentheses and backslashes are special in PostScript strings, so finding them in the rendered
  // text shows they were escaped properly.
  EXPECT_NE(r.text[1].find("(with parens) and \\ backslash"), std::string::npos);
  EXPECT_NE(r.text[2].find("tabs"), std::string::npos);
}

// Every golden document of a folder renders, with one page a showpage.
void expectGoldensPrint(const std::string& folder) {
  // The iterator does not enter subfolders, so each folder of documents needs its own call.
  for (const auto& entry : std::filesystem::directory_iterator(testing::goldenPath(folder))) {
    if (entry.path().extension() != ".ps") continue;
    SCOPED_TRACE(entry.path().string());
    const std::string doc = testing::readFile(entry.path().string());
    std::size_t showpages = 0;
    // Stepping by one character, not by the match's length, counts adjacent page ends that share a
    // CR LF: in "\r\n showpage\r\n showpage\r\n" the matches start at 0 and 11, though the first
    // is 13 long.
    for (std::size_t at = 0; (at = doc.find("\r\n showpage\r\n", at)) != std::string::npos; ++at) ++showpages;
    const Rendered r = render(doc);
    expectClean(r);
    EXPECT_EQ(static_cast<std::size_t>(r.pages), showpages);
  }
}

TEST(Ghostscript, EveryClassicGoldenDocumentPrints) {
  if (!haveGhostscript()) GTEST_SKIP() << "gs not installed";
  expectGoldensPrint("");
}

// Plain gs, with no -dNOEPS.
TEST(Ghostscript, EveryStandardGoldenDocumentPrints) {
  if (!haveGhostscript()) GTEST_SKIP() << "gs not installed";
  expectGoldensPrint("dsc");
}

}  // namespace
}  // namespace kvl
