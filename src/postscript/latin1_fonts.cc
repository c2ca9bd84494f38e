#include "postscript/latin1_fonts.h"

#include <array>

#include "text/text_encoding.h"
#include "postscript/output_channel.h"
#include "settings/settings.h"

namespace kvl {

namespace {
constexpr const char* Latin1Suffix = "-ISOLatin1";

// Puts the typographic glyphs into latin1encoding at their bytes; the other
// places of 128..159 get none, since no decoded text holds those bytes.
void writeTypographicGlyphs(OutputChannel& out) {
  std::array<const char*, TypographicByteCount> glyphs;
  glyphs.fill(".notdef");
  for (const TypographicCharacter& t : TypographicCharacters) glyphs[t.byte - FirstTypographicByte] = t.glyph;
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

std::string prologFontName(int fontNumber, bool latin1) {
  std::string name(fontEntry(fontNumber).name);
  if (latin1) name += Latin1Suffix;
  return name;
}

void writeLatin1Procedures(OutputChannel& out) {
  // ISOLatin1Encoding puts the minus sign at "-"; the hyphen keeps ASCII
  // text looking as it does in the fonts' standard encoding.
  out.writeLine("/latin1encoding ISOLatin1Encoding 256 array copy dup 45 /hyphen put def");
  writeTypographicGlyphs(out);
  out.writeLine(
      "/latin1font {findfont dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} forall "
      "/Encoding latin1encoding def currentdict end definefont pop} def");
}

void writeLatin1Fonts(OutputChannel& out, int normalFont, int boldFont) {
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
