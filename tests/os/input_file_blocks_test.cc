// Lines read across the reader's block boundaries, against a plain
// byte-by-byte splitter.
#include <gtest/gtest.h>

#include <algorithm>

#include "os/input_file.h"
#include "support/harness.h"
#include "support/listings.h"

namespace kvl::testing {
namespace {

// Bound on the characters kept of a line: the 600 L's of the "long" shape come back as 255.
constexpr std::size_t Capacity = 255;

// The namespace is spelled out because this function hides the two-argument helper of the same
// name.
std::vector<std::string> readLines(const std::string& path) {
  InputFile input;
  EXPECT_EQ(input.open(path), 0);
  return testing::readLines(input, Capacity);
}

// The end is tested only after a line is taken, so even an empty file would give one length, 0.
std::vector<std::size_t> skipLengths(const std::string& path) {
  InputFile input;
  EXPECT_EQ(input.open(path), 0);
  std::vector<std::size_t> lengths;
  do lengths.push_back(input.nextLine(Capacity).text.size());
  while (!input.atEnd());
  return lengths;
}

TEST(InputFileBlocks, LinesAndLineEndsAcrossBlockBoundaries) {
  ScopedTempDir dir;
  const std::size_t block = InputFile::BlockSize;
  // A line end (or a long line, or the Ctrl-Z) lands on every offset around
  // the first and second block boundary.
  struct Shape {
    const char* name;
    std::string before, end, after;
  };
  const Shape shapes[] = {
      {"crlf", "", "\r\n", "next\r\n"},
      {"lf", "", "\n", "next\n"},
      {"cr", "", "\r", "next\r"},
      {"cr then blank", "", "\r", "\n\r\nnext"},
      {"ctrl-z", "", "\x1a", "never listed\n"},
      {"long", std::string(600, 'L'), "\r\n", "tail"},
  };
  for (const Shape& shape : shapes) {
    for (int shift = -3; shift <= 3; ++shift) {
      SCOPED_TRACE(std::string(shape.name) + " shift " + std::to_string(shift));
      std::string text;
      for (std::size_t boundary : {block, 2 * block}) {
        std::size_t n = 0;
        while (text.size() + 100 < boundary - shape.before.size()) text += "line " + std::to_string(n++) + std::string(80, '.') + "\n";
        // Puts shape.end at boundary + shift. For crlf at shift -1 the CR is the last byte of one
        // block and the LF the first of the next.
        text += std::string(boundary - shape.before.size() + shift - text.size() - 1, 'x') + "\n";
        text += shape.before + shape.end + shape.after;
      }
      dir.write("in.txt", text);
      const std::vector<std::string> expected = plainLines(text);
      EXPECT_EQ(readLines("in.txt"), expected);
      std::vector<std::size_t> lengths;
      for (const std::string& line : expected) lengths.push_back(line.size());
      EXPECT_EQ(skipLengths("in.txt"), lengths);
      const std::size_t longest = *std::max_element(lengths.begin(), lengths.end());
      for (std::size_t blockSize : {std::size_t{7}, InputFile::BlockSize}) {
        InputFile input(blockSize);
        ASSERT_EQ(input.open("in.txt"), 0);
        // Lines are bounded to 255, so a stop length of 256 is never met and the whole input is
        // measured.
        EXPECT_EQ(input.longestLine(Capacity, Capacity + 1), longest);
        // Stopped at the first line of 81 or more: one of them, or the longest.
        ASSERT_EQ(input.open("in.txt"), 0);
        const std::size_t first = input.longestLine(Capacity, 81);
        EXPECT_TRUE(first >= 81 ? std::find(lengths.begin(), lengths.end(), first) != lengths.end() : first == longest);
      }
    }
  }
}

TEST(InputFileBlocks, EmptyAndTinyInputs) {
  ScopedTempDir dir;
  // The literal "a\x1a" "b" is split because a hex escape takes in every hex digit after it, b
  // included.
  for (const std::string text : {"", "\n", "\r", "\r\n", "a", "\x1a", "a\x1a" "b", "\n\n", "\r\r\n"}) {
    SCOPED_TRACE(::testing::PrintToString(text));
    dir.write("in.txt", text);
    EXPECT_EQ(readLines("in.txt"), plainLines(text));
  }
}

}  // namespace
}  // namespace kvl::testing
