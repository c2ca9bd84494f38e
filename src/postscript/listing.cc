#include "postscript/listing.h"

#include <algorithm>

#include "os/signals.h"
#include "postscript/page_state.h"
#include "postscript/render.h"
#include "postscript/latin1_fonts.h"
#include "postscript/wrap.h"

namespace kvl {

namespace {
// The page number right-aligned in 3; a longer one is written whole, so
// that page 1000 does not read as page 100.
std::string headerPageNumber(std::int64_t page) {
  std::string digits = std::to_string(page);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), ' ');
  return digits;
}

// One run of runListing: the settings, where it writes and who watches.
class ListingJob {
 public:
  // latin1: the input is decoded, and drawn in the fonts' re-encoded copies.
  ListingJob(const ListingSettings& set, Document& doc, ProgressSink& progress, ListingPaths paths, bool latin1)
      : set_(set), doc_(doc), out_(doc.beginListing(set, latin1)), progress_(progress), renderer_(set, out_, doc.ink()),
        stamp_(doc.dateStamp()), fast_(paths == ListingPaths::Fast), classic_(doc.classicFrame()),
        latin1_(latin1), onePieceLimit_(onePieceLimit(set)), lastSlot_(lastSlot(set)) {}

  ListingResult run(InputFile& input) {
    writeProlog();
    fileName_ = shownName(printedFileName(listedName(set_), input.encoding()));
    nameHoldsControls_ = std::any_of(fileName_.begin(), fileName_.end(),
                                     [](char c) { return static_cast<unsigned char>(c) < 32; });
    try {
      do {
        if (page_.lineOnPage == 1) writePageTop();
        listLine(input.nextLine(TextCapacity));
      } while (!input.atEnd());
    } catch (...) {
      reportSlots();  // the screen shows what was listed before the end
      throw;
    }
    reportSlots();
    writeEpilog();
    return {cutLines_, page_.pageNumber, input.textAfterCtrlZ()};
  }

 private:
  // Lists the first 127 characters of line. Most lines are one piece
  // without form feed or ESC: drawn straight from the input's block, and so
  // is each piece of a longer line without a right pad, unless a form feed
  // splits the line first.
  void listLine(const InputLine& line) {
    std::size_t size = line.text.size();
    if (size > ListedCharacters) {
      ++cutLines_;
      size = ListedCharacters;
    }
    const std::string_view text = line.text.substr(0, size);
    if (fast_ && size <= onePieceLimit_ && (size == 0 || drawMarked(text, line))) {
      nextSlot();
      return;
    }
    if (fast_ && size > onePieceLimit_ && set_.rightPad.empty() &&
        (set_.pageFeed == Toggle::Off || text.find('\f') == std::string_view::npos)) {
      wrapLine(set_, text, buffer_, [&](std::string_view piece) {
        if (piece.empty() || !drawMarked(piece, line)) draw(piece);
        nextSlot();
      });
      return;
    }
    listText(text);
  }

  // A piece of line, a view of its text, drawn from the line's marks.
  bool drawMarked(std::string_view piece, const InputLine& line) {
    const std::size_t offset = line.offset + static_cast<std::size_t>(piece.data() - line.text.data());
    return renderer_.renderMarkedLine(piece, *line.marks, offset, page_.lineOnPage);
  }

  // With page feed on, a line is split at its form feeds: the text before
  // each one ends its page, and the page it begins gets its page top like
  // any other. With page feed off a line holding a form feed breaks the
  // page instead of being drawn, as files made for that mode expect.
  void listText(std::string_view line) {
    if (set_.pageFeed == Toggle::Off || line.find('\f') == std::string_view::npos) {
      wrap(line);
      return;
    }
    for (;;) {
      const std::size_t formFeed = line.find('\f');
      if (const std::string_view part = line.substr(0, formFeed); !part.empty()) wrap(part);
      if (formFeed == std::string_view::npos) return;
      nextPage();
      line.remove_prefix(formFeed + 1);
    }
  }

  void wrap(std::string_view text) {
    wrapLine(set_, text, buffer_, [this](std::string_view piece) {
      draw(piece);
      nextSlot();
    });
  }

  // The classic frame opens a save level for the whole listing, in which
  // each page saves and restores; in the Dsc frame each page sets itself up.
  void writeProlog() {
    if (!classic_) {
      doc_.beginPage(page_.pageNumber);
      return;
    }
    OutputChannel& out = out_;
    out.writeLine("save mark");
    out.write(drawingProcedures());
    if (latin1_) out.write(latin1Procedures());
    out.write(fontDefinitions(set_, latin1_));
    out.writeLine("clippath pathbbox");
    out.write(pageTransform(set_));
    out.writeLine("/saveobj2 save def");
    writeFontSwitch(out, set_, set_.normalFont);
  }

  void writeEpilog() {
    if (!classic_) {
      doc_.endPage();
      return;
    }
    OutputChannel& out = out_;
    out.writeLine(" showpage");
    out.writeLine("saveobj2 restore");
    out.writeLine(" 1.02040816326531E+0000  1.02040816326531E+0000 scale");
    out.writeLine("cleartomark restore");
  }

  // Draws line in the slot of the page; a form feed breaks the page instead.
  void draw(std::string_view line) {
    if (renderer_.renderLine(line, page_.lineOnPage) == LineDrawn::PageBreak) nextPage();
  }

  // The one place a page ends: the next one opens in the normal font at
  // slot 1, with its page top.
  void nextPage() {
    if (classic_) {
      writePageBreak(out_, set_);
    } else {
      doc_.endPage();
      doc_.beginPage(page_.pageNumber + 1);
    }
    page_.lineOnPage = 1;
    ++page_.pageNumber;
    writePageTop();
  }

  // The dots of the slots used so far go out before a page number.
  void reportSlots() {
    if (slotsUsed_ > 0) progress_.slotsFilled(slotsUsed_);
    slotsUsed_ = 0;
  }

  void startProgressPage() {
    reportSlots();
    progress_.pageStarted(page_.pageNumber);
  }

  void writePageTop() {
    // A listing whose pages hold only their tops reads no more input, so a
    // signal is also looked for at each page.
    checkInterrupt();
    startProgressPage();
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
    // A name's codes are not acted on, and its line ends cannot end a line
    // of the document; a name without them is drawn as any line is.
    if (nameHoldsControls_) renderer_.renderLiteralLine(line, page_.lineOnPage);
    else draw(line);
    ++slotsUsed_;
    page_.lineOnPage = 2;
  }

  void writeTopBlankLines() {
    const std::int16_t count = set_.topBlankLines;
    for (int i = 0; i < count; ++i) {
      draw({});
      ++slotsUsed_;
      page_.lineOnPage = wrap16(page_.lineOnPage + 1);
    }
  }

  // After a drawn piece or line: its slot is used; the page breaks when full.
  void nextSlot() {
    page_.lineOnPage = wrap16(page_.lineOnPage + 1);
    ++slotsUsed_;
    if (set_.pageFeed == Toggle::On && lastSlot_ < page_.lineOnPage) nextPage();
    else if (page_.lineOnPage == 1) writePageTop();
  }

  const ListingSettings& set_;
  Document& doc_;
  OutputChannel& out_;
  PageState page_;
  ProgressSink& progress_;
  LineRenderer renderer_;
  const std::string stamp_;
  const bool fast_;  // lines that allow it are drawn straight from the input
  const bool classic_;  // the document's frame is the classic one
  const bool latin1_;
  const std::size_t onePieceLimit_;  // the longest line drawn straight
  const std::int16_t lastSlot_;  // the settings do not change during the listing
  std::string buffer_;  // a piece with its right pad (capacity 255)
  std::string header_;  // the page header line
  std::string fileName_;  // as the header line shows it
  bool nameHoldsControls_ = false;  // bytes below 32 in fileName_
  std::int64_t cutLines_ = 0;
  std::int64_t slotsUsed_ = 0;  // slots used on the page since the last report
};
}  // namespace

bool marginsLeaveRoom(const ListingSettings& set) {
  return wrap16(set.charsPerLine - static_cast<long long>(set.rightMargin) - set.leftMargin) > 0;
}

std::variant<PreparedListing, Refusal> prepareListing(const ListingSettings& set,
                                                      const std::optional<FileIdentity>& outputDocument,
                                                      ListingOrigin origin, InputReading reading) {
  InputFile input(reading.blockSize, reading.method);
  if (const int error = set.standardInput ? input.openStandardInput() : input.open(set.fileName))
    return Refusal{Refusal::Reason::NotFound, error};
  if (isOutputDocument(input.file(), outputDocument)) return Refusal{Refusal::Reason::OutputDocument};
  // The menu reads keys from the terminal one by one: lines typed there
  // could never end the file.
  if (origin == ListingOrigin::Menu && input.isTerminal()) return Refusal{Refusal::Reason::Terminal};
  input.setEncoding(set.inputEncoding);
  ListingSettings listed = set;
  if (set.autoMargins == Toggle::On) {
    input.makeRereadable();  // a pipe or FIFO is read once, into a copy
    listed = scanAutoMargins(set, input);
    input.rewind();
  }
  if (!marginsLeaveRoom(listed)) return Refusal{Refusal::Reason::NoRoom};
  input.atEnd();  // the first read, which fails before the document is touched when it fails
  return PreparedListing{std::move(input), std::move(listed)};
}

ListingResult runListing(PreparedListing& listing, Document& doc, ProgressSink& progress, ListingPaths paths) {
  const bool latin1 = listing.input.encoding() != InputEncoding::Bytes;
  return ListingJob(listing.settings, doc, progress, paths, latin1).run(listing.input);
}

}  // namespace kvl
