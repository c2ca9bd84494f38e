// Drawing one line of listing text as PostScript show commands.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/byte_scan.h"
#include "postscript/ink_syntax.h"
#include "settings/settings.h"

namespace kvl {

class OutputChannel;

constexpr std::size_t PenXCapacity = 32;

// A pen x in points and as the text of a move command.
struct PenX {
  long double x = 0;
  std::uint8_t length = 0;  // of text; 0 while not worked out
  char text[PenXCapacity];
};

// The pen x where a segment starts and after each tab stop, for the font,
// size and margins of one listing. Each is a chain of roundings that costs
// more than the rest of a line, and lines keep starting at the same few
// columns: each is worked out once. Columns beyond the table use scratch.
class PenPositions {
 public:
  explicit PenPositions(const ListingSettings& set) : set_(set) {}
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
  std::array<PenX, Columns> starts_{};
  std::array<PenX, TabStops * Leads> tabs_{};
};

// The stop a tab at column (1-based) moves to: the next multiple of 8 at
// or after it. The text after the tab starts one column further on.
inline std::int16_t tabStop(std::int16_t tabColumn) { return wrap16(((tabColumn - 1) / 8 + 1) * 8); }

// Shared by the steps of one renderLine call.
struct LineDrawState {
  bool needsMoveTo = true;   // the next piece is preceded by "x y m"
  std::int16_t column = 1;   // 1-based character column of the text being drawn
  bool mayHoldTabs = true;   // false: renderLine found no tab in the line
  const char* yText = nullptr;  // y of the line in decimal, 4 bytes readable
  std::size_t yLength = 0;      // at most 4
  // penX of the next move: points, held to a 40-bit significand after every
  // step, and its text; set by drawSegment at the segment start and each tab.
  const PenX* pen = nullptr;
};

enum class LineDrawn { Drawn, PageBreak };

// Draws lines of one listing into out, spelled as ink says. REQUIRES: the
// settings stay as they are while the renderer is used.
class LineRenderer {
 public:
  LineRenderer(const ListingSettings& set, OutputChannel& out, const InkSyntax& ink = postScriptInk());

  // Draws line in the given slot of the page. A line holding a form feed
  // draws nothing and answers PageBreak: the caller breaks the page.
  LineDrawn renderLine(std::string_view line, std::int16_t slot);

  // Draws line in the slot as one piece from column 1, each byte a
  // character: tabs, form feeds, ESC G and ESC H are not acted on, and
  // every byte below 32 is written as its string escape, so that the line
  // (a page header holding a file name) keeps to its slot and to one line
  // of the document. For a line without such bytes, what renderLine draws.
  void renderLiteralLine(std::string_view line, std::int16_t slot);

  // renderLine of a text of 1 to 255 characters whose bytes the marks tell
  // (bit offset + i for text[i]) and after which ScanSlack bytes can be
  // read. Text with a form feed or an ESC is left to renderLine: false, and
  // nothing written.
  bool renderMarkedLine(std::string_view text, const ByteMarks& marks, std::size_t offset, std::int16_t slot);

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
  void drawSegment(std::string_view segment, LineDrawState& state);
  // literal: bytes below 32 are escaped too.
  void drawPiece(std::string_view piece, LineDrawState& state, bool literal = false);

  const ListingSettings& set_;
  PenPositions pens_;
  OutputChannel& out_;
  const InkSyntax ink_;
  const bool monospaced_;
  PenX scratch_;  // a pen beyond the tables of pens_
  SlotText farSlot_;  // a slot beyond KeptSlots
  std::array<SlotText, KeptSlots> slots_{};
};

// Spaces (32 only) at the start of text, counted within its first 127 characters.
std::int16_t countLeadingSpaces(std::string_view text);

// x in points, one decimal, halves away from zero, right-aligned in 5, a
// longer form whole. Returns the length written into text.
std::size_t formatPenX(char (&text)[PenXCapacity], long double x);
std::string formatFixed1(long double x);

// Rounds to a 40-bit significand, halves away from zero: how penX is stored.
long double roundTo40Bits(long double x);

}  // namespace kvl
