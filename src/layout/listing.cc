#include "layout/listing.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "layout/page_geometry.h"
#include "layout/render.h"
#include "layout/wrap.h"
#include "text/text_encoding.h"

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
  // out: the writer's channel, the listing begun on page. (The job's own
  // state is handed to no writer, so that the bytes the renderer stores
  // are known not to change it.)
  ListingJob(const ListingSettings& set, const PageGeometry& page, PageWriter& writer, ByteChannel& out,
             ProgressSink& progress, const ListingLabels& labels, ListingPaths paths, bool latin1)
      : set_(textSettings(set)), frameSet_(set), geometry_(page), writer_(writer), out_(out), progress_(progress),
        renderer_(set_, page, out_, latin1, writer.ink()), stamp_(labels.dateStamp),
        fast_(paths == ListingPaths::Fast), onePieceLimit_(onePieceLimit(set_, page.charsPerLine)),
        classic_(page.rules == LayoutRules::Classic) {
    // The page header starts at the margin, the text after the number
    // column: the header is drawn by a renderer of its own.
    if (numbering_) numberRenderer_ = std::make_unique<LineRenderer>(frameSet_, page, out_, latin1, writer.ink());
    frame_ = numbering_ ? numberRenderer_.get() : &renderer_;
  }

  ListingResult run(TextSource& input) {
    writeProlog();
    wholeName_ = printedFileName(listedName(set_), input.encoding());
    pageName(listedName(set_), input);
    fileName_ = shownName(wholeName_);
    nameHoldsControls_ = std::any_of(wholeName_.begin(), wholeName_.end(),
                                     [](char c) { return static_cast<unsigned char>(c) < 32; });
    // The classic rules list the first 127 characters of a line.
    const std::size_t capacity = classic_ ? TextCapacity : std::string_view::npos;
    try {
      do {
        if (page_.lineOnPage == 1 && !pagePending_) writePageTop();
        listLine(input.nextLine(capacity));
      } while (!input.atEnd());
    } catch (...) {
      reportSlots();  // the screen shows what was listed before the end
      throw;
    }
    reportSlots();
    writeEpilog();
    return {cutLines_, page_.pageNumber, input.textAfterCtrlZ(), geometry_.cannotFit, {}};
  }

 private:
  // Lists line, whole (the classic rules: its first 127 characters), on
  // the page begun for it. Most lines are one piece
  // without form feed or ESC that the fonts' widths leave as it is: drawn
  // straight from the input's block, and so is each piece of a longer line
  // without a right pad, unless a form feed splits the line first.
  void listLine(const InputLine& line) {
    if (numbering_) {
      nextNumber();
      numberPending_ = true;
    }
    std::size_t size = line.text.size();
    if (size > ListedCharacters && classic_) {
      ++cutLines_;
      size = ListedCharacters;
    }
    std::string_view text(line.text.data(), size);  // size is at most the line's: no check, no call
    // A page waiting to be begun is begun for the line, unless a form feed
    // ends that page first (nextPage tells whether it asks for it).
    if (pagePending_) [[unlikely]] {
      if (size > 0 && text[0] == '\f') {
        listWithPages(text, line.pages);
        return;
      }
      beginNextPage();
    }
    if (line.pages != nullptr) [[unlikely]] {
      // Characters of further encodings of the fonts: the general way,
      // which the renderer draws a page at a time.
      listWithPages(text, line.pages);
      return;
    }
    // A line that would start a page for want of room waits for that page
    // until it is known that no form feed of it breaks the page first.
    if (fast_ && size <= onePieceLimit_ && (!roomWanted() || text.find('\f') == std::string_view::npos)) {
      // Every part of such a line is one piece by count: the renderer cuts
      // it where it passes the right edge, each part in a slot of its own.
      makeRoom();
      // The number goes before the text, in the slot the line's first
      // piece takes: this one, unless a form feed first breaks the page.
      if (numberPending_ && (size == 0 || text[0] != '\f')) drawNumber();
      if (size == 0) {
        nextSlot();
        return;
      }
      for (std::size_t drawn; (drawn = drawMarked(text, line, !words_)) > 0;) {
        nextSlot();
        if (drawn == text.size()) return;
        text.remove_prefix(drawn);
        makeRoom();
      }
    }
    if (fast_ && !words_ && set_.rightPad.empty() && text.find('\f') == std::string_view::npos) {
      // Pieces by count, each drawn straight from the line where it can be
      // and cut there where it passes the right edge; as wrapLine cuts them.
      while (!text.empty()) {
        PieceBounds bounds = pieceBounds(set_, geometry_.charsPerLine, text);
        makeRoom();
        if (numberPending_) drawNumber();
        const std::string_view piece = text.substr(0, bounds.shown);
        // Only the general way draws a piece longer than 255 characters.
        const std::size_t drawn = piece.empty() || piece.size() > TextCapacity ? 0 : drawMarked(piece, line, true);
        std::size_t kept = drawn;
        if (drawn == 0) {
          kept = renderer_.fittingLength(piece);
          draw(piece.substr(0, kept));
        }
        if (kept < bounds.shown) bounds = {kept, std::min(bounds.taken, kept)};
        nextSlot();
        text.remove_prefix(std::min(bounds.taken, text.size()));
      }
      return;
    }
    listText(text);
  }

  // listText of a line whose characters may have glyph pages (null: none).
  void listWithPages(std::string_view text, const std::uint8_t* pages) {
    if (pages == nullptr) {
      listText(text);
      return;
    }
    paged_ = {text.data(), pages, text.size()};
    renderer_.useGlyphPages(text.data(), pages, text.size());
    listText(text);
    renderer_.useGlyphPages(nullptr, nullptr, 0);
    paged_ = {};
  }

  // A piece of line, a view of its text, drawn from the line's marks; how
  // much of it the slot holds, 0 when it is not drawn.
  std::size_t drawMarked(std::string_view piece, const InputLine& line, bool mayCut) {
    const std::size_t offset = line.offset + static_cast<std::size_t>(piece.data() - line.text.data());
    return renderer_.renderMarkedLine(piece, *line.marks, offset, page_.lineOnPage, mayCut);
  }

  // A line is split at its form feeds: the text before each one ends its
  // page, and the text after the last starts the next page, after its page
  // top. With page feed off the line takes a slot on that page even when
  // nothing follows its form feed, so that a line of a form feed alone
  // prints as files made for that mode expect.
  void listText(std::string_view line) {
    const auto drawPiece = [this](std::string_view piece) { draw(piece); };
    std::size_t formFeed = line.find('\f');
    if (formFeed == std::string_view::npos) {
      wrap(line, drawPiece);
      return;
    }
    for (;;) {
      if (formFeed > 0) wrap(line.substr(0, formFeed), drawPiece);
      nextPage(PageEnd::FormFeed);
      line.remove_prefix(formFeed + 1);
      formFeed = line.find('\f');
      if (formFeed == std::string_view::npos) {
        if (!line.empty()) {
          wrap(line, drawPiece);
        } else if (set_.pageFeed == Toggle::Off) {
          // The slot is taken on the page to come, begun only if text follows.
          if (pagePending_) page_.lineOnPage = 2;
          else wrap(line, drawPiece);
        }
        return;
      }
    }
  }

  // Cuts text into pieces, each drawn by drawPiece in a slot of its own. The
  // slot is made ready before a piece is measured: a page break it needs
  // sets the normal font, whose widths the piece is then cut by.
  template <typename DrawPiece>
  void wrap(std::string_view text, DrawPiece&& drawPiece) {
    wrapLine(
        set_, geometry_.charsPerLine, text, buffer_,
        [this](std::string_view rest) {
          makeRoom();
          const std::size_t fitting = renderer_.fittingLength(rest);
          shown_ = {rest.data(), std::min(rest.size(), fitting)};
          return fitting;
        },
        [&](std::string_view piece) {
          makeRoom();
          if (numberPending_) drawNumber();
          const bool padded = paged_.pages != nullptr && piece.data() == buffer_.data() && !piece.empty();
          if (padded) [[unlikely]] {
            // A piece with its right pad: the pages of what it shows of the
            // line, then the pad's.
            pieceCopyPages_.assign(piece.size(), 0);
            const std::size_t from = static_cast<std::size_t>(shown_.data() - paged_.text);
            std::copy_n(paged_.pages + from, std::min({shown_.size(), piece.size(), paged_.size - from}),
                        pieceCopyPages_.begin());
            renderer_.useGlyphPages(piece.data(), pieceCopyPages_.data(), piece.size());
          }
          // A right pad is left out where it would start past the edge.
          if (geometry_.inkInside && !set_.rightPad.empty()) piece = piece.substr(0, renderer_.withoutBlanksPastEdge(piece));
          drawPiece(piece);
          if (padded) renderer_.useGlyphPages(paged_.text, paged_.pages, paged_.size);
          nextSlot();
        });
  }

  // With page feed off nothing but form feeds would end a page: a line whose
  // slot lies so low that its ink would pass the bottom of the printable
  // area (the classic rules: at or below the paper's bottom edge) starts the
  // next page, which has no page top in that mode. A page that holds
  // nothing yet is kept, whatever its slots' y.
  bool roomWanted() const {
    return pageFeedOff_ && page_.lineOnPage > 1 && geometry_.slotY(page_.lineOnPage) < geometry_.lowestY;
  }
  // Before a piece is drawn: its page is begun, and has room for it.
  void makeRoom() {
    if (pagePending_ || pageFeedOff_) [[unlikely]]
      makeRoomSlowly();
  }
  void makeRoomSlowly() {
    if (pagePending_) {
      beginNextPage();
    } else if (roomWanted()) {
      nextPage(PageEnd::Full);
      if (pagePending_) beginNextPage();
    }
  }

  void writeProlog() { writer_.beginPage(page_.pageNumber); }

  void writeEpilog() {
    // The header's renderer (the number column's, with line numbers) draws the name's pages.
    if (const std::uint64_t pages = renderer_.glyphPagesUsed() | frame_->glyphPagesUsed()) writer_.glyphPagesUsed(pages);
    if (!pagePending_) writer_.endPage();
    writer_.endListing();
  }

  // Draws line in the slot of the page; a form feed breaks the page instead.
  void draw(std::string_view line) {
    if (renderer_.renderLine(line, page_.lineOnPage) == LineDrawn::PageBreak) nextPage(PageEnd::FormFeed);
  }
  // A piece of the page header line, from the page's margin.
  void drawHeader(std::string_view line) {
    if (frame_->renderLine(line, page_.lineOnPage) == LineDrawn::PageBreak) nextPage(PageEnd::FormFeed);
  }

  // The one place a page ends. The next one is begun for what it will hold
  // (beginNextPage): a page whose listing ends first is never begun, so that
  // no page holds only its top. A page still waiting is begun first, as the
  // form feed that ends it asks for it. The classic rules begin the next
  // page at once.
  //
  // A form feed on a page that waits after a form feed asks for that page,
  // empty; on one that waits because the page before filled, it only ends
  // the page that filled, so that a file of full pages between form feeds
  // gets no empty pages.
  enum class PageEnd { Full, FormFeed };
  void nextPage(PageEnd end) {
    if (pagePending_) {
      if (end == PageEnd::Full || !pendingAfterFormFeed_) {
        pendingAfterFormFeed_ = end == PageEnd::FormFeed;
        return;
      }
      beginNextPage();
    }
    writer_.endPage();
    page_.lineOnPage = 1;
    pagePending_ = true;
    pendingAfterFormFeed_ = end == PageEnd::FormFeed;
    if (classic_) beginNextPage();
  }

  // The next page opens in the normal font at slot 1, with its page top.
  void beginNextPage() {
    pagePending_ = false;
    ++page_.pageNumber;
    writer_.beginPage(page_.pageNumber);
    renderer_.startPage();
    frame_->startPage();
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
    startProgressPage();
    if (set_.headerLine == Toggle::On && set_.pageFeed == Toggle::On) writePageHeaderLine();
    if (set_.topBlankLines > 0 && set_.pageFeed == Toggle::On) writeTopBlankLines();
  }

  void writePageHeaderLine() {
    const int divisor = isMonospaced(set_.normalFont) ? 4 : 2;
    const int pad = wrap16(geometry_.charsPerLine - 36LL - static_cast<long long>(fileName_.size())) / divisor;
    const std::string number = headerPageNumber(page_.pageNumber);
    std::string& line = header_;
    buildHeader(line, fileName_, pad, number);
    layNamePages(line, 0, fileName_.size(), HeaderLead.size());
    if (const HeaderForm form = headerForm(line, pad, number); form.pad != pad || form.shortened) {
      if (!form.shortened) {
        buildHeader(line, fileName_, form.pad, number);
        layNamePages(line, 0, fileName_.size(), HeaderLead.size());
      } else {
        std::string name = "...";
        name.append(std::string_view(wholeName_).substr(wholeName_.size() - form.tail));
        buildHeader(line, name, form.pad, number);
        layNamePages(line, wholeName_.size() - form.tail, wholeName_.size(), HeaderLead.size() + 3);
      }
    }
    // A name's codes are not acted on, and its line ends cannot end a line
    // of the document; a name without them is drawn as any line is.
    if (nameHoldsControls_) {
      frame_->renderLiteralLine(line, page_.lineOnPage);
    } else if (!headerWraps(line, number)) {
      drawHeader(line);
    } else {
      // Too long for the page even shortened: the sound rules wrap it, as
      // any line, so that its ink stays on the paper; a piece's last blanks
      // (pads) are left out, so that nothing is drawn past the edge.
      std::string_view rest = line;
      for (std::size_t kept; rest.size() > (kept = frame_->fittingLength(rest)); rest.remove_prefix(kept)) {
        const std::string_view piece = rest.substr(0, kept);
        drawHeader(piece.substr(0, std::max<std::size_t>(piece.find_last_not_of(' ') + 1, 1)));
        ++slotsUsed_;
        page_.lineOnPage = wrap16(page_.lineOnPage + 1);
      }
      drawHeader(rest);
    }
    if (!namePages_.empty()) frame_->useGlyphPages(nullptr, nullptr, 0);
    ++slotsUsed_;
    page_.lineOnPage = wrap16(page_.lineOnPage + 1);
  }

  // Whether the sound rules wrap the header line: the same for every page
  // whose number is as wide.
  bool headerWraps(std::string_view line, std::string_view number) {
    if (!geometry_.inkInside) return false;
    const std::int64_t numberUnits = frame_->normalUnits(number);
    if (wrapUnits_ != numberUnits) {
      wrapUnits_ = numberUnits;
      wraps_ = frame_->normalUnits(line) > frame_->lineRoom() && frame_->fittingLength(line) < line.size();
    }
    return wraps_;
  }

  // A name's characters beyond the fonts' encoding draw, and are measured,
  // as the text's are: the pages of wholeName_[from, to) laid under the
  // header line from at.
  void layNamePages(const std::string& line, std::size_t from, std::size_t to, std::size_t at) {
    if (namePages_.empty()) return;
    headerPages_.assign(line.size(), 0);
    for (std::size_t i = from; i < to && at + i - from < line.size(); ++i) headerPages_[at + i - from] = namePages_[i];
    frame_->useGlyphPages(line.data(), headerPages_.data(), line.size());
  }
  // The units of wholeName_[from, to) in the normal font, its pages' glyphs among them.
  std::int64_t nameUnits(std::size_t from, std::size_t to) const {
    const std::string_view name = std::string_view(wholeName_).substr(from, to - from);
    return frame_->normalUnits(name, namePages_.empty() ? nullptr : namePages_.data() + from);
  }

  // The name decoded as the text is, where a character of it has a glyph
  // page: the header then draws it as the text draws its characters.
  void pageName(std::string_view name, const TextSource& input) {
    namePages_.clear();
    if (input.encoding() != InputEncoding::Utf8 || input.pagedTable() == nullptr) return;
    std::string decoded(name.size(), '\0');
    std::vector<std::uint8_t> pages(name.size());
    MissingGlyphs uncounted;  // the text's, not the name's, are counted
    const ComposedStep step =
        composedLatin1FromUtf8(name, decoded.data(), uncounted, input.pagedTable(), pages.data(), true, input.placer());
    if (!step.paged) return;
    decoded.resize(step.made);
    pages.resize(step.made);
    wholeName_ = std::move(decoded);
    namePages_ = std::move(pages);
  }

  static constexpr std::string_view HeaderLead = "File: ";
  // The line up to its page number is the same from page to page: it is
  // kept, for the name and pad it was made for.
  void buildHeader(std::string& line, std::string_view name, int pad, std::string_view number) {
    if (headerLead_.empty() || pad != headerLeadPad_ || name != headerLeadName_) {
      const std::size_t blanks = pad <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(pad), TextCapacity);
      headerLeadName_.assign(name);
      headerLeadPad_ = pad;
      headerLead_.assign(HeaderLead);
      headerLead_.append(name);
      headerLead_.append(blanks, ' ');
      headerLead_.append(stamp_);
      headerLead_.append(blanks, ' ');
      headerLead_.append("Page ");
    }
    line.assign(headerLead_);
    line.append(number);
    if (line.size() > TextCapacity) line.resize(TextCapacity);
  }

  // A page header line that would pass the page's right edge: its pads
  // shrink, down to a blank each, then the name gives way to "..." and as
  // many of its last characters as leave room, so that the date and the
  // page number stay whole. Where "..." alone leaves no room for them, the
  // line cannot fit and is drawn as ever.
  struct HeaderForm {
    int pad;
    bool shortened;    // the name shows as "..." and its last characters
    std::size_t tail;  // that many
  };
  HeaderForm headerForm(std::string_view line, int pad, std::string_view number) {
    // The same for every page whose number is as wide.
    const std::int64_t numberUnits = frame_->normalUnits(number);
    if (headerFormUnits_ == numberUnits) return headerForm_;
    headerFormUnits_ = numberUnits;
    headerForm_ = {pad, false, 0};
    if (frame_->normalUnits(line) <= frame_->lineRoom() ||
        (geometry_.inkInside && !nameHoldsControls_ && frame_->fittingLength(line) == line.size()))
      return headerForm_;
    const std::int64_t blank = frame_->normalUnits(" ");
    const std::int64_t room = frame_->lineRoom() - frame_->normalUnits("File: ") -
                              frame_->normalUnits(stamp_) - frame_->normalUnits("Page ") - numberUnits;
    HeaderForm form{pad, false, 0};
    const std::int64_t nameRoom = room - nameUnits(0, fileName_.size());
    if (pad > 1 && blank > 0 && nameRoom >= 2 * blank) {
      form.pad = static_cast<int>(std::min<std::int64_t>(nameRoom / (2 * blank), pad));
    } else if (std::int64_t left = room - frame_->normalUnits("...") - 2 * blank; left >= 0) {
      // One blank each side of the date, also where the count left none.
      form = {1, true, 0};
      while (form.tail < wholeName_.size()) {
        left -= nameUnits(wholeName_.size() - form.tail - 1, wholeName_.size() - form.tail);
        if (left < 0) break;
        ++form.tail;
      }
    }
    headerForm_ = form;
    return form;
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
  // The first slot a line fills gets its number, drawn before the text
  // where that is known in time.
  void nextSlot() {
    if (numberPending_) drawNumber();
    page_.lineOnPage = wrap16(page_.lineOnPage + 1);
    ++slotsUsed_;
    if (set_.pageFeed == Toggle::On && geometry_.lastSlot < page_.lineOnPage) nextPage(PageEnd::Full);
    else if (page_.lineOnPage == 1) writePageTop();
  }

  // The line number, right-aligned before the number column's blank (the
  // text's column 0), in the normal font whatever font is in force.
  void drawNumber() {
    numberPending_ = false;
    renderer_.renderRightAligned(number_, page_.lineOnPage, 0);
  }

  // number_ counts up in decimal: 9 becomes 10.
  void nextNumber() {
    for (std::size_t i = number_.size(); i-- > 0;) {
      if (number_[i] != '9') {
        ++number_[i];
        return;
      }
      number_[i] = '0';
    }
    number_.insert(number_.begin(), '1');
  }

  // The text's settings: the number column is in its left margin.
  const ListingSettings set_;  // a copy of its own, which no writer is handed
  const ListingSettings frameSet_;  // the settings as given: the header
  const bool numbering_ = frameSet_.numberDigits > 0;
  const bool words_ = set_.wrap == WrapMode::Words;
  const PageGeometry geometry_;  // the settings do not change during the listing
  PageWriter& writer_;
  ByteChannel& out_;
  PageState page_;
  ProgressSink& progress_;
  LineRenderer renderer_;  // the text
  std::unique_ptr<LineRenderer> numberRenderer_;
  LineRenderer* frame_ = nullptr;  // the header: renderer_ without line numbers
  std::string number_ = "0";  // of the line being listed
  bool numberPending_ = false;  // the line's number is not drawn yet
  const std::string_view stamp_;
  const bool fast_;  // lines that allow it are drawn straight from the input
  const std::size_t onePieceLimit_;  // the longest line drawn straight
  const bool pageFeedOff_ = set_.pageFeed == Toggle::Off;
  const bool classic_;  // kvl 2.13's rules: lines cut at 127, every page begun at once
  bool pagePending_ = false;  // the last page has ended; the next is not yet begun
  bool pendingAfterFormFeed_ = false;  // a form feed, not a full page, ended the last
  std::string buffer_;  // a piece with its right pad (capacity 255)
  // The line being listed when its characters have glyph pages; what the
  // last piece fitted shows of it; the pages of buffer_.
  struct PagedLine {
    const char* text = nullptr;
    const std::uint8_t* pages = nullptr;
    std::size_t size = 0;
  } paged_;
  std::string_view shown_;
  std::vector<std::uint8_t> pieceCopyPages_;
  std::string header_;  // the page header line
  std::vector<std::uint8_t> headerPages_;  // its glyph pages, when the name has some
  std::vector<std::uint8_t> namePages_;    // of wholeName_'s characters; empty when none has a page
  std::string headerLead_, headerLeadName_;  // its start before the number, for that name
  int headerLeadPad_ = 0;                    // and pad
  std::string wholeName_;  // the file name as printed
  std::string fileName_;  // as the header line shows it
  bool nameHoldsControls_ = false;  // bytes below 32 in the name
  std::int64_t headerFormUnits_ = -1;  // the page number's units headerForm_ holds for
  HeaderForm headerForm_{};
  std::int64_t wrapUnits_ = -1;  // the page number's units wraps_ holds for
  bool wraps_ = false;
  std::int64_t cutLines_ = 0;
  std::int64_t slotsUsed_ = 0;  // slots used on the page since the last report
};
}  // namespace

bool marginsLeaveRoom(const ListingSettings& set) {
  return wrap16(metricsOf(set).charsPerLine - static_cast<long long>(set.rightMargin) - set.leftMargin -
                numberColumn(set)) > 0;
}

ListingSettings textSettings(const ListingSettings& set) {
  ListingSettings text = set;
  text.leftMargin = wrap16(set.leftMargin + static_cast<long long>(numberColumn(set)));
  return text;
}

std::int16_t numberDigitsFor(std::int64_t lines) {
  return static_cast<std::int16_t>(std::max<std::size_t>(4, std::to_string(std::max<std::int64_t>(lines, 1)).size()));
}


ListingResult runListing(TextSource& text, const ListingSettings& set, PageWriter& writer, ProgressSink& progress,
                         const ListingLabels& labels, ListingPaths paths, LayoutRules rules) {
  const bool latin1 = text.encoding() != InputEncoding::Bytes;
  const PageGeometry page = pageGeometry(set, latin1, rules);
  ByteChannel& out = writer.beginListing(set, page, latin1, labels.title);
  return ListingJob(set, page, writer, out, progress, labels, paths, latin1).run(text);
}

}  // namespace kvl
