#include "control/menu.h"

#include "control/command_line.h"
#include "control/full_screen.h"
#include "control/session.h"
#include "postscript/listing.h"
#include "postscript/render.h"

namespace kvl {

namespace {

constexpr int ValueColumn = 36;
constexpr int WaitColumn = 35;

constexpr const char* FontSizeLabel = "   0 := Font Size                : ";
constexpr const char* LineSpacingLabel = "   1 := Line Spacing             : ";
constexpr const char* FileNamePrompt = "   Enter name of file to list: ";

std::string number(long long v) { return std::to_string(v); }

std::string fontSizeValue(const ListingSettings& set) {
  return number(set.fontSize) + "   (pitch = " + formatFixed1(pitchOf(set)) + ")    ";
}

std::string lineSpacingValue(const ListingSettings& set) {
  return number(set.lineSpacing) + "   (" + number(set.linesPerPage) + " lines per page)";
}

void flip(std::int16_t& value) { value = value == 1 ? 2 : 1; }

std::int16_t nextFont(std::int16_t font) { return static_cast<std::int16_t>(((font % 37) + 1) % 38); }

void writeAt(Session& s, int row, const std::string& text) {
  s.console.goTo(ValueColumn, row);
  s.console.write(text);
}

// The keys that ask for a number on the prompt row.
struct NumberPrompt {
  int key;
  const char* prompt;
  std::int16_t ListingSettings::*field;
  int row;
  int trailingBlanks;
};
constexpr NumberPrompt NumberPrompts[] = {
    {'0', "   Enter new fontsize: ", &ListingSettings::fontSize, 4, 0},
    {'1', "   Enter new linespacing: ", &ListingSettings::lineSpacing, 5, 0},
    {'7', "   Enter number of extra top spaces: ", &ListingSettings::topBlankLines, 11, 12},
    {'8', "   Enter number of extra bottom spaces: ", &ListingSettings::bottomBlankLines, 12, 12},
    {'L', "   Enter number of extra left margin spaces: ", &ListingSettings::leftMargin, 14, 13},
    {'R', "   Enter number of extra right margin spaces: ", &ListingSettings::rightMargin, 15, 13},
    {'N', "   Enter number of copies: ", &ListingSettings::copies, 17, 13},
};

void askPrompt(Session& s, const char* prompt) {
  s.console.goTo(1, s.settings.promptRow);
  s.console.write(prompt);
}

// While an answer is typed: the menu and the prompt again; the answer so
// far follows.
Redraw redrawWithPrompt(Session& s, const char* prompt) {
  return [&s, prompt] {
    redrawMenu(s);
    askPrompt(s, prompt);
  };
}

void handleNumberKey(Session& s, const NumberPrompt& p) {
  ListingSettings& set = s.settings;
  askPrompt(s, p.prompt);
  set.*p.field = readInteger(s.keyboard, redrawWithPrompt(s, p.prompt));
  switch (p.key) {
    case '0':
      recomputeCharsPerLine(set);
      writeAt(s, 4, fontSizeValue(set));
      break;
    case '1':
      recomputeLinesPerPage(set);
      writeAt(s, 5, lineSpacingValue(set) + "    ");
      break;
    case 'R':
      set.rightPad = spaces(set.rightMargin);
      [[fallthrough]];
    default:
      writeAt(s, p.row, number(set.*p.field) + spaces(p.trailingBlanks));
  }
  drawOptionPrompt(s);
}

}  // namespace

bool isCommandKey(int key) {
  if (key == EscapeKey) return true;
  if (key >= '0' && key <= '9') return true;
  switch (key) {
    case 'F': case 'G': case 'L': case 'N': case 'P': case 'Q': case 'R': case 'Z': return true;
    default: return false;
  }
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
  const ListingSettings& set = s.settings;
  Console& c = s.console;
  c.clearScreen();
  c.setIntensity(Intensity::Low);
  c.writeLine("Postscript File Listing Utility for Apple LaserWriter - Version 2.13");
  c.writeLine(noticeRow());
  c.writeLine("");
  c.writeLine(FontSizeLabel + fontSizeValue(set));
  c.writeLine(LineSpacingLabel + lineSpacingValue(set));
  c.writeLine(std::string("   2 := Page Feed                : ") + std::string(codedText(OnOffTexts, set.pageFeed)));
  c.writeLine(std::string("   3 := Normal Font              : ") + std::string(fontEntry(set.normalFont).name));
  c.writeLine(std::string("   4 := Bold Font                : ") + std::string(fontEntry(set.boldFont).name));
  c.writeLine(std::string("   5 := Header Line              : ") + std::string(codedText(OnOffTexts, set.headerLine)));
  c.writeLine(std::string("   6 := Output Goes To           : ") +
              std::string(codedText(OutputTargetTexts, set.outputTarget)));
  c.writeLine("   7 := Extra Top Blank Lines    : " + number(set.topBlankLines));
  c.writeLine("   8 := Extra Bottom Blank Lines : " + number(set.bottomBlankLines));
  c.writeLine(std::string("   9 := Automatic L/R Margins    : ") + std::string(codedText(OnOffTexts, set.autoMargins)));
  c.writeLine("   L := Extra Left Margin        : " + number(set.leftMargin));
  c.writeLine("   R := Extra Right Margin       : " + number(set.rightMargin));
  c.writeLine(std::string("   P := Page Format              : ") + std::string(codedText(PageFormatTexts, set.pageFormat)));
  c.writeLine("   N := Number of Copies         : " + number(set.copies));
  c.writeLine("");
  c.setIntensity(Intensity::Normal);
  c.writeLine("   F := File Name                : " + c.shown(set.fileName));
  c.writeLine("");
  c.writeLine("   G := GO       ESC,Q := QUIT       Z := Zeroize Output.ps");
  c.writeLine("");
  drawOptionPrompt(s);
}

void handleMenuKey(Session& s, int key) {
  ListingSettings& set = s.settings;
  for (const NumberPrompt& p : NumberPrompts) {
    if (p.key == key) {
      handleNumberKey(s, p);
      return;
    }
  }
  switch (key) {
    case '2':
      flip(set.pageFeed);
      writeAt(s, 6, std::string(codedText(OnOffTexts, set.pageFeed)) + spaces(6));
      break;
    case '3':
      set.normalFont = nextFont(set.normalFont);
      recomputeCharsPerLine(set);
      writeAt(s, 7, std::string(fontEntry(set.normalFont).name) + spaces(19));
      writeAt(s, 4, fontSizeValue(set));
      break;
    case '4':
      set.boldFont = nextFont(set.boldFont);
      writeAt(s, 8, std::string(fontEntry(set.boldFont).name) + spaces(19));
      break;
    case '5':
      flip(set.headerLine);
      writeAt(s, 9, std::string(codedText(OnOffTexts, set.headerLine)) + spaces(6));
      break;
    case '6':
      flip(set.outputTarget);
      reopenOutput(s);
      writeAt(s, 10, std::string(codedText(OutputTargetTexts, set.outputTarget)) + spaces(18));
      break;
    case '9':
      flip(set.autoMargins);
      writeAt(s, 13, std::string(codedText(OnOffTexts, set.autoMargins)) + spaces(4));
      break;
    case 'P':
      flip(set.pageFormat);
      recomputeCharsPerLine(set);
      recomputeLinesPerPage(set);
      writeAt(s, 16, std::string(codedText(PageFormatTexts, set.pageFormat)) + spaces(11));
      writeAt(s, 5, lineSpacingValue(set) + "    ");
      break;
    case 'F':
      askPrompt(s, FileNamePrompt);
      set.fileName = readTextLine(s.keyboard, FileNameCapacity, redrawWithPrompt(s, FileNamePrompt));
      writeAt(s, 19, s.console.shown(set.fileName) + spaces(43));
      break;
    case 'G':
      if (!set.fileName.empty()) {
        runListing(s);
        drawMenu(s);
      }
      return;
    case 'Z':
      reopenOutput(s);
      return;
    case EscapeKey:
    case 'Q':
      finishDocument(s);
    default:
      return;
  }
  drawOptionPrompt(s);
}

void keyLoop(Session& s) {
  for (;;) {
    s.console.goTo(WaitColumn, s.settings.promptRow);
    int key;
    do {
      key = readKey(s.keyboard);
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
