#include "control/menu.h"

#include <algorithm>

#include "control/full_screen.h"
#include "control/list_file.h"
#include "control/session.h"
#include "os/signals.h"
#include "os/program_exit.h"
#include "postscript/render.h"

namespace kvl {

namespace {

constexpr std::size_t ScreenColumns = 80;
constexpr int ValueColumn = 36;
constexpr std::size_t ValueColumns = ScreenColumns - ValueColumn + 1;
constexpr int WaitColumn = 35;

std::string number(long long v) { return std::to_string(v); }

std::string fontSizeValue(const ListingSettings& set) {
  return number(set.fontSize) + "   (pitch = " + formatFixed1(pitchOf(set)) + ")    ";
}
std::string lineSpacingValue(const ListingSettings& set) {
  return number(set.lineSpacing) + "   (" + number(set.linesPerPage) + " lines per page)";
}

std::int16_t nextFont(std::int16_t font) { return static_cast<std::int16_t>(((font % 37) + 1) % 38); }

enum class Answer { None, Number, FileName };

// One row of the menu: the key that changes a setting, where the setting
// is shown and how, and what the key does to it.
struct MenuRow {
  int key;
  int row;
  std::string_view label;  // 35 characters: every value starts at column 36
  std::string (*value)(const ListingSettings&);
  int blanks;              // written after the value when a key rewrites it
  Answer answer = Answer::None;
  std::string_view prompt = {};                      // asked on the prompt row
  std::int16_t ListingSettings::*field = nullptr;    // where a number answer goes
  void (*change)(Session&) = nullptr;                // after the answer, or instead of one
  int alsoRewrites = 0;                              // the row of another value the key changes
};

void refresh(Session& s) { refreshMetrics(s.settings); }

const MenuRow MenuRows[] = {
    {'0', 4, "   0 := Font Size                : ", fontSizeValue, 0, Answer::Number,
     "   Enter new fontsize: ", &ListingSettings::fontSize, refresh},
    {'1', 5, "   1 := Line Spacing             : ", lineSpacingValue, 4, Answer::Number,
     "   Enter new linespacing: ", &ListingSettings::lineSpacing, refresh},
    {'2', 6, "   2 := Page Feed                : ",
     [](const ListingSettings& set) { return std::string(textOf(set.pageFeed)); }, 6, Answer::None, {}, nullptr,
     [](Session& s) { s.settings.pageFeed = flipped(s.settings.pageFeed); }},
    {'3', 7, "   3 := Normal Font              : ",
     [](const ListingSettings& set) { return std::string(fontEntry(set.normalFont).name); }, 19, Answer::None, {},
     nullptr,
     [](Session& s) {
       s.settings.normalFont = nextFont(s.settings.normalFont);
       refreshMetrics(s.settings);
     },
     4},
    {'4', 8, "   4 := Bold Font                : ",
     [](const ListingSettings& set) { return std::string(fontEntry(set.boldFont).name); }, 19, Answer::None, {},
     nullptr, [](Session& s) { s.settings.boldFont = nextFont(s.settings.boldFont); }},
    {'5', 9, "   5 := Header Line              : ",
     [](const ListingSettings& set) { return std::string(textOf(set.headerLine)); }, 6, Answer::None, {}, nullptr,
     [](Session& s) { s.settings.headerLine = flipped(s.settings.headerLine); }},
    {'6', 10, "   6 := Output Goes To           : ",
     [](const ListingSettings& set) { return std::string(textOf(set.outputTarget)); }, 18, Answer::None, {}, nullptr,
     [](Session& s) {
       s.settings.outputTarget = flipped(s.settings.outputTarget);
       reopenOutput(s.document, s.settings);
     }},
    {'7', 11, "   7 := Extra Top Blank Lines    : ",
     [](const ListingSettings& set) { return number(set.topBlankLines); }, 12, Answer::Number,
     "   Enter number of extra top spaces: ", &ListingSettings::topBlankLines},
    {'8', 12, "   8 := Extra Bottom Blank Lines : ",
     [](const ListingSettings& set) { return number(set.bottomBlankLines); }, 12, Answer::Number,
     "   Enter number of extra bottom spaces: ", &ListingSettings::bottomBlankLines},
    {'9', 13, "   9 := Automatic L/R Margins    : ",
     [](const ListingSettings& set) { return std::string(textOf(set.autoMargins)); }, 4, Answer::None, {}, nullptr,
     [](Session& s) { s.settings.autoMargins = flipped(s.settings.autoMargins); }},
    {'L', 14, "   L := Extra Left Margin        : ",
     [](const ListingSettings& set) { return number(set.leftMargin); }, 13, Answer::Number,
     "   Enter number of extra left margin spaces: ", &ListingSettings::leftMargin},
    {'R', 15, "   R := Extra Right Margin       : ",
     [](const ListingSettings& set) { return number(set.rightMargin); }, 13, Answer::Number,
     "   Enter number of extra right margin spaces: ", &ListingSettings::rightMargin,
     [](Session& s) { s.settings.rightPad = spaces(s.settings.rightMargin); }},
    {'P', 16, "   P := Page Format              : ",
     [](const ListingSettings& set) { return std::string(textOf(set.pageFormat)); }, 11, Answer::None, {}, nullptr,
     [](Session& s) {
       s.settings.pageFormat = flipped(s.settings.pageFormat);
       refreshMetrics(s.settings);
     },
     5},
    {'N', 17, "   N := Number of Copies         : ",
     [](const ListingSettings& set) { return number(set.copies); }, 13, Answer::Number,
     "   Enter number of copies: ", &ListingSettings::copies},
    {'F', 19, "   F := File Name                : ", [](const ListingSettings& set) { return set.fileName; }, 43,
     Answer::FileName, "   Enter name of file to list: "},
};

// The rows of the screen that no key changes.
constexpr std::string_view TitleRow = "Postscript File Listing Utility for Apple LaserWriter - Version 2.13";
constexpr std::string_view CommandsRow = "   G := GO       ESC,Q := QUIT       Z := Zeroize Output.ps";
constexpr int FirstNormalRow = 19;  // rows above it are drawn in low intensity

const MenuRow* rowOfKey(int key) {
  const auto* found = std::find_if(std::begin(MenuRows), std::end(MenuRows), [key](const MenuRow& r) { return r.key == key; });
  return found == std::end(MenuRows) ? nullptr : found;
}

const MenuRow* rowAt(int row) {
  const auto* found = std::find_if(std::begin(MenuRows), std::end(MenuRows), [row](const MenuRow& r) { return r.row == row; });
  return found == std::end(MenuRows) ? nullptr : found;
}

// A row's value as the screen shows it, in the 45 columns from the value
// column to the end of the row: a file name's first characters, with its
// control characters made visible.
std::string shownValue(Session& s, const MenuRow& r) { return s.console.shown(r.value(s.settings), ValueColumns); }

// Rewrites a row's value in place; the blanks blot out a longer old value.
void rewrite(Session& s, const MenuRow& r) {
  s.console.goTo(ValueColumn, r.row);
  s.console.write(shownValue(s, r) + spaces(r.blanks));
}

void writePrompt(Session& s, const MenuRow& r) {
  s.console.goTo(1, s.settings.promptRow);
  s.console.write(r.prompt);
}

// Asks on the prompt row. An answer that is no integer sounds the warning
// tone and is asked for again; the setting keeps its value until then.
// While the answer is typed the screen may be drawn again (a new window
// size, fg, Ctrl-L): the menu, the prompt, then the answer so far.
void ask(Session& s, const MenuRow& r) {
  writePrompt(s, r);
  // The echo keeps to the prompt row: one column is left free, so that the
  // cursor stays on the row.
  const AnswerField field{ScreenColumns - 1 - r.prompt.size(), [&s, &r] {
                            redrawMenu(s);
                            writePrompt(s, r);
                          }};
  if (r.answer == Answer::FileName) {
    s.settings.fileName = readTextLine(s.keyboard, FileNameCapacity, field);
    return;
  }
  for (;;) {
    if (const auto value = readInteger(s.keyboard, field)) {
      s.settings.*r.field = *value;
      return;
    }
    warningTone(s);
    s.console.goTo(1, s.settings.promptRow);
    s.console.clearToEndOfLine();
    writePrompt(s, r);
  }
}

}  // namespace

void quit(Session& s) {
  checkInterrupt();  // a document cut short by a signal gets no trailer
  finishDocument(s.document, s.settings);
  s.console.setIntensity(Intensity::Low);
  s.console.clearScreen();
  throw ProgramExit{exitcode::Ok, ""};
}

bool isCommandKey(int key) {
  return key == EscapeKey || key == 'G' || key == 'Q' || key == 'Z' || rowOfKey(key) != nullptr;
}

std::string noticeRow() {
  const std::string bar(17, '_');
  return "   " + bar + " " + MakerNotice + " " + bar;
}

void drawOptionPrompt(Session& s) {
  s.console.goTo(1, s.settings.promptRow);
  s.console.setIntensity(Intensity::Normal);
  s.console.writeLine("   Enter Option Choice" + spaces(48));
  s.console.goTo(ValueColumn, s.settings.promptRow);
}

void drawMenu(Session& s) {
  Console& c = s.console;
  c.clearScreen();
  c.setIntensity(Intensity::Low);
  for (int row = 1; row < s.settings.promptRow; ++row) {
    if (row == FirstNormalRow) c.setIntensity(Intensity::Normal);
    if (const MenuRow* r = rowAt(row)) c.writeLine(std::string(r->label) + shownValue(s, *r));
    else if (row == 1) c.writeLine(TitleRow);
    else if (row == 2) c.writeLine(noticeRow());
    else if (row == 21) c.writeLine(CommandsRow);
    else c.writeLine("");
  }
  drawOptionPrompt(s);
}

void handleMenuKey(Session& s, int key) {
  if (const MenuRow* r = rowOfKey(key)) {
    if (r->answer != Answer::None) ask(s, *r);
    if (r->change) r->change(s);
    rewrite(s, *r);
    if (r->alsoRewrites != 0) rewrite(s, *rowAt(r->alsoRewrites));
    drawOptionPrompt(s);
    return;
  }
  switch (key) {
    case 'G':
      if (!s.settings.fileName.empty()) listFromMenu(s);
      return;
    case 'Z':
      reopenOutput(s.document, s.settings);
      return;
    case EscapeKey:
    case 'Q':
      quit(s);
    default:
      return;
  }
}

void keyLoop(Session& s) {
  for (;;) {
    s.console.goTo(WaitColumn, s.settings.promptRow);
    int key;
    do {
      key = readMenuKey(s.keyboard);
      if (key == RedrawKey) {
        redrawMenu(s);
        s.console.goTo(WaitColumn, s.settings.promptRow);
      }
      if (key >= 'a' && key <= 'z') key = key - 'a' + 'A';
    } while (!isCommandKey(key));
    handleMenuKey(s, key);
  }
}

}  // namespace kvl
