// Line numbers and word wrapping: what pdftotext reads back from the
// PostScript (through ps2pdf) and from the PDF, where the number column
// puts the text, and the fitting rules with the column in the line.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "layout/wrap.h"
#include "support/harness.h"
#include "support/pdf.h"

namespace kvl::testing {
namespace {

// The show commands of a document, in order: pen x, y and text.
struct Show {
  double x;
  int y;
  std::string text;
};
std::vector<Show> showsOf(const std::string& doc) {
  std::vector<Show> out;
  const std::regex show(R"(\r\n *(-?[0-9.]+) (-?[0-9]+) m \((.*)\) s )");
  for (auto it = std::sregex_iterator(doc.begin(), doc.end(), show); it != std::sregex_iterator(); ++it)
    out.push_back({std::stod((*it)[1]), std::stoi((*it)[2]), (*it)[3].str()});
  return out;
}

std::vector<std::string> wordsOf(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The words pdftotext reads from the PostScript listing (by way of ps2pdf)
// and from the PDF listing of content; empty when the tools are missing.
struct ReadBack {
  std::vector<std::string> postScript;
  std::vector<std::string> pdf;
};
ReadBack readBack(const std::string& content, const std::vector<std::string>& options) {
  if (!haveGhostscript() || !haveTools({"ps2pdf", "pdftotext"})) return {};
  return {pdfWords(ps2pdf(listing(content, options))), pdfWords(pdfListing(content, options))};
}

const std::vector<std::string> HeaderWords = {"File:", "NOTES.TXT", "Mon", "12", "Mar", "1990", "09:05:30", "Page"};

// Words of the header of page n, then the words given.
std::vector<std::string> page(int n, const std::vector<std::string>& words) {
  std::vector<std::string> all = HeaderWords;
  all.push_back(std::to_string(n));
  all.insert(all.end(), words.begin(), words.end());
  return all;
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Lines of at most the 127 characters listed, too long for a line of the page.
const std::string LongProse =
    "Every line of this paragraph is long enough that the listing breaks it, and each word comes back whole from the paper.";
const std::string MoreProse =
    "A second line, again too long for one line of the page, so that its words are cut or carried over to the next one.";

// Each line's number before its text; an empty line has its number alone,
// the pieces of a wrapped line none, and the part after a form feed, on
// the next page, none either: it is the same line.
TEST(LineNumbers, ReadBackBeforeTheirLines) {
  const std::string content = crlf({"first line", "", LongProse, "before\fafter", "last"});
  const std::vector<std::string> expected =
      joined(page(1, joined({"1", "first", "line", "2", "3"}, wordsOf(LongProse))),
             joined(joined({"4", "before"}, page(2, {"after"})), {"5", "last"}));
  for (const char* wrap : {"--wrap=chars", "--wrap=words"}) {
    SCOPED_TRACE(wrap);
    const ReadBack words = readBack(content, {"--line-numbers", wrap});
    if (words.pdf.empty()) GTEST_SKIP() << "Ghostscript or poppler-utils is not installed";
    EXPECT_EQ(words.postScript, expected);
    EXPECT_EQ(words.pdf, expected);
  }
}

// The column is as wide as the last number needs, at least 4 digits, and a
// blank; numbers end at its right edge and every piece of the text starts
// after it, in any font.
TEST(LineNumbers, ColumnAsWideAsTheLastNumber) {
  const struct {
    const char* what;
    int lines;
    std::vector<std::string> options;
    double unit;  // points of a character of the font
    int digits;
  } cases[] = {
      {"9 lines: 4 digits", 9, {}, 12 * 0.556, 4},
      {"9999 lines: 4 digits", 9999, {}, 12 * 0.556, 4},
      {"10000 lines: 5 digits", 10000, {}, 12 * 0.556, 5},
      {"Courier 10, 3 lines", 3, {"-3=3", "-0=10"}, 10 * 0.6, 4},
      {"a left margin of 6", 3, {"-L=6"}, 12 * 0.556, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> options = c.options;
    options.push_back("--line-numbers");
    const std::string content = numberedLines(c.lines - 1, "line ") + std::string(150, 'x') + "\r\n";
    const std::vector<Show> shows = showsOf(listing(content, options));
    const double margin = (c.options == std::vector<std::string>{"-L=6"} ? 6 : 0) * c.unit;
    ASSERT_GE(shows.size(), 3u);
    EXPECT_NEAR(shows[0].x, 18 + margin, 0.05);  // the header starts at the margin, not after the column
    EXPECT_EQ(shows[1].text, "1");
    const double digitWidth = c.unit;  // the digits of these fonts are as wide as a character is counted
    EXPECT_NEAR(shows[1].x, 18 + margin + (c.digits - 1) * digitWidth, 0.06);
    EXPECT_EQ(shows[2].text, "line 1");
    const double textX = 18 + margin + (c.digits + 1) * c.unit;
    EXPECT_NEAR(shows[2].x, textX, 0.06);
    // The last line, a long one: its number, then its pieces, all under the text.
    std::size_t last = shows.size() - 1;
    while (shows[last].text.starts_with("x")) EXPECT_NEAR(shows[last--].x, textX, 0.06);
    EXPECT_EQ(shows[last].text, std::to_string(c.lines));
    EXPECT_LT(last, shows.size() - 2);  // it wrapped
  }
}

// The column counts in the line: the pieces by count leave it free, the
// glyphs' widths are fitted to the paper after it, the margins must leave
// room beside it, and -9 centres the longest line with its column.
TEST(LineNumbers, FittingRulesCountTheColumn) {
  // Courier 12: 82 characters a line by count.
  const std::string eighty(80, 'c');
  {
    SCOPED_TRACE("by count");
    const std::vector<Show> plain = showsOf(listing(eighty + "\r\n", {"-3=3"}));
    ASSERT_EQ(plain.size(), 2u);  // header and one piece
    const std::vector<Show> numbered = showsOf(listing(eighty + "\r\n", {"-3=3", "--line-numbers"}));
    ASSERT_EQ(numbered.size(), 4u);  // header, number, 77 and 3 characters
    EXPECT_EQ(numbered[2].text, std::string(77, 'c'));
    EXPECT_EQ(numbered[3].text, std::string(3, 'c'));
  }
  {
    SCOPED_TRACE("by the glyphs' widths");
    // Wide glyphs pass the right edge long before the count does.
    const std::string wide(120, 'W');
    const std::vector<Show> plain = showsOf(listing(wide + "\r\n", {}));
    const std::vector<Show> numbered = showsOf(listing(wide + "\r\n", {"--line-numbers"}));
    ASSERT_GE(plain.size(), 3u);
    ASSERT_GE(numbered.size(), 4u);
    const double w = 12 * 0.944;  // points of a W in Helvetica 12
    EXPECT_LE(plain[1].x + static_cast<double>(plain[1].text.size()) * w, 612.0);
    EXPECT_GT(plain[1].x + static_cast<double>((plain[1].text.size() + 1)) * w, 612.0);
    EXPECT_LE(numbered[2].x + static_cast<double>(numbered[2].text.size()) * w, 612.0);
    EXPECT_GT(numbered[2].x + static_cast<double>((numbered[2].text.size() + 1)) * w, 612.0);
    EXPECT_LT(numbered[2].text.size(), plain[1].text.size());
  }
  {
    SCOPED_TRACE("margins that leave no room beside the column");
    ScopedTempDir dir;
    dir.write("NOTES.TXT", "text\r\n");
    Kvl roomy;
    EXPECT_EQ(roomy.run({"-3=3", "-L=40", "-R=38", "-G", "NOTES.TXT"}).code, 0);
    Kvl cramped;
    const ProgramExit end = cramped.run({"-3=3", "-L=40", "-R=38", "--line-numbers", "-G", "NOTES.TXT"});
    EXPECT_EQ(end.code, exitcode::NoRoom);
    EXPECT_EQ(cramped.targets.diskOpens, 0);
  }
  {
    // Helvetica 12 on A4: text from character 85 on would start past the
    // printable area, with the number column as without it; said, as any
    // setting that cannot fit.
    ScopedTempDir dir;
    dir.write("h.txt", "hhhhhhhh\r\n");
    const struct {
      std::vector<std::string> options;
      bool cannotFit;
    } cases[] = {
        {{"-L=84"}, false},
        {{"-L=85"}, true},
        {{"--line-numbers", "-L=79"}, false},
        {{"--line-numbers", "-L=80"}, true},
        {{"--line-numbers", "-L=83"}, true},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE("text past the edge: " + ::testing::PrintToString(c.options));
      std::vector<std::string> args = {"--paper=a4", "-5"};
      args.insert(args.end(), c.options.begin(), c.options.end());
      args.insert(args.end(), {"-G", "h.txt"});
      Kvl kvl;
      ASSERT_EQ(kvl.run(args).code, 0);
      EXPECT_EQ(kvl.diagnostics.lines.size(), c.cannotFit ? 1u : 0u);
    }
  }
  {
    SCOPED_TRACE("-9 centres the line with its column");
    // Courier 12 with -9: a character is 7.2 points, lines start at the margin.
    const std::string content = crlf({std::string(20, 'a'), "b"});
    const std::vector<Show> plain = showsOf(listing(content, {"-3=3", "-9"}));
    const std::vector<Show> numbered = showsOf(listing(content, {"-3=3", "-9", "--line-numbers"}));
    ASSERT_EQ(plain.size(), 3u);
    ASSERT_EQ(numbered.size(), 5u);
    EXPECT_NEAR(plain[1].x, (82 - 20) / 2 * 7.2, 0.05);
    EXPECT_NEAR(numbered[1].x, (82 - 25) / 2 * 7.2 + 3 * 7.2, 0.05);  // "1" ends after 4 digits
    EXPECT_NEAR(numbered[2].x, (82 - 25) / 2 * 7.2 + 5 * 7.2, 0.05);
  }
}

// A line drawn in bold (ESC G carried over from the line before) still has
// its number in the normal font, and goes on in bold after it.
TEST(LineNumbers, NumbersInTheNormalFont) {
  const std::string doc = listing(crlf({"plain \x1bGbold", "still bold\x1bH plain"}), {"--line-numbers"});
  EXPECT_NE(doc.find(" 38.0 744 m (1) s \r\n 51.4 744 m (plain ) s \r\nboldfont\r\n(bold) s \r\n"
                     "normalfont\r\n 38.0 732 m (2) s \r\nboldfont\r\n 51.4 732 m (still bold) s \r\nnormalfont\r\n"),
            std::string::npos);
}

// With --wrap=words a piece ends after the last blank that fits, so that
// every word reads back whole; with --wrap=chars (the default) a word is
// cut where the line is full.
TEST(WordWrap, WordsReadBackWhole) {
  const std::string content = crlf({LongProse, MoreProse});
  const std::vector<std::string> whole = page(1, joined(wordsOf(LongProse), wordsOf(MoreProse)));
  const ReadBack words = readBack(content, {"--wrap=words"});
  if (words.pdf.empty()) GTEST_SKIP() << "Ghostscript or poppler-utils is not installed";
  EXPECT_EQ(words.postScript, whole);
  EXPECT_EQ(words.pdf, whole);
  EXPECT_NE(readBack(content, {"--wrap=chars"}).pdf, whole);
  EXPECT_NE(readBack(content, {}).pdf, whole);
}

// Where the pieces end: at a blank, so that no word is split, within the
// page by the glyphs' widths; a word longer than a line is cut as
// --wrap=chars cuts it.
TEST(WordWrap, PiecesEndAtBlanks) {
  const struct {
    const char* what;
    std::vector<std::string> options;
  } cases[] = {
      {"Helvetica", {}},
      {"Courier", {"-3=3"}},
      {"Times, a left margin", {"-3=2", "-L=10"}},
      {"line numbers", {"--line-numbers"}},
      {"landscape, bold, 16 points", {"-P", "-3=7", "-0=16"}},
  };
  std::string shortWords;
  for (int i = 0; i < 12; ++i) shortWords += "and so on ";
  shortWords += "end.";
  const std::string zeds(130, 'z');  // a word longer than a line, listed whole
  const std::string content = crlf({LongProse, zeds, MoreProse, shortWords});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> options = c.options;
    options.push_back("--wrap=words");
    const std::vector<Show> shows = showsOf(listing(content, options));
    const std::vector<Show> chars = showsOf(listing(content, c.options));
    std::string pieces;  // the pieces of the prose, a blank apart
    std::vector<std::string> zedPieces, charZedPieces;
    std::size_t prosePieces = 0;
    for (std::size_t i = 1; i < shows.size(); ++i) {
      const std::string& piece = shows[i].text;
      if (piece.find_first_not_of("0123456789") == std::string::npos) continue;  // a number
      if (piece.starts_with("z")) {
        zedPieces.push_back(piece);
        continue;
      }
      pieces += piece + " ";
      ++prosePieces;
    }
    for (const Show& s : chars) if (s.text.starts_with("z")) charZedPieces.push_back(s.text);
    // A word cut in two would read as two words.
    EXPECT_EQ(wordsOf(pieces), joined(wordsOf(LongProse), joined(wordsOf(MoreProse), wordsOf(shortWords))));
    EXPECT_GE(prosePieces, 6u);
    EXPECT_EQ(zedPieces, charZedPieces);
    EXPECT_GE(zedPieces.size(), 2u);
    std::string zedsDrawn;
    for (const std::string& piece : zedPieces) zedsDrawn += piece;
    EXPECT_EQ(zedsDrawn, zeds);
  }
}

TEST(WordWrap, BreakRule) {
  ListingSettings set;
  set.wrap = WrapMode::Words;
  const struct {
    const char* what;
    std::string text;
    PieceBounds bounds;  // by count and width
    PieceBounds expected;
  } cases[] = {
      {"after the last blank", "one two three", {9, 9}, {8, 8}},
      {"a word ends where the piece does: its blanks are the break", "one two   three", {7, 7}, {7, 10}},
      {"blanks across the end", "one two   three", {8, 8}, {8, 10}},
      {"a tab is a blank", "one\ttwo", {5, 5}, {4, 4}},
      {"a word longer than the piece", "abcdefghij k", {5, 5}, {5, 5}},
      {"only leading blanks", "    abcdefgh", {6, 6}, {6, 6}},
      {"after leading blanks", "  ab cdefgh", {7, 7}, {5, 5}},
      {"the rest fits: as it is", "one two", {7, 7}, {7, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PieceBounds got = wordBreak(c.text, c.bounds);
    EXPECT_EQ(got.shown, c.expected.shown);
    EXPECT_EQ(got.taken, c.expected.taken);
  }
}

}  // namespace
}  // namespace kvl::testing
