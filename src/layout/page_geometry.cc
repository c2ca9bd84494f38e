#include "layout/page_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "layout/font_metrics.h"
#include "layout/glyph_encodings.h"
#include "layout/wrap.h"

namespace kvl {

namespace {
constexpr long double Scale = 0.98L;
// Where a line starts before its margin, in points, while automatic
// margins are Off.
constexpr long double LeftOffset = 18.0L;
// Room kept besides: a pen x is written to a tenth of a point, so it may lie
// 0.05 points from where it was measured, and a rasteriser may put a glyph's
// outline a little past its box.
constexpr long double Slack = 0.1L;

// The printable area, the line starts and the slots' y for the ink boxes
// of the listing's two fonts.
void fitInkToPrintableArea(const ListingSettings& set, bool latin1, PageGeometry& page) {
  page.inkRight = page.width;
  if (set.fontSize <= 0) {
    page.cannotFit = true;  // nothing is measured
    return;
  }
  const std::array<std::string_view, 256> glyphs = listingGlyphs(latin1);
  const ByteWidths normal = byteWidths(set.normalFont, glyphs), bold = byteWidths(set.boldFont, glyphs);
  const long double unit = set.fontSize / 1000.0L;  // points of 1/1000 of the size
  const long double left = std::min(normal.ink.left, bold.ink.left) * unit;
  const long double bottom = std::min(normal.ink.bottom, bold.ink.bottom) * unit;
  const long double right = std::max(normal.ink.right, bold.ink.right) * unit;
  const long double top = std::max(normal.ink.top, bold.ink.top) * unit;
  // The printable area in the drawing's points: the scale leaves the
  // bottom and left edges at the paper's.
  const long double inset = PrintableInset / Scale;
  page.inkRight = std::min<long double>(page.width, (page.width - PrintableInset) / Scale - Slack);
  const long double highest = (page.height - PrintableInset) / Scale - Slack;
  bool fits = true;

  const long double charWidth = static_cast<long double>(set.fontSize) * fontEntry(set.normalFont).widthFactor();
  const long double start = set.leftMargin * charWidth + (set.autoMargins == Toggle::On ? 0.0L : LeftOffset);
  const long double leftmost = inset - left + Slack;
  if (set.leftMargin >= 0) page.startShift = std::max(0.0L, leftmost - start);
  else fits = fits && start >= leftmost;
  // The text starts after the number column, which must leave it room.
  const long double textStart = start + numberColumn(set) * charWidth;
  fits = fits && textStart + page.startShift + right <= page.inkRight;

  if (set.lineSpacing > 0) {
    const long double excess = page.height - set.lineSpacing + top - highest;
    if (excess > 0) page.drop = wrap16(static_cast<long long>(std::ceil(excess)));
  } else {
    fits = false;
  }
  page.lowestY = wrap16(static_cast<long long>(std::ceil(inset - bottom + Slack)));
  // With page feed On the last slot, with it Off the first, must hold a line.
  const std::int16_t lowestSlot = set.pageFeed == Toggle::On ? page.lastSlot : std::int16_t{1};
  fits = fits && page.slotY(lowestSlot) >= page.lowestY && page.slotY(1) + top <= highest;
  // A page's first line of text, below its header and top blank lines,
  // must be on it too: a page always takes that line.
  if (set.pageFeed == Toggle::On) {
    const long long firstText = 1LL + (set.headerLine == Toggle::On ? 1 : 0) + std::max<int>(0, set.topBlankLines);
    fits = fits && page.slotY(wrap16(firstText)) >= page.lowestY;
  }
  if (fits) {
    page.inkInside = true;
  } else {
    // Listed as ever: the advances within the page, from its top.
    page.drop = 0;
    page.startShift = 0;
    page.inkRight = page.width;
    page.lowestY = 1;
    page.cannotFit = true;
  }
}
}  // namespace

PageGeometry pageGeometry(const ListingSettings& set, bool latin1, LayoutRules rules) {
  PageGeometry page;
  page.paper = paperOf(set.paper);
  page.rules = rules;
  page.turned = set.pageFormat == PageFormat::Landscape;
  page.turnedFirst = rules == LayoutRules::Sound;
  page.width = pageWidth(set);
  page.height = pageHeight(set);
  page.lineSpacing = set.lineSpacing;
  const PageMetrics metrics = metricsOf(set);
  page.charsPerLine = metrics.charsPerLine;
  const std::int16_t nineTenths = wrap16(wrap16(metrics.linesPerPage * 9LL) / 10);
  page.lastSlot = wrap16(nineTenths - static_cast<long long>(set.bottomBlankLines));
  page.sizeText = std::to_string(set.fontSize);
  page.sizeText.resize(std::min<std::size_t>(page.sizeText.size(), 3));
  page.inkRight = page.width;
  if (rules == LayoutRules::Sound) fitInkToPrintableArea(set, latin1, page);
  return page;
}

std::optional<int> textLinesPerPage(const ListingSettings& set, LayoutRules rules) {
  if (set.pageFeed == Toggle::Off) {
    if (set.lineSpacing <= 0) return std::nullopt;
    // The last slot whose y is at least the lowest a line may take.
    const PageGeometry page = pageGeometry(set, set.inputEncoding != InputEncoding::Bytes, rules);
    return std::max(1, (page.height - page.drop - page.lowestY) / set.lineSpacing);
  }
  const int firstText = 1 + (set.headerLine == Toggle::On ? 1 : 0) + std::max<int>(0, set.topBlankLines);
  return std::max(1, pageGeometry(set).lastSlot - firstText + 1);
}

SheetLayout sheetLayout(const PageGeometry& page) {
  SheetLayout sheet;
  const double margin = PrintableMargin;
  const double pageWidth = page.width, pageHeight = page.height;
  sheet.turned = !page.turned;
  if (sheet.turned) {
    const double width = page.paper.height - 2 * margin, height = page.paper.width - 2 * margin;
    const double half = width / 2;
    sheet.scale = std::min(half / pageWidth, height / pageHeight);
    for (int k = 0; k < 2; ++k) {
      sheet.x[k] = margin + k * half + (half - sheet.scale * pageWidth) / 2;
      sheet.y[k] = margin + (height - sheet.scale * pageHeight) / 2;
    }
  } else {
    const double width = page.paper.width - 2 * margin, height = page.paper.height - 2 * margin;
    const double half = height / 2;
    sheet.scale = std::min(width / pageWidth, half / pageHeight);
    for (int k = 0; k < 2; ++k) {
      sheet.x[k] = margin + (width - sheet.scale * pageWidth) / 2;
      sheet.y[k] = margin + (1 - k) * half + (half - sheet.scale * pageHeight) / 2;
    }
  }
  return sheet;
}

std::string pointsText(double points) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", points);
  std::string result(text);
  while (result.back() == '0') result.pop_back();
  if (result.back() == '.') result.pop_back();
  return result == "-0" ? "0" : result;
}

}  // namespace kvl
