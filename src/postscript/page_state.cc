#include "postscript/page_state.h"

#include <algorithm>

#include "postscript/latin1_fonts.h"
#include "postscript/output_channel.h"

namespace kvl {

void writeFontSwitch(OutputChannel& out, const ListingSettings& set, int font) {
  out.writeLine(font == set.normalFont ? "normalfont" : "boldfont");
}

void writePageBreak(OutputChannel& out, const ListingSettings& set) {
  out.writeLine(" showpage");
  out.writeLine("saveobj2 restore");
  out.writeLine("/saveobj2 save def");
  writeFontSwitch(out, set, set.normalFont);
}

void writeDrawingProcedures(OutputChannel& out) {
  out.writeLine("/m {moveto} def");
  out.writeLine("/s {show} def");
}

void writeFontDefinitions(OutputChannel& out, const ListingSettings& set, bool latin1) {
  if (latin1) writeLatin1Fonts(out, set.normalFont, set.boldFont);
  // Three characters of the size at most: 1200 is written as 120.
  std::string sizeText = std::to_string(set.fontSize);
  sizeText.resize(std::min<std::size_t>(sizeText.size(), 3));
  for (auto [procedure, font] : {std::pair{"normalfont", set.normalFont}, std::pair{"boldfont", set.boldFont}}) {
    out.write("/");
    out.write(procedure);
    out.write(" {/");
    out.write(prologFontName(font, latin1));
    out.write(" findfont ");
    out.write(sizeText);
    out.writeLine("  scalefont setfont} def");
  }
  out.writeLine("/#copies " + std::to_string(set.copies) + " def");
}

void writePageTransform(OutputChannel& out, const ListingSettings& set) {
  out.writeLine("0.98 0.98 scale");
  if (set.pageFormat == PageFormat::Landscape) out.writeLine("612 0 translate 90 rotate");
}

std::int16_t lastSlot(const ListingSettings& set) {
  const std::int16_t nineTenths = wrap16(wrap16(set.linesPerPage * 9LL) / 10);
  return wrap16(nineTenths - static_cast<long long>(set.bottomBlankLines));
}

}  // namespace kvl
