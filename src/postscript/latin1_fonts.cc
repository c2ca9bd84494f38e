#include "postscript/latin1_fonts.h"

#include <algorithm>
#include <array>

#include "text/text_encoding.h"
#include "postscript/font_metrics.h"
#include "postscript/output_channel.h"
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
void writeTypographicGlyphs(OutputChannel& out) {
  const std::array<const char*, TypographicByteCount> glyphs = typographicGlyphs();
  // Two lines of 16 names stay well below 255 characters.
  out.write("latin1encoding " + std::to_string(FirstTypographicByte) + " [");
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (i == glyphs.size() / 2) {
      out.endLine();
    } else if (i > 0) {
      out.write(" ");
    }
    out.write("/");
    out.write(glyphs[i]);
  }
  out.writeLine("] putinterval");
}
}  // namespace

std::array<std::string_view, 256> listingGlyphs(bool latin1) {
  std::array<std::string_view, 256> glyphs;
  const auto base = latin1 ? FontMetrics.isoLatin1Encoding : FontMetrics.standardEncoding;
  std::copy(base.begin(), base.end(), glyphs.begin());
  if (!latin1) return glyphs;
  for (const EncodingChange& change : Latin1Changes) glyphs[change.byte] = change.glyph;
  const std::array<const char*, TypographicByteCount> typographic = typographicGlyphs();
  std::copy(typographic.begin(), typographic.end(), glyphs.begin() + FirstTypographicByte);
  return glyphs;
}

std::string prologFontName(int fontNumber, bool latin1) {
  std::string name(fontEntry(fontNumber).name);
  if (latin1) name += Latin1Suffix;
  return name;
}

void writeLatin1Fonts(OutputChannel& out, int normalFont, int boldFont) {
  out.write("/latin1encoding ISOLatin1Encoding 256 array copy");
  for (const EncodingChange& change : Latin1Changes) {
    out.write(" dup " + std::to_string(change.byte) + " /");
    out.write(change.glyph);
    out.write(" put");
  }
  out.writeLine(" def");
  writeTypographicGlyphs(out);
  out.writeLine(
      "/latin1font {findfont dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} forall "
      "/Encoding latin1encoding def currentdict end definefont pop} def");
  auto define = [&](int font) {
    out.write("/");
    out.write(prologFontName(font, true));
    out.write(" /");
    out.write(prologFontName(font, false));
    out.writeLine(" latin1font");
  };
  define(normalFont);
  if (effectiveFont(boldFont) != effectiveFont(normalFont)) define(boldFont);
}

}  // namespace kvl
