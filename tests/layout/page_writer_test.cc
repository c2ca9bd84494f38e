// The layout engine on a page writer of neither format: what it tells the
// writer, in order, and the ink it hands over.
#include "layout/page_writer.h"

#include <gtest/gtest.h>

#include "control/prepared_listing.h"
#include "layout/listing.h"
#include "support/harness.h"

namespace kvl {
namespace {

using testing::ScopedTempDir;
using testing::SpyPageWriter;

struct SpyListing {
  std::vector<std::string> calls;
  std::string ink;
  PageGeometry page;
  ListingResult result;
};

// content listed alone with the defaults changed by adjust.
template <typename Adjust>
SpyListing spyListing(const std::string& content, Adjust adjust) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", content);
  ListingSettings set;
  applyDefaults(set);
  set.fileName = "NOTES.TXT";
  adjust(set);
  auto prepared = prepareListing(set, std::nullopt, ListingOrigin::Batch);
  EXPECT_TRUE(std::holds_alternative<PreparedListing>(prepared));
  PreparedListing& listing = std::get<PreparedListing>(prepared);
  SpyPageWriter writer;
  NoProgress progress;
  const std::string stamp(26, '*');
  SpyListing spied;
  spied.result = runListing(listing.input, listing.settings, writer, progress, {"the title", stamp});
  spied.calls = writer.calls;
  spied.ink = writer.drawn.written();
  spied.page = writer.page;
  return spied;
}

TEST(PageWriterCalls, ListingPagesAndTheirEndsInOrder) {
  // 59 slots a page on Letter at 12 points: the header, two blank lines
  // and 56 lines, then the page breaks; 60 lines make two pages.
  const SpyListing spied = spyListing(testing::numberedLines(60), [](ListingSettings&) {});
  EXPECT_EQ(spied.calls, (std::vector<std::string>{"beginListing the title", "beginPage 1", "endPage", "beginPage 2",
                                                   "endPage", "endListing"}));
  EXPECT_EQ(spied.result.pages, 2);
  EXPECT_EQ(spied.page.lastSlot, 59);
  EXPECT_EQ(spied.page.sizeText, "12");
  // The ink in the writer's own spelling: the first line's run, then the
  // second page's header.
  EXPECT_NE(spied.ink.find(" 18.0 744 (line 1)\r\n"), std::string::npos) << spied.ink;
  EXPECT_NE(spied.ink.find(" 18.0 780 (File: NOTES.TXT"), std::string::npos);
  EXPECT_EQ(spied.ink.find(" m ("), std::string::npos);
}

TEST(PageWriterCalls, FontSwitchesAndFormFeedsGoThroughTheWriter) {
  const SpyListing spied = spyListing("a\x1bGb\x1bHc\fnext\r\n", [](ListingSettings& set) { set.headerLine = Toggle::Off; });
  EXPECT_EQ(spied.calls, (std::vector<std::string>{"beginListing the title", "beginPage 1", "endPage", "beginPage 2",
                                                   "endPage", "endListing"}));
  // Header off: two blank slots, then the text at slot 3 on each page.
  EXPECT_EQ(spied.ink, " 18.0 756 (a)\r\nbold\r\n(b)\r\nnormal\r\n(c)\r\n 18.0 756 (next)\r\n");
}

TEST(PageGeometry, OneValueForBothWriters) {
  ListingSettings set;
  applyDefaults(set);
  set.pageFormat = PageFormat::Landscape;
  set.paper = PaperSize::A4;
  set.fontSize = 1200;
  const PageGeometry page = pageGeometry(set);
  EXPECT_EQ(page.paper.name, "A4");
  EXPECT_TRUE(page.turned);
  EXPECT_EQ(page.width, 842);
  EXPECT_EQ(page.height, 595);
  EXPECT_EQ(page.sizeText, "120");
  EXPECT_EQ(page.scale, "0.98");
  EXPECT_EQ(page.slotY(1), 595 - set.lineSpacing);
}

}  // namespace
}  // namespace kvl
