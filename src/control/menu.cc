#include "control/menu.h"

#include <algorithm>

#include "control/app.h"
#include "control/full_screen.h"
#include "control/messages.h"
#include "control/screen_progress.h"
#include "os/program_exit.h"
#include "os/signals.h"
#include "control/prepared_listing.h"
#include "layout/render.h"
#include "settings/ascii_case.h"
#include "settings/screen_layout.h"
#include "settings/version.h"
#include "text/text_encoding.h"

namespace kvl {

namespace {

std::string number(long long v) { return std::to_string(v); }

std::string fontSizeValue(const ListingSettings& set) {
  return number(set.fontSize) + "   (pitch = " + formatFixed1(pitchOf(set)) + ")    ";
}
std::string lineSpacingValue(const ListingSettings& set) {
  return number(set.lineSpacing) + "   (" + number(metricsOf(set).linesPerPage) + " lines per page)";
}

// The default file's name as the menu has always shown it.
std::string_view defaultFileShown(const ListingSettings& set) {
  return set.outputFormat == OutputFormat::Pdf ? "Output.pdf" : "Output.ps";
}

// The disk file by the name given to it (output.ps as the menu has always
// shown it), and the paper. With a name of the user's, the printer's text
// fills the field, so that the key 6 blots out the longest name.
std::string outputValue(const ListingSettings& set) {
  std::string text(textOf(set.outputTarget));
  const bool named = set.outputFile != defaultOutputFile(set);
  if (set.outputTarget == OutputTarget::Disk)
    text = "Disk File: " + (named ? set.outputFile : std::string(defaultFileShown(set)));
  text += ", " + std::string(paperOf(set.paper).name) + " paper";
  if (named && set.outputTarget == OutputTarget::Printer) text.resize(std::max(text.size(), ValueColumns), ' ');
  return text;
}

std::int16_t nextFont(std::int16_t font) { return static_cast<std::int16_t>(((font % 37) + 1) % 38); }

enum class Answer { None, Number, FileName };

void listFromMenu(App& app);

// One entry of the menu: a row no key changes (its text and what its value
// adds), a key that
// changes a setting shown on its row, or a command key, whose work is
// change. Rows above FirstNormalRow are drawn in low intensity.
struct MenuEntry {
  int key = 0;                  // 0: a row no key changes
  int row = 0;                  // 0: a command, listed on the commands row
  std::string_view text = {};   // a fixed row's text, or a setting's label of 35 characters
  std::string (*value)(const ListingSettings&) = nullptr;  // a setting as the row shows it
  int blanks = 0;               // written after the value when a key rewrites it
  Answer answer = Answer::None;
  std::string_view prompt = {};                    // asked on the prompt row
  std::int16_t ListingSettings::*field = nullptr;  // where a number answer goes
  void (*change)(App&) = nullptr;                  // after the answer, or instead of one
  int alsoRewrites = 0;                            // the row of another value the key changes
};

constexpr int FirstNormalRow = 19;

const std::string TitleRow = "Postscript File Listing Utility for Apple LaserWriter - Version " + std::string(Version);
const std::string NoticeRow = "   " + std::string(17, '_') + " " + MakerNotice + " " + std::string(17, '_');


// The input encoding in force, at the end of the title row.
std::string encodingAtTheEnd(const ListingSettings& set) {
  const std::string_view name = encodingName(set.inputEncoding);
  return spaces(static_cast<int>(ScreenColumns - TitleRow.size() - name.size())) + std::string(name);
}

const MenuEntry Menu[] = {
    {.row = 1, .text = TitleRow, .value = encodingAtTheEnd},
    {.row = 2, .text = NoticeRow},
    {.key = '0',
     .row = 4,
     .text = "   0 := Font Size                : ",
     .value = fontSizeValue,
     .answer = Answer::Number,
     .prompt = "   Enter new fontsize: ",
     .field = &ListingSettings::fontSize},
    {.key = '1',
     .row = 5,
     .text = "   1 := Line Spacing             : ",
     .value = lineSpacingValue,
     .blanks = 4,
     .answer = Answer::Number,
     .prompt = "   Enter new linespacing: ",
     .field = &ListingSettings::lineSpacing},
    {.key = '2',
     .row = 6,
     .text = "   2 := Page Feed                : ",
     .value = [](const ListingSettings& set) { return std::string(textOf(set.pageFeed)); },
     .blanks = 6,
     .change = [](App& app) { app.settings.pageFeed = flipped(app.settings.pageFeed); }},
    {.key = '3',
     .row = 7,
     .text = "   3 := Normal Font              : ",
     .value = [](const ListingSettings& set) { return std::string(fontEntry(set.normalFont).name); },
     .blanks = 19,
     .change =
         [](App& app) { app.settings.normalFont = nextFont(app.settings.normalFont); },
     .alsoRewrites = 4},
    {.key = '4',
     .row = 8,
     .text = "   4 := Bold Font                : ",
     .value = [](const ListingSettings& set) { return std::string(fontEntry(set.boldFont).name); },
     .blanks = 19,
     .change = [](App& app) { app.settings.boldFont = nextFont(app.settings.boldFont); }},
    {.key = '5',
     .row = 9,
     .text = "   5 := Header Line              : ",
     .value = [](const ListingSettings& set) { return std::string(textOf(set.headerLine)); },
     .blanks = 6,
     .change = [](App& app) { app.settings.headerLine = flipped(app.settings.headerLine); }},
    {.key = '6',
     .row = 10,
     .text = "   6 := Output Goes To           : ",
     .value = outputValue,
     .blanks = 18,
     .change =
         [](App& app) {
           app.settings.outputTarget = flipped(app.settings.outputTarget);
           app.document.reopen(app.settings, Document::Opening::AtFirstListing);
         }},
    {.key = '7',
     .row = 11,
     .text = "   7 := Extra Top Blank Lines    : ",
     .value = [](const ListingSettings& set) { return number(set.topBlankLines); },
     .blanks = 12,
     .answer = Answer::Number,
     .prompt = "   Enter number of extra top spaces: ",
     .field = &ListingSettings::topBlankLines},
    {.key = '8',
     .row = 12,
     .text = "   8 := Extra Bottom Blank Lines : ",
     .value = [](const ListingSettings& set) { return number(set.bottomBlankLines); },
     .blanks = 12,
     .answer = Answer::Number,
     .prompt = "   Enter number of extra bottom spaces: ",
     .field = &ListingSettings::bottomBlankLines},
    {.key = '9',
     .row = 13,
     .text = "   9 := Automatic L/R Margins    : ",
     .value = [](const ListingSettings& set) { return std::string(textOf(set.autoMargins)); },
     .blanks = 4,
     .change = [](App& app) { app.settings.autoMargins = flipped(app.settings.autoMargins); }},
    {.key = 'L',
     .row = 14,
     .text = "   L := Extra Left Margin        : ",
     .value = [](const ListingSettings& set) { return number(set.leftMargin); },
     .blanks = 13,
     .answer = Answer::Number,
     .prompt = "   Enter number of extra left margin spaces: ",
     .field = &ListingSettings::leftMargin},
    {.key = 'R',
     .row = 15,
     .text = "   R := Extra Right Margin       : ",
     .value = [](const ListingSettings& set) { return number(set.rightMargin); },
     .blanks = 13,
     .answer = Answer::Number,
     .prompt = "   Enter number of extra right margin spaces: ",
     .field = &ListingSettings::rightMargin,
     .change = [](App& app) { app.settings.rightPad = spaces(app.settings.rightMargin); }},
    {.key = 'P',
     .row = 16,
     .text = "   P := Page Format              : ",
     .value = [](const ListingSettings& set) { return std::string(textOf(set.pageFormat)); },
     .blanks = 11,
     .change =
         [](App& app) { app.settings.pageFormat = flipped(app.settings.pageFormat); },
     .alsoRewrites = 5},
    {.key = 'N',
     .row = 17,
     .text = "   N := Number of Copies         : ",
     .value = [](const ListingSettings& set) { return number(set.copies); },
     .blanks = 13,
     .answer = Answer::Number,
     .prompt = "   Enter number of copies: ",
     .field = &ListingSettings::copies},
    {.key = 'F',
     .row = 19,
     .text = "   F := File Name                : ",
     .value = [](const ListingSettings& set) { return set.fileName; },
     .blanks = 43,
     .answer = Answer::FileName,
     .prompt = "   Enter name of file to list: "},
    {.row = 21,
     .text = "   G := GO       ESC,Q := QUIT       Z := Zeroize ",
     .value = [](const ListingSettings& set) { return std::string(defaultFileShown(set)); }},
    {.key = 'G', .change = listFromMenu},
    {.key = EscapeKey, .change = quit},
    {.key = 'Q', .change = quit},
    // Z asks for the output now: output.ps is created or emptied at once.
    {.key = 'Z', .change = [](App& app) { app.document.reopen(app.settings); }},
};

const MenuEntry* entryOfKey(int key) {
  const auto* found = std::find_if(std::begin(Menu), std::end(Menu), [key](const MenuEntry& e) { return e.key == key; });
  return found == std::end(Menu) ? nullptr : found;
}

const MenuEntry* entryAt(int row) {
  const auto* found = std::find_if(std::begin(Menu), std::end(Menu), [row](const MenuEntry& e) { return e.row == row; });
  return found == std::end(Menu) ? nullptr : found;
}

// A setting as the screen shows it, in the 45 columns from the value column
// to the end of the row: a file name's first characters, with its control
// characters made visible.
std::string shownValue(const Console& console, const ListingSettings& set, const MenuEntry& e) {
  return console.shown(e.value(set), ValueColumns);
}

// Rewrites a setting in place; the blanks blot out a longer old value, as
// far as the end of the row: past it they would blot out the next row.
void rewrite(Console& console, const ListingSettings& set, const MenuEntry& e) {
  const std::string shown = shownValue(console, set, e);
  const std::size_t room = ValueColumns - std::min(ValueColumns, visibleWidth(shown, console.charset()));
  console.goTo(ValueColumn, e.row);
  console.write(shown + spaces(static_cast<int>(std::min<std::size_t>(room, static_cast<std::size_t>(e.blanks)))));
}

void writePrompt(Console& console, const MenuEntry& e) {
  console.goTo(1, PromptRow);
  console.write(e.prompt);
}

// Asks on the prompt row. An answer that is no integer sounds the warning
// tone and is asked for again; the setting keeps its value until then.
// False when the answer was abandoned (ESC): the setting keeps its value.
// While the answer is typed the screen may be drawn again (a new window
// size, fg, Ctrl-L): the menu, the prompt, then the answer so far.
bool ask(App& app, const MenuEntry& e) {
  writePrompt(app.console, e);
  // The echo keeps to the prompt row: one column is left free, so that the
  // cursor stays on the row.
  const AnswerField field{ScreenColumns - 1 - e.prompt.size(), [&app, &e] {
                            redrawMenu(app);
                            writePrompt(app.console, e);
                          }};
  if (e.answer == Answer::FileName) {
    const std::optional<std::string> name = readTextLine(app.keyboard, FileNameCapacity, field);
    if (name) app.settings.fileName = *name;
    return name.has_value();
  }
  for (;;) {
    const IntegerAnswer answer = readInteger(app.keyboard, field);
    if (answer.abandoned) return false;
    if (answer.value) {
      app.settings.*e.field = *answer.value;
      return true;
    }
    warningTone(app.tone);
    app.console.goTo(1, PromptRow);
    app.console.clearToEndOfLine();
    writePrompt(app.console, e);
  }
}

void clearProgressRow(Console& console) {
  console.goTo(1, ProgressRow);
  console.setIntensity(Intensity::Normal);
  console.clearToEndOfLine();
}

// Shows why a listing cannot start, with the warning tone; the menu stays
// as it was.
void showRefusal(App& app, const std::string& message) {
  warningTone(app.tone);
  showMessage(app, {message, Intensity::High});
}

// What the bottom row says after a listing: that a Ctrl-Z ended it early,
// the .MEM rule the first time it lists the command line's .MEM name, the
// lines cut, or else the pages listed.
std::string afterListing(App& app, const ListingResult& result) {
  const Console& console = app.console;
  const std::string& name = app.settings.fileName;
  std::optional<MemoRuleApplied> memoRule;
  std::swap(memoRule, app.memoRule);  // said once, after the first listing
  if (result.ctrlZ)
    return noteOnRow(console, name, [&](const std::string& n) { return ctrlZNote(n, *result.ctrlZ, NoteForm::Row); });
  if (memoRule && memoRule->name == name)
    return noteOnRow(console, name, [&](const std::string& n) {
      return memoRuleNote(n, app.settings, memoRule->overrodePrinter, NoteForm::Row);
    });
  if (result.cutLines > 0)
    return noteOnRow(console, name, [&](const std::string& n) { return cutLinesNote(n, result.cutLines); });
  return noteOnRow(console, name, [&](const std::string& n) { return pagesNote(n, result.pages); });
}

// The key "G": lists the file named into the document (the first listing
// creates or empties output.ps), draws the menu again and says on the
// bottom row what it did; a listing that cannot start is shown there, and
// the menu stays as it was.
void listFromMenu(App& app) {
  if (app.settings.fileName.empty()) return;
  auto prepared = prepareListing(app.settings, app.document.file(app.settings), ListingOrigin::Menu);
  if (const Refusal* refusal = std::get_if<Refusal>(&prepared)) {
    showRefusal(app, refusalOnScreen(*refusal, app.settings, app.console));
    return;
  }
  ScreenProgress progress(app.console, ProgressRow);
  const ListingResult result = runListing(std::get<PreparedListing>(prepared), app.document, progress);
  if (result.outsidePrintableArea && !app.toldPrintableArea) {
    app.toldPrintableArea = true;
    app.diagnostics.report(printableAreaNote(std::string(listedName(app.settings))));
  }
  app.document.flush();  // the listing is in output.ps while the menu waits
  drawMenu(app.console, app.settings);
  showMessage(app, {afterListing(app, result), Intensity::Normal});
}

// A print job failed: the bottom row shows what its command said first and
// how it ended, until a key; then the failure ends the program, which
// writes it on standard error once the screen is left.
void showJobFailure(App& app, const ProgramExit& failure) {
  showMessage(app, {app.console.shown(failure.detail.empty() ? failure.message : failure.detail, ScreenColumns),
                    Intensity::High});
  warningTone(app.tone);
  app.console.goTo(WaitColumn, PromptRow);
  try {
    while (readMenuKey(app.keyboard) == RedrawKey) {
      drawMenu(app.console, app.settings);
      drawMessage(app);
      app.console.goTo(WaitColumn, PromptRow);
    }
  } catch (const ProgramExit& other) {
    if (other.signal != 0) throw;  // a signal ends kvl as signals do; the end of input does not hide the failure
  }
}

}  // namespace

void showMessage(App& app, RowMessage message) {
  app.message = std::move(message);
  drawMessage(app);
}

void drawMessage(App& app) {
  if (!app.message) return;
  app.console.goTo(1, ProgressRow);
  app.console.setIntensity(app.message->intensity);
  app.console.clearToEndOfLine();
  app.console.write(app.message->text);
  app.console.setIntensity(Intensity::Normal);
}

void quit(App& app) {
  checkInterrupt();  // a document cut short by a signal gets no trailer
  app.document.finish(app.settings);
  app.console.setIntensity(Intensity::Low);
  app.console.clearScreen();
  throw ProgramExit{exitcode::Ok, ""};
}

bool isCommandKey(int key) { return key != 0 && entryOfKey(key) != nullptr; }

// The row is cleared to its end: nothing of a long answer stays behind.
void drawOptionPrompt(Console& console) {
  console.goTo(1, PromptRow);
  console.setIntensity(Intensity::Normal);
  console.write("   Enter Option Choice" + spaces(48));
  console.clearToEndOfLine();
  console.write("\n");
  console.goTo(ValueColumn, PromptRow);
}

void drawMenu(Console& console, const ListingSettings& set) {
  console.clearScreen();
  console.setIntensity(Intensity::Low);
  for (int row = 1; row < PromptRow; ++row) {
    if (row == FirstNormalRow) console.setIntensity(Intensity::Normal);
    const MenuEntry* e = entryAt(row);
    if (e == nullptr) console.writeLine("");
    else if (e->key == 0) console.writeLine(std::string(e->text) + (e->value ? e->value(set) : ""));
    else console.writeLine(std::string(e->text) + shownValue(console, set, *e));
  }
  drawOptionPrompt(console);
}

void handleMenuKey(App& app, int key) {
  const MenuEntry* e = entryOfKey(key);
  if (e == nullptr) return;
  if (e->row == 0) {  // a command
    e->change(app);
    return;
  }
  if (e->answer != Answer::None && !ask(app, *e)) {  // abandoned: nothing changes
    drawOptionPrompt(app.console);
    return;
  }
  if (e->change) e->change(app);
  rewrite(app.console, app.settings, *e);
  if (e->alsoRewrites != 0) rewrite(app.console, app.settings, *entryAt(e->alsoRewrites));
  drawOptionPrompt(app.console);
}

void keyLoop(App& app) {
  for (;;) {
    app.console.goTo(WaitColumn, PromptRow);
    int key;
    do {
      key = readMenuKey(app.keyboard);
      if (key == RedrawKey) {
        redrawMenu(app);
        app.console.goTo(WaitColumn, PromptRow);
        continue;
      }
      // A message stays until this key, which then does its work.
      if (app.message) {
        app.message.reset();
        clearProgressRow(app.console);
        app.console.goTo(WaitColumn, PromptRow);
      }
      if (key >= 0 && key < 128) key = asciiUpper(static_cast<char>(key));
    } while (!isCommandKey(key));
    try {
      handleMenuKey(app, key);
    } catch (const ProgramExit& end) {
      if (end.code == exitcode::PrinterFailure && end.signal == 0) showJobFailure(app, end);
      throw;
    }
  }
}

}  // namespace kvl
