/*
 * Checks how input encodings are chosen and how text in them becomes one byte per printed
 * character, in Latin-1 with the Windows-1252 characters at 128 to 159. Tables of literals pin
 * latin1FromUtf8 down first, and the system's iconv confirms the single-byte characters. The plain
 * decoder then serves as the reference for the parameterised tests, which run the same text
 * through decodedInBlocks with each scan method and many block sizes and expect an identical
 * result. The last test covers the composing decoder, which also records the characters it could
 * not print. A change to a printed form therefore shows in the literal tables as well as in the
 * expectations built by makeEveryCodePoint.
 */
#include "text/text_encoding.h"
#include "text/visible_text.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <random>
#include <vector>

#include "support/listings.h"
#include "support/scan_methods.h"

namespace kvl {
namespace {

using testing::decodedInBlocks;

TEST(InputEncoding, AcceptsTheDocumentedValuesInAnyCase) {
  const struct {
    const char* value;
    std::optional<InputEncoding> expected;
  } cases[] = {
      {"", std::nullopt},
      {"bytes", InputEncoding::Bytes},          {"BYTES", InputEncoding::Bytes},
      {"UTF-8", InputEncoding::Utf8},           {"utf-8", InputEncoding::Utf8},
      {"Utf8", InputEncoding::Utf8},            {"UTF8", InputEncoding::Utf8},
      {"latin1", InputEncoding::Latin1},        {"LATIN1", InputEncoding::Latin1},
      {"ISO-8859-1", InputEncoding::Latin1},    {"iso-8859-1", InputEncoding::Latin1},
      {"cp1252", InputEncoding::Cp1252},        {"CP1252", InputEncoding::Cp1252},
      {"windows-1252", InputEncoding::Cp1252},  {"Windows-1252", InputEncoding::Cp1252},
      {"utf-16", std::nullopt},                 {" utf8", std::nullopt},
      {"utf_8", std::nullopt},                  {"UTF-8 ", std::nullopt},
      {"byte", std::nullopt},                   {"latin2", std::nullopt},
      {"ISO-8859-15", std::nullopt},            {"cp1251", std::nullopt},
  };
  // Case is ignored but nothing else is forgiven: a space before or after, an underscore for the
  // hyphen or a near miss such as "byte" gives nullopt, as does the empty string.
  for (const auto& c : cases) EXPECT_EQ(parseInputEncoding(c.value), c.expected) << c.value;
}

TEST(InputEncoding, TheLocalesCharsetNamesTheDefault) {
  const struct {
    const char* charset;  // as nl_langinfo(CODESET) gives it
    // Not optional, unlike the result of parseInputEncoding: a locale has to yield some encoding,
    // so charsets without a decoder here, and an empty name, fall back to Bytes. The two functions
    // also differ on ISO-8859-15, which is refused as a typed value but counts as Latin1 when the
    // locale names it.
    InputEncoding expected;
  } cases[] = {
      {"UTF-8", InputEncoding::Utf8},         {"utf-8", InputEncoding::Utf8},
      {"ISO-8859-1", InputEncoding::Latin1},  {"ISO-8859-15", InputEncoding::Latin1},
      {"CP1252", InputEncoding::Cp1252},      {"ANSI_X3.4-1968", InputEncoding::Utf8},  // the C locale
      {"ASCII", InputEncoding::Utf8},         {"us-ascii", InputEncoding::Utf8},
      {"ISO-8859-2", InputEncoding::Bytes},   {"KOI8-R", InputEncoding::Bytes},
      {"EUC-JP", InputEncoding::Bytes},       {"", InputEncoding::Bytes},
  };
  for (const auto& c : cases) EXPECT_EQ(encodingOfCharset(c.charset), c.expected) << c.charset;
}

// The command line beats the variable, the variable beats the locale; the
// name that decides is the one refused.
TEST(InputEncoding, TheFirstSourceGivenDecides) {
  using E = InputEncoding;
  // Follows the source and the quoted value, so a refused variable reads KVL_INPUT_ENCODING:
  // "latin2" is not an input encoding, and so on. The complaint is compared whole, so a change of
  // wording must be made here too.
  const std::string bad = " is not an input encoding; use bytes, UTF-8, latin1 or cp1252";
  const struct {
    // Absent and empty are different things: nullopt passes the decision on to the next source,
    // while an empty string counts as given and is refused, as the last row shows.
    std::optional<std::string> option, variable;
    E locale;
    // Is nullopt in just those rows that carry a complaint. A refused name does not fall through
    // to the next source: "utf-16" as the option fails even though the variable holds a valid
    // "utf8".
    std::optional<E> expected;
    std::string complaint;
  } cases[] = {
      {std::nullopt, std::nullopt, E::Bytes, E::Bytes, ""},
      {std::nullopt, std::nullopt, E::Utf8, E::Utf8, ""},
      {std::nullopt, "latin1", E::Utf8, E::Latin1, ""},
      {std::nullopt, "BYTES", E::Utf8, E::Bytes, ""},
      {"cp1252", "latin1", E::Utf8, E::Cp1252, ""},
      {"bytes", "latin2", E::Utf8, E::Bytes, ""},  // a bad variable the option overrides is not looked at
      {std::nullopt, "latin2", E::Utf8, std::nullopt, "KVL_INPUT_ENCODING: \"latin2\"" + bad},
      {"utf-16", "utf8", E::Bytes, std::nullopt, "--encoding: \"utf-16\"" + bad},
      {"", std::nullopt, E::Bytes, std::nullopt, "--encoding: \"\"" + bad},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option.value_or("-") + " / " + c.variable.value_or("-"));
    const EncodingChoice choice = chooseInputEncoding({c.option, c.variable, c.locale});
    EXPECT_EQ(choice.encoding, c.expected);
    EXPECT_EQ(choice.complaint, c.complaint);
  }
}

// Decodes through latin1FromUtf8 and checks its return value on the way: the count must equal the
// number of bytes produced, and must be the same when a null output asks for the count alone. The
// default capacity is longer than any row of the table below, so it cuts none of them.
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
      {"the ends of Latin-1", "\xC2\xA0\xC3\xBF", "\xA0\xFF"},
      {"C1 controls", "\xC2\x80\xC2\x85\xC2\x93\xC2\x9F", "????"},
      {"curly and low quotes", "\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9A\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\x9E",
       "\x91\x92\x82\x93\x94\x84"},
      {"reversed quotes keep their plain form", "\xE2\x80\x9B\xE2\x80\x9F", "'\""},
      {"en and em dash", "\xE2\x80\x93\xE2\x80\x94", "\x96\x97"},
      {"other dashes and minus", "\xE2\x80\x90\xE2\x80\x91\xE2\x80\x92\xE2\x80\x95\xE2\x88\x92", "-----"},
      {"Unicode spaces", "\xE2\x80\x82\xE2\x80\x89\xE2\x80\xAF\xE3\x80\x80", "    "},
      {"euro, ellipsis, bullet", "\xE2\x82\xAC\xE2\x80\xA6\xE2\x80\xA2", "\x80\x85\x95"},
      {"angle quotes", "\xE2\x80\xB9x\xE2\x80\xBA", "\x8Bx\x9B"},
      {"OE, S and Z caron", "\xC5\x92\xC5\x93\xC5\xA0\xC5\xA1\xC5\xBD\xC5\xBE\xC5\xB8", "\x8C\x9C\x8A\x9A\x8E\x9E\x9F"},
      {"outside: CJK, emoji, Greek", "\xE4\xB8\xAD\xF0\x9F\x98\x80\xCE\xB1", "???"},
      {"zero-width characters still take a column", "a\xE2\x80\x8B\xEF\xBB\xBFz", "a??z"},
      {"a lone Latin-1 byte", "caf\xE9!", "caf\xE9!"},
      {"a sequence cut short, then ASCII", "\xE2\x82x", "\xE2\x82x"},
      {"a lead byte at the very end", "ab\xC3", "ab\xC3"},
      {"overlong forms", "\xC0\xAF\xE0\x80\xAF", "\xC0\xAF\xE0\x80\xAF"},
      {"surrogates", "\xED\xA0\x80", "\xED\xA0\x80"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\xF4?\x80\x80"},
      {"stray continuation bytes take their Windows-1252 meaning", "\x80\x9F\xA0\xBF", "\x80\x9F\xA0\xBF"},
      {"stray bytes Windows-1252 leaves unassigned print as ?", "\x81\x8D\x8F\x90\x9D", "?????"},
      {"a valid U+0080..U+009F is a C1 control, printed as ?", "\xC2\x80\xC2\x93", "??"},
  };
  // Bytes that form no valid sequence are decoded one at a time. F4 90 80 80 would lie above
  // U+10FFFF, so F4 stands for itself, 90 is unassigned in Windows-1252 and gives "?", and each 80
  // stays 80: four characters out. The valid pair C2 80, by contrast, is a single C1 control and
  // gives a single "?".
  for (const auto& c : cases) EXPECT_EQ(latin1(c.in), c.out) << c.what;
}

TEST(Utf8ToLatin1, CapacityCountsCharacters) {
  std::string accented;
  for (int i = 0; i < 300; ++i) accented += "\xC3\xA9";
  // The limit is on characters made, not bytes read: 300 pairs are 600 bytes, of which the first
  // 510 fill the 255 places.
  EXPECT_EQ(latin1(accented, 255), std::string(255, '\xE9'));
  // A four-byte character needs just one place, so it fits a capacity of 1 and leaves none for the
  // z.
  EXPECT_EQ(latin1("\xF0\x9F\x98\x80z", 1), "?");
  EXPECT_EQ(latin1("abc", 0), "");
  EXPECT_EQ(latin1("abcdef", 3), "abc");  // inside a run of ASCII
  // The literals are split because a hex escape takes in every hex digit after it, and "\xA9cd"
  // would be read as one oversized escape. The four places go to a, b, the accented letter and c,
  // so the text stops inside the second ASCII run, before the dash.
  EXPECT_EQ(latin1("ab\xC3\xA9" "cd\xE2\x80\x94", 4), "ab\xE9" "c");
}

// The system's converter, for a second opinion on which character a
// Windows-1252 byte is: its UTF-8, or nullopt for the unassigned bytes.
class Windows1252Converter {
 public:
  Windows1252Converter() : cd_(iconv_open("UTF-8", "WINDOWS-1252")) {}
  ~Windows1252Converter() {
    if (ok()) iconv_close(cd_);
  }
  // iconv_open reports failure with the value -1 and not with null. The destructor asks this as
  // well, since a descriptor that was never opened must not be closed.
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  std::optional<std::string> utf8Of(unsigned char byte) {
    char in = static_cast<char>(byte);
    char out[8];
    char* from = &in;
    char* to = out;
    std::size_t inLeft = 1, outLeft = sizeof out;
    // Puts the shared descriptor back into its initial state, so that a byte refused by an earlier
    // call cannot affect this one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd_, &from, &inLeft, &to, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    // iconv has moved the output pointer past what it wrote, so the range from out to it is
    // exactly the character. Eight bytes are ample, as UTF-8 needs four at most.
    return std::string(out, to);
  }

 private:
  iconv_t cd_;
};

// Each byte of 128..159: its character in UTF-8 decodes to the byte itself
// when Windows-1252 has one there; in both single-byte encodings the byte
// prints as itself or as "?".
TEST(TypographicCharacters, AgreeWithTheSystemsWindows1252) {
  Windows1252Converter system;
  // Which conversions iconv offers depends on the system, so a missing one skips the test and does
  // not fail it.
  if (!system.ok()) GTEST_SKIP() << "iconv has no Windows-1252";
  int assigned = 0;
  for (int b = 128; b < 160; ++b) {
    SCOPED_TRACE(b);
    const auto byte = static_cast<unsigned char>(b);
    const std::optional<std::string> utf8 = system.utf8Of(byte);
    std::string cp1252(1, static_cast<char>(byte));
    // Copied before the first decodeSingleByte call, which overwrites its argument in place.
    std::string latin1 = cp1252;
    decodeSingleByte(cp1252, InputEncoding::Cp1252);
    decodeSingleByte(latin1, InputEncoding::Latin1);
    // Holds for all 32 bytes, assigned or not: in Latin-1 these are C1 controls, even where
    // Windows-1252 has a character.
    EXPECT_EQ(latin1, "?");
    if (utf8) {
      ++assigned;
      EXPECT_EQ(std::string(1, static_cast<char>(byte)), cp1252);
      EXPECT_EQ(latin1FromUtf8(*utf8, nullptr, 1), 1u);
      std::string decoded;
      latin1FromUtf8(*utf8, &decoded, 1);
      EXPECT_EQ(decoded, cp1252);
    } else {
      EXPECT_EQ(cp1252, "?");
    }
  }
  // Ties the table's length to the converter's count. Of the 32 bytes Windows-1252 leaves 81, 8D,
  // 8F, 90 and 9D unassigned, so 27 entries are expected; a spare or repeated row would pass the
  // loop above and show up only here.
  EXPECT_EQ(assigned, std::size(TypographicCharacters));
}

TEST(SingleByteEncodings, EveryByteBelow128AndAbove159PrintsAsItself) {
  for (InputEncoding encoding : {InputEncoding::Latin1, InputEncoding::Cp1252}) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    decodeSingleByte(all, encoding);
    // An assertion and not an expectation, because the loop below indexes up to 255.
    ASSERT_EQ(all.size(), 256u);
    for (int b = 0; b < 256; ++b) {
      if (b >= 128 && b <= 159) continue;  // the test above
      // The cast matters where char is signed: byte E9 would otherwise compare as -23 and not as
      // 233.
      EXPECT_EQ(static_cast<unsigned char>(all[b]), b) << b;
    }
  }
}

// A file name is read as UTF-8 whatever the encoding chosen for the file's contents, so the Latin1
// and Cp1252 rows decode UTF-8 names too. Only Bytes leaves the name's bytes as they are.
TEST(PrintedFileName, DecodedFromUtf8OutsideBytesMode) {
  const struct {
    InputEncoding encoding;
    std::string_view name;
    std::string_view printed;
  } cases[] = {
      {InputEncoding::Bytes, "M\xC3\xBCller \xE2\x80\x93 Notes.txt", "M\xC3\xBCller \xE2\x80\x93 Notes.txt"},
      {InputEncoding::Utf8, "M\xC3\xBCller \xE2\x80\x93 Notes.txt", "M\xFCller \x96 Notes.txt"},
      {InputEncoding::Latin1, "M\xC3\xBCller.txt", "M\xFCller.txt"},
      {InputEncoding::Cp1252, "\xE2\x82\xAC.txt", "\x80.txt"},
      {InputEncoding::Latin1, "M\xFCller.txt", "M\xFCller.txt"},  // not UTF-8: taken as Latin-1
      {InputEncoding::Utf8, "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(printedFileName(c.name, c.encoding), c.printed) << c.name;
}

// UTF-8 with every kind of sequence the block decoder treats apart: pairs
// (C1 controls among them), punctuation triples, other triples and
// quadruples, overlong and cut forms, stray continuation bytes.
std::string mixedUtf8(std::size_t n, unsigned seed) {
  static const char* const Pieces[] = {"a", "e ", "\xC3\xA9", "\xC2\xA0", "\xC2\x85", "\xC3\xBF", "\xE2\x80\x9C",
                                       "\xE2\x82\xAC", "\xE2\x80\xA6", "\xE2\x84\xA2", "\xC5\x93", "\xF0\x9F\x98\x80",
                                       "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xC3", "\xE2\x80", "\xA9", "\xFF",
                                       "\n", "\x1a", "0123456789abcdef"};
  // A fixed seed gives the same sequence from mt19937 on every platform, so a failing seed can be
  // run again from its trace.
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < n) text += Pieces[random() % std::size(Pieces)];
  // May be up to 15 bytes longer than n, as the last piece is added whole. Neighbouring pieces can
  // also join: a lone C3 followed by a lone A9 makes a valid pair.
  return text;
}


// Block sizes that cut every kind of vector step, whole or not.
constexpr std::size_t BlockSizes[] = {1, 2, 3, 5, 16, 17, 18, 19, 64, 65, 66, 67, 130, 100000};

// GetParam() gives each TEST_P below the scan method to pass to decodedInBlocks.
class Utf8ToLatin1With : public testing::EveryScanMethod {};
KVL_EVERY_SCAN_METHOD(Utf8ToLatin1With);

TEST_P(Utf8ToLatin1With, BlocksDecodeAsTheWholeTextDoes) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    const std::string text = mixedUtf8(seed * 37, seed);
    std::string whole;
    // The byte count is always enough capacity, since each character takes at least one byte of
    // input. The reference is thus never cut short.
    latin1FromUtf8(text, &whole, text.size());
    for (std::size_t block : BlockSizes) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " block " + std::to_string(block));
      EXPECT_EQ(decodedInBlocks(text, GetParam(), block), whole);
    }
  }
}

// A byte that starts no valid sequence, whatever its value, is read as
// Windows-1252 reads it, wherever the blocks end; among accented text, so
// that the vector steps meet it too.
TEST_P(Utf8ToLatin1With, EveryStrayByteTakesItsWindows1252Meaning) {
  const std::string accented = "na\xC3\xAFve \xE2\x80\x9Cquoted\xE2\x80\x9D caf\xC3\xA9 ";
  for (int b = 0x80; b <= 0xFF; ++b) {
    // In the text built below, an x, an n or the end of the text follows each stray byte. None of
    // these is a continuation byte, so even a lead byte such as C3 or E2 stays incomplete and has
    // to be taken alone.
    std::string stray(1, static_cast<char>(b));
    std::string expected = stray;
    decodeSingleByte(expected, InputEncoding::Cp1252);
    std::string text, want;
    for (int i = 0; i < 6; ++i) {
      text += accented + stray + "x" + stray;
      want += "na\xEFve \x93quoted\x94 caf\xE9 " + expected + "x" + expected;
    }
    std::string whole;
    latin1FromUtf8(text, &whole, text.size());
    // Checks the plain decoder against the spelled-out text first, so that a block mismatch below
    // points at the block decoding and not at the expectation.
    ASSERT_EQ(whole, want) << b;
    for (std::size_t block : {1u, 7u, 33u, 65u, 100000u}) {
      SCOPED_TRACE("byte " + std::to_string(b) + " block " + std::to_string(block));
      EXPECT_EQ(decodedInBlocks(text, GetParam(), block), want);
    }
  }
}

// Each kind of sequence at every place of the first vector steps, among
// text that they take whole: the Latin-1 pairs and the punctuation triples.
TEST_P(Utf8ToLatin1With, EveryKindOfSequenceAtEveryPlaceOfAStep) {
  const std::string filler =
      "Caf\xC3\xA9 cr\xC3\xA8me \xE2\x80\x9Cna\xC3\xAFve\xE2\x80\x9D \xE2\x80\x93 12\xC2\xA0\xE2\x82\xAC, "
      "\xC3\x9C\xC3\x9F\xE2\x80\xA6\xC2\xBF\xE2\x84\xA2 ";
  const struct {
    const char* what;
    std::string_view sequence;
  } cases[] = {
      {"a Latin-1 pair", "\xC3\xA9"},
      {"a C1 control", "\xC2\x85"},
      {"the last C1 control", "\xC2\x9F"},
      {"the first pair after them", "\xC2\xA0"},
      {"a quote", "\xE2\x80\x9C"},
      {"a triple beyond U+20FF", "\xE2\x86\x92"},
      {"the last E2 triple", "\xE2\xBF\xBF"},
      {"another pair", "\xC5\x93"},
      {"another triple", "\xE4\xB8\xAD"},
      {"a quadruple", "\xF0\x9F\x98\x80"},
      {"a pair cut short", "\xC3x"},
      {"a pair lead before a lead", "\xC3\xC3\xA9"},
      {"a triple cut short", "\xE2\x80x"},
      {"a triple lead alone", "\xE2x"},
      {"a triple lead before a pair", "\xE2\xC3\xA9"},
      {"a stray continuation byte", "\xA9"},
      {"two stray continuation bytes", "\x80\xBF"},
      {"a pair with one continuation byte too many", "\xC3\xA9\xA9"},
      {"an overlong pair", "\xC0\xAF"},
      {"an overlong triple", "\xE0\x80\xAF"},
      {"a surrogate", "\xED\xA0\x80"},
      {"above U+10FFFF", "\xF4\x90\x80\x80"},
      {"a byte that is never UTF-8", "\xFF"},
  };
  for (const auto& c : cases) {
    for (std::size_t place = 0; place < 140; ++place) {
      // The filler up to place, with ASCII where it would cut a character.
      std::string text = filler + filler + filler;
      // Only ever shortens: the filler is 52 bytes long, so three copies make 156, more than the
      // largest place, 139.
      text.resize(place);
      while (!text.empty() && static_cast<unsigned char>(text.back()) >= 0x80) text.pop_back();
      // Makes up for the bytes just removed, so that the sequence starts exactly at place. For
      // place 5 the cut leaves "Caf" and a whole accented letter; both its bytes go, and two
      // letters a give "Cafaa".
      text.resize(place, 'a');
      text += c.sequence;
      // Begins with an ASCII letter, so the sequences cut short are not completed by what follows
      // them.
      text += filler + filler + filler + filler;
      std::string whole;
      latin1FromUtf8(text, &whole, text.size());
      // The first size takes the text in one block. The last, place + 1, ends a block just after
      // the first byte of the sequence, so anything longer than one byte is split there.
      for (std::size_t block : {text.size(), std::size_t{66}, std::size_t{67}, place + 1}) {
        SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(place) + ", block " + std::to_string(block));
        EXPECT_EQ(decodedInBlocks(text, GetParam(), block), whole);
      }
    }
  }
}

// Every code point in UTF-8, and each as it prints: its form in the tables
// or "?".
struct EveryCodePoint {
  std::string text;
  std::string expected;
};
EveryCodePoint makeEveryCodePoint() {
  std::string text;
  std::string expected;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Surrogates have no valid UTF-8 form; their three bytes would decode as stray bytes and give
    // three characters where expected has one.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else if (c < 0x800) {
      // The shift binds tighter than the or, so this is the lead mark with the high bits of c.
      // U+0153 gives C0 | 5 = C5 and then 80 | 13 = 93, the pair C5 93 used in the tables above.
      text += static_cast<char>(0xC0 | c >> 6);
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      text += static_cast<char>(0xE0 | c >> 12);
      text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      text += static_cast<char>(0xF0 | c >> 18);
      text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
    // The rules below run from general to special and a later one overwrites an earlier one. What
    // none of them matches, C1 controls included, stays "?".
    char form = '?';
    if ((c < 0x80 || c >= 0xA0) && c <= 0xFF) form = static_cast<char>(c);
    for (const TypographicCharacter& t : TypographicCharacters)
      if (t.codePoint == c) form = static_cast<char>(t.byte);
    if (c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000) form = ' ';
    // The gap in the range is deliberate: U+2013 and U+2014, the en and em dash, have bytes of
    // their own in TypographicCharacters and must not become hyphens.
    if ((c >= 0x2010 && c <= 0x2012) || c == 0x2015 || c == 0x2212) form = '-';
    if (c == 0x201B) form = '\'';
    if (c == 0x201F) form = '"';
    expected += form;
  }
  return {text, expected};
}
const EveryCodePoint& everyCodePoint() {
  // Built on the first call and then shared, as the text runs to more than four million bytes and
  // every scan method's test needs it.
  static const EveryCodePoint every = makeEveryCodePoint();
  return every;
}

// Every code point, decoded the plain way and by each method.
TEST(Utf8ToLatin1, EveryCodePointPrintsAsItsForm) {
  std::string whole;
  latin1FromUtf8(everyCodePoint().text, &whole, everyCodePoint().text.size());
  EXPECT_EQ(whole, everyCodePoint().expected);
}

TEST_P(Utf8ToLatin1With, EveryCodePointPrintsAsItsForm) {
  EXPECT_EQ(decodedInBlocks(everyCodePoint().text, GetParam(), 1 << 16), everyCodePoint().expected);
}

// A combining mark after a letter is taken into it where the fonts'
// encoding holds the letter NFC makes of the two; any other mark, and any
// character without a glyph, prints as "?" and is counted (until a Ctrl-Z),
// the first few different ones named.
TEST(ComposedUtf8, MarksJoinTheirLettersAndTheRestIsCounted) {
  const struct {
    std::string utf8;
    std::string listed;
    // Counts every occurrence, while first holds each character once: the q row has two marks
    // without a form, so 2 here but a single 0x301. A question mark that stands in the input
    // itself is not counted, as the row with 0x6F22 shows.
    std::int64_t missing;
    std::vector<char32_t> first;
  } cases[] = {
      {"Cafe\xCC\x81 na\xC3\xAFve", "Caf\xE9 na\xEFve", 0, {}},                 // e + acute
      {"A\xCC\x8A n\xCC\x83 c\xCC\xA7 S\xCC\x8C y\xCC\x88", "\xC5 \xF1 \xE7 \x8A \xFF", 0, {}},
      {"Y\xCC\x88 z\xCC\x8C", "\x9F \x9E", 0, {}},                              // Windows-1252's own letters
      {"q\xCC\x81 \xCC\x81x", "q? ?x", 2, {0x301}},                                // no precomposed form; no letter before
      {"e\xCC\x81\xCC\x81", "\xE9?", 1, {0x301}},                                 // one mark composes, the next finds none
      {"\xE6\xBC\xA2? \x81\xE2\x9C\x93", "?? ??", 3, {0x6F22, MissingGlyphs::StrayByteBase + 0x81, 0x2713}},
      {"\xE2\x9C\x93\x1a\xE2\x9C\x93\xE6\xBC\xA2", "?\x1a??", 1, {0x2713}},   // nothing counted after a Ctrl-Z
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    // The decoder writes through a bare pointer, so the room must exist beforehand. One byte of
    // output per byte of input suffices, and made then gives the length to keep.
    std::string out(c.utf8.size(), '\0');
    MissingGlyphs missing;
    out.resize(composedLatin1FromUtf8(c.utf8, out.data(), missing).made);
    EXPECT_EQ(out, c.listed);
    EXPECT_EQ(missing.count, c.missing);
    EXPECT_EQ(missing.first, c.first);
    // Without marks the text is what latin1FromUtf8 makes of it.
    if (c.utf8.find("\xCC") == std::string::npos) {
      std::string plain;
      latin1FromUtf8(c.utf8, &plain, c.utf8.size());
      EXPECT_EQ(out, plain);
    }
  }
  MissingGlyphs many;
  std::string greek;
  // These are 25 different Greek letters, none with a glyph, and more than the list holds: first
  // must stop at Listed entries and more must say that others were left out.
  for (char32_t c = 0x3B1; c <= 0x3C9; ++c) {
    greek += static_cast<char>(0xC0 | c >> 6);
    greek += static_cast<char>(0x80 | (c & 0x3F));
  }
  std::string out(greek.size(), '\0');
  composedLatin1FromUtf8(greek, out.data(), many);
  EXPECT_EQ(many.first.size(), MissingGlyphs::Listed);
  EXPECT_TRUE(many.more);
}

}  // namespace
}  // namespace kvl
