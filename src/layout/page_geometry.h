// The page a listing is laid out on, worked out once per listing, and the
// counters of the page being filled.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace kvl {

// The rules a listing is laid out by. Sound: every line whole, its ink
// inside the paper's printable area, pages begun only for what they hold.
// Classic: kvl 2.13's, byte for byte: lines cut at 127 characters, the
// glyphs' advances kept within the page, a landscape page turned after the
// scale, a page begun whenever the last one ends.
enum class LayoutRules { Sound, Classic };

// How far from the paper's edges ink stays under the sound rules, in
// points on the paper: the imageable area of the generic PostScript
// printer, as most printers and CUPS's filters clip.
constexpr long double PrintableInset = 12.0L;

// What both formats spell alike: the paper, the scale of the drawing, the
// turn of a landscape page, the room for text and the line slots.
struct PageGeometry {
  Paper paper;  // portrait, as the paper is fed
  LayoutRules rules = LayoutRules::Sound;
  // The drawing is scaled by 0.98, which leaves the paper's edge free.
  std::string_view scale = "0.98";
  // Landscape: the drawing is turned a quarter counterclockwise and moved
  // right by the paper's width: before the scale under the sound rules, so
  // that the spare room lies at the top and the right as on a portrait
  // page; after it under the classic ones.
  bool turned = false;
  bool turnedFirst = false;
  // The page as the listing sees it, turned in landscape, in points before
  // the scale: text may reach the width; lines start 18 points in.
  int width = 0;
  int height = 0;
  std::int16_t lineSpacing = 0;  // points from one slot to the next
  std::int16_t charsPerLine = 0;  // characters of the normal font a line holds (metricsOf)
  // The last slot a page may fill before it breaks by itself.
  std::int16_t lastSlot = 0;
  // The font size as the fonts are scaled: three characters at most, so
  // that 1200 is 120.
  std::string sizeText;

  // Where the ink of the fonts' glyphs may reach, worked out from their ink
  // boxes when inkInside (the sound rules, on settings that let every
  // glyph fit): the slots move down by drop points where the top slot's
  // ink would pass the top of the printable area, line starts move right
  // by startShift points where a glyph's ink would pass its left side, ink
  // ends at inkRight, and with page feed Off a line's slot is used while
  // its y is at least lowestY. Otherwise the advances are kept within the
  // page, as ever.
  bool inkInside = false;
  std::int16_t drop = 0;
  long double startShift = 0;
  long double inkRight = 0;
  std::int16_t lowestY = 1;
  // The sound rules on settings that cannot fit at all (sizes too large
  // for the page, negative margins): listed as ever, said once.
  bool cannotFit = false;

  // The y of a slot's line, in points: height - drop - lineSpacing * slot,
  // in 16-bit arithmetic; slot 1 is the top slot.
  std::int16_t slotY(std::int16_t slot) const {
    return wrap16(height - drop - static_cast<long long>(lineSpacing) * slot);
  }
};

// latin1: the listing draws decoded text in the fonts' re-encoded copies.
PageGeometry pageGeometry(const ListingSettings& set, bool latin1 = false, LayoutRules rules = LayoutRules::Sound);

// The lines of text a page holds with set: with page feed on, the slots
// from the first below the header line and the top blank lines to the last
// one the page may fill; with page feed off, the slots whose line keeps its
// ink above the bottom of the printable area (the classic rules: above the
// paper's bottom edge). At least 1: a page always takes its first line.
// None when nothing limits a page (page feed off and a spacing of 0 or
// less: pages end only at form feeds).
std::optional<int> textLinesPerPage(const ListingSettings& set, LayoutRules rules = LayoutRules::Sound);


// Marks stay this many points inside the paper's edge.
constexpr int PrintableMargin = 12;

// Two pages a sheet (--2up): each page as it is alone, scaled to fit half
// the sheet's printable area and centred there. Portrait pages lie side by
// side on the paper turned as a landscape page is, the first on the left;
// landscape pages (whose own turn is dropped) one above the other on the
// paper as it is fed, the first on top.
struct SheetLayout {
  bool turned = false;  // the sheet is turned a quarter counterclockwise, as a landscape page
  double scale = 1;     // of each page, before its own scale
  double x[2] = {};     // where each page's origin lies on the sheet, in points
  double y[2] = {};
};
SheetLayout sheetLayout(const PageGeometry& page);

// A number of points as PostScript and PDF take it: at most 4 decimals,
// no trailing zeros.
std::string pointsText(double points);

struct PageState {
  // The page being filled. Counts up without wrapping, however long the listing.
  std::int64_t pageNumber = 1;
  // Slot of the next line; slot 1 is the top slot, at y = height - lineSpacing.
  std::int16_t lineOnPage = 1;
};

}  // namespace kvl
