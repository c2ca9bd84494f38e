#include "layout/wrap.h"

#include <gtest/gtest.h>

#include "layout/render.h"
#include "postscript/postscript_writer.h"
#include "support/fakes.h"

namespace kvl {
namespace {

// The pieces wrapLine cuts from line on the default settings changed by
// adjust, fitted to the page as a listing fits them.
template <typename Adjust>
std::vector<std::string> pieces(const std::string& line, Adjust adjust) {
  ListingSettings set;
  adjust(set);
  testing::MemoryChannel channel;
  LineRenderer renderer(set, pageGeometry(set), channel, false, postScriptInk());
  std::vector<std::string> out;
  std::string buffer;
  wrapLine(
      set, metricsOf(set).charsPerLine, line, buffer, [&](std::string_view text) { return renderer.fittingLength(text); },
      [&out](std::string_view piece) { out.emplace_back(piece); });
  return out;
}

std::vector<std::string> pieces(const std::string& line) {
  return pieces(line, [](ListingSettings&) {});
}

const std::string Letters = [] {
  std::string t;
  for (int i = 0; i < 300; ++i) t += static_cast<char>('a' + i % 26);
  return t;
}();

std::string letters(int from, int count) { return Letters.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(count)); }

TEST(WrapLine, ProportionalChargesLeadingBlanksAtTheAverageWidth) {
  // 10 blanks and 110 letters: 93 - Trunc(10 * 0.556) = 88 letters, then 22.
  const std::string line = std::string(10, ' ') + letters(0, 110);
  EXPECT_EQ(pieces(line), (std::vector<std::string>{std::string(10, ' ') + letters(0, 88), letters(88, 22)}));
}

TEST(WrapLine, MonospacedCountsEveryCharacter) {
  const std::string line = std::string(10, ' ') + letters(0, 110);
  EXPECT_EQ(pieces(line, [](ListingSettings& s) { s.normalFont = 3; }),
            (std::vector<std::string>{line.substr(0, 82), letters(72, 38)}));
}

TEST(WrapLine, EveryCharacterIsListed) {
  EXPECT_EQ(pieces(letters(0, 200)), (std::vector<std::string>{letters(0, 93), letters(93, 93), letters(186, 14)}));
}

TEST(WrapLine, MarginsShortenPiecesAndRightPadFollowsEach) {
  const auto got = pieces(letters(0, 120), [](ListingSettings& s) {
    s.leftMargin = 5;
    s.rightMargin = 3;
    s.rightPad = spaces(3);
  });
  EXPECT_EQ(got, (std::vector<std::string>{letters(0, 89) + "   ", letters(89, 31) + "   "}));
}

TEST(WrapLine, WideMarginsLeaveBlankOnlyPiecesAndRestartInsideTheBlanks) {
  // Trunc(180 * 0.556) = 100: pieceLength -7; restart at position 94.
  const auto got = pieces(std::string(100, ' ') + "abc", [](ListingSettings& s) { s.leftMargin = 80; });
  EXPECT_EQ(got, (std::vector<std::string>{std::string(100, ' '), std::string(7, ' ') + "abc"}));
}

TEST(WrapLine, PieceBoundaries) {
  EXPECT_EQ(pieces(letters(0, 93)).size(), 1u);
  EXPECT_EQ(pieces(letters(0, 94)), (std::vector<std::string>{letters(0, 93), letters(93, 1)}));
  EXPECT_EQ(pieces(""), (std::vector<std::string>{""}));
  EXPECT_EQ(pieces(std::string(100, ' ')), (std::vector<std::string>{std::string(100, ' ')}));
}

TEST(WrapLine, TextAndPadAreCutTo255) {
  const auto got = pieces(letters(0, 127), [](ListingSettings& s) {
    s.fontSize = 1;  // a very long printed line
    s.rightPad = std::string(200, ' ');
  });
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], letters(0, 127) + std::string(128, ' '));
}

TEST(WrapLine, NegativeMarginsLengthenPieces) {
  EXPECT_EQ(pieces(letters(0, 120), [](ListingSettings& s) { s.normalFont = 3; s.leftMargin = -10; }).size(), 2u);
  EXPECT_EQ(pieces(letters(0, 120), [](ListingSettings& s) { s.normalFont = 3; s.leftMargin = -40; }).size(), 1u);
}

TEST(WrapLine, EveryPassTakesACharacterWhateverTheSettings) {
  // No width at all (size 0), margins negative enough to pass the margin
  // check: the pieces follow the rule while it makes progress.
  const auto none = pieces(std::string(3, ' ') + "abc", [](ListingSettings& s) {
    s.fontSize = 0;
    s.leftMargin = -5;
  });
  EXPECT_EQ(none, (std::vector<std::string>{"   a", "bc"}));
  // A negative width would restart the text where it stood: one character a piece.
  const auto negative = pieces("abc", [](ListingSettings& s) {
    s.fontSize = -200;
    s.leftMargin = 20;
  });
  EXPECT_EQ(negative, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(TruncatedWidth, IsExactForTheHeldFactors) {
  EXPECT_EQ(truncatedWidth(50, 17), 32);    // Bookman: 0.66 held just below
  EXPECT_EQ(truncatedWidth(250, 1), 138);   // Helvetica: 0.556 held just below
  EXPECT_EQ(truncatedWidth(10, 1), 5);
  EXPECT_EQ(truncatedWidth(-10, 1), -5);    // toward zero
  EXPECT_EQ(truncatedWidth(5, 3), 3);       // Courier: 0.6 held just above
  EXPECT_EQ(truncatedWidth(-32768, 33), -14417);
  EXPECT_EQ(truncatedWidth(32767, 21), 14941);
}

}  // namespace
}  // namespace kvl
