// Input files read in each encoding: lines, bounds and measures count
// characters, a UTF-8 byte order mark is no text, and the glyph pages a
// text draws with are noted ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fonts/glyph_pages.h"
#include "os/input_file.h"
#include "support/harness.h"
#include "support/listings.h"

namespace kvl {
namespace {

// The folder belongs to the fixture, so a test can open in.txt again by its relative name after
// open() has returned.
class DecodingInputFile : public ::testing::Test {
 protected:
  InputFile open(const std::string& content, InputEncoding encoding = InputEncoding::Utf8) {
    dir_.write("in.txt", content);
    InputFile input;
    EXPECT_EQ(input.open("in.txt"), 0);
    // Set before the first read, so that the first line, with a mark that may stand before it, is
    // already read in this encoding.
    input.setEncoding(encoding);
    return input;
  }
  // Every line as the listing reads them: read, then test for the end.
  std::vector<std::string> readAll(const std::string& content, InputEncoding encoding) {
    InputFile input = open(content, encoding);
    return testing::readLines(input);
  }
  testing::ScopedTempDir dir_;
};

TEST_F(DecodingInputFile, BoundsCountCharactersNotBytes) {
  std::string longLine;  // 300 four-byte characters, then 10 more two-byte ones
  for (int i = 0; i < 300; ++i) longLine += "\xF0\x9F\x98\x80";
  InputFile input = open(longLine + "\r\n" + "\xC3\xA9t\xC3\xA9\n" + "x\r");
  std::string line;
  line = std::string(input.nextLine(255).text);
  EXPECT_EQ(line, std::string(255, '?'));
  line = std::string(input.nextLine(255).text);
  EXPECT_EQ(line, "\xE9t\xE9");
  line = std::string(input.nextLine(255).text);
  EXPECT_EQ(line, "x");
  EXPECT_TRUE(input.atEnd());

  InputFile measured = open(longLine + "\n" + "\xC3\xA9t\xC3\xA9\x1a" + "after Ctrl-Z\n");
  EXPECT_EQ(measured.nextLine(255).text.size(), 255u);
  EXPECT_EQ(measured.nextLine(255).text.size(), 3u);
  EXPECT_TRUE(measured.atEnd());
}

TEST_F(DecodingInputFile, EachEncodingReadsItsLines) {
  const std::string bom(Utf8ByteOrderMark);
  std::string emoji;  // 300 four-byte characters
  for (int i = 0; i < 300; ++i) emoji += "\xF0\x9F\x98\x80";
  // The expected lines hold one byte per character: C3 A9 in UTF-8 comes out as E9, and a
  // character without such a byte as a question mark. Bytes that form no UTF-8 character, like the
  // half mark, pass unchanged and count one each.
  const struct {
    const char* what;
    InputEncoding encoding;
    std::string content;
    std::vector<std::string> lines;
  } cases[] = {
      {"UTF-8: the byte order mark at the start is skipped", InputEncoding::Utf8, bom + "caf\xC3\xA9\r\nx",
       {"caf\xE9", "x"}},
      {"UTF-8: only at the start", InputEncoding::Utf8, "a\n" + bom + "b", {"a", "?b"}},
      {"UTF-8: one mark alone is an empty file", InputEncoding::Utf8, bom, {""}},
      {"UTF-8: a second mark is a character", InputEncoding::Utf8, bom + bom + "\x1a", {"?"}},
      {"UTF-8: the mark takes none of the 255", InputEncoding::Utf8, bom + emoji, {std::string(255, '?')}},
      {"UTF-8: half a mark is two characters", InputEncoding::Utf8, "\xEF\xBB", {"\xEF\xBB"}},
      {"bytes: the mark stays", InputEncoding::Bytes, bom + "\x93x\x81", {bom + "\x93x\x81"}},
      {"Latin-1: the mark is three letters", InputEncoding::Latin1, bom + "x", {bom + "x"}},
      {"Latin-1: C1 controls print as ?", InputEncoding::Latin1, "\x80\x93\x9F \xA0\xE9\xFF\t\x1bG",
       {"??? \xA0\xE9\xFF\t\x1bG"}},
      {"Windows-1252: quotes and unassigned bytes", InputEncoding::Cp1252, "\x93q\x94 \x81\x8D\x8F\x90\x9D\x80\r\n\xE9",
       {"\x93q\x94 ?????\x80", "\xE9"}},
      {"Windows-1252: Ctrl-Z still ends the input", InputEncoding::Cp1252, "\x85\x1a\x85", {"\x85"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(readAll(c.content, c.encoding), c.lines);
  }
}

TEST_F(DecodingInputFile, MeasuringSkipsTheByteOrderMarkToo) {
  const std::string bom(Utf8ByteOrderMark);
  InputFile input = open(bom + std::string(300, 'e') + "\n" + bom + "abc\n");
  EXPECT_EQ(input.nextLine(255).text.size(), 255u);
  EXPECT_EQ(input.nextLine(255).text.size(), 4u);
  // Opened again, the file starts again.
  ASSERT_EQ(input.open("in.txt"), 0);
  EXPECT_EQ(input.nextLine(10).text.size(), 10u);
  ASSERT_EQ(input.open("in.txt"), 0);
  std::string line;
  line = std::string(input.nextLine(3).text);
  EXPECT_EQ(line, "eee");
}

// The characters printed as the stand-in are counted whatever the blocks
// and the instructions that decode them, cut characters and dense text
// among them: a "?" of the file is none, nor is anything after a Ctrl-Z.
TEST_F(DecodingInputFile, CharactersWithoutGlyphsAreCountedInEveryBlockAndMethod) {
  std::string text;
  std::int64_t expected = 0;
  for (int i = 0; i < 400; ++i) {
    text += "ab? \xC3\xA9\xE2\x80\x9C";        // Latin-1, a quote and a "?" of the file's
    text += "e\xCC\x81";                          // an e and its accent, composed
    text += "\xE6\xBC\xA2\xE2\x94\x80\xF0\x9F\x98\x80\x81";  // CJK, box drawing, emoji, a stray byte
    expected += 4;
    if (i % 7 == 0) text += "\n";
  }
  const std::string all = text + "\x1a" + std::string(3000, 'x') + "\xE6\xBC\xA2 after the end\n";
  for (const ScanMethod method : {ScanMethod::Portable, ScanMethod::Sse2, ScanMethod::Ssse3, ScanMethod::Avx2}) {
    if (!canScanWith(method)) continue;
    for (const std::size_t block : {std::size_t{7}, std::size_t{64}, std::size_t{1000}, InputFile::BlockSize}) {
      SCOPED_TRACE(std::to_string(block) + " bytes a block, method " + std::to_string(static_cast<int>(method)));
      dir_.write("in.txt", all);
      InputFile input(block, method);
      ASSERT_EQ(input.open("in.txt"), 0);
      input.setEncoding(InputEncoding::Utf8);
      const std::vector<std::string> lines = testing::readLines(input);
      for (const std::string& line : lines) EXPECT_EQ(line.find("e?"), std::string::npos);  // every accent composed
      EXPECT_TRUE(input.textAfterCtrlZ().has_value());
      EXPECT_EQ(input.missingGlyphs().count, expected);
      EXPECT_EQ(input.missingGlyphs().first,
                (std::vector<char32_t>{0x6F22, 0x2500, 0x1F600, MissingGlyphs::StrayByteBase + 0x81}));
      EXPECT_FALSE(input.missingGlyphs().more);
      input.rewind();  // read again, counted again from nothing
      testing::readLines(input);
      EXPECT_EQ(input.missingGlyphs().count, expected);
    }
  }
}

// Placing ahead notes the glyph pages the text draws with (the bold
// font's too where an escape may switch to it), reading on past the first
// block only when that block draws with a carried page; the reading is
// left at the start.
TEST_F(DecodingInputFile, PlacingAheadNotesTheGlyphPagesOfTheText) {
  const auto bits = [](std::u32string characters, bool bold) {
    std::uint64_t pages = 0;
    for (const char32_t c : characters) {
      const std::size_t page = pagedTable()[c] >> 8;
      pages |= (bold ? std::uint64_t{3} : std::uint64_t{1}) << (2 * (page - 1));
    }
    return pages;
  };
  // Ж beyond the first block the scan reads.
  const std::string later = std::string(InputFile::BlockSize, 'x') + "\n\xD0\x96\n";
  const struct {
    const char* what;
    std::string text;
    InputEncoding encoding;
    std::uint64_t pages;
  } cases[] = {
      {"Windows-1252 only", "caf\xC3\xA9\n" + later.substr(0, InputFile::BlockSize + 1), InputEncoding::Utf8, 0},
      {"a resident page first", "\xC5\x81\xC3\xB3" "d\xC5\xBA\n" + later, InputEncoding::Utf8, bits(U"Ł", false)},
      {"a carried page first", "\xCE\xB1\n" + later, InputEncoding::Utf8, bits(U"αЖ", false)},
      {"with an escape", "\x1bG\xCE\xB1\x1bH\n" + later, InputEncoding::Utf8, bits(U"αЖ", true)},
      {"bytes", "\xCE\xB1\n" + later, InputEncoding::Bytes, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.write("in.txt", c.text);
    InputFile input(64);
    ASSERT_EQ(input.open("in.txt"), 0);
    input.setEncoding(c.encoding);
    input.setPagedTable(pagedTable());
    input.placeAhead();
    EXPECT_EQ(input.glyphPagesAhead(), c.pages);
    EXPECT_EQ(testing::readLines(input).size(), static_cast<std::size_t>(std::count(c.text.begin(), c.text.end(), '\n')));
  }
}

}  // namespace
}  // namespace kvl
