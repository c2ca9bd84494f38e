#include "control/menu.h"

#include <algorithm>

#include "control/app.h"
#include "control/full_screen.h"
#include "control/messages.h"
#include "control/screen_progress.h"
#include "os/folder_names.h"
#include "os/program_exit.h"
#include "os/signals.h"
#include "control/prepared_listing.h"
#include "layout/page_geometry.h"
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
// The lines of text a page really holds: what the header line, the blank
// lines, page feed and the paper leave of the page.
std::string lineSpacingValue(const ListingSettings& set) {
  const std::optional<int> lines = textLinesPerPage(set);
  if (!lines) return number(set.lineSpacing) + "   (pages break at form feeds only)";
  return number(set.lineSpacing) + "   (" + number(*lines) + (*lines == 1 ? " line" : " lines") + " per page)";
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

enum class Answer { None, Number, FileName, OutputFile };

// The numbers a prompt takes, as its refusal names them: "font sizes are
// whole numbers, 1 to 1000 points".
struct AnswerRange {
  int low = 0;
  int high = 0;
  std::string_view what = {};
  std::string_view unit = {};
};

void listFromMenu(App& app);
void clearMessageRow(App& app);
std::optional<std::string> nameOutputFile(App& app, const std::string& typed);
bool showEndedPrintJob(App& app);

// The document in the output left gets its end (a print job is submitted)
// and one starts in the output the settings name, opened as opening says.
void startNextDocument(App& app, Document::Opening opening) {
  app.document.reopen(app.settings, opening);
  Delivery next = deliveryTo(app.settings);
  next.emptied = next.target == OutputTarget::Disk && opening == Document::Opening::Now;
  app.deliveries.push_back(std::move(next));
}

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
  AnswerRange range = {};                          // what a number answer may be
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
     .field = &ListingSettings::fontSize,
     .range = {PointsRange.low, PointsRange.high, "font sizes", " points"}},
    {.key = '1',
     .row = 5,
     .text = "   1 := Line Spacing             : ",
     .value = lineSpacingValue,
     .blanks = 14,
     .answer = Answer::Number,
     .prompt = "   Enter new linespacing: ",
     .field = &ListingSettings::lineSpacing,
     .range = {PointsRange.low, PointsRange.high, "line spacings", " points"}},
    {.key = '2',
     .row = 6,
     .text = "   2 := Page Feed                : ",
     .value = [](const ListingSettings& set) { return std::string(textOf(set.pageFeed)); },
     .blanks = 6,
     .change = [](App& app) { app.settings.pageFeed = flipped(app.settings.pageFeed); },
     .alsoRewrites = 5},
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
     .change = [](App& app) { app.settings.headerLine = flipped(app.settings.headerLine); },
     .alsoRewrites = 5},
    {.key = '6',
     .row = 10,
     .text = "   6 := Output Goes To           : ",
     .value = outputValue,
     .blanks = 18,
     .change =
         [](App& app) {
           app.settings.outputTarget = flipped(app.settings.outputTarget);
           startNextDocument(app, Document::Opening::AtFirstListing);
         }},
    // O names the disk file and sends the output there; its row is 6's.
    {.key = 'O',
     .row = 10,
     .text = "   6 := Output Goes To           : ",
     .value = outputValue,
     .blanks = 18,
     .answer = Answer::OutputFile,
     .prompt = "   Enter name of output file: ",
     .alsoRewrites = 21},
    {.key = '7',
     .row = 11,
     .text = "   7 := Extra Top Blank Lines    : ",
     .value = [](const ListingSettings& set) { return number(set.topBlankLines); },
     .blanks = 12,
     .answer = Answer::Number,
     .prompt = "   Enter number of extra top spaces: ",
     .field = &ListingSettings::topBlankLines,
     .range = {LinesRange.low, LinesRange.high, "top blank lines"},
     .alsoRewrites = 5},
    {.key = '8',
     .row = 12,
     .text = "   8 := Extra Bottom Blank Lines : ",
     .value = [](const ListingSettings& set) { return number(set.bottomBlankLines); },
     .blanks = 12,
     .answer = Answer::Number,
     .prompt = "   Enter number of extra bottom spaces: ",
     .field = &ListingSettings::bottomBlankLines,
     .range = {LinesRange.low, LinesRange.high, "bottom blank lines"},
     .alsoRewrites = 5},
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
     .field = &ListingSettings::leftMargin,
     .range = {MarginRange.low, MarginRange.high, "left margins", " characters"}},
    {.key = 'R',
     .row = 15,
     .text = "   R := Extra Right Margin       : ",
     .value = [](const ListingSettings& set) { return number(set.rightMargin); },
     .blanks = 13,
     .answer = Answer::Number,
     .prompt = "   Enter number of extra right margin spaces: ",
     .field = &ListingSettings::rightMargin,
     .range = {MarginRange.low, MarginRange.high, "right margins", " characters"},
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
     .field = &ListingSettings::copies,
     .range = {CopiesRange.low, CopiesRange.high, "copies"}},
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
    {.key = 'Z', .change = [](App& app) { startNextDocument(app, Document::Opening::Now); }},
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
  if (e.key == 0) {  // a row no key changes, written whole again
    console.goTo(1, e.row);
    console.write(std::string(e.text) + (e.value ? e.value(set) : ""));
    console.clearToEndOfLine();
    return;
  }
  const std::string shown = shownValue(console, set, e);
  const std::size_t room = ValueColumns - std::min(ValueColumns, visibleWidth(shown, console.charset()));
  console.goTo(ValueColumn, e.row);
  console.write(shown + spaces(static_cast<int>(std::min<std::size_t>(room, static_cast<std::size_t>(e.blanks)))));
}

void writePrompt(App& app, const MenuEntry& e) {
  app.console.goTo(1, app.rows.promptRow);
  app.console.write(e.prompt);
}

// Why a number answer is not taken, or none: it must be an integer, and
// in the range of its prompt (kvl 2.13's frame takes any integer, as 2.13 did).
std::optional<std::string> refusalOf(const App& app, const MenuEntry& e, const IntegerAnswer& answer) {
  const AnswerRange& r = e.range;
  const std::string range = std::to_string(r.low) + " to " + std::to_string(r.high) + std::string(r.unit);
  const bool anyInteger = app.document.frame() == DocumentFrame::Classic;
  const std::optional<std::int16_t>& value = answer.value;
  if (!value) return std::string(r.what) + " are whole numbers" + (anyInteger ? "" : ", " + range);
  // kvl 2.13 kept the low 16 bits of any integer; here 65537 copies are not 1.
  if (anyInteger || (answer.exact && *value >= r.low && *value <= r.high)) return std::nullopt;
  return std::string(r.what) + " are " + range;
}

// A message about the answer goes with the answer; another one (a print
// job that failed meanwhile) stays until the next key.
void endAnswer(App& app) {
  if (!app.message || !app.message->ofTheAnswer) return;
  app.message.reset();
  clearMessageRow(app);
}

// The names that a file name typed so far may go on to, in its folder.
std::vector<std::string> namesFor(const std::string& typed) {
  const std::size_t slash = typed.rfind('/');
  if (slash == std::string::npos) return namesInFolder(".", typed);
  std::vector<std::string> names = namesInFolder(slash == 0 ? "/" : typed.substr(0, slash), typed.substr(slash + 1));
  for (std::string& name : names) name.insert(0, typed, 0, slash + 1);
  return names;
}

// The longest start all names share, not cut inside a character.
std::string commonStart(const std::vector<std::string>& names, TerminalCharset charset) {
  std::string common = names.front();
  for (const std::string& name : names) {
    const auto [end, ignored] = std::mismatch(common.begin(), common.end(), name.begin(), name.end());
    common.erase(end, common.end());
  }
  const auto isContinuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
  if (charset == TerminalCharset::Utf8) {
    for (const std::string& name : names) {
      while (!common.empty() && common.size() < name.size() && isContinuation(name[common.size()])) common.pop_back();
    }
  }
  return common;
}

// As many of the names as the bottom row holds, each shown visibly, and
// how many more there are.
std::string namesOnRow(const Console& console, const std::vector<std::string>& names, std::size_t folderLength) {
  std::string row;
  std::size_t used = 0, shownCount = 0;
  for (const std::string& name : names) {
    const std::string shown = console.shown(std::string_view(name).substr(folderLength));
    const std::size_t width = visibleWidth(shown, console.charset()) + (row.empty() ? 0 : 2);
    const std::size_t more = names.size() - shownCount - 1;
    const std::size_t reserve = more == 0 ? 0 : 4 + std::to_string(more).size() + 6;  // "  (+N more)"
    if (used + width + reserve > ScreenColumns - 1) break;
    row += (row.empty() ? "" : "  ") + shown;
    used += width;
    ++shownCount;
  }
  if (shownCount < names.size()) row += (row.empty() ? "(+" : "  (+") + std::to_string(names.size() - shownCount) + " more)";
  return row;
}

// Tab at the file name prompt: the name goes on as far as every name of
// its folder that starts with it agrees; a second Tab shows them on the
// bottom row, the name and the prompt written again.
Completion completeName(App& app, const MenuEntry& e, const std::string& typed, bool again) {
  const std::vector<std::string> names = namesFor(typed);
  if (names.empty()) return {typed};
  const std::string common = commonStart(names, app.console.charset());
  if (common.size() > typed.size()) return {common};
  if (!again || names.size() == 1) return {typed};
  const std::size_t slash = typed.rfind('/');
  showMessage(app, {namesOnRow(app.console, names, slash == std::string::npos ? 0 : slash + 1), Intensity::Normal, true});
  writePrompt(app, e);
  return {typed, true};
}

// Asks on the prompt row. An answer that is refused (no integer, or out of
// its range) sounds the warning tone, says why on the bottom row and is
// asked for again; the setting keeps its value until then.
// False when the answer was abandoned (ESC): the setting keeps its value.
// While the answer is typed the screen may be drawn again (a new window
// size, fg, Ctrl-L): the menu, the prompt, then the answer so far.
bool ask(App& app, const MenuEntry& e) {
  writePrompt(app, e);
  // The echo keeps to the prompt row: one column is left free, so that the
  // cursor stays on the row.
  // A print command that ended meanwhile is said at once, at the prompt too.
  AnswerField field{ScreenColumns - 1 - e.prompt.size(), [&app, &e] {
                      if (!showEndedPrintJob(app)) redrawMenu(app);
                      writePrompt(app, e);
                    }};
  // What was refused, and why, on the bottom row; the prompt asks again.
  const auto askAgain = [&app, &e](const std::string& why) {
    showMessage(app, {app.console.shown(why, ScreenColumns), Intensity::High, true});
    warningTone(app.tone);
    app.console.goTo(1, app.rows.promptRow);
    app.console.clearToEndOfLine();
    writePrompt(app, e);
  };
  if (e.answer == Answer::FileName) {
    field.complete = [&app, &e](const std::string& typed, bool again) { return completeName(app, e, typed, again); };
    const std::optional<std::string> name = readTextLine(app.keyboard, FileNameCapacity, field);
    if (name) app.settings.fileName = *name;
    endAnswer(app);
    return name.has_value();
  }
  if (e.answer == Answer::OutputFile) {
    for (;;) {
      const std::optional<std::string> name = readTextLine(app.keyboard, FileNameCapacity, field);
      const std::optional<std::string> refused = name ? nameOutputFile(app, *name) : std::nullopt;
      if (!refused) {
        endAnswer(app);
        return name.has_value();
      }
      askAgain(*refused);
    }
  }
  for (;;) {
    const IntegerAnswer answer = readInteger(app.keyboard, field);
    if (answer.abandoned) {
      endAnswer(app);
      return false;
    }
    const std::optional<std::string> refused = refusalOf(app, e, answer);
    if (!refused) {
      app.settings.*e.field = *answer.value;
      endAnswer(app);
      return true;
    }
    askAgain(*refused);
  }
}

void clearMessageRow(App& app) {
  app.console.goTo(1, app.rows.messageRow());
  app.console.setIntensity(Intensity::Normal);
  app.console.clearToEndOfLine();
}

// The answer to O: the disk file the document goes to, with every check
// that -o gets; empty: output.ps; a name that ends in ".pdf", a PDF. The
// output goes to it, and the document in the output left gets its end.
// What is refused is refused before anything is touched: standard output,
// which is the menu's screen, the file to list (its first listing would
// empty it), and a file that could not be created.
std::optional<std::string> nameOutputFile(App& app, const std::string& typed) {
  if (typed == StandardOutputName) return "-: standard output is the menu's screen; name a file (./- for one called -)";
  const std::string file = typed.empty() ? DefaultOutputFile : typed;
  ListingSettings& set = app.settings;
  if (!set.standardInput && !set.fileName.empty() &&
      isOutputDocument(identityOfName(set.fileName), app.targets.diskFile(file)))
    return file + ": this is the file to list (F); name another";
  if (const std::optional<std::string> why = app.targets.unwritableFile(file)) return *why;
  const OutputFormat format = namesPdfFile(file) ? OutputFormat::Pdf : OutputFormat::PostScript;
  if (file == set.outputFile && format == set.outputFormat && set.outputTarget == OutputTarget::Disk)
    return std::nullopt;  // the document goes on
  set.outputFile = file;
  set.outputFormat = format;
  set.outputTarget = OutputTarget::Disk;
  startNextDocument(app, Document::Opening::AtFirstListing);
  return std::nullopt;
}

// Shows why a listing cannot start, with the warning tone; the menu stays
// as it was.
void showRefusal(App& app, const std::string& message) {
  warningTone(app.tone);
  showMessage(app, {message, Intensity::High});
}

// What the bottom row says after a listing: that a Ctrl-Z ended it early,
// the .MEM rule the first time it lists the command line's .MEM name, the
// characters no font could draw, the lines cut, the first time, that the
// settings cannot fit the printable area, or else the pages listed.
std::string afterListing(App& app, const ListingResult& result, bool tellPrintableArea) {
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
  if (result.missingGlyphs.count > 0)
    return noteOnRow(console, name,
                     [&](const std::string& n) { return missingGlyphsNote(n, result.missingGlyphs, NoteForm::Row); });
  if (result.cutLines > 0)
    return noteOnRow(console, name, [&](const std::string& n) { return cutLinesNote(n, result.cutLines); });
  if (tellPrintableArea)
    return noteOnRow(console, name, [&](const std::string& n) { return printableAreaNote(n, NoteForm::Row); });
  return noteOnRow(console, name, [&](const std::string& n) { return pagesNote(n, result.pages); });
}

// The key "G": lists the file named into the document (the first listing
// creates or empties output.ps), draws the menu again and says on the
// bottom row what it did; a listing that cannot start is shown there, and
// the menu stays as it was.
void listFromMenu(App& app) {
  if (app.settings.fileName.empty()) return;
  auto prepared = prepareListing(app.settings, app.document.file(app.settings), ListingOrigin::Menu,
                                 {.fallback = app.document.fallback()});
  if (const Refusal* refusal = std::get_if<Refusal>(&prepared)) {
    showRefusal(app, refusalOnScreen(*refusal, app.settings, app.console));
    return;
  }
  ScreenProgress progress(app.console, app.rows.messageRow());
  const ListingResult result = runListing(std::get<PreparedListing>(prepared), app.document, progress);
  const bool tellPrintableArea = result.outsidePrintableArea && !app.toldPrintableArea;
  if (tellPrintableArea) {
    app.toldPrintableArea = true;
    app.diagnostics.report(printableAreaNote(std::string(listedName(app.settings))));
  }
  if (!app.deliveries.empty()) {
    ++app.deliveries.back().listings;
    app.deliveries.back().pages += result.pages;
  }
  app.document.flush();  // the listing is in output.ps while the menu waits
  drawMenu(app.console, app.settings, app.rows);
  showMessage(app, {afterListing(app, result, tellPrintableArea), Intensity::Normal});
}

std::string jobFailureText(const ProgramExit& failure) {
  return failure.detail.empty() ? failure.message : failure.detail;
}

// A print job failed while the session goes on: its document is dropped,
// the printer waits for the next listing as at the start, and the menu is
// drawn again with the failure on the bottom row (what the command said
// first and how it ended), with the warning tone. The next key does its
// work; the end of the program still reports the failure.
void goOnAfterJobFailure(App& app, const ProgramExit& failure) {
  if (!app.failedJob) app.failedJob = failure;
  if (!app.deliveries.empty()) app.deliveries.back().failure = jobFailureText(failure);
  try {
    app.document.abandon();
  } catch (const ProgramExit& again) {  // the same failure, said once already
    if (again.signal != 0) throw;
  }
  app.document.start(app.settings, Document::Opening::AtFirstListing);
  app.deliveries.push_back(deliveryTo(app.settings));
  app.message = RowMessage{app.console.shown(jobFailureText(failure), ScreenColumns), Intensity::High};
  redrawMenu(app);
  warningTone(app.tone);
}

// Whether the print job's command has ended before its job did, which is
// then said at once.
bool showEndedPrintJob(App& app) {
  std::optional<ProgramExit> failure = app.targets.endedPrintJob();
  if (!failure) return false;
  goOnAfterJobFailure(app, *failure);
  return true;
}

// A print job failed as the session ends: the bottom row shows what its
// command said first and how it ended, until a key; then the failure ends
// the program, which writes it on standard error once the screen is left.
void showJobFailure(App& app, const ProgramExit& failure) {
  if (!app.deliveries.empty()) app.deliveries.back().failure = jobFailureText(failure);
  showMessage(app, {app.console.shown(jobFailureText(failure), ScreenColumns), Intensity::High});
  warningTone(app.tone);
  app.console.goTo(WaitColumn, app.rows.promptRow);
  try {
    while (readMenuKey(app.keyboard) == RedrawKey) {
      redrawMenu(app);
      app.console.goTo(WaitColumn, app.rows.promptRow);
    }
  } catch (const ProgramExit& other) {
    if (other.signal != 0) throw;  // a signal ends kvl as signals do; the end of input does not hide the failure
  }
}

}  // namespace

MenuRows menuRowsFor(WindowSize window) { return MenuRows{.promptRow = window.rows >= ScreenRows ? PromptRow : PromptRow - 1}; }

void showMessage(App& app, RowMessage message) {
  app.message = std::move(message);
  drawMessage(app);
}

void drawMessage(App& app) {
  if (!app.message) return;
  app.console.goTo(1, app.rows.messageRow());
  app.console.setIntensity(app.message->intensity);
  app.console.clearToEndOfLine();
  app.console.write(app.message->text);
  app.console.setIntensity(Intensity::Normal);
}

void quit(App& app) {
  checkInterrupt();  // a document cut short by a signal gets no trailer
  app.quitting = true;
  app.document.finish(app.settings);
  app.console.setIntensity(Intensity::Low);
  app.console.clearScreen();
  throw ProgramExit{exitcode::Ok, ""};
}

bool isCommandKey(int key) { return key != 0 && entryOfKey(key) != nullptr; }

// The row is cleared to its end: nothing of a long answer stays behind.
void drawOptionPrompt(Console& console, const MenuRows& rows) {
  console.goTo(1, rows.promptRow);
  console.setIntensity(Intensity::Normal);
  console.write("   Enter Option Choice" + spaces(48));
  console.clearToEndOfLine();
  console.write("\n");
  console.goTo(ValueColumn, rows.promptRow);
}

void drawMenu(Console& console, const ListingSettings& set) { drawMenu(console, set, MenuRows{}); }

// In 24 rows the prompt comes up one row: the blank row 22 above it is left out.
void drawMenu(Console& console, const ListingSettings& set, const MenuRows& rows) {
  console.clearScreen();
  console.setIntensity(Intensity::Low);
  for (int row = 1; row < rows.promptRow; ++row) {
    if (row == FirstNormalRow) console.setIntensity(Intensity::Normal);
    const MenuEntry* e = entryAt(row);
    if (e == nullptr) console.writeLine("");
    else if (e->key == 0) console.writeLine(std::string(e->text) + (e->value ? e->value(set) : ""));
    else console.writeLine(std::string(e->text) + shownValue(console, set, *e));
  }
  drawOptionPrompt(console, rows);
}

void handleMenuKey(App& app, int key) {
  const MenuEntry* e = entryOfKey(key);
  if (e == nullptr) return;
  if (e->row == 0) {  // a command
    e->change(app);
    return;
  }
  if (e->answer != Answer::None && !ask(app, *e)) {  // abandoned: nothing changes
    drawOptionPrompt(app.console, app.rows);
    return;
  }
  if (e->change) e->change(app);
  rewrite(app.console, app.settings, *e);
  if (e->alsoRewrites != 0) rewrite(app.console, app.settings, *entryAt(e->alsoRewrites));
  drawOptionPrompt(app.console, app.rows);
}

void keyLoop(App& app) {
  for (;;) {
    showEndedPrintJob(app);
    app.console.goTo(WaitColumn, app.rows.promptRow);
    int key;
    do {
      key = readMenuKey(app.keyboard);
      if (key == RedrawKey) {  // also when a print command has ended
        if (!showEndedPrintJob(app)) redrawMenu(app);
        app.console.goTo(WaitColumn, app.rows.promptRow);
        continue;
      }
      // A message stays until this key, which then does its work.
      if (app.message) {
        app.message.reset();
        clearMessageRow(app);
        app.console.goTo(WaitColumn, app.rows.promptRow);
      }
      if (key >= 0 && key < 128) key = asciiUpper(static_cast<char>(key));
    } while (!isCommandKey(key));
    try {
      handleMenuKey(app, key);
    } catch (const ProgramExit& end) {
      if (end.code != exitcode::PrinterFailure || end.signal != 0) throw;
      if (app.quitting) {
        showJobFailure(app, end);
        throw;
      }
      goOnAfterJobFailure(app, end);
    }
  }
}

}  // namespace kvl
