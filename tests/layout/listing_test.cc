#include "control/prepared_listing.h"

#include <gtest/gtest.h>

#include <regex>

#include "os/input_file.h"
#include "support/harness.h"

namespace kvl {
namespace {

using testing::crlf;
using testing::crlfText;
using testing::numberedLines;
using testing::classicHeader;
using testing::dscHeader;
using testing::dscTrailer;
using testing::expectGolden;
using testing::Kvl;
using testing::listing;
using testing::ScopedTempDir;

TEST(Listing, WorkedExampleByteForByte) {
  const std::string body = crlf({
      "save mark",
      "/m {moveto} def",
      "/s {show} def",
      "/normalfont {/Helvetica findfont 12  scalefont setfont} def",
      "/boldfont {/Helvetica-Bold findfont 12  scalefont setfont} def",
      "/#copies 1 def",
      "clippath pathbbox",
      "0.98 0.98 scale",
      "/saveobj2 save def",
      "normalfont",
      " 18.0 780 m (File: NOTES.TXT                        Mon 12 Mar 1990   09:05:30                        Page   1) s ",
      " 18.0 744 m (Hello, world) s ",
      " 18.0 732 m (Total \\(net\\): 42) s ",
      " showpage",
      "saveobj2 restore",
      " 1.02040816326531E+0000  1.02040816326531E+0000 scale",
      "cleartomark restore",
  });
  const std::string classic = listing("Hello, world\r\nTotal (net): 42\r\n", {}, "NOTES.TXT", DocumentFrame::Classic);
  EXPECT_EQ(classic, classicHeader() + body + testing::classicTrailer());
  expectGolden("worked_example.ps", classic);
}

// The same listing in the standard frame: the same ink, on a page that sets
// itself up inside its own save, its fonts defined in the document's setup.
TEST(Listing, WorkedExampleInTheStandardFrame) {
  const std::string page = crlf({
      "%%Page: 1 1",
      "%%BeginPageSetup",
      "/pagesave save def",
      "0.98 0.98 scale",
      "normalfont",
      "%%EndPageSetup",
      " 18.0 780 m (File: NOTES.TXT                        Mon 12 Mar 1990   09:05:30                        Page   1) s ",
      " 18.0 744 m (Hello, world) s ",
      " 18.0 732 m (Total \\(net\\): 42) s ",
      " showpage",
      "pagesave restore",
      "%%PageTrailer",
  });
  const std::string dsc = listing("Hello, world\r\nTotal (net): 42\r\n");
  EXPECT_EQ(dsc, dscHeader() + page + dscTrailer(1));
  expectGolden("dsc/worked_example.ps", dsc);
}

TEST(Listing, ProgressLineCountsEverySlot) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", "Hello, world\r\nTotal (net): 42\r\n");
  Kvl kvl;
  kvl.start();
  kvl.list("NOTES.TXT");
  // Five dots, then the menu drawn again.
  EXPECT_NE(kvl.screen.transcript().find("Page 1 .....Postscript File Listing"), std::string::npos);
}

// Whole documents compared with files under tests/golden that were read
// line by line when they were made.
TEST(Listing, GoldenDocuments) {
  const std::string fiftySix = numberedLines(56);
  const struct {
    const char* golden;
    std::string content;
    std::vector<std::string> options;
  } cases[] = {
      // 56 lines fill page 1; the classic rules then write page 2's header,
      // which the epilog prints; the sound ones begin no page for no text.
      {"full_page.ps", fiftySix, {}},
      // A form feed ends the page; the next gets its page top, and its text
      // starts in slot 4 as after an automatic break.
      {"form_feed_middle.ps", "one\r\ntwo\r\n\f\r\nthree\r\nfour\r\n", {}},
      // A form feed right after an automatic break: the classic rules give a
      // page with only its header; the sound ones end the full page with it.
      {"form_feed_after_break.ps", fiftySix + "\f\r\nafter\r\n", {}},
      // The last line a form feed: the classic listing ends with a page
      // holding its page top, the sound one with the page the form feed ends.
      {"form_feed_last.ps", "only\r\n\f", {}},
      // Text beside form feeds: what comes before one ends its page, what
      // follows starts the next; two in a row leave a page with only its top;
      // a long part wraps as any line; the classic rules cut the line at 127
      // characters first, the sound ones list it whole.
      {"form_feed_in_a_line.ps",
       "before\fafter\r\nend of page\f\fthe page after next " + std::string(100, 'w') + "\fx\r\n" +
           std::string(127, 'c') + "\fcut away\r\n",
       {}},
      // Page feed off: no header, no top lines, no automatic break; the
      // classic rules list slot 65 at y 12 and break before slot 66 at y 0,
      // the sound ones break before slot 65, whose descenders would pass
      // the printable area.
      {"page_feed_off.ps", numberedLines(70) + "\fnext\r\n", {"-2"}},
      // Header off and no top blank lines: text from slot 1, 59 lines a page.
      {"header_off.ps", numberedLines(60), {"-5", "-7=0"}},
      // 57 top blank lines: one text line a page, in slot 59.
      {"top_blank_57.ps", numberedLines(3), {"-7=57"}},
      // 55 bottom blank lines: every line ends its page, in slot 4.
      {"bottom_blank_55.ps", numberedLines(3), {"-8=55"}},
      // Landscape: header at y 600, 42 text lines from y 564 down to 72.
      {"landscape.ps", numberedLines(43), {"-P"}},
      // Bold passages, one of them running across an automatic break.
      {"bold.ps", numberedLines(55) + "Total: \x1bG" "42\x1bH items\r\n\x1bG" "bold\r\nstill bold\x1bH\r\n", {}},
      // Tabs, escapes, blanks-only and control bytes.
      {"text_codes.ps", "Name\tValue\r\n  \t  x\r\na(b)c\\d\r\n   \r\n\x01\x1b" "A\x80\xff\r\n\t\r\n", {}},
      // Cuts: 300 letters are listed as 127 in two pieces; Courier cuts by count.
      {"long_lines.ps", std::string(300, 'x') + "\r\n" + std::string(10, ' ') + std::string(110, 'y') + "\r\n", {}},
      {"long_lines_courier.ps", std::string(300, 'x') + "\r\n" + std::string(10, ' ') + std::string(110, 'y') + "\r\n",
       {"-3=3"}},
      // Negative margins lengthen the pieces and move the pen left.
      {"negative_margins.ps", std::string(127, 'z') + "\r\n", {"-L=-12", "-R=-3"}},
      // "-L=-5" also reads as "-5" once "-L=" is taken off: the header goes too.
      {"negative_margin_minus_5.ps", std::string(127, 'z') + "\r\n", {"-L=-5"}},
      // Margins and the right pad.
      {"margins.ps", std::string(120, 'm') + "\r\n", {"-L=5", "-R=3"}},
      // Automatic margins: the longest line of 40 characters gives margin 26.
      {"auto_margins.ps", std::string(40, 'a') + "\r\nshort\r\n", {"-9"}},
      // A pen position of 1000 points or more: 100-point type, a tab stop at 24.
      {"wide_pen.ps", std::string(18, 'a') + "\tb\r\n", {"-0=100", "-R=-50"}},
      // Big type: the header has no blanks between its parts; size 1200 is written as 120.
      {"size_36.ps", "big\r\n", {"-0=36"}},
      {"size_1200.ps", "huge\r\n", {"-0=1200", "-1=1200"}},
      // An empty file: the header line and one empty line.
      {"empty_file.ps", "", {}},
      // Lone LF and lone CR end lines too; Ctrl-Z ends the input.
      {"line_ends.ps", "unix\nmac\rdos\r\nlast\x1a" "after the end\r\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    testing::expectFrameGoldens(c.golden, [&](DocumentFrame frame) { return listing(c.content, c.options, "NOTES.TXT", frame); });
  }
}

// The page number stands right-aligned in three places; from page 1000 on it
// is written whole.
TEST(Listing, PageNumbersFromOneThousandOnAreWrittenWhole) {
  ScopedTempDir dir;
  dir.write("P.TXT", numberedLines(1001));
  Kvl kvl;
  ASSERT_EQ(kvl.run({"-8=55", "-G", "P.TXT"}).code, 0);
  const std::string& doc = kvl.targets.disk;
  EXPECT_NE(doc.find("Page   9) s \r\n"), std::string::npos);
  EXPECT_NE(doc.find("Page 999) s \r\n"), std::string::npos);
  EXPECT_NE(doc.find("Page 1000) s \r\n 18.0 744 m (line 1000) s "), std::string::npos);
  EXPECT_NE(doc.find("Page 1001) s \r\n 18.0 744 m (line 1001) s "), std::string::npos);
  EXPECT_NE(kvl.screen.transcript().find("Page 1000 ...."), std::string::npos);
}

// A page is begun only for text or for a page the file asks for: none
// holds only its top after text that fills its page exactly or ends with a
// form feed; two form feeds in a row still leave a page between them. The
// classic rules begin a page whenever the last one ends.
TEST(Listing, PagesAreBegunOnlyForWhatTheyHold) {
  const std::string fiftySix = numberedLines(56);  // a page at the defaults
  const struct {
    const char* what;
    std::string content;
    std::vector<std::string> options;
    int pages;
    int classicPages;
  } cases[] = {
      {"an exact fill", fiftySix, {}, 1, 2},
      {"a line more", numberedLines(57), {}, 2, 2},
      {"two exact fills", numberedLines(112), {}, 2, 3},
      {"an exact fill without the header line", numberedLines(57), {"-5"}, 1, 2},
      {"an exact fill with 4 lines kept free", numberedLines(52), {"-8=4"}, 1, 2},
      {"a form feed at the end", "only\r\n\f", {}, 1, 2},
      {"a form feed and a line end at the end", "only\f\r\n", {}, 1, 2},
      {"an exact fill and a form feed", fiftySix + "\f\r\n", {}, 1, 3},
      {"an exact fill, a form feed, text", fiftySix + "\f\r\nafter\r\n", {}, 2, 3},
      {"two form feeds in a row at the end", "only\f\f", {}, 2, 3},
      {"two form feeds in a row between texts", "one\f\ftwo\r\n", {}, 3, 3},
      {"a form feed alone", "\f", {}, 1, 2},
      {"an empty file", "", {}, 1, 1},
      {"page feed off, a form feed at the end", "only\f\r\n", {"-2"}, 1, 2},
      {"page feed off, two form feeds between texts", "one\f\ftwo\r\n", {"-2"}, 3, 3},
      {"page feed off, a page's worth of lines", numberedLines(64), {"-2"}, 1, 1},
      {"page feed off, a line more", numberedLines(65), {"-2"}, 2, 1},
  };
  const std::regex pagesLine("\r\n%%Pages: ([0-9]+)\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const DocumentFrame frame : {DocumentFrame::Dsc, DocumentFrame::Classic}) {
      const std::string doc = listing(c.content, c.options, "NOTES.TXT", frame);
      std::size_t shown = 0;
      for (std::size_t at = 0; (at = doc.find(" showpage\r\n", at)) != std::string::npos; ++at) ++shown;
      EXPECT_EQ(shown, static_cast<std::size_t>(frame == DocumentFrame::Dsc ? c.pages : c.classicPages));
      std::smatch m;
      if (frame == DocumentFrame::Dsc && std::regex_search(doc, m, pagesLine)) {
        EXPECT_EQ(std::stoi(m[1]), c.pages);
      }
    }
  }
}

TEST(Listing, PageNumbersKeepCountingPast32767) {
  // A form feed on every line: each one ends a page, 33000 pages (none
  // begun after the last).
  ScopedTempDir dir;
  std::string text;
  for (int i = 0; i < 33000; ++i) text += "\f\r\n";
  dir.write("FF.TXT", text);
  Kvl kvl;
  ASSERT_EQ(kvl.run({"-G", "FF.TXT"}).code, 0);
  EXPECT_NE(kvl.screen.transcript().find("Page 33000 "), std::string::npos);
  EXPECT_EQ(kvl.screen.transcript().find("Page 33001 "), std::string::npos);
  EXPECT_EQ(kvl.screen.transcript().find("Page -"), std::string::npos);
}

TEST(Listing, IllegalMarginsAreRefusedBeforeAnythingIsWritten) {
  ListingSettings set;
  set.leftMargin = 50;
  set.rightMargin = 43;
  EXPECT_FALSE(marginsLeaveRoom(set));
  set.rightMargin = 42;
  EXPECT_TRUE(marginsLeaveRoom(set));
  set.rightMargin = 43;
  ScopedTempDir dir;
  dir.write("A.TXT", "text\r\n");
  set.fileName = "A.TXT";
  const auto prepared = prepareListing(set, std::nullopt, ListingOrigin::Batch);
  ASSERT_TRUE(std::holds_alternative<Refusal>(prepared));
  EXPECT_EQ(std::get<Refusal>(prepared).reason, Refusal::Reason::NoRoom);
  // Automatic margins are worked out first: a centred file is checked as
  // listed, its margins refused the same way.
  set.rightMargin = 0;
  set.leftMargin = 100;
  set.autoMargins = Toggle::On;
  EXPECT_TRUE(std::holds_alternative<PreparedListing>(
      prepareListing(set, std::nullopt, ListingOrigin::Batch)));
}

// Two listings in one document: in portrait, then in landscape with other
// fonts. The classic trailer's box covers both formats; the standard one is
// the paper's, its orientation the first listing's, and the landscape pages
// tell theirs.
TEST(Listing, TwoListingsGolden) {
  auto twoListings = [](DocumentFrame frame) {
    ScopedTempDir dir;
    dir.write("A.TXT", "first\r\n");
    dir.write("B.TXT", "second\r\n");
    Kvl kvl(frame);
    ListingSettings& s = kvl.app.settings;
    kvl.start([](ListingSettings& set) {
      set.normalFont = 7;
      set.boldFont = 2;
    });
    kvl.list("A.TXT");
    kvl.clock.time.second = 31;
    s.normalFont = 35;
    s.boldFont = 7;
    s.pageFormat = PageFormat::Landscape;
    kvl.list("B.TXT");
    s.pageFormat = PageFormat::Portrait;
    EXPECT_EQ(kvl.quit().code, 0);
    return kvl.targets.disk;
  };
  const std::string classic = twoListings(DocumentFrame::Classic);
  EXPECT_NE(classic.find(crlf({"%%Trailer", "%%BoundingBox: 0 0 792 792", "%%DocumentFonts:", "%%+ Times-Roman",
                               "%%+ Helvetica-Bold", "%%+ Helvetica-Condensed-Bold", "%%EOF"})),
            std::string::npos);
  const std::string dsc = twoListings(DocumentFrame::Dsc);
  EXPECT_TRUE(dsc.starts_with(dscHeader("A.TXT", "Helvetica-Bold", "Times-Roman")));
  EXPECT_TRUE(dsc.ends_with(dscTrailer(2, {"Times-Roman", "Helvetica-Bold", "Helvetica-Condensed-Bold"})));
  EXPECT_NE(dsc.find("%%Page: 1 2\r\n%%PageOrientation: Landscape\r\n"), std::string::npos);
  testing::expectFrameGoldens("two_listings.ps", twoListings);
}

TEST(Listing, AutomaticMarginsLeaveNoTrace) {
  ScopedTempDir dir;
  const std::string text = std::string(40, 'a') + "\r\n";
  dir.write("A.TXT", text);
  Kvl kvl(DocumentFrame::Classic);  // each listing a block of its own
  ListingSettings& s = kvl.app.settings;
  kvl.start([](ListingSettings& set) {
    set.autoMargins = Toggle::On;
    set.leftMargin = 5;
    set.rightMargin = 4;
    set.rightPad = spaces(4);
  });
  s.fileName = "A.TXT";
  const ListingSettings user = s;
  kvl.list("A.TXT");
  EXPECT_EQ(s, user);
  const std::string first = kvl.disk();
  EXPECT_NE(first.find("173.5 744 m (" + std::string(40, 'a') + ") s "), std::string::npos);
  // The next ordinary listing is what the user's margins make of the file.
  s.autoMargins = Toggle::Off;
  kvl.list("A.TXT");
  const std::string second = kvl.disk().substr(first.size());
  const std::string alone = listing(text, {"-L=5", "-R=4"}, "A.TXT", DocumentFrame::Classic);
  EXPECT_EQ(second, alone.substr(classicHeader().size(), alone.size() - classicHeader().size() - testing::classicTrailer().size()));
  EXPECT_NE(second.find(" 51.4 744 m (" + std::string(40, 'a') + "    ) s "), std::string::npos) << second;
}

TEST(Listing, AutomaticMarginsOnAnEmptyFileUseHalfTheLine) {
  // Longest line 0: margin 93 div 2 = 46, so the header starts at 46 * 6.672 points.
  EXPECT_NE(listing("", {"-9"}, "E.TXT").find("\r\n306.9 780 m (File: E.TXT"), std::string::npos);
}

// The document's lines, split at CR LF; a line end of any other kind, or
// one cut short, shows as a CR or LF inside a line.
std::vector<std::string> documentLines(const std::string& doc) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < doc.size();) {
    const std::size_t end = doc.find("\r\n", at);
    lines.push_back(doc.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return lines;
}

// A file name of any bytes cannot break the document: in the page header
// its bytes below 32 are string escapes, which print the same glyphs, and
// its tabs, form feeds and ESC codes are not acted on (a form feed there
// once broke the page for ever). Every line ends in CR LF, and the DSC
// comments are those of any other name.
TEST(Listing, AFileNameCannotBreakTheDocument) {
  const struct {
    const char* what;
    std::string name;
    std::string shown;  // in the header's string
  } cases[] = {
      {"line feed", "a\nb.txt", "a\\nb.txt"},
      {"carriage return", "a\rb.txt", "a\\rb.txt"},
      {"form feed", "a\fb.txt", "a\\fb.txt"},
      {"tab", "a\tb.txt", "a\\tb.txt"},
      {"backspace", "a\bb.txt", "a\\bb.txt"},
      {"ESC G, ESC H", "a\x1bGb\x1bH.txt", "a\\033Gb\\033H.txt"},
      {"other controls", std::string("a\x01\x1f\x7f", 4) + ".txt", "a\\001\\037\x7f.txt"},
      {"a comment after a line end", "x\r\n%%EOF\r\n%%Page: 9 9\n.txt", "x\\r\\n%%EOF\\r\\n%%Page: 9 9\\n.txt"},
      {"parentheses and backslash", "(a)\\b.txt", "\\(a\\)\\\\b.txt"},
  };
  const std::string text = "one\r\ntwo\r\n";
  for (const DocumentFrame frame : {DocumentFrame::Dsc, DocumentFrame::Classic}) {
    const std::vector<std::string> plainLines = documentLines(listing(text, {}, "plain.txt", frame));
    std::vector<std::string> plainComments;
    for (const std::string& line : plainLines)
      if (line.starts_with("%%") && !line.starts_with("%%Title:")) plainComments.push_back(line);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (frame == DocumentFrame::Classic ? ", classic frame" : ""));
      const std::string doc = listing(text, {}, c.name, frame);
      ASSERT_TRUE(doc.ends_with(frame == DocumentFrame::Dsc ? "%%EOF\r\n" : "\x04\r\n"));
      std::vector<std::string> comments;
      for (const std::string& line : documentLines(doc)) {
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
        if (line.starts_with("%%") && !line.starts_with("%%Title:")) comments.push_back(line);
      }
      EXPECT_EQ(comments, plainComments);
      EXPECT_NE(doc.find(" 18.0 780 m (File: " + c.shown + " "), std::string::npos);
      EXPECT_NE(doc.find(" 18.0 744 m (one) s "), std::string::npos);  // the page did not break
      if (testing::haveGhostscript()) {
        EXPECT_EQ(testing::ghostscriptErrors(doc), "");
      }
    }
  }
}

}  // namespace
}  // namespace kvl
