// Drawing one line of listing text as runs of ink, spelled as the page
// writer says.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "layout/font_metrics.h"
#include "layout/page_geometry.h"
#include "layout/page_writer.h"
#include "settings/settings.h"
#include "text/byte_channel.h"
#include "text/byte_scan.h"

namespace kvl {

constexpr std::size_t PenXCapacity = 32;

// A pen x in points and as the text of a move command, and in width units
// (1/1000 of the font size, 0 for a size of 0 or less): rounded up where
// text drawn from it starts, rounded down where text before it must end.
struct PenX {
  long double x = 0;
  std::uint8_t length = 0;  // of text; 0 while not worked out
  char text[PenXCapacity];
  std::int64_t startUnits = 0;
  std::int64_t stopUnits = 0;
};

// The pen x where a segment starts and after each tab stop, for the font,
// size and margins of one listing. Each is a chain of roundings that costs
// more than the rest of a line, and lines keep starting at the same few
// columns: each is worked out once. Columns beyond the table use scratch.
class PenPositions {
 public:
  // shift: points every line start and tab stop moves right (PageGeometry::startShift).
  PenPositions(const ListingSettings& set, long double shift) : set_(set), shift_(shift) {}
  const PenX& segmentStart(std::int16_t column, PenX& scratch) {
    if (column >= 1 && column <= Columns && starts_[column - 1].length != 0) return starts_[column - 1];
    return workOutStart(column, scratch);
  }
  // lead: the spaces after the tab, counted only for proportional fonts.
  const PenX& afterTab(std::int16_t stop, std::int16_t lead, PenX& scratch) {
    const int index = stop / 8 - 1;
    if (stop % 8 == 0 && index >= 0 && index < TabStops && lead >= 0 && lead < Leads &&
        tabs_[index * Leads + lead].length != 0)
      return tabs_[index * Leads + lead];
    return workOutTab(stop, lead, scratch);
  }

 private:
  const PenX& workOutStart(std::int16_t column, PenX& scratch);
  const PenX& workOutTab(std::int16_t stop, std::int16_t lead, PenX& scratch);
  static constexpr int Columns = 256;  // segment starts 1..256
  static constexpr int TabStops = 32;  // stops 8..256
  static constexpr int Leads = 8;      // 0..7 spaces after a tab
  const ListingSettings& set_;
  const long double shift_;
  std::array<PenX, Columns> starts_{};
  std::array<PenX, TabStops * Leads> tabs_{};
};

// Spaces (32 only) at the start of text, counted within its first 127 characters.
std::int16_t countLeadingSpaces(std::string_view text);

// The stop a tab at column (1-based) moves to: the next multiple of 8 at
// or after it. The text after the tab starts one column further on.
inline std::int16_t tabStop(std::int16_t tabColumn) { return wrap16(((tabColumn - 1) / 8 + 1) * 8); }

// Shared by the steps of one walk over a line.
struct LineDrawState {
  bool needsMoveTo = true;   // the next piece is preceded by "x y m"
  std::int16_t column = 1;   // 1-based character column of the text being drawn
  bool mayHoldTabs = true;   // false: renderLine found no tab in the line
  const char* yText = nullptr;  // y of the line in decimal, 4 bytes readable
  std::size_t yLength = 0;      // at most 4
  // penX of the next move: points, held to a 40-bit significand after every
  // step, and its text; set by drawSegment at the segment start and each tab.
  const PenX* pen = nullptr;
  // The real pen, in width units of the fonts' own widths: where the last
  // piece drawn ends, and where its last glyph with ink ends (NoInk while
  // nothing with ink is drawn). Followed while the line needs it (tabs or
  // codes).
  static constexpr std::int64_t NoInk = std::numeric_limits<std::int64_t>::min();
  bool follow = false;
  bool bold = false;    // the bold font is in force
  bool drawnAny = false;  // a piece of the line was drawn
  std::int64_t penUnits = 0;
  std::int64_t inkUnits = NoInk;
  // Measuring: the line's first byte, and the place of the first character
  // whose ink would pass the right edge (npos while none does).
  const char* line = nullptr;
  std::size_t overflow = std::string_view::npos;
};

enum class LineDrawn { Drawn, PageBreak };

// A line is walked to be drawn, or to find where it passes the right edge.
enum class Walk { Draw, Measure };

// Draws lines of one listing into out, in the fonts' own widths: text after
// a tab never starts over text before it, and fittingLength tells where a
// line passes the page's right edge. The font in force carries from line to
// line, as in the document written, spelled as ink says. REQUIRES: the
// settings stay as they are while the renderer is used.
class LineRenderer {
 public:
  // latin1: the fonts are the prolog's re-encoded copies (a decoding mode).
  LineRenderer(const ListingSettings& set, const PageGeometry& page, ByteChannel& out, bool latin1,
               const InkSyntax& ink);

  // Draws line in the given slot of the page. A line holding a form feed
  // draws nothing and answers PageBreak: the caller breaks the page.
  LineDrawn renderLine(std::string_view line, std::int16_t slot);

  // A page was begun, in the normal font.
  void startPage() {
    bold_ = false;
    pagesSetUp_ = 0;
    fallbackSetUp_.reset();
  }
  // Whether the bold font is in force in the output.
  bool boldInForce() const { return bold_; }

  // Draws text (digits only, a line number) in the slot in the normal font so
  // that its pen ends where column endColumn starts (0: a column before the
  // line's); the bold font, when in force, is set again after it.
  void renderRightAligned(std::string_view text, std::int16_t slot, std::int16_t endColumn);

  // How many characters of the start of text (at least one when text is not
  // empty) draw as one line, in the font in force now, without ink past the
  // page's right edge. All of them for a font size of 0 or less.
  std::size_t fittingLength(std::string_view text);

  // Width units of text in the normal font, and those a line has from its
  // start to the right edge (text whose last character has ink fits when
  // its units are no more). Without measuring (size 0 or less) no text has
  // units and every line has room.
  // Text in the line useGlyphPages told is measured in its pages' widths;
  // pages, where given, are text's own (pages[i] of text[i]).
  std::int64_t normalUnits(std::string_view text) const;
  std::int64_t normalUnits(std::string_view text, const std::uint8_t* pages) const;
  std::int64_t lineRoom() const { return measured_ ? lineRoom_ : 0; }

  // The glyph pages of the line being listed (pages[i] of text[i], 0 for
  // the fonts' encoding), for the pieces of it drawn or measured until the
  // next call; null: none. A piece with pages is drawn a run of one page
  // at a time, each page in its further encoding of the font in force and
  // measured in its glyphs' widths.
  void useGlyphPages(const char* text, const std::uint8_t* pages, std::size_t size) {
    pagedText_ = pages != nullptr ? text : nullptr;
    pagedPages_ = pages;
    pagedSize_ = size;
  }
  // The pages drawn with since the listing began: bit 2 (page - 1) + bold.
  std::uint64_t glyphPagesUsed() const { return pagesUsed_; }
  // How much of piece, a line from its start in the font in force, to draw
  // so that no blank at its end starts past the right edge, where the ink
  // ends (a rasteriser's bounding box counts a blank's origin). The whole
  // piece where it holds a tab or an ESC, or nothing is measured.
  std::size_t withoutBlanksPastEdge(std::string_view piece) const;

  // Draws line in the slot as one piece from column 1, each byte a
  // character: tabs, form feeds, ESC G and ESC H are not acted on, and
  // every byte below 32 is written as its string escape, so that the line
  // (a page header holding a file name) keeps to its slot and to one line
  // of the document. For a line without such bytes, what renderLine draws.
  void renderLiteralLine(std::string_view line, std::int16_t slot);

  // renderLine of a text of 1 to 255 characters whose bytes the marks tell
  // (bit offset + i for text[i]) and after which ScanSlack bytes can be
  // read; returns how many characters of it the slot holds. Where the text
  // passes the right edge, the slot holds the characters before the first
  // that does (at least one), when mayCut, as fittingLength would cut it.
  // Text with a form feed or an ESC, text after a tab that would start
  // over the text before, and a cut without mayCut are left to renderLine:
  // 0, and nothing written.
  std::size_t renderMarkedLine(std::string_view text, const ByteMarks& marks, std::size_t offset, std::int16_t slot,
                               bool mayCut = true);

 private:
  // Slots whose y texts and line starts are kept; the others are worked out
  // at each use (only far below the page bottom).
  static constexpr int KeptSlots = 1024;
  static constexpr std::size_t LineStartCapacity = 40;
  // Room for a move and for the end of a show, with the 8 bytes each
  // fixed text is copied in.
  static constexpr std::size_t MoveRoom = 8 + PenXCapacity + 1 + 4 + 8;
  static constexpr std::size_t ShowEndRoom = 8;
  // The start of a line's first move in one slot: the pen of column 1, its
  // y and the text after it ("x y m ("), or the y text alone (length 0: not
  // yet worked out).
  struct SlotText {
    std::uint8_t yLength = 0;
    std::uint8_t startLength = 0;  // 0: the pen of column 1 is too long for start
    char y[8];
    char start[LineStartCapacity];
  };
  const SlotText& slotText(std::int16_t slot);
  void workOutSlot(std::int16_t slot, SlotText& text);
  char* copyMarked(char* p, const char* base, const ByteMarks& marks, std::size_t from, std::size_t to) const;
  char* writeMove(char* p, const PenX& pen, const char* y, std::size_t yLength) const;
  // The one right-edge fit of a piece without tabs or codes drawn from the
  // line's start in the font in force: how much of it (at least one
  // character) keeps its ink within the page. weighable: ScanSlack bytes
  // can be read after it, so the bound of its bytes' weights may settle it.
  [[gnu::noinline]] std::size_t plainLength(std::string_view text, bool weighable);
  // The one tab rule: text after a tab to stop starts at the stop, and in a
  // proportional font half a blank further on for each blank it starts
  // with.
  const PenX& penAfterTab(std::int16_t stop, std::string_view text) {
    const std::int16_t lead = monospaced_ || text.empty() || text[0] != ' ' ? 0 : countLeadingSpaces(text);
    return pens_.afterTab(stop, lead, scratch_);
  }
  // The weights of the text the marks tell, in the font in force, summed
  // along it from base: the weight of base[a, b) for from <= a <= b <= end
  // is the 16-bit difference of sums[b] and sums[a]. Null for a line apart
  // from others that ask.
  const std::uint16_t* weightsBefore(const ByteMarks& marks, const char* base, std::size_t from, std::size_t end) {
    const RunningWeights& running = running_[bold_];
    if (running.serial == marks.serial() && running.text == base && from >= running.from && end <= running.to)
      return running.sums.data();
    return addUpTo(marks, base, from, end);
  }
  [[gnu::noinline]] const std::uint16_t* addUpTo(const ByteMarks& marks, const char* base, std::size_t from,
                                                 std::size_t end);
  // A piece of a tabbed line drawn from startUnits whose units may pass
  // limit, where it must end: its size when it fits, npos when the text
  // after it (at the tab stop nextStop, 0 for none) would start over its
  // ink, or the index of its first glyph past the right edge. weighFirst:
  // its weight may settle that it fits.
  [[gnu::noinline]] std::size_t piecePlace(std::string_view piece, std::int64_t startUnits, std::int64_t limit,
                                           std::int16_t nextStop, bool weighFirst);
  // renderMarkedLine of a line with tabs, apart: the common line without
  // keeps a short entry.
  [[gnu::noinline]] std::size_t renderTabbedLine(std::string_view text, const ByteMarks& marks, std::size_t offset,
                                                 const SlotText& slotStart, bool mayCut, std::size_t tabs);
  // codes: the line may hold ESC G or ESC H.
  template <Walk mode>
  void walkLine(std::string_view line, bool codes, LineDrawState& state);
  template <Walk mode>
  void drawSegment(std::string_view segment, LineDrawState& state);
  // literal: bytes below 32 are escaped too.
  template <Walk mode>
  void drawPiece(std::string_view piece, LineDrawState& state, bool literal = false);
  // One show of text at the state's pen, a move first where one is due,
  // every character escaped (literal: bytes below 32 too), built in the
  // channel's buffer. The caller flushes.
  void writeShow(std::string_view text, const LineDrawState& state, bool literal);
  // Selects a page of the font in force (0: the font itself) in the output.
  void selectPage(std::uint8_t page, bool bold);
  // The same of codes shown as two-byte glyph ids, a hex string.
  void writeHexShow(std::string_view text, const LineDrawState& state);
  template <Walk mode>
  void switchFont(int font, LineDrawState& state);
  // The pages of piece, when it lies in the line useGlyphPages told and
  // holds a character of a page; else null.
  const std::uint8_t* pagesOf(std::string_view piece) const {
    if (pagedText_ == nullptr || piece.data() < pagedText_ || piece.data() + piece.size() > pagedText_ + pagedSize_)
      return nullptr;
    const std::uint8_t* pages = pagedPages_ + (piece.data() - pagedText_);
    for (std::size_t i = 0; i < piece.size(); ++i)
      if (pages[i] != 0) return pages;
    return nullptr;
  }
  // drawPiece of a piece with pages.
  template <Walk mode>
  void drawPagedPiece(std::string_view piece, const std::uint8_t* pages, LineDrawState& state, bool literal);
  // The widths and ink of the codes of a page of a font (0: the fonts'
  // encoding), looked up a character at a time.
  struct PageTables {
    const std::uint32_t* width = nullptr;
    const bool* inked = nullptr;
  };
  PageTables pageTables(bool bold, std::uint8_t page) const {
    const PageTables& tables = pageTables_[bold][page];
    if (tables.width != nullptr) [[likely]]
      return tables;
    return buildPageTables(bold, page);
  }
  std::uint32_t pageWidth(bool bold, std::uint8_t page, char code) const {
    return pageTables(bold, page).width[static_cast<unsigned char>(code)];
  }
  [[gnu::noinline]] PageTables buildPageTables(bool bold, std::uint8_t page) const;
  // The first index of text at which the ink passes the right edge; npos
  // when none does.
  std::size_t overflowOf(std::string_view text);
  // Where the tab stop at column stop ends the text before it.
  std::int64_t stopUnits(std::int16_t stop) {
    if (stop > 0 && stop < KeptStops * 8 && stop % 8 == 0) return stopTable_[static_cast<std::size_t>(stop / 8)];
    return farStopUnits(stop);
  }
  std::int64_t farStopUnits(std::int16_t stop);
  // The index of the first glyph with ink of text, drawn from startUnits,
  // that passes the right edge; npos when none does.
  std::size_t pastEdge(std::string_view text, std::int64_t startUnits, bool bold) const;
  // Where the ink of text ends, drawn so that its pen ends at units;
  // inked, when given, tells whether any glyph of it has ink.
  std::int64_t inkOf(std::string_view text, bool bold, std::int64_t units, bool* inked = nullptr) const;
  // The first tab stop from stop on that lies at least a blank beyond
  // units.
  std::int16_t stopBeyond(std::int64_t units, bool bold, std::int16_t stop);
  // Text after a tab starts at its stop, or, where that is not a blank
  // beyond the text before, at the first tab stop at least a blank beyond
  // it: beyond its pen, the blanks before the tab included (the classic
  // rules: beyond its ink, where the ink has passed the stop).
  bool mustClear(const LineDrawState& state, std::int64_t stopAt) const {
    if (!penClears_) return state.inkUnits > stopAt;
    return state.drawnAny && state.penUnits + widths_[state.bold].width[' '] > stopAt;
  }
  std::int64_t clearOf(const LineDrawState& state) const { return penClears_ ? state.penUnits : state.inkUnits; }
  // The width units of text in one font, a lookup and an addition a byte.
  std::int64_t unitsOf(std::string_view text, bool bold) const {
    const std::uint32_t* width = widths_[bold].width.data();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    // Four sums shorten the chain of additions.
    std::uint64_t a = 0, b = 0, c = 0, d = 0;
    std::size_t i = 0;
#if defined(__clang__)
#pragma clang loop vectorize(disable)
#endif
    for (; i + 4 <= n; i += 4) {
      a += width[p[i]];
      b += width[p[i + 1]];
      c += width[p[i + 2]];
      d += width[p[i + 3]];
    }
    switch (n - i) {
      case 3: c += width[p[i + 2]]; [[fallthrough]];
      case 2: b += width[p[i + 1]]; [[fallthrough]];
      case 1: a += width[p[i]]; break;
      default: break;
    }
    return static_cast<std::int64_t>(a + b + c + d);
  }

  const ListingSettings& set_;
  const PageGeometry page_;
  PenPositions pens_;
  ByteChannel& out_;
  const InkSyntax ink_;
  const bool monospaced_;
  PenX scratch_;  // a pen beyond the tables of pens_
  PenX stopScratch_;  // a tab stop beyond them
  PenX alignedPen_;   // where the last right-aligned text started
  std::int64_t alignedUnits_ = -1;  // its units and end column
  std::int16_t alignedEnd_ = 0;
  std::int64_t digitWidth_ = -1;  // of each digit of the normal font, -1 where they differ
  SlotText farSlot_;  // a slot beyond KeptSlots
  std::array<SlotText, KeptSlots> slots_{};
  // The fonts' widths: [0] the normal font, [1] the bold one.
  const std::array<ByteWidths, 2> widths_;
  const bool measured_;        // the font size is above 0
  bool bold_ = false;          // the bold font is in force in the output
  const bool penClears_;       // the sound rules' tab rule (clearOf)
  // A right pad's blanks that would start past the edge are not drawn
  // (inside the printable area; only the general way draws padded lines).
  const bool trimsPads_;
  // Where ink must end, in width units, rounded down; rightEdge_ is where
  // the advances must end so that no glyph's ink passes inkEdge_ (less
  // the most any glyph's ink reaches past its advance).
  std::int64_t inkEdge_ = 0;
  std::int64_t rightEdge_ = 0;
  std::int64_t lineStartUnits_ = 0;  // where a line starts
  std::int64_t lineRoom_ = 0;  // units from a line's start to the right edge
  int widest_ = 0;             // the widest byte of both fonts
  std::size_t quickFit_ = 0;   // a line without tabs of no more characters fits
  bool lastPassed_ = false;    // the last line plainLength followed passed the edge
  // stopTable_[k] is stopUnits(8 k) for the stops 8 to 8 (KeptStops - 1);
  // limitTable_[k] is where the text before that stop must end: the stop or
  // the right edge, whichever comes first; limitTable_[0] is the right edge,
  // where the last piece of a line must end.
  static constexpr int KeptStops = 129;
  std::array<std::int64_t, KeptStops> stopTable_{};
  std::array<std::int64_t, KeptStops> limitTable_{};
  // Each font's widths in steps of weightScale_ units, rounded up: their
  // sums over a line's pieces bound the pieces' units.
  std::int64_t weightScale_ = 1;
  std::array<ByteWeights, 2> weights_;
  // The running sums of each font's weights along the text last drawn
  // from, while its marks tell that text: the weight of a piece of a line
  // is two lookups. sums[i] is the weight of text[from, i), for i from
  // from to to.
  struct RunningWeights {
    std::uint64_t serial = 0;
    const char* text = nullptr;
    std::size_t from = 0, to = 0;
    std::size_t lastEnd = SIZE_MAX;  // of the last line that asked
    std::vector<std::uint16_t> sums;
  };
  std::array<RunningWeights, 2> running_;
  // The line whose glyph pages useGlyphPages told, the widths of each
  // page (built at first use), the pages drawn with, and those whose setup
  // the page being drawn has had.
  const char* pagedText_ = nullptr;
  const std::uint8_t* pagedPages_ = nullptr;
  std::size_t pagedSize_ = 0;
  mutable std::array<std::vector<ByteWidths>, 2> pageWidths_;  // of the glyph pages, built at first use
  // Of every page, set at its first use: a fallback page's are its own,
  // which grow as it fills.
  mutable std::array<std::array<PageTables, 256>, 2> pageTables_{};
  std::uint64_t pagesUsed_ = 0;
  std::uint64_t pagesSetUp_ = 0;
  // The fallback pages the page being drawn has set up.
  std::bitset<FallbackPages::LastPage + 1> fallbackSetUp_;
  // The places of the tabs of the line being drawn.
  std::array<std::uint8_t, TextCapacity + 1> tabAt_{};
};


// x in points, one decimal, halves away from zero, right-aligned in 5, a
// longer form whole. Returns the length written into text.
std::size_t formatPenX(char (&text)[PenXCapacity], long double x);
std::string formatFixed1(long double x);

// Rounds to a 40-bit significand, halves away from zero: how penX is stored.
long double roundTo40Bits(long double x);

}  // namespace kvl
