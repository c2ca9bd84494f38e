// The frame around the drawing: whole documents of both frames as goldens,
// and over many generated listings, the same ink in both frames and a
// standard frame whose every page stands alone.
#include <gtest/gtest.h>

#include <random>

#include "support/harness.h"
#include "support/listings.h"

namespace kvl::testing {
namespace {

// One listing of content as NOTES.TXT in a run whose settings start from
// the defaults changed by adjust.
std::string listedWith(const std::string& content, const std::function<void(ListingSettings&)>& adjust,
                       DocumentFrame frame) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", content);
  Kvl kvl(frame);
  kvl.start(adjust);
  kvl.list("NOTES.TXT");
  EXPECT_EQ(kvl.quit().code, 0);
  return kvl.targets.disk;
}

// Three pages of eight text lines (spacing 60), two copies, and a bold
// passage that runs across the first page break.
TEST(DocumentFrame, SmallMultiPageDocumentGolden) {
  std::string text = numberedLines(20);
  text.insert(text.find("line 7"), "\x1bG");
  text.insert(text.find("line 10") + 7, "\x1bH");
  expectFrameGoldens("frame_pages.ps", [&](DocumentFrame frame) {
    return listedWith(text, [](ListingSettings& s) { s.lineSpacing = 60; s.copies = 2; }, frame);
  });
}

// Landscape pages of six text lines in Courier: every page turned in its
// own setup.
TEST(DocumentFrame, LandscapeDocumentGolden) {
  expectFrameGoldens("frame_landscape.ps", [](DocumentFrame frame) {
    return listedWith(numberedLines(8), [](ListingSettings& s) {
      s.pageFormat = PageFormat::Landscape;
      s.lineSpacing = 60;
      s.normalFont = 3;
      s.boldFont = 9;
    }, frame);
  });
}

// A menu session: a listing in portrait, one in landscape, "Z", which
// finishes that document and starts another, one more listing, "Q". Both
// documents are whole: the one "Z" finished, then the last.
TEST(DocumentFrame, MenuSessionWithTwoListingsAndZGolden) {
  expectFrameGoldens("frame_menu_session.ps", [](DocumentFrame frame) {
    ScopedTempDir dir;
    dir.write("a.txt", "first file\r\n\fits second page\r\n");
    dir.write("b.txt", numberedLines(45));
    dir.write("c.txt", "after Z\r\n");
    Kvl kvl(frame);
    kvl.keys.press("F").type("a.txt").press("G");
    kvl.keys.press("F").type("b.txt").press("P").press("G");
    kvl.keys.press("Z").press("F").type("c.txt").press("G").press("Q");
    EXPECT_EQ(kvl.run({}).code, 0);
    EXPECT_EQ(kvl.targets.emptiedDisks.size(), 1u);
    return kvl.targets.emptiedDisks.at(0) + kvl.targets.disk;
  });
}

// Where a standard document breaks a rule, in words; "" when it keeps them
// all: the first and last lines, no trace of the classic frame, the prolog
// before the pages, every page numbered in order (its label counting up
// within its listing), set up inside its own save and restored after its
// one showpage, and the trailer counting them.
std::string dscFault(const std::string& document, int listings) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < document.size();) {
    const std::size_t end = document.find("\r\n", at);
    if (end == std::string::npos) return "a line without its CR LF at the end";
    lines.push_back(document.substr(at, end - at));
    at = end + 2;
  }
  if (lines.empty() || lines.front() != "%!PS-Adobe-3.0") return "not a DSC 3.0 first line";
  if (lines.back() != "%%EOF") return "not ending in %%EOF";
  enum { Header, Prolog, Between, Setup, Drawing, Printed, Trailer } state = Header;
  long long pages = 0, label = 0, firstPages = 0;
  bool prolog = false, restored = false;
  for (const std::string& line : lines) {
    for (const char* classic : {"save mark", "cleartomark restore", "%%BeginDocument", "%%EndDocument", "\x04"})
      if (line.starts_with(classic)) return "classic line " + line;
    if (line == "%%BeginProlog") {
      if (state != Header) return "prolog out of place";
      state = Prolog;
    } else if (line == "%%EndProlog") {
      if (state != Prolog) return "%%EndProlog without a prolog";
      prolog = true;
      state = Between;
    } else if (line.starts_with("%%Page: ")) {
      if (state != Between) return "page begins inside another or before the prolog: " + line;
      long long l = 0, o = 0;
      if (std::sscanf(line.c_str(), "%%%%Page: %lld %lld", &l, &o) != 2) return "unreadable " + line;
      if (o != ++pages) return "ordinal out of order: " + line;
      if (l != 1 && l != label + 1) return "label out of order: " + line;
      if (l == 1) ++firstPages;
      label = l;
      state = Setup;
    } else if (line == "/pagesave save def" || line == "%%EndPageSetup") {
      if (state != Setup) return line + " outside a page setup";
      if (line == "%%EndPageSetup") state = Drawing;
    } else if (line == " showpage") {
      if (state != Drawing) return "showpage outside a page's drawing";
      state = Printed;
      restored = false;
    } else if (line == "pagesave restore") {
      if (state != Printed || restored) return "restore without its showpage";
      restored = true;
    } else if (line == "%%PageTrailer") {
      if (state != Printed || !restored) return "page trailer before the page is printed and restored";
      state = Between;
    } else if (line == "%%Trailer") {
      if (state != Between) return "trailer inside a page";
      state = Trailer;
    } else if (line.starts_with("%%Pages: ") && state == Trailer) {
      if (line != "%%Pages: " + std::to_string(pages)) return line + " for " + std::to_string(pages) + " pages";
    } else if (line.find("save") != std::string::npos && !line.ends_with(") s ") && state != Prolog) {
      return "another save level: " + line;
    }
  }
  if (!prolog || state != Trailer) return "no prolog or no trailer";
  if (firstPages != listings) return std::to_string(firstPages) + " pages labelled 1 for " + std::to_string(listings);
  return "";
}

// Runs of one to three listings of generated texts with varied settings:
// the classic and the standard frame put the same ink on the pages (laid
// out by the same rules), and every standard document keeps the rules of a
// conforming one, by either rules.
TEST(DocumentFrame, BothFramesDrawTheSameOnGeneratedListings) {
  std::mt19937 random(20261225);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const RunOfListings run = randomRun(random);
    Kvl classic(DocumentFrame::Classic), dsc(DocumentFrame::Dsc, LayoutRules::Classic), sound(DocumentFrame::Dsc);
    const std::string classicDocument = listRun(run, classic), dscDocument = listRun(run, dsc);
    ASSERT_EQ(inkLines(classicDocument), inkLines(dscDocument));
    ASSERT_EQ(dscFault(dscDocument, static_cast<int>(run.listings.size())), "");
    ASSERT_EQ(dscFault(listRun(run, sound), static_cast<int>(run.listings.size())), "");
  }
}

// The rules the property test holds documents to catch what they should.
TEST(DocumentFrame, FaultFinderNamesBrokenDocuments) {
  const std::string good = listing(numberedLines(60));
  ASSERT_EQ(dscFault(good, 1), "");
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string doc = good;
    doc.replace(doc.find(from), from.size(), to);
    return doc;
  };
  const struct {
    const char* what;
    std::string document;
  } cases[] = {
      {"the classic first line", replaced("%!PS-Adobe-3.0", "%!PS-Adobe-2.0 EPSF-1.2")},
      {"a page numbered twice", replaced("%%Page: 2 2", "%%Page: 2 1")},
      {"a page that does not restore", replaced("pagesave restore\r\n", "")},
      {"a page without its showpage", replaced(" showpage\r\npagesave", "pagesave")},
      {"a listing-wide save", replaced("%%Page: 1 1", "save mark\r\n%%Page: 1 1")},
      {"a wrong page count", replaced("%%Pages: 2", "%%Pages: 1")},
      {"a Ctrl-D", good + "\x04\r\n"},
  };
  for (const auto& c : cases) EXPECT_NE(dscFault(c.document, 1), "") << c.what;
  EXPECT_NE(dscFault(good, 2), "");
}

}  // namespace
}  // namespace kvl::testing
