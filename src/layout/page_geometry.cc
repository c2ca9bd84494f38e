#include "layout/page_geometry.h"

#include <algorithm>

namespace kvl {

PageGeometry pageGeometry(const ListingSettings& set) {
  PageGeometry page;
  page.paper = paperOf(set.paper);
  page.turned = set.pageFormat == PageFormat::Landscape;
  page.width = pageWidth(set);
  page.height = pageHeight(set);
  page.lineSpacing = set.lineSpacing;
  const PageMetrics metrics = metricsOf(set);
  page.charsPerLine = metrics.charsPerLine;
  const std::int16_t nineTenths = wrap16(wrap16(metrics.linesPerPage * 9LL) / 10);
  page.lastSlot = wrap16(nineTenths - static_cast<long long>(set.bottomBlankLines));
  page.sizeText = std::to_string(set.fontSize);
  page.sizeText.resize(std::min<std::size_t>(page.sizeText.size(), 3));
  return page;
}

std::optional<int> textLinesPerPage(const ListingSettings& set) {
  if (set.pageFeed == Toggle::Off) {
    if (set.lineSpacing <= 0) return std::nullopt;
    return std::max(1, (pageHeight(set) - 1) / set.lineSpacing);  // the last slot whose y is above 0
  }
  const int firstText = 1 + (set.headerLine == Toggle::On ? 1 : 0) + std::max<int>(0, set.topBlankLines);
  return std::max(1, pageGeometry(set).lastSlot - firstText + 1);
}

}  // namespace kvl
