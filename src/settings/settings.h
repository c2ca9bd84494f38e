// The one record of listing settings, the font table and the page metrics
// derived from them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kvl {

// A two-valued setting: 1 is On, 2 is Off. The same 1/2 coding serves the
// output target and the page format.
using Toggle = std::int16_t;
constexpr Toggle On = 1;
constexpr Toggle Off = 2;

constexpr std::int16_t TargetPrinter = 1;
constexpr std::int16_t TargetDisk = 2;
constexpr std::int16_t Portrait = 1;
constexpr std::int16_t Landscape = 2;

// Capacities of the bounded texts that shape the output.
constexpr std::size_t FileNameCapacity = 45;
constexpr std::size_t TextCapacity = 255;

struct ListingSettings {
  std::int16_t fontSize = 12;          // points, both fonts
  std::int16_t lineSpacing = 12;       // points from one text line to the next
  Toggle pageFeed = On;                // On: break pages when full; Off: only at form feeds
  std::int16_t normalFont = 1;         // font number 1..37; drives the metrics
  std::int16_t boldFont = 7;           // font between ESC G and ESC H
  Toggle headerLine = On;              // page header line, while pageFeed is On
  std::int16_t outputTarget = TargetDisk;
  std::int16_t topBlankLines = 2;      // lines, while pageFeed is On
  std::int16_t bottomBlankLines = 0;   // lines kept free, while pageFeed is On
  Toggle autoMargins = Off;            // On: centre the longest line of the file
  std::int16_t leftMargin = 0;         // characters
  std::int16_t rightMargin = 0;        // characters
  std::int16_t pageFormat = Portrait;
  std::int16_t copies = 1;
  std::string fileName;                // capacity 45; the input file is bound to it
  bool goAndExit = false;              // list fileName at start-up, then end
  std::string leftPad;                 // blanks before every printed piece, capacity 255
  std::string rightPad;                // blanks after every printed piece, capacity 255
  std::int16_t promptRow = 23;         // menu prompt row; progress line is two below
  std::int16_t charsPerLine = 0;       // derived: recomputeCharsPerLine only
  std::int16_t linesPerPage = 0;       // derived: recomputeLinesPerPage only
};

// A width factor held exactly as numerator / 2^shift: a 40-bit significand.
struct FontEntry {
  std::string_view name;
  std::int64_t widthNumerator;
  int widthShift;

  double widthFactor() const;  // exact: the value fits a double's significand
};

constexpr int FontCount = 37;
extern const std::array<FontEntry, FontCount> FontTable;

// Font numbers outside 1..37 (only the command line can set them) are taken
// as font 1, Helvetica, everywhere: metrics, names and the trailer.
const FontEntry& fontEntry(int fontNumber);
int effectiveFont(int fontNumber);
bool isMonospaced(int fontNumber);  // the Courier family: 3, 6, 9, 12

extern const std::array<std::string_view, 2> OnOffTexts;
extern const std::array<std::string_view, 2> OutputTargetTexts;
extern const std::array<std::string_view, 2> PageFormatTexts;

// Display text of a coded setting; any value other than 1 shows as value 2.
std::string_view codedText(const std::array<std::string_view, 2>& table, int value);

void applyDefaults(ListingSettings& s);

// fontSize 0 gives charsPerLine 0 (a listing then stops at the margin check);
// negative sizes compute as written and give negative widths.
void recomputeCharsPerLine(ListingSettings& s);

// lineSpacing 0 gives linesPerPage 0; negative spacings divide as written.
void recomputeLinesPerPage(ListingSettings& s);

// Characters per inch, for display only; 0 for fontSize 0.
long double pitchOf(const ListingSettings& s);

// Signed 16-bit wrap-around, the arithmetic of every integer setting.
constexpr std::int16_t wrap16(long long v) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(v) & 0xFFFFu));
}

}  // namespace kvl
