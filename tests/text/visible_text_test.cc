/*
 * Tests that turn raw bytes into what a terminal should display: control characters become
 * printable marks, other characters pass unchanged, and the result can be measured or cut in
 * columns. Most tests walk a table of rows, hand each row to the function under test and compare
 * the answer. The charset runs through nearly all of them, because the same bytes may be one
 * letter in UTF-8 and a letter plus a control in an 8-bit set. The rows need no order and share no
 * state.
 */
#include "text/visible_text.h"

#include <gtest/gtest.h>

namespace kvl {
namespace {

constexpr auto Utf8 = TerminalCharset::Utf8;
constexpr auto EightBit = TerminalCharset::EightBit;

TEST(VisibleText, ControlCharactersAreShownAndTheRestPasses) {
  // A C0 mark is a caret and the byte with bit 0x40 flipped: 0x1b gives 0x5b, "^[", and 0x7f gives
  // 0x3f, "^?". A C1 control adds "M-" and drops 0x80 first, so 0x9b becomes "M-^[". Literals such
  // as "\x9b" "2J" are split because a hex escape would take the digit 2 as its own.
  const struct {
    const char* what;
    // A std::string, since one row holds a NUL byte that would end a plain C string; that row
    // passes its length explicitly.
    std::string text;
    TerminalCharset charset;
    std::string shown;
  } cases[] = {
      {"plain name", "NOTES.TXT", Utf8, "NOTES.TXT"},
      {"blanks and punctuation", "a b~!", Utf8, "a b~!"},
      {"ESC of a title change", "x\x1b]2;owned\a.txt", Utf8, "x^[]2;owned^G.txt"},
      {"NUL and the last C0 control", std::string("\0\x1f", 2), Utf8, "^@^_"},
      {"TAB, CR and LF", "a\tb\rc\n", Utf8, "a^Ib^Mc^J"},
      {"DEL", "\x7f", Utf8, "^?"},
      {"Latin-1 letter in 8-bit", "\xe4rger", EightBit, "\xe4rger"},
      {"NBSP and y-umlaut in 8-bit", "\xa0\xff", EightBit, "\xa0\xff"},
      {"8-bit CSI", "\x9b" "2J", EightBit, "M-^[2J"},
      {"first and last C1 in 8-bit", "\x80\x9f", EightBit, "M-^@M-^_"},
      {"UTF-8 letters pass", "\xc3\x84rger \xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80", Utf8,
       "\xc3\x84rger \xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"UTF-8 C1 control U+009B", "\xc2\x9b" "2J", Utf8, "M-^[2J"},
      {"UTF-8 U+0080 and U+009F", "\xc2\x80\xc2\x9f", Utf8, "M-^@M-^_"},
      {"UTF-8 NBSP is no control", "\xc2\xa0", Utf8, "\xc2\xa0"},
      {"stray C1 byte in UTF-8", "a\x9b" "2J", Utf8, "aM-^[2J"},
      {"UTF-8 letter's bytes in 8-bit: the C1 byte is shown", "\xc3\x9b", EightBit, "\xc3M-^["},
      {"Latin-1 byte in UTF-8 passes", "\xe4rger", Utf8, "\xe4rger"},
      {"a sequence cut short at the end: its bytes stand alone", "a\xe2\x82", Utf8, "a\xe2M-^B"},
      {"lead byte before a C1 byte that cannot follow it", "\xe0\x9b", Utf8, "\xe0M-^["},
      {"overlong form is no character", "\xc0\x9b", Utf8, "\xc0M-^["},
      {"empty", "", Utf8, ""},
  };
  for (const auto& c : cases) {
    // All rows share one EXPECT_EQ line, so the trace is what tells which row failed.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(visibleText(c.text, c.charset), c.shown);
  }
}

// Columns on the terminal: a mark its length, a wide character two, a
// combining mark none.
TEST(VisibleText, WidthCountsColumnsOfTheShownText) {
  const std::string Wide = "\xe4\xb8\x80";  // U+4E00
  const std::string Acute = "\xcc\x81";      // U+0301
  const struct {
    const char* what;
    std::string text;
    TerminalCharset charset;
    // Expected width of the marks and letters displayed, not of the input bytes: U+4E00 is three
    // bytes and two columns in UTF-8, but six columns in 8-bit, where 0x80 turns into "M-^@".
    std::size_t columns;
  } cases[] = {
      {"ASCII", "abc", Utf8, 3},
      {"ESC as its mark", "\x1b", Utf8, 2},
      {"a UTF-8 letter", "\xc3\x84", Utf8, 1},
      {"the same bytes in 8-bit: a letter and a C1 mark", "\xc3\x84", EightBit, 5},  // "Ã" and "M-^D"
      {"a UTF-8 C1 control as its mark", "\xc2\x9b", Utf8, 4},
      {"CJK", Wide + Wide, Utf8, 4},
      {"fullwidth A", "\xef\xbc\xa1", Utf8, 2},
      {"emoji", "\xf0\x9f\x98\x80", Utf8, 2},
      {"letter and combining mark", "e" + Acute, Utf8, 1},
      {"zero width joiner", "a\xe2\x80\x8d" "b", Utf8, 2},
      {"a stray byte", "\xff", Utf8, 1},
      {"a wide character's bytes in 8-bit: two letters and a C1 mark", Wide, EightBit, 1 + 1 + 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(visibleWidth(c.text, c.charset), c.columns);
  }
}

std::string repeated(const std::string& text, int n) {
  std::string all;
  for (int i = 0; i < n; ++i) all += text;
  return all;
}

// Cut to whole characters that fit: a wide character that would take the
// last column and one more is left out, with what follows it; the marks on
// the last character kept come along.
TEST(VisibleText, CutByColumns) {
  const std::string Wide = "\xe4\xb8\x80";
  const std::string Acute = "\xcc\x81";
  const struct {
    const char* what;
    std::string text;
    // An upper limit, not an exact width: three wide characters in 5 columns yield two, filling 4.
    // Once a character fails to fit, the cut is final, so a later combining mark of no width
    // cannot slip through and land on the wrong letter.
    std::size_t columns;
    std::string shown;
  } cases[] = {
      {"ASCII", "abcdef", 4, "abcd"},
      {"wide characters fit two a column pair", Wide + Wide + Wide, 4, Wide + Wide},
      {"a wide character does not take half", Wide + Wide + Wide, 5, Wide + Wide},
      {"and nothing after it comes", "a" + Wide + "b", 2, "a"},
      {"marks come with their letter", "ae" + Acute + "x", 2, "ae" + Acute},
      {"a mark cut off with a wide character", "a" + Wide + Acute, 2, "a"},
      {"a control's mark is not split", "a\x01", 2, "a"},
      {"44 CJK characters in 45 columns", repeated(Wide, 44), 45, repeated(Wide, 22)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(visibleText(c.text, Utf8, c.columns), c.shown);
  }
}

TEST(VisibleText, CharacterLengthFollowsUtf8) {
  EXPECT_EQ(characterLength("a", Utf8), 1u);
  EXPECT_EQ(characterLength("\xc3\x84x", Utf8), 2u);
  EXPECT_EQ(characterLength("\xe2\x82\xac", Utf8), 3u);
  // Zero is kept for a valid beginning that lacks bytes, so a caller stepping by the result must
  // handle it or it would not advance. visibleText instead displays such leftover bytes one by
  // one.
  EXPECT_EQ(characterLength("\xe2\x82", Utf8), 0u);  // more bytes may finish it
  // The x cannot continue the sequence, so the lead byte counts alone and x is left for the next
  // call.
  EXPECT_EQ(characterLength("\xe2x", Utf8), 1u);
  EXPECT_EQ(characterLength("\xed\xa0\x80", Utf8), 1u);  // a surrogate is no character
  EXPECT_EQ(characterLength("\xf4\x90\x80\x80", Utf8), 1u);  // beyond U+10FFFF
  EXPECT_EQ(characterLength("\xc3\x84", EightBit), 1u);
}

TEST(VisibleText, CharsetComesFromTheFirstLocaleVariableSet) {
  const struct {
    // Null and empty both count as unset. The first variable that is set decides alone, even
    // without naming UTF-8: "C" in lcAll gives EightBit although the other two name UTF-8.
    const char *lcAll, *lcCtype, *lang;
    TerminalCharset charset;
  } cases[] = {
      {nullptr, nullptr, "en_US.UTF-8", Utf8},
      {nullptr, nullptr, "de_DE.utf8", Utf8},
      {nullptr, "C.UTF-8", "de_DE.ISO-8859-1", Utf8},
      {"C", "C.UTF-8", "en_US.UTF-8", EightBit},
      {"", "", "en_US.UTF-8", Utf8},
      {nullptr, nullptr, "de_DE@euro", EightBit},
      {nullptr, nullptr, nullptr, EightBit},
  };
  for (const auto& c : cases) {
    // Null is replaced by a dash because building a std::string from a null pointer is undefined.
    SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lcCtype ? c.lcCtype : "-") + " " +
                 (c.lang ? c.lang : "-"));
    EXPECT_EQ(charsetOfLocale(c.lcAll, c.lcCtype, c.lang), c.charset);
  }
}

// Cut to a number of columns, whole characters and whole marks only.
TEST(VisibleText, CutToColumns) {
  const struct {
    const char* text;
    // Zero is a real limit that yields an empty string, not a way to ask for no limit.
    std::size_t columns;
    const char* shown;
  } cases[] = {
      {"abcdef", 4, "abcd"},
      {"ab\x01" "cd", 3, "ab"},  // "^A" does not fit in the one column left
      {"ab\x01" "cd", 4, "ab^A"},
      {"\xc3\x84rger", 2, "\xc3\x84r"},  // a letter is one column
      {"x\xc2\x9b", 4, "x"},       // "M-^[" takes four
      {"abc", 0, ""},
      {"abc", 10, "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(visibleText(c.text, TerminalCharset::Utf8, c.columns), c.shown);
  }
}

}  // namespace
}  // namespace kvl
