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

}  // namespace kvl
