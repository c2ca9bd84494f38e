/*
 * Checks how many terminal columns characterColumns gives a code point, one call for each row of a
 * fixed table: 0, 1 or 2. The rows rise by code point, and many stand in pairs on the two sides of
 * an edge, such as U+02FF (1) and U+0300 (0), or U+D7A3 (2) and U+D7A4 (1). The calls share no
 * state, so a row can be added anywhere.
 */
#include "text/character_width.h"

#include <gtest/gtest.h>

namespace kvl {
namespace {

// Code points on both sides of the table's edges, with what a terminal
// gives them (Markus Kuhn's wcwidth, glibc and xterm agree on these).
TEST(CharacterColumns, WideZeroAndNarrow) {
  // Rows worth keeping together: Hangul Jamo goes from 2 columns at U+115F to 0 at U+1160 and to 1
  // at U+1200, and U+302A takes none between the wide U+3000 and U+3041.
  const struct {
    const char* what;
    char32_t codePoint;
    int columns;
  } cases[] = {
      {"no-break space", 0x00A0, 1},
      {"soft hyphen, a format character that shows", 0x00AD, 1},
      {"e acute", 0x00E9, 1},
      {"before the first combining mark", 0x02FF, 1},
      {"combining grave accent, the first", 0x0300, 0},
      {"last of the combining diacritics", 0x036F, 0},
      {"after them", 0x0370, 1},
      {"combining Cyrillic titlo", 0x0483, 0},
      {"enclosing hundred thousands sign", 0x0488, 0},
      {"Thai vowel sign, a mark", 0x0E31, 0},
      {"Thai vowel sign, a letter", 0x0E33, 1},
      {"Hangul initial consonant", 0x1100, 2},
      {"last Hangul initial filler", 0x115F, 2},
      {"Hangul medial vowel filler", 0x1160, 0},
      {"last Hangul final consonant", 0x11FF, 0},
      {"Ethiopic after Hangul Jamo", 0x1200, 1},
      {"zero width space", 0x200B, 0},
      {"zero width joiner", 0x200D, 0},
      {"watch emoji", 0x231A, 2},
      {"CJK radical", 0x2E80, 2},
      {"ideographic space", 0x3000, 2},
      {"ideographic tone mark, a combining mark in a wide block", 0x302A, 0},
      {"hiragana", 0x3041, 2},
      {"CJK ideograph one", 0x4E00, 2},
      {"last CJK unified ideograph", 0x9FFF, 2},
      {"Hangul syllable", 0xAC00, 2},
      {"last Hangul syllable", 0xD7A3, 2},
      {"after the Hangul syllables", 0xD7A4, 1},
      {"private use", 0xE000, 1},
      {"variation selector 16", 0xFE0F, 0},
      {"byte order mark, zero width no-break space", 0xFEFF, 0},
      {"fullwidth exclamation mark", 0xFF01, 2},
      {"halfwidth ideographic full stop", 0xFF61, 1},
      {"fullwidth cent sign", 0xFFE0, 2},
      {"grinning face emoji", 0x1F600, 2},
      {"CJK extension B", 0x20000, 2},
      {"unassigned in plane 2", 0x2FFFD, 2},
      {"unassigned in plane 3", 0x3FFFD, 2},
      {"language tag", 0xE0001, 0},
      {"variation selector 17", 0xE0100, 0},
      {"the last code point", 0x10FFFF, 1},
  };
  for (const auto& c : cases) {
    // The trace names the row, since a failure alone would show just two numbers; the other rows
    // are still tried.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(characterColumns(c.codePoint), c.columns);
  }
}

}  // namespace
}  // namespace kvl
