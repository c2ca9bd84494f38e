/*
 * Checks how input text becomes Latin-1: first the choice of encoding from a setting's value, then
 * the conversion of UTF-8 strings, and last the same conversion inside InputFile. The string tests
 * go through one helper that both decodes and measures, so the two modes are compared on each
 * input. The file tests write a real file, switch it to UTF-8 and read or skip its lines, where
 * limits must count characters, not bytes.
 */
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include "platform/input_file.h"
#include "support/harness.h"

namespace kvl {
namespace {

TEST(InputEncoding, AcceptsTheDocumentedValuesInAnyCase) {
  const struct {
    const char* value;
    std::optional<InputEncoding> expected;
  } cases[] = {
      {nullptr, InputEncoding::Bytes}, {"", InputEncoding::Bytes},       {"bytes", InputEncoding::Bytes},
      {"BYTES", InputEncoding::Bytes}, {"UTF-8", InputEncoding::Utf8},   {"utf-8", InputEncoding::Utf8},
      {"Utf8", InputEncoding::Utf8},   {"UTF8", InputEncoding::Utf8},    {"latin1", std::nullopt},
      {"utf-16", std::nullopt},        {" utf8", std::nullopt},          {"utf_8", std::nullopt},
      {"UTF-8 ", std::nullopt},        {"byte", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseInputEncoding(c.value), c.expected) << (c.value ? c.value : "unset");
}

TEST(InputEncoding, ComplaintIsOneLineNamingVariableAndValues) {
  // The line end and the ESC each become "?", which keeps the message on one line.
  EXPECT_EQ(badInputEncodingMessage("a\nb\x1b"),
            "KVL_INPUT_ENCODING: \"a?b?\" is not an input encoding; use bytes or UTF-8");
}

// Latin-1 has one byte per character, so the returned count must equal the size of the output. A
// null output only measures, under the same capacity.
std::string latin1(std::string_view utf8, std::size_t capacity = 255) {
  std::string out;
  const std::size_t kept = latin1FromUtf8(utf8, &out, capacity);
  EXPECT_EQ(kept, out.size());
  EXPECT_EQ(latin1FromUtf8(utf8, nullptr, capacity), kept);  // measuring agrees with decoding
  return out;
}

TEST(Utf8ToLatin1, OneCharacterInGivesOneCharacterOut) {
  const struct {
    const char* what;
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"ASCII and the codes with a meaning", "a\tb\x1bGc\x1bH\f", "a\tb\x1bGc\x1bH\f"},
      {"two-byte Latin-1", "caf\xC3\xA9 \xC3\x9F \xC3\x85 \xC3\xB1 \xC2\xBF", "caf\xE9 \xDF \xC5 \xF1 \xBF"},
      {"the ends of Latin-1", "\xC2\x80\xC2\xA0\xC3\xBF", "\x80\xA0\xFF"},
      {"curly quotes", "\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9A\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\x9E", "'''\"\"\""},
      {"dashes and minus", "\xE2\x80\x90\xE2\x80\x93\xE2\x80\x94\xE2\x88\x92", "----"},
      {"Unicode spaces", "\xE2\x80\x82\xE2\x80\x89\xE2\x80\xAF\xE3\x80\x80", "    "},
      {"bullet to middle dot", "\xE2\x80\xA2", "\xB7"},
      {"angle quotes", "\xE2\x80\xB9x\xE2\x80\xBA", "<x>"},
      {"outside Latin-1: euro, ellipsis, CJK, emoji", "\xE2\x82\xAC\xE2\x80\xA6\xE4\xB8\xAD\xF0\x9F\x98\x80", "????"},
      {"zero-width characters still take a column", "a\xE2\x80\x8B\xEF\xBB\xBFz", "a??z"},
      {"a lone Latin-1 byte", "caf\xE9!", "caf\xE9!"},
      {"a sequence cut short, then ASCII", "\xE2\x82x", "\xE2\x82x"},
      {"a lead byte at the very end", "ab\xC3", "ab\xC3"},
      {"overlong forms", "\xC0\xAF\xE0\x80\xAF", "\xC0\xAF\xE0\x80\xAF"},
      {"surrogates", "\xED\xA0\x80", "\xED\xA0\x80"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},
      {"stray continuation bytes", "\x80\xBF", "\x80\xBF"},
  };
  // Valid characters without a Latin-1 equivalent become one "?", while bytes that are not valid
  // UTF-8 pass through one by one: the five overlong bytes stay five.
  for (const auto& c : cases) EXPECT_EQ(latin1(c.in), c.out) << c.what;
}

TEST(Utf8ToLatin1, CapacityCountsCharacters) {
  std::string accented;
  for (int i = 0; i < 300; ++i) accented += "\xC3\xA9";
  // 255 characters are kept here, taken from 510 of the 600 input bytes.
  EXPECT_EQ(latin1(accented, 255), std::string(255, '\xE9'));
  EXPECT_EQ(latin1("\xF0\x9F\x98\x80z", 1), "?");
  EXPECT_EQ(latin1("abc", 0), "");
}

class Utf8InputFile : public ::testing::Test {
 protected:
  InputFile open(const std::string& content) {
    dir_.write("in.txt", content);
    InputFile input;
    // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function returning
    // InputFile cannot do.
    EXPECT_EQ(input.open("in.txt"), 0);
    input.setEncoding(InputEncoding::Utf8);
    return input;
  }
  testing::ScopedTempDir dir_;
};

TEST_F(Utf8InputFile, BoundsCountCharactersNotBytes) {
  std::string longLine;  // 300 four-byte characters, then 10 more two-byte ones
  for (int i = 0; i < 300; ++i) longLine += "\xF0\x9F\x98\x80";
  InputFile input = open(longLine + "\r\n" + "\xC3\xA9t\xC3\xA9\n" + "x\r");
  std::string line;
  input.readLine(line, 255);
  // The 45 characters beyond the bound are dropped, not carried over: the next read starts at the
  // next line.
  EXPECT_EQ(line, std::string(255, '?'));
  input.readLine(line, 255);
  EXPECT_EQ(line, "\xE9t\xE9");
  input.readLine(line, 255);
  EXPECT_EQ(line, "x");
  EXPECT_TRUE(input.atEnd());

  // Ctrl-Z ends the input although text follows it. The literal is split after \x1a because the a
  // and f of "after" would otherwise be read as more hex digits.
  InputFile measured = open(longLine + "\n" + "\xC3\xA9t\xC3\xA9\x1a" + "after Ctrl-Z\n");
  EXPECT_EQ(measured.skipLine(255), 255u);
  EXPECT_EQ(measured.skipLine(255), 3u);
  EXPECT_TRUE(measured.atEnd());
}

}  // namespace
}  // namespace kvl
