#include "postscript/latin1_fonts.h"

#include "postscript/output_channel.h"
#include "settings/settings.h"

namespace kvl {

namespace {
constexpr const char* Latin1Suffix = "-ISOLatin1";
}  // namespace

std::string prologFontName(int fontNumber, bool latin1) {
  std::string name(fontEntry(fontNumber).name);
  if (latin1) name += Latin1Suffix;
  return name;
}

void writeLatin1Fonts(OutputChannel& out, int normalFont, int boldFont) {
  // ISOLatin1Encoding puts the minus sign at "-"; the hyphen keeps ASCII
  // text looking as it does in the fonts' standard encoding.
  out.writeLine("/latin1encoding ISOLatin1Encoding 256 array copy dup 45 /hyphen put def");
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
