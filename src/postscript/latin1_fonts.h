// The listing prolog's re-encoded fonts: with decoded input the text arrives
// as ISO 8859-1 bytes with Windows-1252's typographic characters at
// 128..159, which the printer fonts' own encoding does not print.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kvl {

// A byte whose glyph in the listing's re-encoded fonts is not the one
// ISOLatin1Encoding gives it (the typographic bytes 128..159 aside).
struct EncodingChange {
  unsigned char byte;
  const char* glyph;
};
// ISOLatin1Encoding puts the minus sign at "-" and curly quotes at "'" and
// "`": the hyphen, quotesingle and grave print ASCII text as it reads, as
// the fonts' standard encoding does for the hyphen.
inline constexpr EncodingChange Latin1Changes[] = {{45, "hyphen"}, {39, "quotesingle"}, {96, "grave"}};

// The glyph each byte draws: in bytes mode the fonts' StandardEncoding, in
// a decoding mode the re-encoded fonts' latin1encoding, as the prolog makes
// it. ".notdef" for a byte without one.
std::array<std::string_view, 256> listingGlyphs(bool latin1);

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
