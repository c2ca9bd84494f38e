// The listing prolog's Latin-1 fonts: with UTF-8 input the text arrives as
// ISO 8859-1 bytes, which the printer fonts' own encoding does not print.
#pragma once

#include <string>

namespace kvl {

class OutputChannel;

// The name the prolog's font procedures find: the font table's name, or in
// UTF-8 mode that of its Latin-1 copy.
std::string prologFontName(int fontNumber, bool latin1);

// Defines the Latin-1 copies of both fonts (one when they are the same).
void writeLatin1Fonts(OutputChannel& out, int normalFont, int boldFont);

}  // namespace kvl
