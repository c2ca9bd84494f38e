// Every script the listing's own fonts hold, drawn as itself: Latin
// Extended, Greek, Cyrillic, box drawing and signs from further encodings
// of the same fonts, measured in their glyphs' own widths. What printers'
// and viewers' own fonts hold, PostScript re-encodes the resident font for
// and a PDF names as a simple font with Differences and a ToUnicode map;
// the rest the document carries as Type 1 subsets of the URW programs.
// What the listing fonts lack comes from the fallback fonts fontconfig
// finds (Type 42 subsets in PostScript, Type 0 CID fonts in a PDF); what
// no font has is counted.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fonts/glyph_pages.h"
#include "fonts/listing_glyphs.h"
#include "layout/page_geometry.h"
#include "os/fallback_fonts.h"
#include "os/fallback_placer.h"
#include "control/document.h"
#include "control/prepared_listing.h"
#include "support/fakes.h"
#include "os/font_files.h"
#include "postscript/postscript_writer.h"
#include "postscript/type1_pages.h"
#include "support/harness.h"

namespace kvl {
namespace {

using testing::BinaryRun;
using testing::FixedEpoch;
using testing::ScopedTempDir;

const std::vector<std::string> Scripts = {
    "Łódź, Kraków, Győr, İstanbul",
    "Καλημέρα κόσμε",
    "Съешь же ещё этих мягких французских булок",
    "┌──┐ │ok│ └──┘ → ≤ ≠ ∑ ∞ ✓",
    "漢字とかな、한국어",
};

// The lines as the listing prints them with the fallback fonts hidden:
// what the listing fonts lack, ✓ and the CJK characters, is the stand-in.
const std::vector<std::string> Printed = {
    "Łódź, Kraków, Győr, İstanbul",
    "Καλημέρα κόσμε",
    "Съешь же ещё этих мягких французских булок",
    "┌──┐ │ok│ └──┘ → ≤ ≠ ∑ ∞ ?",
    "?????????",
};

// Text as a text extractor gives it: each line's blanks made single
// spaces, the page header left out.
std::vector<std::string> textLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : text + "\n") {
    if (c == '\r') continue;
    if (c != '\n' && c != '\f') {
      if (c != ' ' || (!line.empty() && line.back() != ' ')) line += c;
      continue;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    const bool header = line.starts_with("File: ") || line.starts_with("Page ") || line.find(" 1990 ") != std::string::npos;
    if (!line.empty() && !header) lines.push_back(line);
    line.clear();
  }
  return lines;
}

class ScriptsListing : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string text;
    for (const std::string& line : Scripts) text += line + "\n";
    dir_.write("SCRIPTS.TXT", text);
  }
  // fallback: with the system's fallback fonts; else they are hidden.
  BinaryRun list(std::vector<std::string> args, bool fallback = false, std::vector<std::string> files = {"SCRIPTS.TXT"}) {
    args.insert(args.end(), {"--encoding=utf-8", "-G"});
    args.insert(args.end(), files.begin(), files.end());
    std::vector<std::string> env = {FixedEpoch};
    if (fallback) env.push_back(testing::systemFontconfig());
    return testing::runBinary(args, dir_.path(), env);
  }
  testing::ShellRun shell(const std::string& command) { return testing::runShell("cd '" + dir_.path() + "' && " + command); }
  // Where Ghostscript finds the ink of a document's pages.
  struct InkBox {
    bool found = false;
    double left = 0, bottom = 0, right = 0, top = 0;
  };
  InkBox inkOf(const std::string& document) {
    const testing::ShellRun box = shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox " + document + " 2>&1");
    InkBox ink;
    const std::size_t at = box.output.find("%%HiResBoundingBox: ");
    ink.found = at != std::string::npos &&
                std::sscanf(box.output.c_str() + at, "%%%%HiResBoundingBox: %lf %lf %lf %lf", &ink.left, &ink.bottom,
                            &ink.right, &ink.top) == 4;
    return ink;
  }
  ScopedTempDir dir_;
};

constexpr const char* Counted =
    "kvl: SCRIPTS.TXT: 10 characters had no glyph in any font: U+2713 U+6F22 U+5B57 U+3068 U+304B U+306A U+3001 "
    "U+D55C and others\n";

TEST_F(ScriptsListing, PostScriptPrintsThemAndGivesTheTextBack) {
  const BinaryRun r = list({});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, Counted);
  if (!testing::haveGhostscript()) GTEST_SKIP() << "Ghostscript is not installed";
  // Ghostscript prints it, and its text device and ps2pdf's PDF give each line back.
  const testing::ShellRun printed =
      shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=- output.ps 2>&1");
  EXPECT_EQ(textLines(printed.output), Printed);
  if (!testing::haveTools({"ps2pdf", "pdftotext"})) GTEST_SKIP() << "ps2pdf or pdftotext missing";
  const testing::ShellRun converted = shell("ps2pdf output.ps out.pdf 2>&1 && pdftotext -q out.pdf - 2>&1");
  EXPECT_EQ(textLines(converted.output), Printed);
  // Each page of the document defines the resident page of the fonts it
  // draws with, a re-encoding; the carried ones, Type 1 subsets, are
  // resources of the setup, once, named in the trailer.
  const std::string document = dir_.read("output.ps");
  EXPECT_NE(document.find("/Helvetica-Page1 exch definefont pop"), std::string::npos);
  EXPECT_EQ(document.find("Helvetica-Bold-Page"), std::string::npos);  // no bold text, no bold page
  EXPECT_EQ(document.find("NimbusSans-Bold-Page"), std::string::npos);
  const std::size_t setupEnd = document.find("%%EndSetup"), trailer = document.find("%%Trailer");
  EXPECT_NE(document.find("%%DocumentSuppliedResources: (atend)\r\n"), std::string::npos);
  for (const std::string name : {"NimbusSans-Regular-Page2", "NimbusSans-Regular-Page3", "NimbusSans-Regular-Page4"}) {
    const std::size_t at = document.find("%%BeginResource: font " + name + "\r\n");
    EXPECT_LT(at, setupEnd) << name;
    EXPECT_EQ(document.find("%%BeginResource: font " + name, at + 1), std::string::npos) << name;
    EXPECT_LT(document.find("/FontType 1 def", at), document.find("%%EndResource", at)) << name;
    EXPECT_NE(document.find("font " + name + "\r\n", trailer), std::string::npos) << name;
  }
}

// Files listed one after another into one document, as the menu lists
// them: each prepared only once the one before is listed.
std::string listedOneByOne(const std::string& folder, std::initializer_list<const char*> names,
                           FallbackPlacers* fallback = nullptr) {
  testing::MemoryTargets targets;
  testing::FixedClock clock;
  SystemFontFiles fontFiles;
  Document doc(targets, clock, fontFiles);
  doc.useFallback(fallback);
  ListingSettings set;
  set.inputEncoding = InputEncoding::Utf8;
  doc.start(set);
  NoProgress progress;
  for (const char* name : names) {
    set.fileName = folder + "/" + name;
    auto prepared = prepareListing(set, std::nullopt, ListingOrigin::Menu, {.fallback = fallback});
    if (!std::holds_alternative<PreparedListing>(prepared)) return "";
    runListing(std::get<PreparedListing>(prepared), doc, progress);
  }
  doc.finish(set);
  return targets.disk;
}

// A later listing's carried pages, unknown to the setup (the menu's next
// file), are defined on each page that draws with them: every page,
// printed alone, is the page it is in the document.
TEST_F(ScriptsListing, CarriedPagesStandAlone) {
  std::string first, second;
  for (int i = 0; i < 3; ++i) first += "Καλημέρα " + std::to_string(i) + "\f";
  for (int i = 0; i < 3; ++i) second += "Съешь \x1bGбулок\x1bH " + std::to_string(i) + "\f";
  dir_.write("FIRST.TXT", first);
  dir_.write("SECOND.TXT", second);
  const std::string document = listedOneByOne(dir_.path(), {"FIRST.TXT", "SECOND.TXT"});
  ASSERT_FALSE(document.empty());
  dir_.write("output.ps", document);
  const std::size_t setupEnd = document.find("%%EndSetup"), secondStart = document.find("%%Page: 1 4");
  EXPECT_LT(document.find("%%BeginResource: font NimbusSans-Regular-Page2\r\n"), setupEnd);
  EXPECT_EQ(document.find("%%BeginResource: font NimbusSans-Regular-Page2", setupEnd), std::string::npos);
  // Each page of the second listing defines its Cyrillic, normal and bold.
  for (const char* name : {"NimbusSans-Regular-Page3", "NimbusSans-Bold-Page3"}) {
    std::size_t count = 0;
    for (std::size_t at = document.find(std::string("%%BeginResource: font ") + name); at != std::string::npos;
         at = document.find(std::string("%%BeginResource: font ") + name, at + 1)) {
      EXPECT_GT(at, secondStart) << name;
      ++count;
    }
    EXPECT_EQ(count, 3u) << name;
    EXPECT_NE(document.find(std::string("%%+ font ") + name + "\r\n", document.find("%%Trailer")), std::string::npos);
  }
  if (!testing::haveGhostscript() || !testing::haveTools({"psselect"})) GTEST_SKIP() << "Ghostscript or psutils missing";
  const std::string render = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pgmraw -r30 ";
  for (const int page : {2, 5}) {
    SCOPED_TRACE(page);
    const std::string n = std::to_string(page);
    ASSERT_EQ(shell(render + "-dFirstPage=" + n + " -dLastPage=" + n + " -sOutputFile=whole.pgm output.ps 2>&1").status, 0);
    ASSERT_EQ(shell("psselect -q -p" + n + " output.ps alone.ps 2>&1 && " + render + "-sOutputFile=alone.pgm alone.ps 2>&1").status, 0);
    EXPECT_EQ(dir_.read("whole.pgm"), dir_.read("alone.pgm"));
  }
}

// With Helvetica made to lack every glyph printers' fonts lack, as a
// printer's own is, Ghostscript draws the document as it did: it depends
// on none of them. (Helvetica so made draws nothing for Cyrillic.)
TEST_F(ScriptsListing, CarriedPagesNeedNoGlyphsOfThePrintersFonts) {
  if (!testing::haveGhostscript()) GTEST_SKIP() << "Ghostscript is not installed";
  std::string lacking =
      "/NimbusSans-Regular findfont dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} forall\r\n"
      "/CharStrings CharStrings dup length dict copy def\r\n";
  std::size_t carried = 0;
  for (std::size_t g = 0; g < ListingGlyphs.names.size(); ++g) {
    if (ListingGlyphs.resident[g] == '1') continue;
    lacking += "CharStrings /" + std::string(ListingGlyphs.names[g]) + " undef\r\n";
    ++carried;
  }
  EXPECT_GT(carried, 400u);
  lacking += "currentdict end /Helvetica exch definefont pop\r\n";
  dir_.write("lacking.ps", lacking);
  dir_.write("cyrillic.ps",
             "/Helvetica findfont dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} forall\r\n"
             "/Encoding 256 array 0 1 255 {1 index exch /.notdef put} for dup 65 /afii10018 put def\r\n"
             "currentdict end /Cyrillic exch definefont 40 scalefont setfont 100 100 moveto (AAA) show showpage\r\n");
  const std::string render = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pgmraw -r40 ";
  ASSERT_EQ(shell(render + "-sOutputFile=usual.pgm cyrillic.ps 2>&1").status, 0);
  ASSERT_EQ(shell(render + "-sOutputFile=lacking.pgm lacking.ps cyrillic.ps 2>&1").status, 0);
  EXPECT_NE(dir_.read("usual.pgm"), dir_.read("lacking.pgm"));
  ASSERT_EQ(list({}).exitCode, 0);
  ASSERT_EQ(shell(render + "-sOutputFile=usual.pgm output.ps 2>&1").status, 0);
  const testing::ShellRun lackingRun = shell(render + "-sOutputFile=lacking.pgm lacking.ps output.ps 2>&1");
  ASSERT_EQ(lackingRun.status, 0) << lackingRun.output;
  EXPECT_EQ(lackingRun.output, "");
  EXPECT_EQ(dir_.read("usual.pgm"), dir_.read("lacking.pgm"));
}

// Each carried page of a font is a Type 1 subset of its URW program that
// draws every code at its glyph's width; where no program is found, the
// page stays a re-encoding of the resident font, as the resident pages are.
// What a page writes before it first draws with glyph page [index].
std::string pageSetUp(const InkSyntax& ink, std::size_t index) {
  if (!ink.setUpPage) return index < ink.pageFontSetups.size() ? ink.pageFontSetups[index] : "";
  testing::MemoryChannel out;
  ink.setUpPage(out, index);
  return out.written();
}

TEST(CarriedPages, SubsetsOfTheFontsProgramsAtTheirGlyphsWidths) {
  ListingSettings set;
  const PageGeometry page = pageGeometry(set, true);
  const InkSyntax reencoded = postScriptInk(set, page, true);
  NoFontFiles none;
  Type1Pages without(&none);
  without.beginListing(set);
  InkSyntax ink = reencoded;
  without.addTo(ink, page.sizeText);
  for (std::size_t index = 0; index < reencoded.pageFontSetups.size(); ++index)
    EXPECT_EQ(pageSetUp(ink, index), reencoded.pageFontSetups[index]);
  if (!std::filesystem::exists(std::string(UrwType1Folder) + "/NimbusSans-Regular.t1"))
    GTEST_SKIP() << "fonts-urw-base35 is not installed";
  SystemFontFiles system;
  std::string ps, expected;
  for (const int font : {1, 2, 3, 25, 7}) {
    set.normalFont = static_cast<std::int16_t>(font);
    Type1Pages pages(&system);
    pages.beginListing(set);
    const InkSyntax plain = postScriptInk(set, page, true);
    ink = plain;
    pages.addTo(ink, page.sizeText);
    for (std::size_t k = 0; k < glyphPages().size(); ++k) {
      const GlyphPage& glyphs = glyphPages()[k];
      const std::string setup = pageSetUp(ink, 2 * k);
      SCOPED_TRACE("font " + std::to_string(font) + ", page " + std::to_string(k + 1));
      if (!glyphs.carried) {
        EXPECT_EQ(setup, plain.pageFontSetups[2 * k]);
        continue;
      }
      const std::string lead = "%%BeginResource: font ";
      ASSERT_TRUE(setup.starts_with(lead)) << setup.substr(0, 200);
      const std::string name = setup.substr(lead.size(), setup.find('\r') - lead.size());
      EXPECT_TRUE(name.ends_with("-Page" + std::to_string(k + 1))) << name;
      ps += setup + "/" + name + " findfont 1000 scalefont setfont\r\n";
      for (std::size_t code = 33; code < 256; ++code) {
        if (glyphs.characters[code] == 0) continue;
        ps += "(\\" + std::to_string(code / 64) + std::to_string(code / 8 % 8) + std::to_string(code % 8) +
              ") stringwidth pop round cvi =\r\n";
        expected += std::to_string(listingGlyph(font, glyphs.characters[code])->width) + "\n";
      }
    }
  }
  if (!testing::haveGhostscript()) GTEST_SKIP() << "Ghostscript is not installed";
  const testing::ScopedTempDir dir;
  dir.write("widths.ps", ps);
  const testing::ShellRun run = testing::runShell("cd '" + dir.path() + "' && gs -q -dNODISPLAY -dSAFER -dBATCH -dNOPAUSE widths.ps 2>&1");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, expected);
}

TEST_F(ScriptsListing, PdfHasEveryFontStandardOrEmbeddedAndGivesTheTextBack) {
  for (const std::vector<std::string>& font : {std::vector<std::string>{}, std::vector<std::string>{"-3=25"}}) {
    SCOPED_TRACE(font.empty() ? "Helvetica" : "an embedded font");
    std::vector<std::string> args = font;
    args.insert(args.begin(), "--pdf");
    const BinaryRun r = list(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.substr(r.err.find("kvl: SCRIPTS.TXT")), Counted);
    if (!testing::haveTools({"qpdf", "pdffonts", "pdftotext"})) GTEST_SKIP() << "qpdf or poppler missing";
    EXPECT_EQ(shell("qpdf --check output.pdf >/dev/null 2>&1").status, 0);
    const testing::ShellRun fonts = shell("pdffonts output.pdf 2>&1");
    const std::vector<std::string> rows = textLines(fonts.output);
    ASSERT_GE(rows.size(), 3u) << fonts.output;
    int embedded = 0;
    for (std::size_t i = 2; i < rows.size(); ++i) {
      // name type encoding emb sub uni object generation: embedded, or one of the standard 14, and a ToUnicode map.
      const std::string& row = rows[i];
      const bool standard = row.starts_with("Helvetica ") || row.starts_with("Helvetica-Bold ");
      EXPECT_TRUE(standard || row.find(" yes yes yes ") != std::string::npos) << row;
      EXPECT_NE(row.find(" yes "), std::string::npos) << row;
      embedded += !standard;
    }
    // Helvetica's carried pages, Latin Extended and Greek, Cyrillic, the
    // signs, are embedded: viewers' Helvetica lacks them.
    if (font.empty()) {
      EXPECT_EQ(embedded, 3) << fonts.output;
    }
    EXPECT_EQ(textLines(shell("pdftotext -q output.pdf - 2>&1").output), Printed);
    // Ghostscript (which CUPS rasterises PDFs with) reads every embedded program: no substitute, no warning.
    if (testing::haveGhostscript()) {
      EXPECT_EQ(shell("gs -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage output.pdf 2>&1").output.find("Warning"),
                std::string::npos);
    }
  }
}

// Pages in the bold font, after tabs, with a right pad, in the classic
// frame and composed of letters and accents: each line comes back whole.
TEST_F(ScriptsListing, PagesInEveryKindOfLine) {
  dir_.write("SCRIPTS.TXT",
             "\tΚαλη\x1bGμέρα Жук\x1bH Łódź\n"
             "e\xCC\x81t\xCC\x81 \xCE\xB1\xCC\x81 \xD0\x96\tok\n");
  if (!testing::haveGhostscript()) GTEST_SKIP() << "Ghostscript is not installed";
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-R=5"}, {"-3=3", "-4=6"}}) {
    for (const bool classic : {false, true}) {
      SCOPED_TRACE((args.empty() ? std::string("defaults") : args[0]) + (classic ? ", classic frame" : ""));
      std::vector<std::string> all = args;
      all.insert(all.end(), {"--encoding=utf-8", "-G", "SCRIPTS.TXT"});
      std::vector<std::string> env = {FixedEpoch};
      if (classic) env.push_back("KVL_COMPAT=2.13");
      const BinaryRun r = testing::runBinary(all, dir_.path(), env);
      ASSERT_EQ(r.exitCode, 0) << r.err;
      // t and alpha with an acute have no letter of their own: the accent is the stand-in.
      EXPECT_EQ(r.err, "kvl: SCRIPTS.TXT: 2 characters had no glyph in any font: U+0301\n");
      const testing::ShellRun text = shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=- output.ps 2>&1");
      EXPECT_EQ(textLines(text.output), (std::vector<std::string>{"Καλημέρα Жук Łódź", "ét? α? Ж ok"}));
      // Text with escapes may draw the bold font's pages too: the setup
      // defines both fonts' (the classic frame, the listing's start).
      if (args.empty()) {
        const std::string document = dir_.read("output.ps");
        const std::size_t end = document.find(classic ? "clippath pathbbox" : "%%EndSetup");
        for (const char* name : {"NimbusSans-Regular-Page2", "NimbusSans-Bold-Page2", "NimbusSans-Regular-Page3",
                                 "NimbusSans-Bold-Page3"})
          EXPECT_LT(document.find(std::string("%%BeginResource: font ") + name), end) << name;
      }
    }
  }
}

// Each character of the pages in its font's own glyph: a table of some,
// with the page that holds them, their widths in Helvetica and Times, and
// the glyph that draws them.
TEST(GlyphPages, EachCharacterHasItsPlaceWidthAndGlyph) {
  const struct {
    char32_t character;
    const char* glyph;
    int helvetica;  // width, 1/1000 of the size, as the URW AFM files give it
    int times;
  } cases[] = {
      {0x141, "Lslash", 556, 611},     {0x151, "ohungarumlaut", 556, 500}, {0x130, "Idotaccent", 278, 333},
      {0x39A, "Kappa", 667, 722},      {0x3B1, "alpha", 578, 524},         {0x416, "afii10024", 923, 896},
      {0x2500, "SF100000", 1000, 1000}, {0x2192, "arrowright", 1000, 722}, {0x2264, "lessequal", 549, 1000},
      {0x221E, "infinity", 713, 1000},
  };
  const auto paged = pagedCharacters();
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.character));
    const auto at = std::find_if(paged.begin(), paged.end(), [&](const PagedCharacter& p) { return p.character == c.character; });
    ASSERT_NE(at, paged.end());
    ASSERT_GE(at->page, 1);
    ASSERT_LE(static_cast<std::size_t>(at->page), glyphPages().size());
    const GlyphPage& page = glyphPages()[at->page - 1];
    EXPECT_EQ(page.glyphs[at->code], c.glyph);
    EXPECT_EQ(page.characters[at->code], c.character);
    EXPECT_GE(at->code, 33);  // never a control, never the space
    const auto helvetica = listingGlyph(1, c.character), times = listingGlyph(2, c.character);
    ASSERT_TRUE(helvetica && times);
    EXPECT_EQ(helvetica->width, c.helvetica);
    EXPECT_EQ(times->width, c.times);
  }
  // Nothing the fonts' encoding prints is paged, and no character twice.
  for (std::size_t i = 0; i < paged.size(); ++i) {
    EXPECT_EQ(listedByteOf(paged[i].character), '?');
    if (i > 0) {
      EXPECT_LT(paged[i - 1].character, paged[i].character);
    }
  }
  for (const GlyphPage& page : glyphPages()) EXPECT_EQ(page.glyphs[' '], "space");
  // A page holds only glyphs printers' fonts hold, or only glyphs they
  // lack (the resident ones first); a script keeps to one page of each.
  bool carriedBefore = false;
  for (const GlyphPage& page : glyphPages()) {
    EXPECT_FALSE(carriedBefore && !page.carried);
    carriedBefore = page.carried;
    for (const char32_t c : page.characters)
      if (c != 0 && c != ' ') {
        EXPECT_EQ(listingGlyph(1, c)->resident, !page.carried) << static_cast<unsigned>(c);
      }
  }
  const auto pageOf = [&](char32_t c) {
    return std::find_if(paged.begin(), paged.end(), [&](const PagedCharacter& p) { return p.character == c; })->page;
  };
  for (const std::u32string& script : {std::u32string(U"ΑΩαωάΐ"), std::u32string(U"АЯаяЁђџ"), std::u32string(U"─│┌┐└┘═║╔╗▀█"),
                                       std::u32string(U"ĉĝĥĵŝŭ")}) {
    for (const char32_t c : script) EXPECT_EQ(pageOf(c), pageOf(script[0])) << static_cast<unsigned>(c);
    EXPECT_TRUE(glyphPages()[pageOf(script[0]) - 1].carried);
  }
  EXPECT_FALSE(glyphPages()[pageOf(U'Ł') - 1].carried);
  EXPECT_EQ(glyphPages().size(), 4u);
}

// Lines of wide letters of the pages are cut where their real widths reach
// the paper's edge: no ink past it, and little room left before it.
TEST_F(ScriptsListing, WideLettersAreCutAtTheirOwnWidths) {
  if (!testing::haveGhostscript()) GTEST_SKIP() << "Ghostscript is not installed";
  std::string text;
  for (const char* letter : {"Ш", "Ж", "Ω", "═", "Ŵ"}) {
    for (int i = 0; i < 100; ++i) text += letter;
    text += "\n";
  }
  dir_.write("SCRIPTS.TXT", text);
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-3=9", "-0=10"}}) {
    const BinaryRun r = list(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const InkBox box = inkOf("output.ps");
    ASSERT_TRUE(box.found);
    EXPECT_LE(box.right, 612.0);  // Letter
    EXPECT_GT(box.right, 580.0);
  }
}

// Whether the system has a fallback face for each character, as the
// listings of these tests need (fonts-dejavu-core, fonts-nanum).
bool systemHasFacesFor(std::u32string characters) {
  const std::unique_ptr<FallbackFonts> fonts = systemFallbackFonts();
  if (!fonts->available()) return false;
  for (const char32_t c : characters)
    if (fonts->faceFor(c, faceStyle(1)) == nullptr) return false;
  return true;
}
const std::u32string FallbackSample = U"\u2713\u6F22\u5B57\u3068\u304B\u306A\u3001\uD55C\uAD6D\uC5B4";
#define REQUIRE_FALLBACK_FACES()                                                                      \
  if (!systemHasFacesFor(FallbackSample))                                                            \
  GTEST_SKIP() << "no fallback faces for the sample (fontconfig, fonts-dejavu-core and fonts-nanum)"

// The fallback fonts draw the rest, as text that comes back: from the
// PostScript (Ghostscript, and ps2pdf's PDF) and from the PDF.
TEST_F(ScriptsListing, FallbackFontsDrawTheRestAsText) {
  REQUIRE_FALLBACK_FACES();
  const BinaryRun ps = list({}, true);
  ASSERT_EQ(ps.exitCode, 0) << ps.err;
  EXPECT_EQ(ps.err, "");
  const std::string document = dir_.read("output.ps");
  // Each face's subset is a resource of the setup, named in the trailer.
  const std::size_t setup = document.find("%%BeginSetup"), setupEnd = document.find("%%EndSetup");
  const std::size_t resource = document.find("%%BeginResource: font ");
  ASSERT_NE(resource, std::string::npos);
  EXPECT_TRUE(resource > setup && resource < setupEnd);
  EXPECT_NE(document.find("%%DocumentSuppliedResources: (atend)\r\n"), std::string::npos);
  const std::string name = document.substr(resource + 22, document.find('\r', resource) - resource - 22);
  const std::size_t trailer = document.find("%%Trailer");
  EXPECT_NE(document.find("font " + name + "\r\n", trailer), std::string::npos) << name;
  EXPECT_NE(document.find("/FontType 42 def"), std::string::npos);
  if (!testing::haveGhostscript()) GTEST_SKIP() << "Ghostscript is not installed";
  const testing::ShellRun printed =
      shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=- output.ps 2>&1");
  EXPECT_EQ(textLines(printed.output), Scripts);
  if (!testing::haveTools({"ps2pdf", "pdftotext", "qpdf", "pdffonts"})) GTEST_SKIP() << "ps2pdf, qpdf or poppler missing";
  EXPECT_EQ(textLines(shell("ps2pdf output.ps out.pdf 2>&1 && pdftotext -q out.pdf - 2>&1").output), Scripts);
  // Beyond the BMP too: the fonts say what their glyphs stand for.
  dir_.write("EMOJI.TXT", "\U0001F600 \u2713\n");
  ASSERT_EQ(list({"-5"}, true, {"EMOJI.TXT"}).exitCode, 0);
  EXPECT_EQ(shell("ps2pdf output.ps out.pdf 2>&1 && pdftotext -raw -q out.pdf - 2>&1").output, "\U0001F600 \u2713\n\f");

  const BinaryRun pdf = list({"--pdf"}, true);
  ASSERT_EQ(pdf.exitCode, 0) << pdf.err;
  EXPECT_EQ(shell("qpdf --check output.pdf >/dev/null 2>&1").status, 0);
  const std::vector<std::string> rows = textLines(shell("pdffonts output.pdf 2>&1").output);
  int cidFonts = 0;
  for (std::size_t i = 2; i < rows.size(); ++i) {
    const std::string& row = rows[i];
    const bool standard = row.starts_with("Helvetica ");
    EXPECT_TRUE(standard || row.find(" yes yes yes ") != std::string::npos) << row;  // embedded, a subset, ToUnicode
    if (row.find("CID TrueType Identity-H yes yes yes") != std::string::npos) ++cidFonts;
  }
  EXPECT_GE(cidFonts, 2);  // ✓ and the CJK characters come from two faces at least
  EXPECT_EQ(textLines(shell("pdftotext -q output.pdf - 2>&1").output), Scripts);
}

// Every page stands alone: printed alone, each is the page it is in the
// whole document, where a batch run's files are all read ahead (their
// fallback fonts in the setup) and where a later listing (the menu's
// way) brings characters the setup's fonts lack, defined again on each of
// its pages that draws them.
TEST_F(ScriptsListing, PagesWithFallbackFontsStandAlone) {
  REQUIRE_FALLBACK_FACES();
  if (!testing::haveGhostscript() || !testing::haveTools({"psselect"})) GTEST_SKIP() << "Ghostscript or psutils missing";
  std::string first, second;
  for (int i = 0; i < 80; ++i) first += "\u6F22\u5B57 " + std::to_string(i) + "\n";
  for (int i = 0; i < 80; ++i) second += "\uD55C\uAD6D\uC5B4 \u2713 \u5B57 " + std::to_string(i) + "\f\n";
  dir_.write("FIRST.TXT", first);
  dir_.write("SECOND.TXT", second);
  const auto standAlone = [&](const std::string& document) {
    dir_.write("whole.ps", document);
    const std::string render = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pgmraw -r30 ";
    for (const int page : {1, 3, 4, 40}) {
      SCOPED_TRACE(page);
      const std::string n = std::to_string(page);
      ASSERT_EQ(shell(render + "-dFirstPage=" + n + " -dLastPage=" + n + " -sOutputFile=whole.pgm whole.ps 2>&1").status, 0);
      ASSERT_EQ(shell("psselect -q -p" + n + " whole.ps alone.ps 2>&1 && " + render + "-sOutputFile=alone.pgm alone.ps 2>&1").status, 0);
      EXPECT_EQ(dir_.read("whole.pgm"), dir_.read("alone.pgm"));
    }
  };
  {
    SCOPED_TRACE("one batch run");
    const BinaryRun r = list({}, true, {"FIRST.TXT", "SECOND.TXT"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string document = dir_.read("output.ps");
    EXPECT_EQ(document.find("%%BeginResource", document.find("%%EndSetup")), std::string::npos);
    standAlone(document);
  }
  {
    SCOPED_TRACE("the second listing after the first began the document");
    const std::unique_ptr<FallbackFonts> fonts = systemFallbackFonts();
    FallbackPlacers fallback(fonts.get());
    const std::string document = listedOneByOne(dir_.path(), {"FIRST.TXT", "SECOND.TXT"}, &fallback);
    ASSERT_FALSE(document.empty());
    const std::size_t secondStart = document.find("%%Page: 1 3");
    ASSERT_NE(secondStart, std::string::npos);
    EXPECT_NE(document.find("%%BeginResource: font ", secondStart), std::string::npos);
    // The first listing's pages draw with the setup's fonts alone, and
    // those stay whole: the later characters come on pages of their own.
    EXPECT_GT(document.find("%%BeginResource: font ", document.find("%%Page: 1 1")), secondStart);
    // One name, one font: a page defined as it grows is named for what it holds.
    std::map<std::string, std::string> bodies;
    for (std::size_t at = document.find("%%BeginResource: font "); at != std::string::npos;
         at = document.find("%%BeginResource: font ", at + 1)) {
      const std::size_t end = document.find("%%EndResource", at);
      const std::string name = document.substr(at, document.find('\r', at) - at);
      const auto [known, fresh] = bodies.emplace(name, document.substr(at, end - at));
      EXPECT_TRUE(fresh || known->second == document.substr(at, end - at)) << name;
    }
    const std::size_t setupEnd = document.find("%%EndSetup");
    for (std::size_t at = document.find("%%BeginResource: font "); at < setupEnd;
         at = document.find("%%BeginResource: font ", at + 1)) {
      const std::string line = document.substr(at, document.find('\r', at) - at);
      EXPECT_EQ(document.find(line, setupEnd), std::string::npos) << line;
    }
    standAlone(document);
  }
}

// Lines of wide CJK characters are cut where their own widths reach the
// printable area's edge, in a proportional and a monospaced font.
TEST_F(ScriptsListing, WideCharactersAreCutAtTheirOwnWidths) {
  REQUIRE_FALLBACK_FACES();
  if (!testing::haveGhostscript()) GTEST_SKIP() << "Ghostscript is not installed";
  std::string text;
  for (int i = 0; i < 120; ++i) text += "\u6F22";
  dir_.write("SCRIPTS.TXT", text + "\n");
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-3=3", "-0=10"}, {"-P"}}) {
    SCOPED_TRACE(args.empty() ? "defaults" : args[0]);
    const BinaryRun r = list(args, true);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const InkBox box = inkOf("output.ps");
    ASSERT_TRUE(box.found);
    // Letter; with -P the lines run up the paper.
    const bool turned = args == std::vector<std::string>{"-P"};
    const double end = turned ? box.top : box.right, edge = turned ? 792 - 12 : 612 - 12;
    EXPECT_LE(end, edge);       // inside the printable area
    EXPECT_GT(end, edge - 15);  // and little room left: a character is about 11 points wide
  }
}

// A file named in other scripts is named so in its page headers, in the
// listing fonts' pages and the fallback fonts alike, with line numbers too
// (another renderer draws the header then; a PDF still has its pages' fonts).
TEST_F(ScriptsListing, NamesInTheHeaderDrawAsTheText) {
  if (!testing::haveGhostscript() || !testing::haveTools({"pdftotext"})) GTEST_SKIP() << "Ghostscript or poppler missing";
  for (const bool fallback : {false, true}) {
    SCOPED_TRACE(fallback ? "fallback fonts" : "listing fonts alone");
    if (fallback && !systemHasFacesFor(FallbackSample)) continue;
    const std::string name = fallback ? "Καλη_漢字.txt" : "Καλη_Жук.txt";
    dir_.write(name, "ok\n");
    for (const bool pdf : {false, true}) {
      for (const bool numbered : {false, true}) {
        std::vector<std::string> args;
        if (pdf) args.push_back("--pdf");
        if (numbered) args.push_back("--line-numbers");
        const BinaryRun r = list(args, fallback, {name});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const testing::ShellRun text =
            pdf ? shell("pdftotext -q output.pdf - 2>&1")
                : shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=- output.ps 2>&1");
        EXPECT_NE(text.output.find("File: " + name), std::string::npos) << text.output;
      }
    }
  }
  // A name too long for the line is measured in its own glyphs' widths: it
  // gives up its start, as a Latin one does, and stays on the paper.
  if (!systemHasFacesFor(FallbackSample)) return;
  std::string name;
  for (int i = 0; i < 35; ++i) name += "\u6F22";
  name += ".txt";
  dir_.write(name, "ok\n");
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-P", "-0=20", "-1=20"}, {"--line-numbers"}}) {
    const bool turned = !args.empty() && args[0] == "-P";
    SCOPED_TRACE(args.empty() ? "defaults" : args[0]);
    const BinaryRun r = list(args, true, {name});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const InkBox box = inkOf("output.ps");
    ASSERT_TRUE(box.found);
    EXPECT_LE(turned ? box.top : box.right, (turned ? 792 : 612) - 12);  // Letter
    if (turned) continue;  // Ghostscript's text device reads turned lines in pieces
    const std::string text = shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=- output.ps 2>&1").output;
    EXPECT_NE(text.find("File: ...\u6F22\u6F22"), std::string::npos) << text;
  }
}

// The carried pages a batch run's files draw with, the second file's and
// those of a pipe's first block too, are defined once in the setup, not
// on every page.
TEST_F(ScriptsListing, CarriedPagesOfEveryFileAreDefinedInTheSetup) {
  std::string greek;
  for (int i = 0; i < 200; ++i) greek += "\u039A\u03B1\u03BB\u03B7 \u0416\u0443\u043A " + std::to_string(i) + "\n";
  dir_.write("GREEK.TXT", greek);
  dir_.write("LATIN.TXT", "plain\n");
  const auto resources = [&](const std::string& document) {
    int inSetup = 0, all = 0;
    const std::size_t setupEnd = document.find("%%EndSetup");
    for (std::size_t at = document.find("%%BeginResource"); at != std::string::npos; at = document.find("%%BeginResource", at + 1)) {
      ++all;
      inSetup += at < setupEnd;
    }
    return std::pair{inSetup, all};
  };
  ASSERT_EQ(list({}, false, {"LATIN.TXT", "GREEK.TXT"}).exitCode, 0);
  const auto [setup, all] = resources(dir_.read("output.ps"));
  EXPECT_GE(setup, 2);  // the Greek and the Cyrillic pages
  EXPECT_EQ(all, setup);
  const BinaryRun piped = testing::runBinary({"--encoding=utf-8", "-G", "-"}, dir_.path(), {FixedEpoch}, greek,
                                             testing::BinaryStreams{.inputPipe = true});
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_EQ(resources(dir_.read("output.ps")), std::pair(setup, setup));
}

// Without the URW programs a carried page is the resident font re-encoded,
// which a printer's font draws nothing of: kvl says so, once a run.
TEST_F(ScriptsListing, AMissingProgramOfTheCarriedPagesIsSaid) {
  dir_.write("GREEK.TXT", "\u039A\u03B1\u03BB\u03B7\n");
  for (const OutputFormat format : {OutputFormat::PostScript, OutputFormat::Pdf}) {
    SCOPED_TRACE(format == OutputFormat::Pdf ? "PDF" : "PostScript");
    testing::MemoryTargets targets;
    testing::FixedClock clock;
    NoFontFiles none;
    testing::ReportedLines notes;
    Document doc(targets, clock, none, &notes);
    ListingSettings set;
    set.inputEncoding = InputEncoding::Utf8;
    set.outputFormat = format;
    set.fileName = dir_.path() + "/GREEK.TXT";
    doc.start(set);
    NoProgress progress;
    for (int twice = 0; twice < 2; ++twice) {
      auto prepared = prepareListing(set, std::nullopt, ListingOrigin::Menu);
      ASSERT_TRUE(std::holds_alternative<PreparedListing>(prepared));
      runListing(std::get<PreparedListing>(prepared), doc, progress);
    }
    doc.finish(set);
    ASSERT_EQ(notes.lines.size(), 1u) << ::testing::PrintToString(notes.lines);
    EXPECT_NE(notes.lines[0].find("no font program found"), std::string::npos) << notes.lines[0];
    EXPECT_NE(notes.lines[0].find("Greek"), std::string::npos) << notes.lines[0];
  }
}

// Which font draws a character and how wide it is, in 1/1000 of the size:
// the listing font where it has the glyph, else the fallback face nearest
// the listing font's kind.
TEST(FallbackFaces, EachCharacterItsFontAndWidth) {
  REQUIRE_FALLBACK_FACES();
  const std::unique_ptr<FallbackFonts> fonts = systemFallbackFonts();
  FallbackPlacers placers(fonts.get());
  const struct {
    char32_t character;
    int font;           // the listing's normal font
    const char* face;   // the fallback face's PostScript name; null: the listing font's glyph page
    unsigned width;
  } cases[] = {
      {0x0141, 1, nullptr, 556},       {0x03B1, 2, nullptr, 524},       {0x2500, 3, nullptr, 600},
      {0x2713, 1, "DejaVuSans", 838},  {0x2713, 2, "DejaVuMathTeXGyre-Regular", 866},
      {0x2713, 3, "DejaVuSansMono", 602}, {0x05D0, 1, "DejaVuSans", 668}, {0xFFFD, 1, "DejaVuSans", 1025},
      {0x0301, 1, "DejaVuSans", 0},    {0x6F22, 1, "NanumGothic", 940}, {0xD55C, 3, "NanumGothicCoding", 1000},
      {0x1F600, 1, "DejaVuSans", 1042},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<unsigned>(c.character)) + " in font " + std::to_string(c.font));
    CharacterPlacer& placer = placers.placerFor(c.font);
    const CharacterPlace at = placer.place(c.character);
    ASSERT_NE(at.place, 0);
    EXPECT_FALSE(at.standIn);
    const int page = at.place >> 8, code = at.place & 0xFF;
    if (c.face == nullptr) {
      ASSERT_LE(page, static_cast<int>(glyphPages().size()));
      EXPECT_EQ(static_cast<unsigned>(listingGlyph(c.font, c.character)->width), c.width);
      continue;
    }
    const FallbackPage* fallback = placers.pages().page(page);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(placers.face(fallback->face).info().postScriptName, c.face);
    EXPECT_EQ(fallback->widths[static_cast<std::size_t>(code)], c.width);
  }
}

}  // namespace
}  // namespace kvl
