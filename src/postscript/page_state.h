// Page counters, font switches, the page break and the progress line.
#pragma once

#include <cstdint>

namespace kvl {

struct Session;

struct PageState {
  // The page being filled. Counts up without wrapping, however long the listing.
  std::int64_t pageNumber = 1;
  // Slot of the next line; slot 1 is the top slot, at y = height - lineSpacing.
  std::int16_t lineOnPage = 1;
};

// "normalfont" for the normal font's number, "boldfont" for any other.
void writeFontSwitch(Session& s, int font);
void startNewPage(Session& s);
void showProgressPage(Session& s);

}  // namespace kvl
