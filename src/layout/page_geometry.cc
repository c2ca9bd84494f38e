#include "layout/page_geometry.h"

#include <algorithm>
#include <cstdio>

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
