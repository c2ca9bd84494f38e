// The listing prolog's re-encoded fonts: with decoded input the text arrives
// as ISO 8859-1 bytes with Windows-1252's typographic characters at
// 128..159, which the printer fonts' own encoding does not print.
#pragma once

#include <string>

namespace kvl {

// The name the prolog's font procedures find: the font table's name, or in
// a decoding mode that of its re-encoded copy.
std::string prologFontName(int fontNumber, bool latin1);

// The lines (each ending in CR LF) that define latin1encoding and
// latin1font, which makes a font's re-encoded copy.
std::string latin1Procedures();

// The lines that define the re-encoded copies of both fonts (one when they
// are the same). REQUIRES: the procedures are defined before them.
std::string latin1Fonts(int normalFont, int boldFont);

}  // namespace kvl
