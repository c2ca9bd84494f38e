/*
 * Builds the same re-encoding twice: as a C++ table of glyph names, from which widths can be
 * measured, and as PostScript text that makes the printer's fonts draw those glyphs. Both start
 * from ISOLatin1Encoding, apply Latin1Changes and then overwrite the typographic range, so a
 * change to one must be made to the other.
 */
#include "postscript/latin1_fonts.h"

#include <algorithm>
#include <array>

#include "text/text_encoding.h"
#include "postscript/font_metrics.h"
#include "settings/settings.h"

namespace kvl {

namespace {
constexpr const char* Latin1Suffix = "-ISOLatin1";

// The glyphs of the typographic bytes; the other places of 128..159 get
// none, since no decoded text holds those bytes.
std::array<const char*, TypographicByteCount> typographicGlyphs() {
  std::array<const char*, TypographicByteCount> glyphs;
  glyphs.fill(".notdef");
  for (const TypographicCharacter& t : TypographicCharacters) glyphs[t.byte - FirstTypographicByte] = t.glyph;
  return glyphs;
}

// Puts the typographic glyphs into latin1encoding at their bytes.
void appendTypographicGlyphs(std::string& text) {
  const std::array<const char*, TypographicByteCount> glyphs = typographicGlyphs();
  // Two lines of 16 names stay well below 255 characters.
  text += "latin1encoding " + std::to_string(FirstTypographicByte) + " [";
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    // Breaks the line halfway; the line end also separates the two names.
    if (i == glyphs.size() / 2) {
      text += "\r\n";
    } else if (i > 0) {
      text += " ";
    }
    text += "/";
    text += glyphs[i];
  }
  text += "] putinterval\r\n";
}
}  // namespace

std::array<std::string_view, 256> listingGlyphs(bool latin1) {
  std::array<std::string_view, 256> glyphs;
  const auto base = latin1 ? FontMetrics.isoLatin1Encoding : FontMetrics.standardEncoding;
  std::copy(base.begin(), base.end(), glyphs.begin());
  if (!latin1) return glyphs;
  for (const EncodingChange& change : Latin1Changes) glyphs[change.byte] = change.glyph;
  const std::array<const char*, TypographicByteCount> typographic = typographicGlyphs();
  // Replaces the whole range, so places without a typographic character become .notdef here, as
  // putinterval makes them in the prolog.
  std::copy(typographic.begin(), typographic.end(), glyphs.begin() + FirstTypographicByte);
  return glyphs;
}

std::string prologFontName(int fontNumber, bool latin1) {
  std::string name(fontEntry(fontNumber).name);
  if (latin1) name += Latin1Suffix;
  return name;
}

std::string latin1Procedures() {
  // The changes go into a fresh array, not the shared ISOLatin1Encoding. Each dup keeps the array
  // on the stack for the next put, and the closing def takes the last reference.
  std::string text = "/latin1encoding ISOLatin1Encoding 256 array copy";
  for (const EncodingChange& change : Latin1Changes) text += " dup " + std::to_string(change.byte) + " /" + change.glyph + " put";
  text += " def\r\n";
  appendTypographicGlyphs(text);
  // Expects the new name below the old one on the stack. FID is left out of the copied entries
  // because definefont adds its own.
  text +=
      "/latin1font {findfont dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} forall "
      "/Encoding latin1encoding def currentdict end definefont pop} def\r\n";
  return text;
}

std::string latin1Fonts(int normalFont, int boldFont) {
  std::string text;
  auto define = [&](int font) { text += "/" + prologFontName(font, true) + " /" + prologFontName(font, false) + " latin1font\r\n"; };
  define(normalFont);
  // Compares effective fonts, since two different numbers can stand for one font.
  if (effectiveFont(boldFont) != effectiveFont(normalFont)) define(boldFont);
  return text;
}

}  // namespace kvl
