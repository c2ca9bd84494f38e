// The count of lines that sets the number column's width: the lines a
// listing reads, counted from the raw bytes in pieces (and in large files
// side by side), whatever the encoding and wherever a piece boundary cuts
// a CR LF.
#include <gtest/gtest.h>

#include <random>

#include "os/input_file.h"
#include "support/harness.h"
#include "support/listings.h"

namespace kvl::testing {
namespace {

// The lines a listing of the file reads, the way it reads them.
std::int64_t linesRead(const std::string& path, InputEncoding encoding) {
  InputFile input;
  EXPECT_EQ(input.open(path), 0);
  input.setEncoding(encoding);
  return static_cast<std::int64_t>(readLines(input).size());
}

std::int64_t counted(const std::string& path, InputEncoding encoding) {
  InputFile input;
  EXPECT_EQ(input.open(path), 0);
  input.setEncoding(encoding);
  const std::int64_t count = input.countLines();
  // The count leaves the reading where it was: at the start.
  EXPECT_EQ(static_cast<std::int64_t>(readLines(input).size()), linesRead(path, encoding));
  return count;
}

TEST(LineCount, CountsTheLinesAListingReads) {
  const struct {
    const char* what;
    std::string text;
    std::int64_t lines;
  } cases[] = {
      {"empty", "", 1},
      {"one line without its end", "abc", 1},
      {"LF", "a\nb\n", 2},
      {"CR LF", "a\r\nb\r\n", 2},
      {"lone CR", "a\rb\r", 2},
      {"text after the last end", "a\nb", 2},
      {"empty lines", "\n\n\r\n\r", 4},
      {"CR LF, LF, CR LF", "\r\n\n\r\n", 3},
      {"a Ctrl-Z ends the text", "a\nb\n\x1a" "c\nd\n", 2},
      {"a Ctrl-Z inside a line", "a\nb\x1a\n\n", 2},
      {"a Ctrl-Z first", "\x1a" "a\n", 1},
      {"a byte order mark", "\xEF\xBB\xBFx\ny\n", 2},
      {"form feeds do not end lines", "a\fb\n\f\n", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    dir.write("a.txt", c.text);
    for (const InputEncoding encoding : {InputEncoding::Bytes, InputEncoding::Utf8, InputEncoding::Cp1252}) {
      EXPECT_EQ(counted(dir.path() + "/a.txt", encoding), c.lines);
      EXPECT_EQ(linesRead(dir.path() + "/a.txt", encoding), c.lines);
    }
  }
}

// Generated texts with every kind of line end and Ctrl-Z, and pieces of
// every length: the count of countLineEnds over the pieces is the count
// of lines read.
TEST(LineCount, PiecesOfAnyLengthCountAlike) {
  std::mt19937 random(32);
  for (int round = 0; round < 40; ++round) {
    std::string text = generatedText(random, 1 + random() % 3000);
    // Runs of CR, LF and blanks across the 64-byte steps.
    for (int k = 0; k < 20; ++k) text.insert(random() % (text.size() + 1), std::string(1 + random() % 70, "\r\n a"[random() % 4]));
    if (round % 2 == 0) text.erase(std::remove(text.begin(), text.end(), '\x1a'), text.end());
    ScopedTempDir dir;
    dir.write("a.txt", text);
    const std::int64_t expected = linesRead(dir.path() + "/a.txt", InputEncoding::Bytes);
    EXPECT_EQ(counted(dir.path() + "/a.txt", InputEncoding::Bytes), expected);
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{63}, std::size_t{64}, std::size_t{65},
                              std::size_t{1000}}) {
      LineEndCount count;
      for (std::size_t at = 0; at < text.size(); at += piece)
        countLineEnds(text.data() + at, std::min(piece, text.size() - at), count);
      EXPECT_EQ(count.lines(), expected) << "pieces of " << piece;
    }
  }
}

// A file large enough to be counted in pieces side by side: a CR LF cut by
// the boundary between two pieces is one line end, a Ctrl-Z in a later
// piece ends the count there.
TEST(LineCount, LargeFilesCountedInPiecesSideBySide) {
  const std::size_t size = (17u << 20);  // two pieces of 8.5 MB
  std::string text;
  text.reserve(size);
  while (text.size() < size) text += "a line of a large file\n";
  text.resize(size);
  text[size / 2 - 1] = '\r';  // a CR LF across the boundary of the pieces
  text[size / 2] = '\n';
  ScopedTempDir dir;
  dir.write("big.txt", text);
  EXPECT_EQ(counted(dir.path() + "/big.txt", InputEncoding::Bytes), linesRead(dir.path() + "/big.txt", InputEncoding::Bytes));
  text[size / 2 + 100] = '\x1a';
  dir.write("stop.txt", text);
  EXPECT_EQ(counted(dir.path() + "/stop.txt", InputEncoding::Bytes),
            linesRead(dir.path() + "/stop.txt", InputEncoding::Bytes));
  text[size / 2 + 100] = 'x';
  text[size / 2 - 1] = '\n';
  text[size / 2] = '\n';
  text[size / 2 + 1] = '\r';
  dir.write("ends.txt", text);
  EXPECT_EQ(counted(dir.path() + "/ends.txt", InputEncoding::Bytes),
            linesRead(dir.path() + "/ends.txt", InputEncoding::Bytes));
}

}  // namespace
}  // namespace kvl::testing
