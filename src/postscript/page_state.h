// Page counters, font switches and the lines that end a page.
#pragma once

#include <cstdint>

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
void writeFontSwitch(OutputChannel& out, const ListingSettings& set, int font);

// Ends the page and opens the next, in the normal font.
void writePageBreak(OutputChannel& out, const ListingSettings& set);

// The last slot a page may fill before it breaks by itself.
std::int16_t lastSlot(const ListingSettings& set);

// The y of a slot's line, in points: page height - lineSpacing * slot, in
// 16-bit arithmetic.
std::int16_t slotY(const ListingSettings& set, std::int16_t slot);

}  // namespace kvl
