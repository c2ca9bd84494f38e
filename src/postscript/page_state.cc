/*
 * Builds the PostScript lines that set up a listing's fonts and pages and end each page, and works
 * out which line slots a page can hold. Nothing is kept between calls: results come from the
 * settings, as strings or numbers, and only the font switch and page break write to the channel.
 */
#include "postscript/page_state.h"

#include <algorithm>

#include "postscript/latin1_fonts.h"
#include "postscript/output_channel.h"

namespace kvl {

std::string_view fontSwitch(const ListingSettings& set, int font) {
  return font == set.normalFont ? "normalfont" : "boldfont";
}

void writeFontSwitch(OutputChannel& out, const ListingSettings& set, int font) { out.writeLine(fontSwitch(set, font)); }

void writePageBreak(OutputChannel& out, const ListingSettings& set) {
  out.writeLine(" showpage");
  // Needs a saveobj2 from an earlier save. The restore also undoes that definition and the font
  // choice, so both are made again for the next page.
  out.writeLine("saveobj2 restore");
  out.writeLine("/saveobj2 save def");
  writeFontSwitch(out, set, set.normalFont);
}

std::string drawingProcedures() { return "/m {moveto} def\r\n/s {show} def\r\n"; }

std::string fontDefinitions(const ListingSettings& set, bool latin1) {
  std::string text = latin1 ? latin1Fonts(set.normalFont, set.boldFont) : "";
  // Three characters of the size at most: 1200 is written as 120.
  std::string sizeText = std::to_string(set.fontSize);
  // The min keeps short sizes as they are; a plain resize to 3 would pad "10" with a NUL
  // character.
  sizeText.resize(std::min<std::size_t>(sizeText.size(), 3));
  for (auto [procedure, font] : {std::pair{"normalfont", set.normalFont}, std::pair{"boldfont", set.boldFont}})
    text += "/" + std::string(procedure) + " {/" + prologFontName(font, latin1) + " findfont " + sizeText +
            "  scalefont setfont} def\r\n";
  text += "/#copies " + std::to_string(set.copies) + " def\r\n";
  return text;
}

std::string pageTransform(const ListingSettings& set) {
  std::string text = "0.98 0.98 scale\r\n";
  if (set.pageFormat == PageFormat::Landscape) text += std::to_string(paperOf(set.paper).width) + " 0 translate 90 rotate\r\n";
  return text;
}

std::int16_t lastSlot(const ListingSettings& set) {
  // The division drops the fraction: 66 lines give 594 / 10 = 59, and 2 bottom blank lines leave
  // slot 57 as the last.
  const std::int16_t nineTenths = wrap16(wrap16(set.linesPerPage * 9LL) / 10);
  return wrap16(nineTenths - static_cast<long long>(set.bottomBlankLines));
}

std::optional<int> textLinesPerPage(const ListingSettings& set) {
  if (set.pageFeed == Toggle::Off) {
    if (set.lineSpacing <= 0) return std::nullopt;
    // For height 792 and spacing 12, 791 / 12 = 65, whose y is 12; slot 66 would lie at 0.
    return std::max(1, (pageHeight(set) - 1) / set.lineSpacing);  // the last slot whose y is above 0
  }
  // With a header line and 2 top blank lines text starts in slot 4, so a last slot of 57 gives 54
  // lines. A negative blank count is taken as 0.
  const int firstText = 1 + (set.headerLine == Toggle::On ? 1 : 0) + std::max<int>(0, set.topBlankLines);
  return std::max(1, lastSlot(set) - firstText + 1);
}

std::int16_t slotY(const ListingSettings& set, std::int16_t slot) {
  return wrap16(pageHeight(set) - static_cast<long long>(set.lineSpacing) * slot);
}

}  // namespace kvl
