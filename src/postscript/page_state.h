// Page counters, font switches and the lines that end a page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace kvl {

class OutputChannel;

struct PageState {
  // The page being filled. Counts up without wrapping, however long the listing.
  std::int64_t pageNumber = 1;
  // Slot of the next line; slot 1 is the top slot, at y = height - lineSpacing.
  std::int16_t lineOnPage = 1;
};

// "normalfont" for the normal font's number, "boldfont" for any other.
std::string_view fontSwitch(const ListingSettings& set, int font);
// That name as a line.
void writeFontSwitch(OutputChannel& out, const ListingSettings& set, int font);

// The classic frame's page break: ends the page and opens the next, in the
// normal font, inside the listing's own save level.
void writePageBreak(OutputChannel& out, const ListingSettings& set);

// The lines below each end in CR LF; a listing makes them once.

// "m" and "s", the procedures every drawn line calls.
std::string drawingProcedures();

// What a listing's pages draw with: the re-encoded copies of its fonts
// (when latin1; the re-encoding procedures must be defined), the normalfont
// and boldfont procedures, and the copies count.
std::string fontDefinitions(const ListingSettings& set, bool latin1);

// The 0.98 scale, and in landscape the turn of the page.
std::string pageTransform(const ListingSettings& set);

// The last slot a page may fill before it breaks by itself.
std::int16_t lastSlot(const ListingSettings& set);

// The lines of text a page holds with set: with page feed on, the slots
// from the first below the header line and the top blank lines to the last
// one the page may fill; with page feed off, the slots above the paper's
// bottom edge. At least 1: a page always takes its first line. None when
// nothing limits a page (page feed off and a spacing of 0 or less: pages
// end only at form feeds).
std::optional<int> textLinesPerPage(const ListingSettings& set);

// The y of a slot's line, in points: page height - lineSpacing * slot, in
// 16-bit arithmetic.
std::int16_t slotY(const ListingSettings& set, std::int16_t slot);

}  // namespace kvl
