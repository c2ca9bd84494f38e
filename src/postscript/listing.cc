#include "postscript/listing.h"

#include "platform/input_file.h"
#include "platform/interrupts.h"
#include "postscript/latin1_fonts.h"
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

// One run of runListing: the settings, where it writes and who watches.
class ListingJob {
 public:
  ListingJob(const ListingSettings& set, Document& doc, ProgressSink& progress)
      : set_(set), doc_(doc), page_(doc.page), progress_(progress), renderer_(set, doc.pens, doc.out),
        stamp_(makeDateStamp(doc.clock.now())) {
    doc.pens.follow(set);
  }

  ListingResult run(InputFile& input) {
    ListingResult result;
    if (!marginsLeaveRoom(set_)) return {ListingOutcome::NoRoom, 0};
    writeProlog(input.encoding() != InputEncoding::Bytes);
    fileName_ = shownName(printedFileName(set_.fileName, input.encoding()));
    page_ = PageState{1, 1};
    do {
      if (page_.lineOnPage == 1) writePageTop();
      input.readLine(line_, TextCapacity);
      if (line_.size() > ListedCharacters) {
        ++result.cutLines;
        line_.resize(ListedCharacters);
      }
      listLine(line_);
    } while (!input.atEnd());
    writeEpilog();
    return result;
  }

 private:
  // With page feed on, a line is split at its form feeds: the text before
  // each one ends its page, and the page it begins gets its page top like
  // any other. With page feed off a line holding a form feed breaks the
  // page instead of being drawn, as files made for that mode expect.
  void listLine(std::string_view line) {
    if (set_.pageFeed == Toggle::Off || line.find('\f') == std::string_view::npos) {
      wrap(line);
      return;
    }
    for (;;) {
      const std::size_t formFeed = line.find('\f');
      if (const std::string_view part = line.substr(0, formFeed); !part.empty()) wrap(part);
      if (formFeed == std::string_view::npos) return;
      startNewPage(doc_.out, set_, page_);
      writePageTop();
      line.remove_prefix(formFeed + 1);
    }
  }

  void wrap(std::string_view text) {
    wrapLine(set_, text, doc_.lineBuffer, [this](std::string_view piece) { emitLine(piece); });
  }

  void writeProlog(bool latin1) {
    std::string sizeText = std::to_string(set_.fontSize);
    sizeText.resize(std::min<std::size_t>(sizeText.size(), 3));
    OutputChannel& out = doc_.out;
    out.writeLine("save mark");
    out.writeLine("/m {moveto} def");
    out.writeLine("/s {show} def");
    if (latin1) writeLatin1Fonts(out, set_.normalFont, set_.boldFont);
    for (auto [procedure, font] : {std::pair{"normalfont", set_.normalFont}, std::pair{"boldfont", set_.boldFont}}) {
      out.write("/");
      out.write(procedure);
      out.write(" {/");
      out.write(prologFontName(font, latin1));
      out.write(" findfont ");
      out.write(sizeText);
      out.writeLine("  scalefont setfont} def");
    }
    out.writeLine("/#copies " + std::to_string(set_.copies) + " def");
    out.writeLine("clippath pathbbox");
    out.writeLine("0.98 0.98 scale");
    if (set_.pageFormat == PageFormat::Landscape) out.writeLine("612 0 translate 90 rotate");
    out.writeLine("/saveobj2 save def");
    writeFontSwitch(out, set_, set_.normalFont);
    doc_.listed = true;
    UsedResources& used = doc_.used;
    used.orientationsUsed[set_.pageFormat == PageFormat::Landscape ? 2 : 1] = true;
    used.fontsUsed[effectiveFont(set_.normalFont)] = true;
    used.fontsUsed[effectiveFont(set_.boldFont)] = true;
  }

  void writeEpilog() {
    OutputChannel& out = doc_.out;
    out.writeLine(" showpage");
    out.writeLine("saveobj2 restore");
    out.writeLine(" 1.02040816326531E+0000  1.02040816326531E+0000 scale");
    out.writeLine("cleartomark restore");
  }

  // Draws line in the slot of the page; a form feed breaks the page instead.
  void draw(std::string_view line) {
    if (renderer_.renderLine(line, page_.lineOnPage) == LineDrawn::PageBreak) {
      startNewPage(doc_.out, set_, page_);
      progress_.pageStarted(page_.pageNumber);
    }
  }

  void writePageTop() {
    progress_.pageStarted(page_.pageNumber);
    if (set_.headerLine == Toggle::On && set_.pageFeed == Toggle::On) writePageHeaderLine();
    if (set_.topBlankLines > 0 && set_.pageFeed == Toggle::On) writeTopBlankLines();
  }

  void writePageHeaderLine() {
    const int divisor = isMonospaced(set_.normalFont) ? 4 : 2;
    const std::string_view name = fileName_;
    const int pad = wrap16(set_.charsPerLine - 36LL - static_cast<long long>(name.size())) / divisor;
    std::string& line = header_;
    line.assign("File: ");
    line.append(name);
    line.append(spaces(pad));
    line.append(stamp_);
    line.append(spaces(pad));
    line.append("Page ");
    line.append(headerPageNumber(page_.pageNumber));
    if (line.size() > TextCapacity) line.resize(TextCapacity);
    draw(line);
    progress_.slotFilled();
    page_.lineOnPage = 2;
  }

  void writeTopBlankLines() {
    const std::int16_t count = set_.topBlankLines;
    for (int i = 0; i < count; ++i) {
      draw({});
      progress_.slotFilled();
      page_.lineOnPage = wrap16(page_.lineOnPage + 1);
    }
  }

  void emitLine(std::string_view piece) {
    // A listing of a file that is already in memory reads nothing more, so a
    // signal would otherwise wait for the end of the listing and be lost.
    checkInterrupt();
    draw(piece);
    page_.lineOnPage = wrap16(page_.lineOnPage + 1);
    progress_.slotFilled();
    if (set_.pageFeed == Toggle::On && lastSlot(set_) < page_.lineOnPage) startNewPage(doc_.out, set_, page_);
    if (page_.lineOnPage == 1) writePageTop();
  }

  const ListingSettings& set_;
  Document& doc_;
  PageState& page_;
  ProgressSink& progress_;
  LineRenderer renderer_;
  const std::string stamp_;
  std::string line_;    // the input line being listed
  std::string header_;  // the page header line
  std::string fileName_;  // as the header line shows it
};
}  // namespace

bool marginsLeaveRoom(const ListingSettings& set) {
  return wrap16(set.charsPerLine - static_cast<long long>(set.rightMargin) - set.leftMargin) > 0;
}

ListingResult runListing(const ListingSettings& set, InputFile& input, Document& doc, ProgressSink& progress) {
  return ListingJob(set, doc, progress).run(input);
}

}  // namespace kvl
