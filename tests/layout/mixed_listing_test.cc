// Whole documents of a varied text under several option sets, pinned as
// golden files: the fast paths of reading, wrapping and drawing must not
// change one byte of them.
#include <gtest/gtest.h>

#include "support/harness.h"

namespace kvl::testing {
namespace {

// Source code, prose, tabs, blanks after tabs, PostScript string
// specials, bold switches (paired, lone, at the line end), form feeds on
// their own and inside a line, every line end, bytes above 127, and when
// asked lines over 127 and over 255 characters.
std::string mixedText(bool longLines) {
  const std::vector<std::string> lines = {
      "#include <stdio.h>",
      "int main(int argc, char **argv)",
      "{",
      "\tfor (i = 0; i < n; ++i) {",
      "\t\tif (buffer[i] == '\\\\') escape(buffer, i);",
      "\t\t    printf(\"%s: (%d)\\n\", name, count);",
      "\t}\t/* (c) 1990 -- see notes */",
      "",
      "The quick brown fox jumps over the lazy dog. \x1bGBold words\x1bH and plain ones.",
      "\x1bHA lone bold-off, then \x1bGbold to the end",
      "Two passages: \x1bGone\x1bH, \x1bGtwo\x1bH; an ESC at the end \x1b",
      "col1\tcol2\tcol3\t\t\tcol6\t\t\t\t\t\t\t\tfar right",
      "\x80\xa9\xff high bytes (\\) and a backslash",
      "Before a form feed\fafter it",
      "\f",
      "          ten leading blanks",
      "\t   \x1bG\tbold after a tab\x1bH\t",
  };
  std::string text;
  const char* ends[] = {"\n", "\r\n", "\r"};
  for (int round = 0; round < 9; ++round) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].find('\f') != std::string::npos && round % 4 != 0) continue;  // pages fill up too
      text += lines[i];
      if (longLines && round % 3 == 1 && i % 4 == 0) text += " and a few more words for round " + std::to_string(round);
      text += ends[(round + i) % 3];
    }
    if (longLines) {
      std::string prose;
      while (prose.size() < 40u + 37u * round) prose += "Listing (long) line " + std::to_string(prose.size()) + ". ";
      text += prose + "\n";
      text += std::string(127, 'a') + "\n" + std::string(128, 'b') + "\r\n";
      text += std::string(300, 'c') + "\t(\\)\n";
    }
  }
  return text + "last line\x1a after the end\n";
}

struct Case {
  const char* golden;
  std::vector<std::string> options;
  bool longLines;
};

TEST(MixedListing, MatchesGoldenDocuments) {
  const Case cases[] = {
      {"mixed-default.ps", {}, true},
      {"mixed-courier.ps", {"-3=3"}, true},
      {"mixed-auto-margins.ps", {"-9"}, false},
      {"mixed-auto-margins-courier.ps", {"-9", "-3=3", "-P"}, false},
      {"mixed-landscape.ps", {"-P"}, true},
      {"mixed-form-feeds.ps", {"-2"}, true},
      {"mixed-odd-metrics.ps", {"-0=7", "-1=8", "-3=17", "-4=21", "-L=3", "-R=2", "-7=1", "-8=4"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    expectFrameGoldens(c.golden, [&](DocumentFrame frame) {
      return listing(mixedText(c.longLines), c.options, "NOTES.TXT", frame);
    });
  }
}

}  // namespace
}  // namespace kvl::testing
