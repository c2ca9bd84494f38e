#include "postscript/listing.h"

#include "control/command_line.h"
#include "control/session.h"
#include "platform/interrupts.h"
#include "platform/program_exit.h"
#include "postscript/latin1_fonts.h"
#include "postscript/page_state.h"
#include "postscript/render.h"
#include "postscript/wrap.h"

namespace kvl {

namespace {
// "Page" and the page number right-aligned in 3; longer numbers keep their
// first three digits.
std::string headerPageNumber(std::int64_t page) {
  std::string digits = std::to_string(page);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), ' ');
  digits.resize(3);
  return digits;
}

void writeProlog(Session& s) {
  const ListingSettings& set = s.settings;
  std::string sizeText = std::to_string(set.fontSize);
  sizeText.resize(std::min<std::size_t>(sizeText.size(), 3));
  OutputChannel& out = s.out;
  out.writeLine("save mark");
  out.writeLine("/m {moveto} def");
  out.writeLine("/s {show} def");
  const bool latin1 = s.inputEncoding == InputEncoding::Utf8;
  if (latin1) writeLatin1Fonts(out, set.normalFont, set.boldFont);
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
  out.writeLine("clippath pathbbox");
  out.writeLine("0.98 0.98 scale");
  if (set.pageFormat == Landscape) out.writeLine("612 0 translate 90 rotate");
  out.writeLine("/saveobj2 save def");
  writeFontSwitch(s, set.normalFont);
  s.used.orientationsUsed[set.pageFormat == Landscape ? 2 : 1] = true;
  s.used.fontsUsed[effectiveFont(set.normalFont)] = true;
  s.used.fontsUsed[effectiveFont(set.boldFont)] = true;
}

void writeEpilog(Session& s) {
  s.out.writeLine(" showpage");
  s.out.writeLine("saveobj2 restore");
  s.out.writeLine(" 1.02040816326531E+0000  1.02040816326531E+0000 scale");
  s.out.writeLine("cleartomark restore");
}
}  // namespace

std::int16_t lastSlot(const Session& s) {
  const std::int16_t nineTenths = wrap16(wrap16(s.settings.linesPerPage * 9LL) / 10);
  return wrap16(nineTenths - static_cast<long long>(s.settings.bottomBlankLines));
}

void writePageHeaderLine(Session& s) {
  const ListingSettings& set = s.settings;
  const int divisor = isMonospaced(set.normalFont) ? 4 : 2;
  const int pad = wrap16(set.charsPerLine - 36LL - static_cast<long long>(set.fileName.size())) / divisor;
  std::string& line = s.currentLine;
  line.assign("File: ");
  line.append(set.fileName);
  line.append(spaces(pad));
  line.append(s.listingStamp);
  line.append(spaces(pad));
  line.append("Page ");
  line.append(headerPageNumber(s.page.pageNumber));
  if (line.size() > TextCapacity) line.resize(TextCapacity);
  renderLine(s);
  s.console.write(".");
  s.page.lineOnPage = 2;
}

void writeTopBlankLines(Session& s) {
  const std::int16_t count = s.settings.topBlankLines;
  for (int i = 0; i < count; ++i) {
    s.currentLine.clear();
    renderLine(s);
    s.console.write(".");
    s.page.lineOnPage = wrap16(s.page.lineOnPage + 1);
  }
}

void writePageTop(Session& s) {
  showProgressPage(s);
  const ListingSettings& set = s.settings;
  if (set.headerLine == On && set.pageFeed == On) writePageHeaderLine(s);
  if (set.topBlankLines > 0 && set.pageFeed == On) writeTopBlankLines(s);
}

void emitLine(Session& s) {
  // A listing of a file that is already in memory reads nothing more, so a
  // signal would otherwise wait for the end of the listing and be lost.
  checkInterrupt();
  renderLine(s);
  s.page.lineOnPage = wrap16(s.page.lineOnPage + 1);
  s.console.write(".");
  if (s.settings.pageFeed == On && lastSlot(s) < s.page.lineOnPage) startNewPage(s);
  if (s.page.lineOnPage == 1) writePageTop(s);
}

void runListing(Session& s) {
  ListingSettings& set = s.settings;
  s.listingStamp = makeDateStamp(s.clock.now());
  if (set.autoMargins == On) scanAutoMargins(s);
  InputFile input = checkInputFile(s, set.fileName);
  writeProlog(s);
  s.page = PageState{1, 1};
  if (wrap16(set.charsPerLine - static_cast<long long>(set.rightMargin) - set.leftMargin) <= 0) {
    s.console.clearScreen();
    s.console.writeLine("ERROR...Illegal margin size");
    throw ProgramExit{exitcode::Ok, ""};
  }
  do {
    if (s.page.lineOnPage == 1) writePageTop(s);
    input.readLine(s.currentLine, TextCapacity);
    wrapLine(s, emitLine);
  } while (!input.atEnd());
  writeEpilog(s);
  if (set.autoMargins == On) restoreMargins(s);
  input.close();
}

}  // namespace kvl
