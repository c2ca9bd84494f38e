#include "control/document.h"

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
  const struct {
    DocumentFrame frame;
    std::string document;
  } cases[] = {
      {DocumentFrame::Classic,
       testing::classicHeader() +
           crlf({"%%Trailer", "%%BoundingBox: 0 0 612 792", "%%DocumentFonts:", "%%EOF", "%%EndDocument", "\x04"})},
      // No listing: a fixed title, no page, no font.
      {DocumentFrame::Dsc, testing::dscHeader("") + crlf({"%%Trailer", "%%Pages: 0", "%%Orientation: Portrait", "%%EOF"})},
  };
  for (const auto& c : cases) {
    Kvl kvl(c.frame);
    kvl.start();
    EXPECT_EQ(kvl.quit().code, 0);
    EXPECT_EQ(kvl.targets.disk, c.document);
    EXPECT_EQ(kvl.screen.row(1), "");
    EXPECT_EQ(kvl.screen.intensity(), Intensity::Low);
  }
}

// The document of listings of A.TXT in the formats listed, quit with the
// settings in formatAtQuit.
std::string documentOfFormats(DocumentFrame frame, const std::vector<PageFormat>& listedFormats,
                              PageFormat formatAtQuit) {
  Kvl kvl(frame);
  kvl.start();
  for (PageFormat format : listedFormats) {
    kvl.app.settings.pageFormat = format;
    kvl.list("A.TXT");
  }
  kvl.app.settings.pageFormat = formatAtQuit;
  kvl.quit();
  return kvl.targets.disk;
}

// The classic trailer's box covers the formats used, or is the format's at
// quit time; the standard header's box is the paper's in either format (a
// landscape page is a turned Letter page), the trailer's orientation the
// first listing's, and a page in the other one tells its own.
TEST(Document, TrailerFollowsTheFormatsUsed) {
  ScopedTempDir dir;
  dir.write("A.TXT", "a\r\n");
  const struct {
    const char* what;
    std::vector<PageFormat> listedFormats;
    PageFormat formatAtQuit;
    const char* classicBox;
    const char* orientation;  // the standard trailer's, after its page count
    const char* pageOrientations;  // of the pages that tell theirs
  } cases[] = {
      {"both formats", {Portrait, Landscape}, Portrait, "%%BoundingBox: 0 0 792 792", "%%Orientation: Portrait\r\n", "L"},
      {"both formats, landscape at quit", {Landscape, Portrait, Landscape}, Landscape, "%%BoundingBox: 0 0 792 792",
       "%%Orientation: Landscape\r\n", "P"},
      {"only landscape, portrait at quit", {Landscape, Landscape}, Portrait, "%%BoundingBox: 0 0 612 792",
       "%%Orientation: Landscape\r\n", ""},
      {"landscape at quit", {Portrait}, Landscape, "%%BoundingBox:0 0 792 612", "%%Orientation: Portrait\r\n", ""},
      {"no listing, landscape at quit", {}, Landscape, "%%BoundingBox:0 0 792 612", "%%Orientation: Landscape\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string classic = documentOfFormats(DocumentFrame::Classic, c.listedFormats, c.formatAtQuit);
    EXPECT_NE(classic.find(std::string("%%Trailer\r\n") + c.classicBox + "\r\n%%DocumentFonts:\r\n"),
              std::string::npos);
    const std::string doc = documentOfFormats(DocumentFrame::Dsc, c.listedFormats, c.formatAtQuit);
    EXPECT_TRUE(doc.starts_with(testing::dscHeader(c.listedFormats.empty() ? "" : "A.TXT")));
    const std::string pages = "%%Pages: " + std::to_string(c.listedFormats.size()) + "\r\n";
    EXPECT_NE(doc.find("%%Trailer\r\n" + pages + c.orientation +
                       (c.listedFormats.empty() ? "%%EOF" : "%%DocumentNeededResources:")),
              std::string::npos)
        << doc.substr(doc.find("%%Trailer"));
    std::string shown;
    for (std::size_t at = 0; (at = doc.find("%%PageOrientation: ", at)) != std::string::npos; ++at)
      shown += doc[at + 19];
    EXPECT_EQ(shown, c.pageOrientations);
  }
}

TEST(Document, FontsListedOnceInTableOrder) {
  ScopedTempDir dir;
  dir.write("A.TXT", "a\r\n");
  for (const DocumentFrame frame : {DocumentFrame::Classic, DocumentFrame::Dsc}) {
    Kvl kvl(frame);
    kvl.start();
    for (auto [normal, bold] : {std::pair{7, 2}, std::pair{35, 7}, std::pair{2, 2}, std::pair{0, 99}}) {
      kvl.app.settings.normalFont = static_cast<std::int16_t>(normal);
      kvl.app.settings.boldFont = static_cast<std::int16_t>(bold);
      kvl.list("A.TXT");
    }
    kvl.quit();
    // Font numbers outside the table were listed as Helvetica.
    if (frame == DocumentFrame::Classic) {
      EXPECT_TRUE(kvl.targets.disk.ends_with(crlf({"%%DocumentFonts:", "%%+ Helvetica", "%%+ Times-Roman",
                                                   "%%+ Helvetica-Bold", "%%+ Helvetica-Condensed-Bold", "%%EOF",
                                                   "%%EndDocument", "\x04"})));
    } else {
      EXPECT_TRUE(kvl.targets.disk.ends_with(crlf({"%%DocumentNeededResources: font Helvetica", "%%+ font Times-Roman",
                                                   "%%+ font Helvetica-Bold", "%%+ font Helvetica-Condensed-Bold",
                                                   "%%EOF"})));
    }
  }
}

TEST(Document, ReopeningFinishesOneWholeDocumentAndStartsTheNext) {
  ScopedTempDir dir;
  dir.write("A.TXT", "listed in between\r\n");
  const struct {
    DocumentFrame frame;
    std::string started;    // what a document holds before its first listing
    std::string empty;      // a whole document without listings
    std::string listingStart;  // the first listing's, after the header
    std::string trailer;    // of one listing with the default fonts
  } cases[] = {
      {DocumentFrame::Classic, testing::classicHeader(),
       testing::classicHeader() +
           crlf({"%%Trailer", "%%BoundingBox: 0 0 612 792", "%%DocumentFonts:", "%%EOF", "%%EndDocument", "\x04"}),
       testing::classicHeader() + "save mark\r\n", testing::classicTrailer()},
      {DocumentFrame::Dsc, "", testing::dscHeader("") + testing::dscTrailer(0, {}),
       testing::dscHeader("A.TXT") + "%%Page: 1 1\r\n", testing::dscTrailer(1)},
  };
  for (const auto& c : cases) {
    Kvl kvl(c.frame);
    kvl.start();
    ListingSettings& set = kvl.app.settings;
    Document& doc = kvl.app.document;
    // To the printer: output.ps is a whole document without listings.
    set.outputTarget = OutputTarget::Printer;
    doc.reopen(set);
    EXPECT_EQ(kvl.targets.disk, c.empty);
    kvl.list("A.TXT");
    // Back to the disk: the job is a whole document with its own fonts, and
    // output.ps starts afresh.
    set.outputTarget = OutputTarget::Disk;
    doc.reopen(set);
    EXPECT_EQ(kvl.disk(), c.started);
    ASSERT_EQ(kvl.targets.printerJobs.size(), 1u);
    const std::string& job = kvl.targets.printerJobs[0];
    EXPECT_TRUE(job.starts_with(c.listingStart)) << job;
    EXPECT_NE(job.find("(listed in between)"), std::string::npos);
    EXPECT_TRUE(job.ends_with(c.trailer));
    // "Z" on the printer with nothing listed submits no job.
    set.outputTarget = OutputTarget::Printer;
    doc.reopen(set);
    doc.reopen(set);
    kvl.quit();
    EXPECT_EQ(kvl.targets.printerJobs.size(), 1u);
  }
}

TEST(Compat, OnlyTheClassicVersionOrNothing) {
  const struct {
    const char* value;
    std::optional<DocumentFrame> frame;
  } cases[] = {
      {nullptr, DocumentFrame::Dsc},  {"", DocumentFrame::Dsc},  {"2.13", DocumentFrame::Classic},
      {"2.14", std::nullopt},         {" 2.13", std::nullopt},    {"2.13 ", std::nullopt},
      {"2.1", std::nullopt},          {"2", std::nullopt},        {"dsc", std::nullopt},
      {"1", std::nullopt},            {"2.13\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "unset");
    EXPECT_EQ(parseCompat(c.value), c.frame);
  }
  EXPECT_EQ(badCompatMessage("yes"), "KVL_COMPAT: \"yes\" is not 2.13, the one earlier document frame kvl writes; "
                                     "leave it unset or empty for the standard one");
}

// The title is the file's name as typed, with its control characters shown
// (a name can hold a line end, which would end the comment) and cut, at a
// character, to the 255 characters of a comment line.
TEST(DocumentTitle, ShowsTheNameSafely) {
  std::string accented;
  for (int i = 0; i < 200; ++i) accented += "\xC3\xA9";
  const struct {
    std::string name, title;
  } cases[] = {
      {"NOTES.TXT", "NOTES.TXT"},
      {"dir/Notes (2).txt", "dir/Notes (2).txt"},
      {"two\r\nlines", "two^M^Jlines"},
      {"\x1b]2;owned\a.txt", "^[]2;owned^G.txt"},
      {"caf\xC3\xA9 \xE2\x82\xAC.txt", "caf\xC3\xA9 \xE2\x82\xAC.txt"},
      {"c1 \xC2\x9B" "31m", "c1 M-^[31m"},
      {std::string(300, 'n'), std::string(246, 'n')},
      {accented, accented.substr(0, 246)},
      {std::string(245, 'n') + "\xC3\xA9", std::string(245, 'n')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(documentTitle(c.name), c.title);
  }
  ScopedTempDir dir;
  dir.write("a\x1b[2Jb.txt", "x\r\n");
  EXPECT_NE(testing::listing("x\r\n", {}, "a\x1b[2Jb.txt").find("\r\n%%Title: a^[[2Jb.txt\r\n"), std::string::npos);
}

TEST(DocumentMedia, OneLineForThePaper) {
  EXPECT_EQ(documentMediaLine(paperOf(PaperSize::Letter)), "%%DocumentMedia: Letter 612 792 0 () ()");
  EXPECT_EQ(documentMediaLine(paperOf(PaperSize::A4)), "%%DocumentMedia: A4 595 842 0 () ()");
  // The paper of the run names the document's media and its box.
  const std::string a4 = testing::listing("x\r\n", {"--paper=a4"});
  EXPECT_NE(a4.find("\r\n%%DocumentMedia: A4 595 842 0 () ()\r\n"), std::string::npos);
  EXPECT_NE(a4.find("\r\n%%BoundingBox: 0 0 595 842\r\n"), std::string::npos);
}

// A listing that decodes in a document whose prolog has no re-encoding (its
// first listing read bytes) sets the re-encoding up in its own pages.
TEST(Document, ADecodingListingAfterABytesOneBringsItsReencoding) {
  ScopedTempDir dir;
  dir.write("A.TXT", "plain\r\n");
  dir.write("B.TXT", "caf\xC3\xA9\r\n");
  Kvl kvl;
  kvl.start();
  kvl.list("A.TXT");
  kvl.app.settings.inputEncoding = InputEncoding::Utf8;
  kvl.list("B.TXT");
  kvl.quit();
  const std::string& doc = kvl.targets.disk;
  const std::size_t second = doc.find("%%Page: 1 2\r\n");
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(doc.find("/latin1encoding"), doc.find("/latin1encoding ISOLatin1Encoding", second));
  EXPECT_LT(doc.find("/latin1font {", second), doc.find("/Helvetica-ISOLatin1 /Helvetica latin1font", second));
  if (testing::haveGhostscript()) {
    EXPECT_EQ(testing::ghostscriptErrors(doc), "");
  }
}

}  // namespace
}  // namespace kvl
