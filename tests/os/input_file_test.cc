/*
 * Checks on real files how InputFile splits lines, bounds their length, ends the input and reports
 * a name it cannot open. The tests open files by relative name inside a ScopedTempDir, so that
 * directory has to be made first. Lines then come from nextLine, with atEnd asked after a line is
 * taken, either directly or through readAll, which collects the whole input.
 */
#include "os/input_file.h"

#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "support/harness.h"
#include "support/listings.h"

namespace kvl {
namespace {

using testing::ScopedTempDir;

std::vector<std::string> readAll(const std::string& content, std::size_t capacity = 255) {
  ScopedTempDir dir;
  dir.write("in.txt", content);
  InputFile in;
  EXPECT_EQ(in.open("in.txt"), 0);
  return testing::readLines(in, capacity);
}

using Lines = std::vector<std::string>;

TEST(InputFile, LineEndsAndEndOfInput) {
  // A CR takes a directly following LF with it, but an LF takes no CR. In "mixed", CR LF ends a,
  // LF a blank line, CR ends b, CR another blank line, and c is left. The raw bytes need their
  // length, 7, because the literal starts with a NUL.
  const struct {
    const char* what;
    std::string content;
    Lines lines;
  } cases[] = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"lone LF", "a\nb\n", {"a", "b"}},
      {"lone CR", "a\rb\r", {"a", "b"}},
      {"mixed", "a\r\n\nb\r\rc", {"a", "", "b", "", "c"}},
      {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
      {"no final line end", "a\r\nlast", {"a", "last"}},
      {"empty file still gives one line", "", {""}},
      {"Ctrl-Z ends the input", "a\r\n\x1a" "b\r\n", {"a"}},
      {"only Ctrl-Z", "\x1a", {""}},
      {"Ctrl-Z inside a line", "ab\x1a" "cd", {"ab"}},
      {"bytes pass as they are", std::string("\0\x01\x7f\x80\xff\f\t", 7), {std::string("\0\x01\x7f\x80\xff\f\t", 7)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(readAll(c.content), c.lines);
  }
}

// What exceeds 255 is dropped up to the line end, not returned as further lines, hence two lines
// from 600008 bytes.
TEST(InputFile, LongLinesKeepTheirFirstBytesAcrossBlocks) {
  const std::string huge = std::string(600000, 'x') + "\r\nnext\r\n";
  const Lines lines = readAll(huge);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(255, 'x'));
  EXPECT_EQ(lines[1], "next");
}

TEST(InputFile, CrLfSplitAcrossABlockBoundaryIsOneLineEnd) {
  // Puts the CR at offset 262143 and the LF at 262144, which splits them only while the reader's
  // blocks have this size. An LF counted by itself would add a blank line.
  const std::size_t block = 1 << 18;
  const std::string content = std::string(block - 1, 'a') + "\r\nb";
  const Lines lines = readAll(content);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "b");
}

TEST(InputFile, SkipLineMeasuresUpToCapacity) {
  ScopedTempDir dir;
  dir.write("in.txt", "abc\r\n" + std::string(300, 'y') + "\r\n");
  InputFile in;
  ASSERT_EQ(in.open("in.txt"), 0);
  EXPECT_EQ(in.nextLine(255).text.size(), 3u);
  EXPECT_EQ(in.nextLine(255).text.size(), 255u);
  EXPECT_TRUE(in.atEnd());
}

TEST(InputFile, OpenReportsTheReason) {
  ScopedTempDir dir;
  // This file must exist, or the name with a NUL would give ENOENT even when cut short.
  dir.write("in", "text");
  InputFile in;
  EXPECT_EQ(in.open("missing"), ENOENT);
  EXPECT_EQ(in.open("."), EISDIR);
  // Cut at the NUL the name would be "in", another file.
  EXPECT_EQ(in.open(std::string("in\0.txt", 6)), ENOENT);
  EXPECT_FALSE(in.file());
}

// A name is opened whole, up to the system's limit of PATH_MAX bytes with
// the NUL: 4095 characters open, one more does not.
TEST(InputFile, NamesOfAnyLengthUpToThePathLimit) {
  ScopedTempDir dir;
  std::string deep;
  for (int i = 0; i < 20; ++i) {
    deep += std::string(200, static_cast<char>('a' + i));
    std::filesystem::create_directory(deep);
    deep += "/";
  }
  // Twenty folders of 200 letters and a slash make 4020 bytes; with a PATH_MAX of 4096, 75 z's
  // bring the name to 4095.
  deep += std::string(PATH_MAX - 1 - deep.size(), 'z');
  std::string oneTooLong = deep;
  oneTooLong.insert(200, "/");  // the same file, with a doubled slash
  const struct {
    const char* what;
    std::string name;
    int error;
  } cases[] = {
      {"46 characters", std::string(42, 'n') + ".txt", 0},
      {"a folder and a file past 45 characters", "a folder with spaces/" + std::string(40, 'f'), 0},
      {"NAME_MAX characters", std::string(NAME_MAX, 'm'), 0},
      {"PATH_MAX - 1 characters through 20 folders", deep, 0},
      {"PATH_MAX characters", oneTooLong, ENAMETOOLONG},
  };
  std::filesystem::create_directory("a folder with spaces");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Written by its relative name: the absolute one is past the limit.
    if (c.error == 0) std::ofstream(c.name, std::ios::binary) << "line of " << c.name.size() << "\r\n";
    InputFile in;
    ASSERT_EQ(in.open(c.name), c.error);
    if (c.error != 0) continue;
    std::string line;
    line = std::string(in.nextLine(255).text);
    // Each file holds the length of its own name, so reading it back shows that the name was not
    // cut.
    EXPECT_EQ(line, "line of " + std::to_string(c.name.size()));
  }
  EXPECT_EQ(deep.size(), std::size_t{PATH_MAX - 1});
}

}  // namespace
}  // namespace kvl
