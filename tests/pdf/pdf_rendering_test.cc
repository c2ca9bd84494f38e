// The PDF shows the pages the PostScript listing shows: rendered at 40 dpi
// (the PDF by poppler, the PostScript by Ghostscript) every page differs in
// at most 1% of its pixels, and pdftotext reads the same words from kvl's
// PDF as from ps2pdf's of kvl's PostScript, for a table of settings.
#include <gtest/gtest.h>

#include "support/harness.h"
#include "support/pdf.h"

namespace kvl::testing {
namespace {

// Prose, code indented by tabs, a table, bold passages (one across a page
// break), PostScript's special characters, lines that wrap; two pages.
std::string sampleText() {
  const std::vector<std::string> lines = {
      "Listing (draft) of notes\\drafts: every line as the printer draws it.",
      "\x1bGA bold heading\x1bH followed by plain words, and \x1bGbold\x1bH within a line.",
      "int main(int argc, char **argv)",
      "{",
      "\tfor (i = 0; i < n; ++i) {",
      "\t\tprintf(\"%s: (%d)\\n\", name, count);\t/* aligned comment */",
      "\t}",
      "}",
      "name\tsize\tpages\tfont",
      "alpha\t12\t3\tHelvetica",
      "beta\t1024\t17\tCourier-Bold",
      "A long line of prose that runs past the right margin of the page, so that the listing cuts it into "
      "pieces.",
      "",
      "          ten leading blanks, and after a tab:\t   three more",
  };
  std::string text;
  for (int round = 0; round < 6; ++round) {
    for (const std::string& line : lines) text += line + "\r\n";
    if (round == 3) text += "\x1bGbold from here";
  }
  return text + "back to\x1bH normal\r\n";
}

std::string sample(const std::string& name) { return readFile(std::string(KVL_TEST_DATA) + "/../samples/" + name); }

struct Case {
  const char* what;
  std::string text;
  std::vector<std::string> options;
  // The text has bytes without a glyph in the fonts' encoding, drawn as
  // .notdef: see TheSameWordsAsPs2pdfReads.
  bool glyphless = false;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"portrait, Helvetica", sampleText(), {}},
      {"landscape", sampleText(), {"-P"}},
      {"A4, portrait", sampleText(), {"--paper=a4"}},
      {"A4, landscape", sampleText(), {"--paper=a4", "-P"}},
      {"Courier and Courier-Bold", sampleText(), {"-3=3", "-4=9"}},
      {"Times-Roman, Times-Bold, 10 points", sampleText(), {"-3=2", "-4=8", "-0=10", "-1=11"}},
      {"Palatino, embedded", sampleText(), {"-3=29", "-4=30"}},
      {"Helvetica-Condensed, embedded as Helvetica-Narrow", sampleText(), {"-3=34", "-4=35"}},
      {"UTF-8 text", sample("UTF8.TXT"), {"--encoding=utf-8"}},
      {"Windows-1252 text in Bookman", sample("CP1252.TXT"), {"--encoding=cp1252", "-3=19", "-4=17"}},
      {"Latin-1 text", sample("LATIN1.TXT"), {"--encoding=latin1"}},
      {"bytes above 127 in bytes mode", sample("CP1252.TXT"), {"--encoding=bytes"}, true},
  };
  return table;
}

// The PostScript and the PDF of one case, as "kvl -G" writes them.
struct Documents {
  std::string postScript;
  std::string pdf;
};
Documents documentsOf(const Case& c) {
  return {listing(c.text, c.options), pdfListing(c.text, c.options, "NOTES.TXT", {.threads = 2})};
}

bool haveRenderers() { return haveGhostscript() && haveTools({"pdftoppm", "pdftotext", "ps2pdf"}); }

TEST(PdfRendering, EveryPageShowsAsThePostScriptOne) {
  if (!haveRenderers()) GTEST_SKIP() << "Ghostscript or poppler-utils missing";
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    const Documents d = documentsOf(c);
    std::string psErrors, pdfErrors;
    const std::vector<GreyImage> ps = renderPostScript(d.postScript, 40, &psErrors);
    const std::vector<GreyImage> pdf = renderPdf(d.pdf, 40, &pdfErrors);
    EXPECT_EQ(psErrors, "");
    EXPECT_EQ(pdfErrors, "");
    ASSERT_EQ(pdf.size(), ps.size());
    ASSERT_FALSE(ps.empty());
    const bool landscape = std::find(c.options.begin(), c.options.end(), "-P") != c.options.end();
    for (std::size_t page = 0; page < ps.size(); ++page) {
      SCOPED_TRACE("page " + std::to_string(page + 1));
      // A viewer turns a landscape page upright; on the paper it lies as
      // Ghostscript prints the PostScript.
      const GreyImage shown = landscape ? turnedLeft(pdf[page]) : pdf[page];
      EXPECT_LE(differingShare(ps[page], shown), 0.01);
    }
  }
}

// The comparison tells pages apart: on a page full of text, the next page,
// the same page with its lines a slot lower, or one character further
// right, differs in more than the 1% a page may differ.
TEST(PdfRendering, ComparisonSeesWhatMoved) {
  if (!haveRenderers()) GTEST_SKIP() << "Ghostscript or poppler-utils missing";
  const char* words[] = {"listing", "page", "Helvetica", "margin", "bold", "(draft)", "WIDTH", "tab", "kvl",
                         "printer", "quick", "brown", "fox", "jumps", "12pt", "over", "lazy", "dogs", "M&W"};
  std::string dense;
  unsigned seed = 1990;
  for (int i = 0; i < 100; ++i) {
    std::string line;
    while (line.size() < 78) {
      seed = seed * 1103515245u + 12345u;
      line += std::string(words[(seed >> 16) % std::size(words)]) + " ";
    }
    dense += line + "\r\n";
  }
  const std::vector<GreyImage> ps = renderPostScript(listing(dense), 40);
  const std::vector<GreyImage> pdf = renderPdf(pdfListing(dense), 40);
  const std::vector<GreyImage> right = renderPdf(pdfListing(dense, {"-L=1"}), 40);
  const std::vector<GreyImage> lower = renderPdf(pdfListing(dense, {"-7=3"}), 40);
  ASSERT_EQ(ps.size(), 2u);
  ASSERT_EQ(pdf.size(), 2u);
  ASSERT_FALSE(right.empty());
  ASSERT_FALSE(lower.empty());
  EXPECT_LE(differingShare(ps[0], pdf[0]), 0.01);
  EXPECT_GT(differingShare(ps[0], pdf[1]), 0.01);
  EXPECT_GT(differingShare(ps[0], lower[0]), 0.01);
  EXPECT_GT(differingShare(ps[0], right[0]), 0.01);
}

// A byte without a glyph advances as far as the font's .notdef on the
// printer and in kvl's PDF, whose fonts give every byte's width; ps2pdf
// names the standard fonts without widths, so a reader advances it by
// nothing and finds no gap there. Around such bytes only the blanks between
// the words may differ.
TEST(PdfRendering, TheSameWordsAsPs2pdfReads) {
  if (!haveRenderers()) GTEST_SKIP() << "Ghostscript or poppler-utils missing";
  const auto joined = [](const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += word;
    return text;
  };
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    const Documents d = documentsOf(c);
    const std::vector<std::string> words = pdfWords(d.pdf), theirs = pdfWords(ps2pdf(d.postScript));
    EXPECT_GT(words.size(), 20u);
    if (c.glyphless) EXPECT_EQ(joined(words), joined(theirs));
    else EXPECT_EQ(words, theirs);
  }
}

}  // namespace
}  // namespace kvl::testing
