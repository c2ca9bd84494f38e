/*
 * Turns a ListingSettings record into what the menu and a listing need from it: display texts, the
 * page in points, characters per line, lines per page and pitch. Font lookups go through
 * effectiveFont to a row of FontTable, whose width factor then drives metricsOf and pitchOf.
 * Nothing is cached between calls, and applyDefaults is the one function that writes to the
 * record.
 */
#include "settings/settings.h"

#include "settings/ascii_case.h"

#include <algorithm>
#include <cmath>

namespace kvl {

namespace {
// Width factors rounded to 40-bit significands (numerator, power of two).
constexpr std::int64_t W500 = 549755813888, W554 = 609129441788, W556 = 611328465043,
                       W600 = 659706976666, W660 = 725677674332, W456 = 1002754604532,
                       W440 = 967570232443;
}  // namespace

// A font number is the row's position plus one, so reordering rows changes what a font setting
// means: the start values 1 and 7 pick Helvetica and Helvetica-Bold. Each shift belongs to its
// numerator: W456 with 41 gives 0.456, with 40 it would give 0.912.
const std::array<FontEntry, FontCount> FontTable = {{
    {"Helvetica", W556, 40, false},
    {"Times-Roman", W500, 40, false},
    {"Courier", W600, 40, true},
    {"Helvetica-Oblique", W556, 40, false},
    {"Times-Italic", W500, 40, false},
    {"Courier-Oblique", W600, 40, true},
    {"Helvetica-Bold", W556, 40, false},
    {"Times-Bold", W500, 40, false},
    {"Courier-Bold", W600, 40, true},
    {"Helvetica-BoldOblique", W556, 40, false},
    {"Times-BoldItalic", W500, 40, false},
    {"Courier-BoldOblique", W600, 40, true},
    {"AvantGarde-Book", W554, 40, false},
    {"AvantGarde-BookOblique", W554, 40, false},
    {"AvantGarde-Demi", W554, 40, false},
    {"AvantGarde-DemiOblique", W554, 40, false},
    {"Bookman-Demi", W660, 40, false},
    {"Bookman-DemiItalic", W660, 40, false},
    {"Bookman-Light", W660, 40, false},
    {"Bookman-LightItalic", W660, 40, false},
    {"Helvetica-Narrow", W456, 41, false},
    {"Helvetica-Narrow-Bold", W456, 41, false},
    {"Helvetica-Narrow-Oblique", W456, 41, false},
    {"Helvetica-Narrow-BoldOblique", W456, 41, false},
    {"NewCenturySchlbk-Roman", W556, 40, false},
    {"NewCenturySchlbk-Bold", W556, 40, false},
    {"NewCenturySchlbk-Italic", W556, 40, false},
    {"NewCenturySchlbk-BoldItalic", W556, 40, false},
    {"Palatino-Roman", W500, 40, false},
    {"Palatino-Bold", W500, 40, false},
    {"Palatino-Italic", W500, 40, false},
    {"Palatino-BoldItalic", W500, 40, false},
    {"ZapfChancery-MediumItalic", W440, 41, false},
    {"Helvetica-Condensed", W456, 41, false},
    {"Helvetica-Condensed-Bold", W456, 41, false},
    {"Helvetica-Condensed-Oblique", W456, 41, false},
    {"Helvetica-Condensed-BoldObl", W456, 41, false},
}};

namespace {
// The trailing blank makes both texts three characters long, so either one written over the other
// covers it.
constexpr std::string_view OnOffTexts[] = {"On ", "Off"};
constexpr std::string_view OutputTargetTexts[] = {"Printer", "Disk File: Output.ps"};
constexpr std::string_view PageFormatTexts[] = {"Portrait ", "Landscape"};

// Any value other than 1 shows as value 2.
template <typename Coded>
std::string_view codedText(const std::string_view (&texts)[2], Coded value) {
  return texts[static_cast<std::int16_t>(value) == 1 ? 0 : 1];
}
}  // namespace

std::string_view textOf(Toggle value) { return codedText(OnOffTexts, value); }
std::string_view textOf(OutputTarget value) { return codedText(OutputTargetTexts, value); }
std::string_view textOf(PageFormat value) { return codedText(PageFormatTexts, value); }

double FontEntry::widthFactor() const {
  return std::ldexp(static_cast<double>(widthNumerator), -widthShift);
}

int effectiveFont(int fontNumber) {
  return fontNumber >= 1 && fontNumber <= FontCount ? fontNumber : 1;
}

const FontEntry& fontEntry(int fontNumber) { return FontTable[effectiveFont(fontNumber) - 1]; }

bool isMonospaced(int fontNumber) { return fontEntry(fontNumber).monospaced; }

void applyDefaults(ListingSettings& s) {
  // Replaces the whole record, file names and command-line options included, so values set earlier
  // are lost.
  s = ListingSettings{};
}

int pageWidth(const ListingSettings& s) {
  const Paper& paper = paperOf(s.paper);
  return s.pageFormat == PageFormat::Landscape ? paper.height : paper.width;
}

int pageHeight(const ListingSettings& s) {
  const Paper& paper = paperOf(s.paper);
  return s.pageFormat == PageFormat::Landscape ? paper.width : paper.height;
}

PageMetrics metricsOf(const ListingSettings& s) {
  PageMetrics metrics;
  if (s.fontSize != 0) {
    const long double usableWidth = pageWidth(s) - 18.0L;  // 594 or 774 points on Letter
    // The product is exact in the 64-bit significand; the quotient rounds once.
    const long double q =
        usableWidth / (static_cast<long double>(s.fontSize) * fontEntry(s.normalFont).widthFactor());
    long double chars = std::nearbyint(q);  // halves to even, the default rounding mode
    // Proportional fonts get 4 percent more characters and a second rounding. With the start
    // values on Letter, 594 / (12 * 0.556) is 89.03, so 89, and 89 * 1.04 = 92.56 gives 93;
    // 12-point Courier stays at 82.
    if (!isMonospaced(s.normalFont)) chars = std::nearbyint(chars * 1.04L);
    metrics.charsPerLine = wrap16(static_cast<long long>(chars));
  }
  // Whole lines only: 792 points at a spacing of 13 give 60. The zero test keeps the integer
  // division defined.
  metrics.linesPerPage = s.lineSpacing == 0 ? 0 : wrap16(pageHeight(s) / s.lineSpacing);
  return metrics;
}

long double pitchOf(const ListingSettings& s) {
  if (s.fontSize == 0) return 0.0L;
  // With 72 points to the inch, 12-point Courier at 0.6 takes 7.2 points a character, so 10 an
  // inch.
  return 72.0L / (static_cast<long double>(s.fontSize) * fontEntry(s.normalFont).widthFactor());
}

std::string spaces(int n) {
  // The sign is tested before the cast, which would turn -1 into a huge count and so into 255
  // blanks.
  return n <= 0 ? std::string() : std::string(std::min<std::size_t>(static_cast<std::size_t>(n), TextCapacity), ' ');
}

std::string_view shownName(std::string_view fileName) { return fileName.substr(0, std::min(fileName.size(), ShownNameLength)); }

bool namesPdfFile(std::string_view file) { return endsWithIgnoringCase(file, ".pdf"); }

// The result may point into set.fileName, so it must not outlive set or a change to that name.
std::string_view listedName(const ListingSettings& set) { return set.standardInput ? StandardInputName : set.fileName; }

}  // namespace kvl
