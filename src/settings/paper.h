// The papers a listing can be laid out for, every one libpaper knows, and
// the rules by which the system's paper is chosen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kvl {

// A paper by its place in Papers, from 1: Letter and A4 come first.
enum class PaperSize : std::int16_t { Letter = 1, A4 = 2 };

// A paper: its name, as DSC comments, the menu and the page request spell
// it (--paper= and the system's configuration take it in any case, as
// libpaper does), and its size in whole points, portrait.
struct Paper {
  std::string_view name;
  int width;
  int height;
};

// libpaper's papers, in its order after the two first; its sizes rounded to
// whole points, as PostScript tools give them (A4 595 x 842).
inline constexpr Paper Papers[] = {
    {"Letter", 612, 792},    {"A4", 595, 842},       {"Note", 612, 792},         {"Legal", 612, 1008},
    {"Executive", 522, 756}, {"HalfLetter", 396, 612}, {"HalfExecutive", 378, 522}, {"11x17", 792, 1224},
    {"Statement", 396, 612}, {"Folio", 612, 936},    {"Quarto", 610, 780},       {"10x14", 720, 1008},
    {"Ledger", 1224, 792},   {"Tabloid", 792, 1224}, {"A0", 2384, 3370},         {"A1", 1684, 2384},
    {"A2", 1191, 1684},      {"A3", 842, 1191},      {"A5", 420, 595},           {"A6", 298, 420},
    {"A7", 210, 298},        {"A8", 147, 210},       {"A9", 105, 147},           {"A10", 74, 105},
    {"B0", 2835, 4008},      {"B1", 2004, 2835},     {"B2", 1417, 2004},         {"B3", 1001, 1417},
    {"B4", 709, 1001},       {"B5", 499, 709},       {"B6", 354, 499},           {"B7", 249, 354},
    {"B8", 176, 249},        {"B9", 125, 176},       {"B10", 88, 125},           {"C2", 1298, 1837},
    {"C3", 918, 1298},       {"C4", 649, 918},       {"C5", 459, 649},           {"C6", 323, 459},
    {"C7", 230, 323},        {"C8", 162, 230},       {"DL", 312, 624},           {"Comm10", 297, 684},
    {"Monarch", 279, 540},   {"ArchE", 2592, 3456},  {"ArchD", 1728, 2592},      {"ArchC", 1296, 1728},
    {"ArchB", 864, 1296},    {"ArchA", 648, 864},    {"FLSA", 612, 936},         {"FLSE", 612, 936},
    {"CSheet", 1224, 1584},  {"DSheet", 1584, 2448}, {"ESheet", 2448, 3168},
};

// A paper out of range is Letter.
const Paper& paperOf(PaperSize size);
// The paper of a name in any case ("a4", "LETTER", "archa"); none for another name.
std::optional<PaperSize> paperNamed(std::string_view name);
// The paper nearest a size in millimetres (the locale's), the first of equals.
PaperSize paperNearest(int widthMm, int heightMm);

// What libpaper reads, besides the locale.
constexpr const char* PaperSizeVariable = "PAPERSIZE";
constexpr const char* PaperConfVariable = "PAPERCONF";
constexpr const char* SystemPaperFile = "/etc/papersize";

// The paper name a paper configuration file's text holds: its first word,
// blanks and comments (from "#" to the line's end) skipped before it;
// empty when there is none.
std::string_view configuredPaperName(std::string_view text);

// The system's paper as libpaper would find it, read by main (src/os).
struct PaperSources {
  std::optional<std::string> variable = {};  // PAPERSIZE, set and not empty
  std::string fileName = {};                 // the configuration file: PAPERCONF's, else SystemPaperFile
  std::optional<std::string> fileText = {};  // its text; none when it cannot be read
  // The locale's paper (LC_PAPER), width and height in millimetres; none
  // for the C and POSIX locales, which name no one's paper.
  std::optional<std::pair<int, int>> localeMillimetres = {};
};

// The system's paper, or why a name found is refused (complaint, naming
// where it was found).
struct PaperChoice {
  std::optional<PaperSize> paper = PaperSize::Letter;
  std::string complaint;
};

// PAPERSIZE, else the configuration file's name, else the locale's paper,
// else Letter. A name libpaper does not know is refused, as libpaper's own
// tools refuse it, rather than listed on a paper nobody asked for.
PaperChoice chooseSystemPaper(const PaperSources& sources);

// Why a paper name from where is refused: "WHERE: "NAME" is not a paper size; ...".
std::string unknownPaperText(std::string_view where, std::string_view name);

}  // namespace kvl
