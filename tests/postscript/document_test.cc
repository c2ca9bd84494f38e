#include "postscript/document.h"

#include <gtest/gtest.h>

#include "support/harness.h"

namespace kvl {
namespace {

constexpr PageFormat Portrait = PageFormat::Portrait;
constexpr PageFormat Landscape = PageFormat::Landscape;

using testing::crlf;
using testing::Kvl;
using testing::ScopedTempDir;

TEST(DateStamp, Forms) {
  const struct {
    DateTime t;
    const char* stamp;
  } cases[] = {
      {{1988, 3, 8, 2, 9, 5, 3}, "Tue  8 Mar 1988   09:05:03"},
      {{1988, 11, 21, 1, 14, 30, 0}, "Mon 21 Nov 1988   14:30:00"},
      {{2026, 12, 22, 2, 0, 0, 9}, "Tue 22 Dec 2026   00:00:09"},
      {{2000, 1, 1, 6, 23, 59, 59}, "Sat  1 Jan 2000   23:59:59"},
      {{2024, 2, 29, 4, 12, 0, 0}, "Thu 29 Feb 2024   12:00:00"},
      {{2023, 7, 9, 0, 1, 2, 3}, "Sun  9 Jul 2023   01:02:03"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(makeDateStamp(c.t), c.stamp);
    EXPECT_EQ(makeDateStamp(c.t).size(), 26u);
  }
}

TEST(Document, QuitAtOnceGivesHeaderAndTrailer) {
  Kvl kvl;
  kvl.start();
  EXPECT_EQ(kvl.quit().code, 0);
  EXPECT_EQ(kvl.targets.disk,
            testing::documentHeader() +
                crlf({"%%Trailer", "%%BoundingBox: 0 0 612 792", "%%DocumentFonts:", "%%EOF", "%%EndDocument", "\x04"}));
  EXPECT_EQ(kvl.screen.row(1), "");
  EXPECT_EQ(kvl.screen.intensity(), Intensity::Low);
}

TEST(Document, BoundingBoxFollowsTheFormatsUsed) {
  ScopedTempDir dir;
  dir.write("A.TXT", "a\r\n");
  const struct {
    const char* what;
    std::vector<PageFormat> listedFormats;
    PageFormat formatAtQuit;
    const char* box;
  } cases[] = {
      {"both formats", {Portrait, Landscape}, Portrait, "%%BoundingBox: 0 0 792 792"},
      {"both formats, landscape at quit", {Landscape, Portrait}, Landscape, "%%BoundingBox: 0 0 792 792"},
      {"only landscape, portrait at quit", {Landscape}, Portrait, "%%BoundingBox: 0 0 612 792"},
      {"landscape at quit", {Portrait}, Landscape, "%%BoundingBox:0 0 792 612"},
      {"no listing, landscape at quit", {}, Landscape, "%%BoundingBox:0 0 792 612"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Kvl kvl;
    kvl.start();
    for (PageFormat format : c.listedFormats) {
      kvl.app.settings.pageFormat = format;
      kvl.list("A.TXT");
    }
    kvl.app.settings.pageFormat = c.formatAtQuit;
    kvl.quit();
    EXPECT_NE(kvl.targets.disk.find(std::string("%%Trailer\r\n") + c.box + "\r\n%%DocumentFonts:\r\n"), std::string::npos);
  }
}

TEST(Document, FontsListedOnceInTableOrder) {
  ScopedTempDir dir;
  dir.write("A.TXT", "a\r\n");
  Kvl kvl;
  kvl.start();
  for (auto [normal, bold] : {std::pair{7, 2}, std::pair{35, 7}, std::pair{2, 2}, std::pair{0, 99}}) {
    kvl.app.settings.normalFont = static_cast<std::int16_t>(normal);
    kvl.app.settings.boldFont = static_cast<std::int16_t>(bold);
    kvl.list("A.TXT");
  }
  kvl.quit();
  // Font numbers outside the table were listed as Helvetica.
  EXPECT_TRUE(kvl.targets.disk.ends_with(crlf({"%%DocumentFonts:", "%%+ Helvetica", "%%+ Times-Roman", "%%+ Helvetica-Bold",
                                               "%%+ Helvetica-Condensed-Bold", "%%EOF", "%%EndDocument", "\x04"})));
}

TEST(Document, ReopeningFinishesOneWholeDocumentAndStartsTheNext) {
  ScopedTempDir dir;
  dir.write("A.TXT", "listed in between\r\n");
  const std::string emptyTrailer =
      crlf({"%%Trailer", "%%BoundingBox: 0 0 612 792", "%%DocumentFonts:", "%%EOF", "%%EndDocument", "\x04"});
  Kvl kvl;
  kvl.start();
  ListingSettings& set = kvl.app.settings;
  Document& doc = kvl.app.document;
  // To the printer: output.ps is a whole document without listings.
  set.outputTarget = OutputTarget::Printer;
  doc.reopen(set);
  EXPECT_EQ(kvl.targets.disk, testing::documentHeader() + emptyTrailer);
  kvl.list("A.TXT");
  // Back to the disk: the job is a whole document with its own fonts, and
  // output.ps starts afresh.
  set.outputTarget = OutputTarget::Disk;
  doc.reopen(set);
  EXPECT_EQ(kvl.disk(), testing::documentHeader());
  ASSERT_EQ(kvl.targets.printerJobs.size(), 1u);
  const std::string& job = kvl.targets.printerJobs[0];
  EXPECT_TRUE(job.starts_with(testing::documentHeader() + "save mark\r\n"));
  EXPECT_NE(job.find("(listed in between)"), std::string::npos);
  EXPECT_TRUE(job.ends_with(testing::defaultTrailer()));
  // "Z" on the printer with nothing listed submits no job.
  set.outputTarget = OutputTarget::Printer;
  doc.reopen(set);
  doc.reopen(set);
  kvl.quit();
  EXPECT_EQ(kvl.targets.printerJobs.size(), 1u);
}

}  // namespace
}  // namespace kvl
