/*
 * Checks how a paper is found and which one a system gets. The tests go from the table of names
 * and sizes in points, through the nearest match for millimetres and the name read from a
 * configuration file, to the choice among PAPERSIZE, the file and the locale. An unknown name
 * yields no paper, while having nothing configured yields Letter.
 */
#include "settings/paper.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

namespace kvl {
namespace {

// Every paper libpaper knows, by the name it gives, with its size rounded
// to whole points; and paperconf, where it is installed, knows the same.
TEST(Papers, AreLibpapersPapers) {
  const struct {
    const char* name;
    int width, height;
  } known[] = {{"letter", 612, 792}, {"a4", 595, 842},      {"legal", 612, 1008},   {"executive", 522, 756},
               {"a3", 842, 1191},    {"a5", 420, 595},      {"b5", 499, 709},       {"tabloid", 792, 1224},
               {"ledger", 1224, 792}, {"halfletter", 396, 612}, {"DL", 312, 624},   {"Comm10", 297, 684},
               {"archA", 648, 864},  {"11x17", 792, 1224},  {"a10", 74, 105},       {"esheet", 2448, 3168}};
  for (const auto& k : known) {
    SCOPED_TRACE(k.name);
    const std::optional<PaperSize> paper = paperNamed(k.name);
    // The assertion leaves the test on a missing paper, so the lookups below never dereference an
    // empty optional.
    ASSERT_TRUE(paper);
    EXPECT_EQ(paperOf(*paper).width, k.width);
    EXPECT_EQ(paperOf(*paper).height, k.height);
  }
  EXPECT_EQ(paperOf(PaperSize::Letter).name, "Letter");
  EXPECT_EQ(paperOf(PaperSize::A4).name, "A4");
  EXPECT_EQ(paperOf(static_cast<PaperSize>(0)).name, "Letter");
  // A number far outside the enumeration gives Letter.
  EXPECT_EQ(paperOf(static_cast<PaperSize>(999)).name, "Letter");
  // Names match whole: neither a longer word nor a trailing blank is accepted, so a caller has to
  // trim the text first.
  for (const char* none : {"", "a11", "letters", "a4 ", "iso-a4"}) EXPECT_EQ(paperNamed(none), std::nullopt) << none;

  // The deleter closes the pipe on every way out, including a failed assertion or a skip. Errors
  // are discarded, so a missing paperconf shows up as an empty list.
  std::unique_ptr<FILE, int (*)(FILE*)> listed(popen("paperconf -a -n -s 2>/dev/null", "r"), pclose);
  if (!listed) GTEST_SKIP() << "no shell";
  char name[64];
  double width = 0, height = 0;
  int count = 0;
  // At most 63 characters are read, which leaves room for the terminator in name. The loop ends at
  // the first entry that lacks a name and two numbers.
  while (std::fscanf(listed.get(), "%63s %lf %lf", name, &width, &height) == 3) {
    ++count;
    SCOPED_TRACE(name);
    const std::optional<PaperSize> paper = paperNamed(name);
    ASSERT_TRUE(paper);
    EXPECT_EQ(paperOf(*paper).width, std::lround(width));
    // Sizes may carry fractions: 297 mm is 841.89 points, which rounds to the 842 of A4.
    EXPECT_EQ(paperOf(*paper).height, std::lround(height));
  }
  if (count == 0) GTEST_SKIP() << "paperconf (libpaper-utils) is not installed";
  // Every listed name was found above, so equal counts also catch a paper in the table that
  // paperconf does not list.
  EXPECT_EQ(count, static_cast<int>(std::size(Papers)));
}

// There is always an answer, however poor the fit. 215 x 280 is one millimetre off Letter each way
// and much further from A4 in height; 1 x 1 gives the tiny A10.
TEST(Papers, TheNearestToALocalesMillimetres) {
  const struct {
    int width, height;
    const char* paper;
  } cases[] = {{210, 297, "A4"}, {216, 279, "Letter"}, {216, 356, "Legal"}, {148, 210, "A5"}, {297, 420, "A3"},
               {215, 280, "Letter"}, {1, 1, "A10"}};
  for (const auto& c : cases) EXPECT_EQ(paperOf(paperNearest(c.width, c.height)).name, c.paper) << c.width << "x" << c.height;
}

// The first word outside a comment counts, with its case kept. In the third case the comment and
// the blank line are passed over, A5 is taken and legal is ignored. A # opens a comment only where
// a word would start, so "a4#no" stays whole.
TEST(Papers, AConfigurationFilesName) {
  const struct {
    const char* text;
    const char* name;
  } cases[] = {
      {"a4\n", "a4"},
      {"letter", "letter"},
      {"# the paper of this machine\n\n   A5   # a comment after it\nlegal\n", "A5"},
      {"\t\r\n b5 a4\n", "b5"},
      {"a4#no comment inside a word\n", "a4#no"},
      {"# only a comment", ""},
      {"", ""},
      {"  \n\t\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(configuredPaperName(c.text), c.name) << c.text;
}

// The paper rules, PAPERSIZE first, as a table of what a system holds.
TEST(Papers, TheSystemsPaper) {
  const std::pair<int, int> germany{210, 297}, unitedStates{216, 279};
  // A source left out of a row counts as absent. An expected paper goes with an empty complaint,
  // and no paper goes with a message naming the source at fault.
  const struct {
    const char* what;
    PaperSources sources;
    std::optional<PaperSize> paper;
    const char* complaint;
  } cases[] = {
      {"nothing configured: Letter", {}, PaperSize::Letter, ""},
      {"PAPERSIZE", {.variable = "a4"}, PaperSize::A4, ""},
      {"PAPERSIZE in any case", {.variable = "LEGAL"}, paperNamed("legal"), ""},
      {"PAPERSIZE before the file",
       {.variable = "letter", .fileName = "/etc/papersize", .fileText = "a4\n"},
       PaperSize::Letter,
       ""},
      {"the file", {.fileName = "/etc/papersize", .fileText = "# Debian\na5\n"}, paperNamed("a5"), ""},
      {"the file before the locale",
       {.fileName = "/etc/papersize", .fileText = "letter\n", .localeMillimetres = germany},
       PaperSize::Letter,
       ""},
      {"a file naming nothing: the locale",
       {.fileName = "/etc/papersize", .fileText = "# none\n", .localeMillimetres = germany},
       PaperSize::A4,
       ""},
      {"no file: the locale", {.fileName = "/etc/papersize", .localeMillimetres = germany}, PaperSize::A4, ""},
      {"a US locale", {.localeMillimetres = unitedStates}, PaperSize::Letter, ""},
      {"an unknown PAPERSIZE",
       {.variable = "a4paper", .fileText = "a4"},
       std::nullopt,
       "PAPERSIZE: \"a4paper\" is not a paper size; use one libpaper knows (paperconf -a lists them), such as letter, "
       "a4, legal, a3 or a5"},
      {"an unknown name in the file",
       {.fileName = "/home/ann/paper", .fileText = "A4-rotated\n", .localeMillimetres = unitedStates},
       std::nullopt,
       "/home/ann/paper: \"A4-rotated\" is not a paper size; use one libpaper knows (paperconf -a lists them), such "
       "as letter, a4, legal, a3 or a5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Absent and wrong are different: a file holding only comments passes the choice on to the
    // locale, but an unknown name ends it, even when a later source names a good paper.
    const PaperChoice choice = chooseSystemPaper(c.sources);
    EXPECT_EQ(choice.paper, c.paper);
    EXPECT_EQ(choice.complaint, c.complaint);
  }
}

}  // namespace
}  // namespace kvl
