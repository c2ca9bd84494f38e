#include "postscript/page_state.h"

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

std::int16_t lastSlot(const ListingSettings& set) {
  const std::int16_t nineTenths = wrap16(wrap16(set.linesPerPage * 9LL) / 10);
  return wrap16(nineTenths - static_cast<long long>(set.bottomBlankLines));
}

std::int16_t slotY(const ListingSettings& set, std::int16_t slot) {
  return wrap16(pageHeight(set) - static_cast<long long>(set.lineSpacing) * slot);
}

}  // namespace kvl
