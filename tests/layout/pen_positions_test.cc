// The pen positions kept between lines follow every change of font, size
// and margins between two listings of one run.
#include <gtest/gtest.h>

#include "support/harness.h"

namespace kvl::testing {
namespace {

const std::string Text =
    "plain\n\tone tab\n\t\t  two tabs, blanks\ncol\tcol\tcol\n \x1bGbold\x1bH\tafter\n" + std::string(40, 'w') + "\tfar\n";

// The pages of a document, each without its %%Page: line, which numbers
// it in the document.
std::vector<std::string> pagesOf(const std::string& document) {
  std::vector<std::string> pages;
  for (std::size_t at = 0; (at = document.find("%%BeginPageSetup\r\n", at)) != std::string::npos;) {
    const std::size_t end = document.find("%%PageTrailer\r\n", at);
    pages.push_back(document.substr(at, end - at));
    at = end;
  }
  return pages;
}

// A page as it stands alone: one of a listing whose fonts the document's
// setup defines, with them.
std::string standingAlone(const std::string& document, std::string page) {
  const std::string from = "} stopped cleartomark\r\n", to = "%%EndSetup\r\n", save = "/pagesave save def\r\n";
  if (page.find("/normalfont {") != std::string::npos) return page;
  const std::size_t start = document.find(from) + from.size();
  page.insert(page.find(save) + save.size(), document.substr(start, document.find(to) - start));
  return page;
}

TEST(PenPositions, FollowChangesBetweenListings) {
  struct Change {
    const char* name;
    std::vector<std::string> keys;    // menu keys, then an answer when the key asks
    std::vector<std::string> options; // the same settings from the command line
  };
  const Change changes[] = {
      {"normal font", {"3"}, {"-3=2"}},
      {"font size", {"0", "10"}, {"-0=10"}},
      {"left margin", {"L", "6"}, {"-L=6"}},
      {"automatic margins", {"9"}, {"-9"}},
      {"to a monospaced font", {"3", "3"}, {"-3=3"}},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    ScopedTempDir dir;
    dir.write("NOTES.TXT", Text);
    Kvl kvl;
    kvl.keys.press("G");
    for (std::size_t i = 0; i < change.keys.size(); ++i) {
      const bool answer = i > 0 && (change.keys[0] == "0" || change.keys[0] == "L");
      if (answer) kvl.keys.type(change.keys[i]);
      else kvl.keys.press(change.keys[i]);
    }
    kvl.keys.press("G").press("Q");
    ASSERT_EQ(kvl.run({"NOTES.TXT"}).code, 0);
    // Each listing is one page.
    const std::vector<std::string> both = pagesOf(kvl.targets.disk);
    ASSERT_EQ(both.size(), 2u);

    std::vector<std::string> options = change.options;
    options.insert(options.end(), {"-G", "NOTES.TXT"});
    Kvl fresh;
    ASSERT_EQ(fresh.run(options).code, 0);
    const std::vector<std::string> alone = pagesOf(fresh.targets.disk);
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_NE(both[0], both[1]);
    EXPECT_EQ(standingAlone(kvl.targets.disk, both[1]), standingAlone(fresh.targets.disk, alone[0]));
  }
}

}  // namespace
}  // namespace kvl::testing
