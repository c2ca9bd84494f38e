// How many columns of a terminal one character takes, without asking the
// locale: a small table of Unicode's ranges.
#pragma once

namespace kvl {

// The columns a terminal gives the printable character codePoint (U+00A0
// and above): 2 for East Asian Wide and Fullwidth characters (CJK, Hangul
// syllables, fullwidth forms, most emoji), 0 for combining and enclosing
// marks, format characters (but the soft hyphen) and the Hangul medial
// vowels and final consonants, which join the character before them; 1 for
// every other one. Control characters have no width here: they are never
// written as they are (visibleText).
int characterColumns(char32_t codePoint);

}  // namespace kvl
