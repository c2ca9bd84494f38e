// Which glyph each byte of a listing draws, in both formats: with decoded
// input the text arrives as ISO 8859-1 bytes with Windows-1252's
// typographic characters at 128..159, which the printer fonts' own encoding
// does not print, so those fonts are drawn re-encoded.
#pragma once

#include <array>
#include <string_view>

#include "text/text_encoding.h"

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

// The glyphs of the typographic bytes 128..159, in byte order; ".notdef"
// at the places no decoded text holds.
std::array<const char*, TypographicByteCount> typographicGlyphs();

}  // namespace kvl
