#include "settings/settings.h"

#include <cmath>

namespace kvl {

namespace {
// Width factors rounded to 40-bit significands (numerator, power of two).
constexpr std::int64_t W500 = 549755813888, W554 = 609129441788, W556 = 611328465043,
                       W600 = 659706976666, W660 = 725677674332, W456 = 1002754604532,
                       W440 = 967570232443;
}  // namespace

const std::array<FontEntry, FontCount> FontTable = {{
    {"Helvetica", W556, 40},
    {"Times-Roman", W500, 40},
    {"Courier", W600, 40},
    {"Helvetica-Oblique", W556, 40},
    {"Times-Italic", W500, 40},
    {"Courier-Oblique", W600, 40},
    {"Helvetica-Bold", W556, 40},
    {"Times-Bold", W500, 40},
    {"Courier-Bold", W600, 40},
    {"Helvetica-BoldOblique", W556, 40},
    {"Times-BoldItalic", W500, 40},
    {"Courier-BoldOblique", W600, 40},
    {"AvantGarde-Book", W554, 40},
    {"AvantGarde-BookOblique", W554, 40},
    {"AvantGarde-Demi", W554, 40},
    {"AvantGarde-DemiOblique", W554, 40},
    {"Bookman-Demi", W660, 40},
    {"Bookman-DemiItalic", W660, 40},
    {"Bookman-Light", W660, 40},
    {"Bookman-LightItalic", W660, 40},
    {"Helvetica-Narrow", W456, 41},
    {"Helvetica-Narrow-Bold", W456, 41},
    {"Helvetica-Narrow-Oblique", W456, 41},
    {"Helvetica-Narrow-BoldOblique", W456, 41},
    {"NewCenturySchlbk-Roman", W556, 40},
    {"NewCenturySchlbk-Bold", W556, 40},
    {"NewCenturySchlbk-Italic", W556, 40},
    {"NewCenturySchlbk-BoldItalic", W556, 40},
    {"Palatino-Roman", W500, 40},
    {"Palatino-Bold", W500, 40},
    {"Palatino-Italic", W500, 40},
    {"Palatino-BoldItalic", W500, 40},
    {"ZapfChancery-MediumItalic", W440, 41},
    {"Helvetica-Condensed", W456, 41},
    {"Helvetica-Condensed-Bold", W456, 41},
    {"Helvetica-Condensed-Oblique", W456, 41},
    {"Helvetica-Condensed-BoldObl", W456, 41},
}};

const std::array<std::string_view, 2> OnOffTexts = {"On ", "Off"};
const std::array<std::string_view, 2> OutputTargetTexts = {"Printer", "Disk File: Output.ps"};
const std::array<std::string_view, 2> PageFormatTexts = {"Portrait ", "Landscape"};

double FontEntry::widthFactor() const {
  return std::ldexp(static_cast<double>(widthNumerator), -widthShift);
}

int effectiveFont(int fontNumber) {
  return fontNumber >= 1 && fontNumber <= FontCount ? fontNumber : 1;
}

const FontEntry& fontEntry(int fontNumber) { return FontTable[effectiveFont(fontNumber) - 1]; }

bool isMonospaced(int fontNumber) {
  return fontNumber == 3 || fontNumber == 6 || fontNumber == 9 || fontNumber == 12;
}

std::string_view codedText(const std::array<std::string_view, 2>& table, int value) {
  return table[value == 1 ? 0 : 1];
}

void applyDefaults(ListingSettings& s) {
  s.goAndExit = false;
  s.normalFont = 1;
  s.boldFont = 7;
  s.outputTarget = TargetDisk;
  s.pageFeed = On;
  s.pageFormat = Portrait;
  s.fontSize = 12;
  s.lineSpacing = 12;
  recomputeCharsPerLine(s);
  s.linesPerPage = 792 / s.lineSpacing;
  s.headerLine = On;
  s.autoMargins = Off;
  s.topBlankLines = 2;
  s.bottomBlankLines = 0;
  s.leftMargin = 0;
  s.rightMargin = 0;
  s.copies = 1;
  s.rightPad.clear();
  s.leftPad.clear();
  s.promptRow = 23;
  s.fileName.clear();
}

void recomputeCharsPerLine(ListingSettings& s) {
  if (s.fontSize == 0) {
    s.charsPerLine = 0;
    return;
  }
  const long double usableWidth = s.pageFormat == Landscape ? 774.0L : 594.0L;
  // The product is exact in the 64-bit significand; the quotient rounds once.
  const long double q =
      usableWidth / (static_cast<long double>(s.fontSize) * fontEntry(s.normalFont).widthFactor());
  long double chars = std::nearbyint(q);  // halves to even, the default rounding mode
  if (!isMonospaced(s.normalFont)) chars = std::nearbyint(chars * 1.04L);
  s.charsPerLine = wrap16(static_cast<long long>(chars));
}

void recomputeLinesPerPage(ListingSettings& s) {
  const int height = s.pageFormat == Landscape ? 612 : 792;
  s.linesPerPage = s.lineSpacing == 0 ? 0 : wrap16(height / s.lineSpacing);
}

long double pitchOf(const ListingSettings& s) {
  if (s.fontSize == 0) return 0.0L;
  return 72.0L / (static_cast<long double>(s.fontSize) * fontEntry(s.normalFont).widthFactor());
}

}  // namespace kvl
