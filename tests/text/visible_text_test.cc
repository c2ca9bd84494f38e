#include "text/visible_text.h"

#include <gtest/gtest.h>

namespace kvl {
namespace {

constexpr auto Utf8 = TerminalCharset::Utf8;
constexpr auto EightBit = TerminalCharset::EightBit;

TEST(VisibleText, ControlCharactersAreShownAndTheRestPasses) {
  const struct {
    const char* what;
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
    SCOPED_TRACE(c.what);
    EXPECT_EQ(visibleText(c.text, c.charset), c.shown);
  }
}

TEST(VisibleText, WidthCountsCharactersOfTheShownText) {
  EXPECT_EQ(visibleWidth("abc", Utf8), 3u);
  EXPECT_EQ(visibleWidth("\x1b", Utf8), 2u);
  EXPECT_EQ(visibleWidth("\xc3\x84", Utf8), 1u);
  EXPECT_EQ(visibleWidth("\xc3\x84", EightBit), 5u);  // "Ã" and "M-^D"
  EXPECT_EQ(visibleWidth("\xc2\x9b", Utf8), 4u);
}

TEST(VisibleText, CharacterLengthFollowsUtf8) {
  EXPECT_EQ(characterLength("a", Utf8), 1u);
  EXPECT_EQ(characterLength("\xc3\x84x", Utf8), 2u);
  EXPECT_EQ(characterLength("\xe2\x82\xac", Utf8), 3u);
  EXPECT_EQ(characterLength("\xe2\x82", Utf8), 0u);  // more bytes may finish it
  EXPECT_EQ(characterLength("\xe2x", Utf8), 1u);
  EXPECT_EQ(characterLength("\xed\xa0\x80", Utf8), 1u);  // a surrogate is no character
  EXPECT_EQ(characterLength("\xf4\x90\x80\x80", Utf8), 1u);  // beyond U+10FFFF
  EXPECT_EQ(characterLength("\xc3\x84", EightBit), 1u);
}

TEST(VisibleText, CharsetComesFromTheFirstLocaleVariableSet) {
  const struct {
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
    SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lcCtype ? c.lcCtype : "-") + " " +
                 (c.lang ? c.lang : "-"));
    EXPECT_EQ(charsetOfLocale(c.lcAll, c.lcCtype, c.lang), c.charset);
  }
}

// Cut to a number of columns, whole characters and whole marks only.
TEST(VisibleText, CutToColumns) {
  const struct {
    const char* text;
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
