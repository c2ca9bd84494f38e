// The one record of listing settings (what the user set), the font table
// and the page metrics derived from it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/paper.h"

namespace kvl {

// The two-valued settings keep the 1/2 coding of the menu and the command
// line: 1 is On, the printer, portrait; 2 is Off, the disk file, landscape.
enum class Toggle : std::int16_t { On = 1, Off = 2 };
enum class OutputTarget : std::int16_t { Printer = 1, Disk = 2 };
enum class PageFormat : std::int16_t { Portrait = 1, Landscape = 2 };
// What the document is written as.
enum class OutputFormat { PostScript, Pdf };
// Where a line too long for the page is cut: after the last character
// that fits, or after the last blank that does.
enum class WrapMode { Chars, Words };

// How the bytes of an input file become the characters listed: as they
// are, or decoded from one of the text encodings.
enum class InputEncoding { Bytes, Utf8, Latin1, Cp1252 };

// True for the encodings that take one byte for each character.
constexpr bool isSingleByte(InputEncoding encoding) {
  return encoding == InputEncoding::Latin1 || encoding == InputEncoding::Cp1252;
}

// Capacities of the bounded texts that shape the output.
constexpr std::size_t ShownNameLength = 45;     // of fileName, in the menu and the page header line
constexpr std::size_t FileNameCapacity = 4096;  // a path as long as the system takes
constexpr std::size_t TextCapacity = 255;
constexpr std::size_t ListedCharacters = 127;  // of each input line

// The disk file unless the command line names another.
constexpr const char* DefaultOutputFile = "output.ps";
// The disk file of a PDF document unless the command line names another.
constexpr const char* DefaultPdfFile = "output.pdf";
// The output file name that stands for standard output, as for most filters.
constexpr std::string_view StandardOutputName = "-";
// How a listing of standard input names it in its page header line.
constexpr std::string_view StandardInputName = "stdin";

struct ListingSettings {
  std::int16_t fontSize = 12;          // points, both fonts
  std::int16_t lineSpacing = 12;       // points from one text line to the next
  Toggle pageFeed = Toggle::On;        // On: break pages when full; Off: only at form feeds
  std::int16_t normalFont = 1;         // font number 1..37; drives the metrics
  std::int16_t boldFont = 7;           // font between ESC G and ESC H
  Toggle headerLine = Toggle::On;      // page header line, while pageFeed is On
  OutputTarget outputTarget = OutputTarget::Disk;
  std::int16_t topBlankLines = 2;      // lines, while pageFeed is On
  std::int16_t bottomBlankLines = 0;   // lines kept free, while pageFeed is On
  Toggle autoMargins = Toggle::Off;    // On: centre the longest line of the file
  std::int16_t leftMargin = 0;         // characters
  std::int16_t rightMargin = 0;        // characters
  PageFormat pageFormat = PageFormat::Portrait;
  PaperSize paper = PaperSize::Letter;  // the system's (main hands it down) or --paper='s
  std::int16_t copies = 1;
  InputEncoding inputEncoding = InputEncoding::Bytes;  // chosen at start-up, before any output
  OutputFormat outputFormat = OutputFormat::PostScript;  // from the command line only
  std::string fileName;                // the file to list, as typed, whole
  bool standardInput = false;          // list standard input instead of fileName (the command line's "-")
  std::string outputFile = DefaultOutputFile;  // the disk file, as typed; StandardOutputName: standard output
  std::string rightPad;                // blanks after every printed piece, capacity 255
  // From the command line only (long options), for every listing of the run.
  bool lineNumbers = false;            // each line's number in a column before it
  bool twoUp = false;                  // two pages a sheet
  bool fileDate = false;               // the header shows the file's modification time
  WrapMode wrap = WrapMode::Chars;
  // Derived for one listing: the digits of its number column (0 without
  // line numbers), worked out when the listing is prepared.
  std::int16_t numberDigits = 0;

  bool operator==(const ListingSettings&) const = default;
};

// A width factor held exactly as numerator / 2^shift: a 40-bit significand.
struct FontEntry {
  std::string_view name;
  std::int64_t widthNumerator;
  int widthShift;
  bool monospaced;  // every glyph one width: lines are cut by count alone

  double widthFactor() const;  // exact: the value fits a double's significand
};

constexpr int FontCount = 37;

// The values the command line and the menu take under kvl's own rules, the
// same for both (kvl 2.13's rules take any number): sizes and spacings up
// to 1000 points (a page is at most a few thousand long), lines and
// margins up to 1000, copies up to 999.
struct SettingRange {
  int low;
  int high;
};
constexpr SettingRange PointsRange{1, 1000};  // font size, line spacing
constexpr SettingRange LinesRange{0, 1000};   // extra blank lines
constexpr SettingRange MarginRange{0, 1000};  // characters
constexpr SettingRange FontRange{1, FontCount};
constexpr SettingRange CopiesRange{1, 999};
extern const std::array<FontEntry, FontCount> FontTable;

// Font numbers outside 1..37 (only the command line can set them) are taken
// as font 1, Helvetica, everywhere: metrics, names and the trailer.
const FontEntry& fontEntry(int fontNumber);
int effectiveFont(int fontNumber);
bool isMonospaced(int fontNumber);

// Display texts of the coded settings.
std::string_view textOf(Toggle value);
std::string_view textOf(OutputTarget value);
std::string_view textOf(PageFormat value);

// 1 becomes 2, 2 becomes 1.
template <typename Coded>
Coded flipped(Coded value) {
  return static_cast<std::int16_t>(value) == 1 ? static_cast<Coded>(2) : static_cast<Coded>(1);
}

// The start values.
void applyDefaults(ListingSettings& s);

// What the font, size, spacing, paper and format make of a page: worked
// out where it is used, never stored beside the settings.
struct PageMetrics {
  std::int16_t charsPerLine = 0;  // characters of the normal font a line holds
  std::int16_t linesPerPage = 0;  // lines of lineSpacing a page holds
};
// fontSize 0 gives charsPerLine 0 (a listing then stops at the margin check)
// and lineSpacing 0 gives linesPerPage 0; negative values compute as written.
PageMetrics metricsOf(const ListingSettings& s);

// Characters per inch, for display only; 0 for fontSize 0.
long double pitchOf(const ListingSettings& s);

// The page in points as the listing sees it, landscape turned: width 612
// and height 792 on Letter in portrait, 792 and 612 in landscape. The text
// may reach the page width (before the listing's 0.98 scale, which leaves
// the paper's edge free); lines start 18 points in.
int pageWidth(const ListingSettings& s);
int pageHeight(const ListingSettings& s);

// Signed 16-bit wrap-around, the arithmetic of every integer setting.
constexpr std::int16_t wrap16(long long v) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(v) & 0xFFFFu));
}

// n blanks: empty for n of 0 or less, at most 255.
std::string spaces(int n);

// The first ShownNameLength characters of a file name.
std::string_view shownName(std::string_view fileName);

// The name of what a listing of set lists, as its header line and the
// notes about it give it: fileName, or "stdin".
std::string_view listedName(const ListingSettings& set);

// Whether the disk file of set is standard output.
inline bool writesStandardOutput(const ListingSettings& set) { return set.outputFile == StandardOutputName; }

// Whether a file name ends in ".pdf", in any case.
bool namesPdfFile(std::string_view file);

// The disk file a document of set is written to when the command line
// names none: output.ps, or output.pdf for a PDF.
inline const char* defaultOutputFile(const ListingSettings& set) {
  return set.outputFormat == OutputFormat::Pdf ? DefaultPdfFile : DefaultOutputFile;
}

}  // namespace kvl
