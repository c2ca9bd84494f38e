#include "control/menu.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "control/command_line.h"
#include "control/messages.h"
#include "control/screen_progress.h"
#include "os/output_targets.h"
#include "layout/page_geometry.h"
#include "support/harness.h"
#include "support/pdf.h"
#include "support/listings.h"

namespace kvl {
namespace {

using testing::crlf;
using testing::dscHeader;
using testing::dscTrailer;
using testing::inkLines;
using testing::Kvl;
using testing::MemoryScreen;
using testing::ScopedTempDir;

constexpr const char* Title = "Postscript File Listing Utility for Apple LaserWriter - Version 2.13";
// The title row, which ends with the input encoding in force.
const std::string TitleRow = std::string(Title) + "       bytes";

// The menu of a fresh session, then the key loop until the script runs out
// (end of input, 104) or a key ends the program.
struct Menu {
  Kvl kvl;

  // The classic frame is kvl 2.13's, whose prompts take any integer.
  explicit Menu(const std::function<void(ListingSettings&)>& setup = {}, DocumentFrame frame = DocumentFrame::Dsc)
      : kvl(frame) {
    kvl.start(setup);
    drawMenu(kvl.app.console, kvl.app.settings);
  }
  ListingSettings& settings() { return kvl.app.settings; }
  MemoryScreen& screen() { return kvl.screen; }
  ProgramExit loop() {
    try {
      keyLoop(kvl.app);
    } catch (const ProgramExit& end) {
      return end;
    }
  }
  std::vector<std::string> rows() const {
    std::vector<std::string> all;
    for (int r = 1; r <= MemoryScreen::Rows; ++r) all.push_back(kvl.screen.rowRaw(r));
    return all;
  }
};

TEST(Menu, StartUpScreenWithDefaults) {
  Kvl kvl;
  const ProgramExit end = kvl.run({});
  EXPECT_EQ(end.code, exitcode::EndOfInput);  // the script had no key to give
  const std::vector<std::string> expected = {
      TitleRow,
      "   _________________ kvl - plain text to PostScript listings _________________",
      "",
      "   0 := Font Size                : 12   (pitch =  10.8)",
      "   1 := Line Spacing             : 12   (56 lines per page)",
      "   2 := Page Feed                : On",
      "   3 := Normal Font              : Helvetica",
      "   4 := Bold Font                : Helvetica-Bold",
      "   5 := Header Line              : On",
      "   6 := Output Goes To           : Disk File: Output.ps, Letter paper",
      "   7 := Extra Top Blank Lines    : 2",
      "   8 := Extra Bottom Blank Lines : 0",
      "   9 := Automatic L/R Margins    : Off",
      "   L := Extra Left Margin        : 0",
      "   R := Extra Right Margin       : 0",
      "   P := Page Format              : Portrait",
      "   N := Number of Copies         : 1",
      "",
      "   F := File Name                :",
      "",
      "   G := GO       ESC,Q := QUIT       Z := Zeroize Output.ps",
      "",
      "   Enter Option Choice",
      "",
      "",
  };
  for (int r = 1; r <= MemoryScreen::Rows; ++r) EXPECT_EQ(kvl.screen.row(r), expected[r - 1]) << "row " << r;
  for (int r = 1; r <= 23; ++r) {
    const Intensity want = r <= 18 ? Intensity::Low : Intensity::Normal;
    const int written = static_cast<int>(kvl.screen.row(r).size());
    for (int c = 1; c <= written; ++c) ASSERT_EQ(kvl.screen.intensityAt(c, r), want) << "column " << c << " row " << r;
  }
  EXPECT_EQ(kvl.screen.cursorColumn(), 35);
  EXPECT_EQ(kvl.screen.cursorRow(), 23);
}

TEST(Menu, OutputRowNamesThePaper) {
  Kvl kvl;
  kvl.run({"--paper=a4", "-P"});
  EXPECT_EQ(kvl.screen.row(10), "   6 := Output Goes To           : Disk File: Output.ps, A4 paper");
  EXPECT_EQ(kvl.screen.row(5), "   1 := Line Spacing             : 12   (41 lines per page)");
  EXPECT_EQ(kvl.screen.row(16), "   P := Page Format              : Landscape");
  // The system's paper, which --paper= beats.
  const struct {
    std::vector<std::string> args;
    const char* row;
    const char* spacing;
  } cases[] = {
      {{}, "   6 := Output Goes To           : Disk File: Output.ps, A5 paper",
       "   1 := Line Spacing             : 12   (41 lines per page)"},
      {{"--paper=legal"}, "   6 := Output Goes To           : Disk File: Output.ps, Legal paper",
       "   1 := Line Spacing             : 12   (72 lines per page)"},
  };
  for (const auto& c : cases) {
    Kvl system;
    system.app.systemPaper = {paperNamed("a5"), ""};
    system.run(c.args);
    EXPECT_EQ(system.screen.row(10), c.row);
    EXPECT_EQ(system.screen.row(5), c.spacing);
  }
}

// One key (with its answer, if it asks for one) on a menu whose value cells
// of the rewritten rows were first filled with 'X', so that the row shows
// exactly what was written, trailing blanks included.
struct KeyCase {
  const char* name;
  std::function<void(ListingSettings&)> setup;
  std::string key;
  std::vector<std::string> answers;
  std::vector<std::pair<int, std::string>> rows;  // row, text from column 36
  DocumentFrame frame = DocumentFrame::Dsc;        // Classic: kvl 2.13, any integer taken
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class MenuKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(MenuKey, RewritesOnlyItsRows) {
  const KeyCase& c = GetParam();
  Menu menu(c.setup, c.frame);
  for (const auto& [row, text] : c.rows) {
    menu.screen().goTo(36, row);
    menu.screen().write(std::string(45, 'X'));
  }
  const std::vector<std::string> before = menu.rows();
  menu.kvl.keys.press(c.key);
  for (const std::string& a : c.answers) menu.kvl.keys.type(a);
  EXPECT_EQ(menu.loop().code, exitcode::EndOfInput);

  for (int r = 1; r <= MemoryScreen::Rows; ++r) {
    const auto it = std::find_if(c.rows.begin(), c.rows.end(), [&](const auto& p) { return p.first == r; });
    if (it == c.rows.end()) {
      if (r != 24) {  // the echo of an answer's line end passes there
        EXPECT_EQ(menu.screen().rowRaw(r), before[r - 1]) << "row " << r << " changed";
      }
      continue;
    }
    const std::string raw = menu.screen().rowRaw(r);
    std::string want = it->second + std::string(45 - std::min<std::size_t>(45, it->second.size()), 'X');
    want.resize(45, 'X');
    EXPECT_EQ(raw.substr(35), want) << "row " << r;
    EXPECT_EQ(raw.substr(0, 35), before[r - 1].substr(0, 35)) << "label of row " << r;
    for (std::size_t col = 36; col < 36 + it->second.size() && col <= MemoryScreen::Columns; ++col)
      EXPECT_EQ(menu.screen().intensityAt(static_cast<int>(col), r), Intensity::Normal) << "row " << r;
  }
  EXPECT_EQ(menu.screen().cursorColumn(), 35);
  EXPECT_EQ(menu.screen().cursorRow(), 23);
}

std::string pad(const std::string& value, int blanks) { return value + std::string(blanks, ' '); }

const auto Landscape2 = [](ListingSettings& s) { s.pageFormat = PageFormat::Landscape; };
const std::string LongOutputName = "listings/of-this-week/" + std::string(40, 'n') + ".ps";
const auto NamedOutput = [](ListingSettings& s) { s.outputFile = LongOutputName; };

INSTANTIATE_TEST_SUITE_P(
    Keys, MenuKey,
    ::testing::Values(
        KeyCase{"FontSize10", {}, "0", {"10"}, {{4, "10   (pitch =  12.9)    "}}},
        KeyCase{"FontSizeZero", {}, "0", {"0"}, {{4, "0   (pitch =   0.0)    "}}, DocumentFrame::Classic},
        KeyCase{"FontSizeNegative", {}, "0", {"-12"}, {{4, "-12   (pitch = -10.8)    "}}, DocumentFrame::Classic},
        KeyCase{"PitchLongerThanItsField", {}, "0", {"-1"}, {{4, "-1   (pitch = -129.5)    "}}, DocumentFrame::Classic},
        KeyCase{"FontSizeAfterBlankLines", {}, "0", {"", "  8  extra"}, {{4, "8   (pitch =  16.2)    "}}},
        KeyCase{"LineSpacing11", {}, "1", {"11"}, {{5, pad("11   (61 lines per page)", 14)}}},
        KeyCase{"LineSpacingZero", {}, "1", {"0"}, {{5, pad("0   (1 line per page)", 14)}}, DocumentFrame::Classic},
        KeyCase{"LineSpacingNegative", {}, "1", {"-12"}, {{5, pad("-12   (1 line per page)", 14)}},
                DocumentFrame::Classic},
        KeyCase{"LineSpacingLandscape", Landscape2, "1", {"13"}, {{5, pad("13   (39 lines per page)", 14)}}},
        KeyCase{"PageFeedOff", {}, "2", {}, {{6, pad("Off", 6)}, {5, pad("12   (64 lines per page)", 14)}}},
        KeyCase{"PageFeedOn", [](ListingSettings& s) { s.pageFeed = Toggle::Off; }, "2", {},
                {{6, pad("On ", 6)}, {5, pad("12   (56 lines per page)", 14)}}},
        KeyCase{"PageFeedOffWithoutSpacing", [](ListingSettings& s) { s.lineSpacing = 0; }, "2", {},
                {{6, pad("Off", 6)}, {5, pad("0   (pages break at form feeds only)", 9)}}},
        KeyCase{"NormalFontSteps", {}, "3", {}, {{7, pad("Times-Roman", 19)}, {4, "12   (pitch =  12.0)    "}}},
        KeyCase{"NormalFontWraps", [](ListingSettings& s) { s.normalFont = 37; }, "3", {},
                {{7, pad("Helvetica", 19)}, {4, "12   (pitch =  10.8)    "}}},
        KeyCase{"CourierPitch", [](ListingSettings& s) { s.normalFont = 2; }, "3", {},
                {{7, pad("Courier", 19)}, {4, "12   (pitch =  10.0)    "}}},
        KeyCase{"BoldFontSteps", {}, "4", {}, {{8, pad("Times-Bold", 19)}}},
        KeyCase{"HeaderLineOff", {}, "5", {}, {{9, pad("Off", 6)}, {5, pad("12   (57 lines per page)", 14)}}},
        KeyCase{"OutputToPrinter", {}, "6", {}, {{10, pad("Printer, Letter paper", 18)}}},
        KeyCase{"OutputToDisk", [](ListingSettings& s) { s.outputTarget = OutputTarget::Printer; }, "6", {},
                {{10, pad("Disk File: Output.ps, Letter paper", 11)}}},
        KeyCase{"OutputNamedToPrinterBlotsTheName", NamedOutput, "6", {}, {{10, pad("Printer, Letter paper", 24)}}},
        KeyCase{"OutputToANamedFileCutToItsField",
                [](ListingSettings& s) { NamedOutput(s), s.outputTarget = OutputTarget::Printer; }, "6", {},
                {{10, ("Disk File: " + LongOutputName).substr(0, 45)}}},
        KeyCase{"TopBlankLines", {}, "7", {"5"}, {{11, pad("5", 12)}, {5, pad("12   (53 lines per page)", 14)}}},
        KeyCase{"BottomBlankLines", {}, "8", {"7"}, {{12, pad("7", 12)}, {5, pad("12   (49 lines per page)", 14)}}},
        KeyCase{"AutoMarginsOn", {}, "9", {}, {{13, pad("On ", 4)}}},
        KeyCase{"LeftMargin", {}, "L", {"5"}, {{14, pad("5", 13)}}},
        KeyCase{"RightMargin", {}, "R", {"17"}, {{15, pad("17", 13)}}},
        KeyCase{"RightMarginNegativeIn213", {}, "R", {"-7"}, {{15, pad("-7", 13)}}, DocumentFrame::Classic},
        KeyCase{"PageFormatLandscape", {}, "P", {}, {{16, pad("Landscape", 11)}, {5, pad("12   (42 lines per page)", 14)}}},
        KeyCase{"PageFormatPortrait", Landscape2, "P", {}, {{16, pad("Portrait ", 11)}, {5, pad("12   (56 lines per page)", 14)}}},
        KeyCase{"Copies", {}, "N", {"3"}, {{17, pad("3", 13)}}},
        KeyCase{"FileName", {}, "F", {"notes.mem"}, {{19, pad("notes.mem", 43)}}},
        KeyCase{"LowerCaseActsAsUpperCase", {}, "p", {}, {{16, pad("Landscape", 11)}, {5, pad("12   (42 lines per page)", 14)}}},
        KeyCase{"OtherKeysDoNothing", {}, "x", {}, {}},
        KeyCase{"EnterDoesNothing", {}, "\n", {}, {}},
        KeyCase{"CursorKeyDoesNothing", {}, "\x1b[A", {}, {}},
        KeyCase{"FunctionKeyDoesNothing", {}, "\x1bOP", {}, {}},
        KeyCase{"ZeroizeKeepsTheScreen", {}, "Z", {}, {}},
        KeyCase{"GoWithoutFileNameDoesNothing", {}, "g", {}, {}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Menu, KeysChangeTheirSettingsAndMetrics) {
  Menu menu;
  menu.kvl.keys.press("0").type("10").press("R").type("5").press("L").type("6").press("P");
  menu.loop();
  const ListingSettings& s = menu.settings();
  EXPECT_EQ(s.fontSize, 10);
  EXPECT_EQ(metricsOf(s).charsPerLine, 145);  // Helvetica 10 points, landscape
  EXPECT_EQ(metricsOf(s).linesPerPage, 51);
  EXPECT_EQ(s.rightPad, "     ");
  EXPECT_EQ(s.leftMargin, 6);

  // kvl 2.13's frame takes any integer: the pad stays within its 255.
  Menu more([](ListingSettings& set) { set.rightPad = "   "; }, DocumentFrame::Classic);
  more.kvl.keys.press("R").type("300");
  more.loop();
  EXPECT_EQ(more.settings().rightPad, std::string(255, ' '));
  Menu less([](ListingSettings& set) { set.rightPad = "   "; }, DocumentFrame::Classic);
  less.kvl.keys.press("R").type("-4");
  less.loop();
  EXPECT_EQ(less.settings().rightPad, "");
}

TEST(Menu, FontKeysCycleThroughTheTable) {
  Menu menu;
  for (int i = 0; i < 37; ++i) menu.kvl.keys.press("4");
  menu.kvl.keys.press("3");
  menu.loop();
  EXPECT_EQ(menu.settings().boldFont, 7);
  EXPECT_EQ(menu.settings().normalFont, 2);
  EXPECT_EQ(metricsOf(menu.settings()).charsPerLine, 103);  // Times-Roman 12 points
}

TEST(Menu, FileNameKeyChangesNothingElse) {
  Menu menu;
  const ListingSettings before = menu.settings();
  menu.kvl.keys.press("F").type("Report.MEM");
  menu.loop();
  const ListingSettings& s = menu.settings();
  EXPECT_EQ(s.fileName, "Report.MEM");
  EXPECT_EQ(s.pageFeed, before.pageFeed);
  EXPECT_EQ(s.headerLine, before.headerLine);
  EXPECT_EQ(s.outputTarget, before.outputTarget);
}

// U+4E00, a CJK character two columns wide, n times.
std::string cjk(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "\xe4\xb8\x80";
  return text;
}

// Each character of text as a key press of its own (a UTF-8 character's
// bytes together).
void pressEach(testing::ScriptedKeyboard& keys, const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = characterLength(std::string_view(text).substr(at), TerminalCharset::Utf8);
    if (length == 0) length = 1;
    keys.press(text.substr(at, length));
    at += length;
  }
}

// After any answer, however long, the prompt row reads "   Enter Option
// Choice" and nothing else, nothing has wrapped onto row 24, and the
// cursor waits at column 35.
TEST(Menu, AnswersLeaveThePromptRowClean) {
  const struct {
    const char* what;
    std::string key, typed, end;
  } cases[] = {
      {"31 digits at the bottom spaces prompt", "8", std::string(31, '7'), "\r"},
      {"31 digits at the right margin prompt", "R", std::string(31, '1'), "\r"},
      {"a number longer than the row", "N", std::string(120, '2'), "\r"},
      {"a file name longer than the row", "F", std::string(100, 'n'), "\r"},
      {"a name with control characters, shown two columns each", "F", std::string(40, '\x01'), "\r"},
      {"60 wide characters at the file name prompt", "F", cjk(60), "\r"},
      {"a long answer abandoned", "0", std::string(70, '9'), "\x1b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Menu menu({}, DocumentFrame::Classic);  // any integer is taken there: the answer ends
    menu.kvl.keys.press(c.key);
    pressEach(menu.kvl.keys, c.typed);
    menu.kvl.keys.press(c.end);
    EXPECT_EQ(menu.loop().code, exitcode::EndOfInput);
    EXPECT_EQ(menu.screen().row(23), "   Enter Option Choice");
    EXPECT_EQ(menu.screen().row(24), "");
    EXPECT_EQ(menu.screen().cursorColumn(), 35);
    EXPECT_EQ(menu.screen().cursorRow(), 23);
    if (c.key == "F" && c.end == "\r") {
      EXPECT_EQ(menu.settings().fileName, c.typed);
    }
  }
  Menu wide;
  wide.kvl.keys.press("F");
  pressEach(wide.kvl.keys, cjk(60));
  wide.kvl.keys.press("\r");
  wide.loop();
  EXPECT_EQ(wide.screen().row(19), "   F := File Name                : " + cjk(22));  // 44 of the 45 columns
}

// A name is shown cut by the columns it takes: wide characters two each.
TEST(Menu, WideNamesKeepToTheirRows) {
  Menu menu([](ListingSettings& s) { s.fileName = cjk(44); });
  EXPECT_EQ(menu.screen().row(19), "   F := File Name                : " + cjk(22));
  EXPECT_EQ(menu.screen().row(20), "");
  Menu mixed([](ListingSettings& s) { s.fileName = std::string(44, 'a') + cjk(1) + "e\xcc\x81"; });
  EXPECT_EQ(mixed.screen().row(19), "   F := File Name                : " + std::string(44, 'a'));
  Menu marks([](ListingSettings& s) { s.fileName = std::string(44, 'a') + "e\xcc\x81" + cjk(1); });
  EXPECT_EQ(marks.screen().row(19), "   F := File Name                : " + std::string(44, 'a') + "e\xcc\x81");
}

// ESC at any prompt abandons the answer: the setting keeps its value, the
// prompt row reads "Enter Option Choice" again, no tone sounds, and no
// other row changes.
TEST(Menu, EscAbandonsEveryPrompt) {
  for (const char* key : {"0", "1", "7", "8", "L", "R", "N", "F"}) {
    SCOPED_TRACE(key);
    // A right margin of 0 beside five blanks of pad, as "-R=5 -R=x" leaves
    // them: a key that went on would make the pad empty.
    Menu menu([](ListingSettings& s) {
      s.fileName = "keep.txt";
      s.rightPad = "     ";
    });
    const ListingSettings before = menu.settings();
    const std::vector<std::string> rows = menu.rows();
    menu.kvl.keys.press(key).press("1").press("2").press("\x1b");
    EXPECT_EQ(menu.loop().code, exitcode::EndOfInput);
    EXPECT_EQ(menu.settings(), before);
    EXPECT_EQ(menu.kvl.tone.sounds, 0);
    for (int r = 1; r <= MemoryScreen::Rows; ++r) {
      if (r != 23) {
        EXPECT_EQ(menu.screen().rowRaw(r), rows[r - 1]) << "row " << r;
      }
    }
    EXPECT_EQ(menu.screen().row(23), "   Enter Option Choice");
    EXPECT_EQ(menu.screen().cursorColumn(), 35);
    EXPECT_EQ(menu.screen().cursorRow(), 23);
  }
  // After an answer that is no integer; and from a pipe, a line of ESC alone.
  Menu again;
  again.kvl.keys.press("0").type("x").press("\x1b").press("1").type("\x1b").press("F").type("\x1b");
  again.loop();
  EXPECT_EQ(again.settings(), Menu().settings());
  EXPECT_EQ(again.kvl.tone.sounds, 1);
  EXPECT_EQ(again.screen().row(23), "   Enter Option Choice");
  // An empty answer is handled as before: a number prompt waits, the name
  // becomes empty.
  Menu empty([](ListingSettings& s) { s.fileName = "keep.txt"; });
  empty.kvl.keys.press("0").type("").type("9").press("F").type("");
  empty.loop();
  EXPECT_EQ(empty.settings().fontSize, 9);
  EXPECT_EQ(empty.settings().fileName, "");
}

TEST(Menu, PromptsAskOnTheOptionRow) {
  const std::vector<std::pair<std::string, std::string>> prompts = {
      {"0", "   Enter new fontsize: "},
      {"1", "   Enter new linespacing: "},
      {"7", "   Enter number of extra top spaces: "},
      {"8", "   Enter number of extra bottom spaces: "},
      {"L", "   Enter number of extra left margin spaces: "},
      {"R", "   Enter number of extra right margin spaces: "},
      {"N", "   Enter number of copies: "},
      {"F", "   Enter name of file to list: "},
  };
  for (const auto& [key, prompt] : prompts) {
    Menu menu;
    menu.kvl.keys.press(key);  // no answer: input ends while the prompt waits
    EXPECT_EQ(menu.loop().code, exitcode::EndOfInput) << key;
    EXPECT_EQ(menu.screen().rowRaw(23).substr(0, prompt.size()), prompt) << key;
    EXPECT_EQ(menu.screen().cursorColumn(), static_cast<int>(prompt.size()) + 1) << key;
    EXPECT_EQ(menu.screen().cursorRow(), 23) << key;
  }
}

// Whole sessions, checked as whole documents.
struct Session2 {
  ScopedTempDir dir;
  Kvl kvl;
  ProgramExit end;
  void run(const std::vector<std::string>& args = {}) { end = kvl.run(args); }
};

// A document without a listing: a header without a file's name, no page.
std::string emptyDocument() { return dscHeader("") + dscTrailer(0, {}); }

// The %%Page: lines of a document, in order.
std::vector<std::string> pageComments(const std::string& document) {
  std::vector<std::string> pages;
  for (std::size_t at = 0; (at = document.find("\r\n%%Page: ", at)) != std::string::npos; at += 2)
    pages.push_back(document.substr(at + 2, document.find("\r\n", at + 2) - at - 2));
  return pages;
}

const std::string First = "First file\nwith\ta tab and \x1bGbold\x1bH text\n";
const std::string Second = "Second file\n\f\nafter a form feed\n";

TEST(MenuSession, TwoListingsWithDifferentFontsAndFormats) {
  Session2 t;
  t.dir.write("one.txt", First);
  t.dir.write("two.txt", Second);
  auto& keys = t.kvl.keys;
  // Normal font 7 and bold font 2; then normal 35 and bold 7, landscape.
  keys.press("F").type("one.txt");
  for (int i = 0; i < 6; ++i) keys.press("3");
  for (int i = 0; i < 32; ++i) keys.press("4");
  keys.press("g").press("F").type("two.txt");
  for (int i = 0; i < 28; ++i) keys.press("3");
  for (int i = 0; i < 5; ++i) keys.press("4");
  keys.press("P").press("G").press("Q");
  t.run();
  ASSERT_EQ(t.end.code, 0) << t.end.message;
  const std::string& doc = t.kvl.targets.disk;
  // One document named after the first file, in its orientation; the
  // pages of the other one tell theirs.
  EXPECT_TRUE(doc.starts_with(dscHeader("one.txt", "Helvetica-Bold", "Times-Roman"))) << doc;
  EXPECT_TRUE(doc.ends_with(dscTrailer(3, {"Times-Roman", "Helvetica-Bold", "Helvetica-Condensed-Bold"})));
  EXPECT_EQ(pageComments(doc), (std::vector<std::string>{"%%Page: 1 1", "%%Page: 1 2", "%%Page: 2 3"}));
  // Each listing draws what the command line makes of the same settings.
  std::vector<std::string> ink = inkLines(testing::listing(First, {"-3=7", "-4=2"}, "one.txt"));
  const std::vector<std::string> two = inkLines(testing::listing(Second, {"-3=35", "-4=7", "-P"}, "two.txt"));
  ink.insert(ink.end(), two.begin(), two.end());
  EXPECT_EQ(inkLines(doc), ink);
  EXPECT_TRUE(t.kvl.screen.row(1).empty());  // quitting clears the screen
}

// "6" finishes the document of one target; the other's waits for its first
// listing. Each target gets a whole document, in both frames.
TEST(MenuSession, OutputSwitchedTwiceGivesEachTargetAWholeDocument) {
  for (const DocumentFrame frame : {DocumentFrame::Dsc, DocumentFrame::Classic}) {
    SCOPED_TRACE(frame == DocumentFrame::Dsc ? "standard frame" : "classic frame");
    ScopedTempDir dir;
    dir.write("a.txt", First);
    Kvl kvl(frame);
    kvl.targets.disk = "the last document";
    kvl.keys.press("6").press("G").press("6").press("Q");
    EXPECT_EQ(kvl.run({"a.txt"}).code, 0);
    ASSERT_EQ(kvl.targets.printerJobs.size(), 1u);
    EXPECT_EQ(kvl.targets.printerJobs[0], testing::listing(First, {}, "a.txt", frame));
    EXPECT_FALSE(kvl.targets.printerOpen);
    EXPECT_EQ(kvl.targets.diskOpens, 0);  // back on the disk, nothing was listed
    EXPECT_EQ(kvl.targets.disk, "the last document");

    Kvl both(frame);
    both.keys.press("G").press("6").press("G").press("6").press("G").press("Q");
    EXPECT_EQ(both.run({"a.txt"}).code, 0);
    ASSERT_EQ(both.targets.printerJobs.size(), 1u);
    EXPECT_EQ(both.targets.printerJobs[0], testing::listing(First, {}, "a.txt", frame));
    // The disk file was emptied once more, by the listing after the printer.
    EXPECT_EQ(both.targets.emptiedDisks, (std::vector<std::string>{testing::listing(First, {}, "a.txt", frame)}));
    EXPECT_EQ(both.targets.disk, testing::listing(First, {}, "a.txt", frame));
  }
}

// A session that lists nothing leaves the last document as it was and
// submits no print job; "Z" asks for the output at once: an empty document.
TEST(MenuSession, SessionsWithoutAListingLeaveTheLastDocument) {
  const struct {
    const char* what;
    std::vector<std::string> keys;  // the entry after "F" is its answer
    bool emptied;
  } cases[] = {
      {"ESC at once", {"\x1b"}, false},
      {"G without a file name", {"G", "F", "", "G", "Q"}, false},
      {"to the printer and back, emptied twice there", {"6", "Z", "Z", "6", "6", "6", "Q"}, false},
      {"every setting changed", {"2", "3", "4", "5", "9", "P", "3", "Q"}, false},
      {"Z", {"Z", "Q"}, true},
      {"Z, then to the printer and back", {"Z", "6", "6", "Q"}, true},
  };
  for (const DocumentFrame frame : {DocumentFrame::Dsc, DocumentFrame::Classic}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (frame == DocumentFrame::Classic ? ", classic frame" : ""));
      ScopedTempDir dir;
      Kvl kvl(frame);
      kvl.targets.disk = "the last document";
      for (std::size_t i = 0; i < c.keys.size(); ++i) {
        if (i > 0 && c.keys[i - 1] == "F") kvl.keys.type(c.keys[i]);
        else kvl.keys.press(c.keys[i]);
      }
      const ProgramExit end = kvl.run({});
      ASSERT_EQ(end.code, 0) << end.message;
      EXPECT_TRUE(kvl.targets.printerJobs.empty());
      EXPECT_EQ(kvl.targets.diskOpens, c.emptied ? 1 : 0);
      const std::string empty =
          frame == DocumentFrame::Dsc ? emptyDocument() : testing::classicHeader() + testing::classicTrailer({});
      EXPECT_EQ(kvl.targets.disk, c.emptied ? empty : "the last document");
    }
  }
}

TEST(MenuSession, ZeroizeAfterAListingStartsAFreshDocument) {
  Session2 t;
  t.dir.write("a.txt", First);
  t.kvl.keys.press("3").press("G").press("Z").press("Q");
  t.run({"a.txt"});
  ASSERT_EQ(t.end.code, 0) << t.end.message;
  EXPECT_EQ(t.kvl.targets.diskOpens, 2);
  EXPECT_EQ(t.kvl.targets.disk, emptyDocument());
}

// -o names the menu's document: row 10 shows it, "Z" empties it, "6" comes
// back to it; -o - is refused before anything is drawn or written.
TEST(MenuSession, OutputNamedOnTheCommandLine) {
  Session2 t;
  t.dir.write("a.txt", First);
  std::vector<std::string> shown;
  const auto row10 = [&] { shown.push_back(t.kvl.screen.row(10)); };
  t.kvl.keys.redraw(row10).press("G").press("Z").press("6").redraw(row10).press("6").redraw(row10).press("Q");
  t.run({"-o", "week/notes.ps", "a.txt"});
  ASSERT_EQ(t.end.code, 0) << t.end.message;
  EXPECT_EQ(shown, (std::vector<std::string>{"   6 := Output Goes To           : Disk File: week/notes.ps, Letter paper",
                                             "   6 := Output Goes To           : Printer, Letter paper",
                                             "   6 := Output Goes To           : Disk File: week/notes.ps, Letter paper"}));
  EXPECT_EQ(t.kvl.targets.diskName, "week/notes.ps");
  EXPECT_EQ(t.kvl.targets.diskOpens, 2);  // the listing and Z; back from the printer nothing was listed
  EXPECT_EQ(t.kvl.targets.disk, emptyDocument());
  EXPECT_TRUE(t.kvl.targets.printerJobs.empty());

  for (const std::vector<std::string>& args : {std::vector<std::string>{"-o", "-"}, {"--output=-", "-6", "a.txt"}}) {
    Session2 refused;
    refused.kvl.keys.press("Q");
    refused.run(args);
    EXPECT_EQ(refused.end.code, 2);
    EXPECT_EQ(refused.end.message, "-o -: standard output is the menu's screen; list with -G FILE");
    EXPECT_EQ(refused.kvl.targets.diskOpens, 0);
    EXPECT_EQ(refused.kvl.screen.transcript(), "");
    EXPECT_EQ(refused.kvl.screen.fullScreenEntries, 0);
  }
}

// --pdf: the menu names output.pdf on row 10 and on the commands row; each
// G appends a listing, Z finishes the PDF and starts a new one, Q finishes
// it; 6 sends the next PDF to the print command.
TEST(MenuSession, APdfFromTheMenu) {
  Session2 t;
  t.dir.write("a.txt", First);
  std::vector<std::string> shown;
  const auto rows = [&] {
    shown.push_back(t.kvl.screen.row(10));
    shown.push_back(t.kvl.screen.row(21));
  };
  t.kvl.keys.redraw(rows).press("G").press("G").press("Z").press("G").press("6").redraw(rows).press("G").press("Q");
  t.run({"--pdf", "a.txt"});
  ASSERT_EQ(t.end.code, 0) << t.end.message;
  EXPECT_EQ(shown, (std::vector<std::string>{"   6 := Output Goes To           : Disk File: Output.pdf, Letter paper",
                                             "   G := GO       ESC,Q := QUIT       Z := Zeroize Output.pdf",
                                             "   6 := Output Goes To           : Printer, Letter paper",
                                             "   G := GO       ESC,Q := QUIT       Z := Zeroize Output.pdf"}));
  EXPECT_EQ(t.kvl.targets.diskName, "output.pdf");
  ASSERT_EQ(t.kvl.targets.emptiedDisks.size(), 1u);
  const std::string& twoListings = t.kvl.targets.emptiedDisks[0];  // what Z finished
  EXPECT_TRUE(twoListings.starts_with("%PDF-1.7\r\n"));
  EXPECT_TRUE(twoListings.ends_with("%%EOF\r\n"));
  EXPECT_EQ(testing::contentStreams(twoListings).size(), 2u);
  EXPECT_EQ(testing::contentStreams(t.kvl.targets.disk).size(), 1u);  // the listing after Z, finished by 6
  ASSERT_EQ(t.kvl.targets.printerJobs.size(), 1u);
  EXPECT_TRUE(t.kvl.targets.printerJobs[0].starts_with("%PDF-1.7\r\n"));
  EXPECT_TRUE(t.kvl.targets.printerJobs[0].ends_with("%%EOF\r\n"));
}

// The refusal names the document by the name it was given, cut to its row.
TEST(MenuSession, TheNamedOutputIsNotListed) {
  for (const std::string& name : {std::string("a.ps"), std::string(100, 'o')}) {
    Session2 t;
    t.dir.write("a.txt", First);
    InputFile input;
    ASSERT_EQ(input.open("a.txt"), 0);
    t.kvl.targets.diskIdentity = input.file();  // the document is a.txt
    t.kvl.keys.press("G").press("x").press("Q");
    t.run({"-o", name, "a.txt"});
    ASSERT_EQ(t.end.code, 0) << t.end.message;
    const std::string shown = name.substr(0, 80 - 18 - 29);  // the row holds it
    EXPECT_NE(t.kvl.screen.transcript().find("   -- Error! --   " + shown + ": this is the output document"),
              std::string::npos);
  }
}

TEST(MenuSession, AnswerThatIsNoIntegerIsAskedForAgain) {
  Session2 t;
  t.kvl.keys.press("0").type("1O").type("9.5").type("1e3");
  t.run();
  EXPECT_EQ(t.end.code, exitcode::EndOfInput);  // still asking
  EXPECT_EQ(t.kvl.tone.sounds, 3);
  EXPECT_EQ(t.kvl.app.settings.fontSize, 12);
  EXPECT_EQ(t.kvl.screen.row(23), "   Enter new fontsize:");
  EXPECT_EQ(t.kvl.screen.cursorColumn(), 24);

  Session2 u;
  u.kvl.keys.press("0").type("x").type("10").press("Q");
  u.run();
  EXPECT_EQ(u.end.code, 0);
  EXPECT_EQ(u.kvl.app.settings.fontSize, 10);
  EXPECT_EQ(u.kvl.screen.transcript().find("invalid"), std::string::npos);
  EXPECT_EQ(u.kvl.targets.diskOpens, 0);
}

// Two ESC in one read at a prompt: the first abandons the answer, the
// second quits, as two presses would.
TEST(MenuSession, EscEscAtAPromptAbandonsAndQuits) {
  Session2 t;
  t.kvl.keys.press("0").press("4").press("\x1b\x1b");
  t.run();
  EXPECT_EQ(t.end.code, 0);
  EXPECT_EQ(t.kvl.app.settings.fontSize, 12);
  EXPECT_EQ(t.kvl.targets.diskOpens, 0);  // nothing was listed
}

// Nothing of a paste reaches the menu as keys: not at the menu, not after
// a line break in a paste at a prompt.
TEST(MenuSession, PastesAreTextNeverKeys) {
  const std::string Start = "\x1b[200~", End = "\x1b[201~";
  Session2 t;
  t.dir.write("a.txt", "a\n");
  t.kvl.keys.press("G");                                     // output.ps holds a listing
  t.kvl.keys.press(Start).press("Z6").press(End);            // at the menu: nothing
  t.kvl.keys.press("F").press(Start).press("my notes\rZ").press(End).press("\r");
  t.kvl.keys.press("F").press(Start + "b.txt\r\n" + End + "\r");
  t.run({"a.txt"});
  EXPECT_EQ(t.end.code, exitcode::EndOfInput);
  EXPECT_EQ(t.kvl.app.settings.fileName, "b.txt");
  EXPECT_EQ(t.kvl.app.settings.outputTarget, OutputTarget::Disk);
  EXPECT_EQ(t.kvl.targets.diskOpens, 1);
  EXPECT_NE(t.kvl.targets.disk.find("(a) s"), std::string::npos);
  EXPECT_NE(t.kvl.screen.transcript().find("my notesZ"), std::string::npos);
  EXPECT_EQ(t.kvl.screen.row(23), "   Enter Option Choice");
}

// A listing that cannot start is shown on row 25 until the next key, which
// then does its work; the output is not touched.
TEST(MenuSession, ListingThatCannotStartIsShownUntilTheNextKey) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string row25;
  } cases[] = {
      {"file not found", {"missing.txt"}, "   -- Error! --   file missing.txt not found"},
      {"a folder", {"folder"}, "   -- Error! --   file folder not found"},
      {"no room between the margins", {"-L=50", "-R=43", "a.txt"}, "ERROR...Illegal margin size"},
      {"no room with automatic margins", {"-0=0", "-9", "a.txt"}, "ERROR...Illegal margin size"},
      {"a long name is cut to fit the row", {std::string(60, 'n')},
       "   -- Error! --   file " + std::string(47, 'n') + " not found"},
      {"a wide name is cut by its columns", {cjk(60)}, "   -- Error! --   file " + cjk(23) + " not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      Session2 t;
      t.dir.write("a.txt", "a\n");
      std::filesystem::create_directory(t.dir.path() + "/folder");
      t.kvl.keys.press("G");
      t.kvl.app.commandLineRules = CommandLineRules::Classic;  // size 0, as the menu can set it
      t.run(c.args);
      EXPECT_EQ(t.end.code, exitcode::EndOfInput);  // waiting for the key
      EXPECT_EQ(t.kvl.screen.row(25), c.row25);
      EXPECT_EQ(t.kvl.screen.intensityAt(4, 25), Intensity::High);
      // The warning tone: 1000 Hz for half a second.
      EXPECT_EQ(t.kvl.tone.sounds, 1);
      EXPECT_EQ(t.kvl.tone.lastHertz, 1000);
      EXPECT_EQ(t.kvl.tone.delayedMs, 500);
      EXPECT_EQ(t.kvl.tone.silences, 1);
      EXPECT_EQ(t.kvl.screen.row(1), TitleRow);  // the menu stays
    }
    Session2 t;
    t.dir.write("a.txt", "a\n");
    std::filesystem::create_directory(t.dir.path() + "/folder");
    std::string row25AfterTheKey, row7AfterTheKey;
    t.kvl.keys.press("G").press("3").redraw([&] {
      row25AfterTheKey = t.kvl.screen.row(25);
      row7AfterTheKey = t.kvl.screen.row(7);
    });
    t.kvl.keys.press("Q");
    ListingSettings after = [&] {
      ListingSettings set;
      parseCommandLine(set, c.args, CommandLineRules::Classic);
      return set;
    }();
    after.normalFont = 2;  // "3" took the message away and stepped the font
    t.kvl.app.commandLineRules = CommandLineRules::Classic;
    t.run(c.args);
    EXPECT_EQ(t.end.code, 0);
    EXPECT_EQ(t.kvl.app.settings, after);
    EXPECT_EQ(row25AfterTheKey, "");
    EXPECT_EQ(row7AfterTheKey, "   3 := Normal Font              : Times-Roman");
    EXPECT_EQ(t.kvl.targets.diskOpens, 0);
  }
}

// However many slots a page has, the progress row stays one row.
TEST(MenuSession, ProgressNeverWritesPastColumn80) {
  MemoryScreen screen;
  ScreenProgress progress(screen, 25);
  progress.pageStarted(1);
  progress.slotsFilled(1000);
  EXPECT_EQ(screen.rowRaw(25), "Page 1 " + std::string(73, '.'));
  EXPECT_EQ(screen.row(24), "");
  progress.pageStarted(123456);
  progress.slotsFilled(1);
  EXPECT_EQ(screen.row(25), "Page 123456 .");
}

// The menu reads its keys one by one, so a terminal as the file to list
// could never end: it is refused like a file that does not open.
TEST(MenuSession, ATerminalIsNoFileToListFromTheMenu) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string terminal = ptsname(master);
  Session2 t;
  t.kvl.keys.press("G").press("x").press("Q");
  t.run({terminal});
  close(master);
  EXPECT_EQ(t.end.code, 0);
  EXPECT_NE(t.kvl.screen.transcript().find("   -- Error! --   file " + terminal + " is a terminal"), std::string::npos);
  EXPECT_EQ(t.kvl.targets.diskOpens, 0);
}

// The menu never waits in open for a FIFO's writer: a FIFO nobody writes
// to lists as empty and the session goes on; text a writer left is listed.
TEST(MenuSession, AFifoIsListedWithoutWaitingForAWriter) {
  for (const bool written : {false, true}) {
    SCOPED_TRACE(written ? "text waiting in the FIFO" : "no writer");
    Session2 t;
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    // Text waits in the FIFO, held there by a reader of the test's own.
    const int holder = written ? open("fifo", O_RDONLY | O_NONBLOCK) : -1;
    if (written) {
      const int writer = open("fifo", O_WRONLY);
      ASSERT_GE(writer, 0);
      ASSERT_EQ(write(writer, "from a writer\n", 14), 14);
      close(writer);
    }
    t.kvl.keys.press("G").press("Q");
    auto running = std::async(std::launch::async, [&] { t.run({"fifo"}); });
    // Only a kvl that hangs in open for a writer is still running: a
    // writer that comes and goes lets it go on, to fail below.
    if (running.wait_for(std::chrono::minutes(1)) == std::future_status::timeout) {
      ADD_FAILURE() << "kvl waits in open for a writer";
      close(open("fifo", O_WRONLY | O_NONBLOCK));
    }
    running.get();
    if (holder >= 0) close(holder);
    EXPECT_EQ(t.end.code, 0) << t.end.message;
    EXPECT_NE(t.kvl.screen.transcript().find("fifo: 1 page listed"), std::string::npos);
    EXPECT_EQ(t.kvl.disk().find("(from a writer) s") != std::string::npos, written);
  }
}

// The classic rules (KVL_COMPAT=2.13) cut lines at 127 characters and say
// so; the sound ones list them whole.
TEST(MenuSession, CutLinesAreCountedOnRow25InTheClassicRules) {
  for (const DocumentFrame frame : {DocumentFrame::Classic, DocumentFrame::Dsc}) {
    const bool classic = frame == DocumentFrame::Classic;
    Session2 t;
    t.kvl.app.document.useFrame(frame);
    t.dir.write("a.txt", std::string(128, 'x') + "\nshort\n" + std::string(300, 'y') + "\n" + std::string(127, 'z') + "\n");
    t.dir.write("b.txt", std::string(200, 'x') + "\n");
    t.kvl.keys.press("G").press("F").type("b.txt").press("G");
    t.run({"a.txt"});
    EXPECT_EQ(t.end.code, exitcode::EndOfInput);
    EXPECT_EQ(t.kvl.screen.transcript().find("a.txt: 2 lines longer than 127 characters were cut") != std::string::npos,
              classic);
    EXPECT_EQ(t.kvl.screen.row(25), classic ? "b.txt: 1 line longer than 127 characters was cut" : "b.txt: 1 page listed");
    EXPECT_EQ(t.kvl.screen.row(1), TitleRow);
  }
}

// Characters that no font draws are counted on row 25, over the lines cut.
TEST(MenuSession, CharactersWithoutGlyphsAreCountedOnRow25) {
  Session2 t;
  t.dir.write("cjk.txt", "\xE6\xBC\xA2\xE5\xAD\x97 \xE2\x9C\x93 ok?" + std::string(200, 'x') + "\n");
  t.kvl.keys.press("G");
  t.run({"--encoding=utf-8", "cjk.txt"});
  EXPECT_EQ(t.end.code, exitcode::EndOfInput);
  EXPECT_EQ(t.kvl.screen.row(25), "cjk.txt: 3 characters had no glyph in any font");
}

// After a listing row 25 says what it did, or what the user must know of
// it: a Ctrl-Z that ended the file early, the .MEM rule after the first
// listing of the name it came from, the lines cut.
TEST(MenuSession, RowTwentyFiveSaysWhatTheListingDid) {
  const std::string longMem = std::string(70, 'm') + ".mem";
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> keys;  // the entry after "F" is its answer
    std::string row25;
  } cases[] = {
      {"pages", {"three.txt"}, {"G"}, "three.txt: 3 pages listed"},
      {"one page", {"a.txt"}, {"G"}, "a.txt: 1 page listed"},
      {"a long line, listed whole", {"long.txt"}, {"G"}, "long.txt: 1 page listed"},
      {"Ctrl-Z with text after it", {"z.txt"}, {"G"}, "z.txt: Ctrl-Z ended the listing on line 2; 1 more line not listed"},
      {"Ctrl-Z after a long line", {"zlong.txt"}, {"G"}, "zlong.txt: Ctrl-Z ended the listing on line 2; 2 more lines not listed"},
      {"Ctrl-Z as the DOS end of file", {"dos.txt"}, {"G"}, "dos.txt: 1 page listed"},
      {".MEM rule", {"team.members.txt"}, {"G"},
       "team.members.txt: .MEM name: page feed Off, header Off, disk file"},
      {".MEM rule over -6", {"-6", "notes.MEM"}, {"G"},
       "notes.MEM: .MEM name: page feed Off, header Off, disk file (not -6)"},
      {".MEM rule, said once", {"team.members.txt"}, {"G", "G"}, "team.members.txt: 1 page listed"},
      {".MEM rule that changed nothing", {"-2", "-5", "team.members.txt"}, {"G"}, "team.members.txt: 1 page listed"},
      {".MEM rule, another file listed", {"team.members.txt"}, {"F", "a.txt", "G"}, "a.txt: 1 page listed"},
      {"settings that cannot fit the printable area", {"--paper=a4", "-7=69", "a.txt"}, {"G"},
       "a.txt: some ink may pass the paper's printable area; listed as asked"},
      {"settings that cannot fit, said once", {"--paper=a4", "-7=69", "a.txt"}, {"G", "G"}, "a.txt: 1 page listed"},
      {"a long name cut to fit", {longMem}, {"G"},
       longMem.substr(0, 31) + ": .MEM name: page feed Off, header Off, disk file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session2 t;
    t.dir.write("a.txt", "a\n");
    t.dir.write("three.txt", "1\f2\f3\n");
    t.dir.write("long.txt", std::string(128, 'x') + "\n");
    t.dir.write("z.txt", "one\n\x1a\nthree\n");
    t.dir.write("zlong.txt", std::string(128, 'x') + "\n\x1atwo\nthree\n");
    t.dir.write("dos.txt", "one\r\ntwo\r\n\x1a");
    t.dir.write("team.members.txt", "a\n");
    t.dir.write("notes.MEM", "a\n");
    t.dir.write(longMem, "a\n");
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      if (i > 0 && c.keys[i - 1] == "F") t.kvl.keys.type(c.keys[i]);
      else t.kvl.keys.press(c.keys[i]);
    }
    t.run(c.args);
    EXPECT_EQ(t.end.code, exitcode::EndOfInput);
    EXPECT_EQ(t.kvl.screen.row(25), c.row25);
    EXPECT_EQ(t.kvl.screen.intensityAt(1, 25), Intensity::Normal);
    EXPECT_EQ(t.kvl.screen.row(1), TitleRow);  // the menu drawn whole, the row after it
    EXPECT_EQ(t.kvl.screen.cursorRow(), 23);
    EXPECT_EQ(t.kvl.screen.cursorColumn(), 35);
  }
}

// The key after a message on row 25 takes the message away and does its
// work: "F" asks for the name at once, and the name typed is the answer,
// not menu keys ("p" in it would turn the page).
TEST(MenuSession, TheKeyAfterAMessageDoesItsWork) {
  const struct {
    const char* what;
    std::vector<std::string> args;
  } cases[] = {
      {"not found", {"missing.txt"}},
      {"illegal margins", {"-L=50", "-R=43", "a.txt"}},
      {"cut lines", {"long.txt"}},
      {"the .MEM rule", {"team.members.txt"}},
      {"a finished listing", {"a.txt"}},
      {"a Ctrl-Z", {"z.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session2 t;
    t.dir.write("a.txt", "a\n");
    t.dir.write("long.txt", std::string(128, 'x') + "\n");
    t.dir.write("team.members.txt", "a\n");
    t.dir.write("z.txt", "one\n\x1a\nthree\n");
    std::string row25WithMessage, row25AfterTheKey;
    t.kvl.keys.press("G").redraw([&] { row25WithMessage = t.kvl.screen.row(25); });
    t.kvl.keys.press("F").type("paper.txt").redraw([&] { row25AfterTheKey = t.kvl.screen.row(25); });
    const std::string format = [&] {
      ListingSettings set;
      parseCommandLine(set, c.args);
      return std::string(textOf(set.pageFormat));
    }();
    t.run(c.args);
    EXPECT_EQ(t.end.code, exitcode::EndOfInput);
    EXPECT_NE(row25WithMessage, "");  // a new window size keeps the message
    EXPECT_EQ(row25AfterTheKey, "");
    EXPECT_EQ(t.kvl.app.settings.fileName, "paper.txt");
    EXPECT_EQ(textOf(t.kvl.app.settings.pageFormat), format);
    EXPECT_EQ(t.kvl.screen.row(19), "   F := File Name                : paper.txt");
  }
}

TEST(MenuSession, GoRedrawsTheWholeMenu) {
  Session2 t;
  t.dir.write("a.txt", First);
  t.kvl.keys.press("F").type("a.txt").press("2").press("G");
  t.run();
  EXPECT_EQ(t.end.code, exitcode::EndOfInput);
  Menu fresh([](ListingSettings& s) {
    s.fileName = "a.txt";
    s.pageFeed = Toggle::Off;
  });
  fresh.loop();
  EXPECT_EQ(t.kvl.screen.cursorRow(), 23);
  EXPECT_EQ(t.kvl.screen.cursorColumn(), 35);
  for (int r = 1; r < MemoryScreen::Rows; ++r) EXPECT_EQ(t.kvl.screen.rowRaw(r), fresh.screen().rowRaw(r)) << r;
  EXPECT_EQ(t.kvl.screen.row(25), "a.txt: 1 page listed");
  EXPECT_EQ(t.kvl.screen.intensityAt(36, 6), Intensity::Low);  // the key's normal intensity is gone
}

TEST(MenuSession, GoAndExitDrawsTheMenuBeforeAndAfterTheListing) {
  Session2 t;
  t.dir.write("a.txt", First);
  t.run({"-G", "a.txt"});
  ASSERT_EQ(t.end.code, 0);
  const std::string& shown = t.kvl.screen.transcript();
  int drawn = 0;
  for (std::size_t at = shown.find(Title); at != std::string::npos; at = shown.find(Title, at + 1)) ++drawn;
  EXPECT_EQ(drawn, 2);
  EXPECT_TRUE(t.kvl.keys.exhausted());
}

// Sizes and spacings of 0 or less, which only kvl 2.13's frame takes from
// the menu: the menu shows them and a listing with them either ends with
// the margin message or makes a document.
TEST(MenuSession, ZeroAndNegativeSizesNeverBreakTheMenu) {
  struct Case {
    std::string key, answer;
    bool listed;
  };
  const std::vector<Case> cases = {
      {"0", "0", false}, {"0", "-12", false}, {"1", "0", true}, {"1", "-12", true}, {"1", "-1", true},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    Kvl kvl(DocumentFrame::Classic);
    dir.write("a.txt", "one\ntwo\nthree\n");
    kvl.keys.press(c.key).type(c.answer).press("3").press("P").press("G");
    if (!c.listed) kvl.keys.press("x");  // takes the message away
    kvl.keys.press("Q");
    EXPECT_EQ(kvl.run({"a.txt"}).code, 0) << c.key << "=" << c.answer;
    const std::string& doc = kvl.targets.disk;
    if (c.listed) {
      EXPECT_NE(doc.find("(three)"), std::string::npos) << c.key << "=" << c.answer;
      EXPECT_NE(doc.find("%%EOF\r\n%%EndDocument\r\n"), std::string::npos) << c.key << "=" << c.answer;
      // Spacing 0: every line on a page of its own, at the top edge.
      if (c.answer == "0") {
        EXPECT_NE(doc.find(" 18.0 612 m (three) s"), std::string::npos);
      }
    } else {
      EXPECT_NE(kvl.screen.transcript().find("ERROR...Illegal margin size"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace kvl

namespace kvl {
namespace {

// Row 5 counts the lines of text a page really holds: a listing of many
// lines with the same settings puts exactly that many on its first page.
TEST(MenuTruth, RowFiveCountsTheLinesAPageHolds) {
  const std::vector<std::vector<std::string>> settings = {
      {},           {"-5"},         {"-7=0"},         {"-8=5"},         {"-5", "-7=0", "-8=3"}, {"-2"},
      {"-P"},       {"-P", "-8=4"}, {"--paper=a4"},   {"--paper=a4", "-P"}, {"-1=10"},       {"-1=13", "-P"},
      {"-2", "-1=7"}, {"-2", "-P"}, {"-1=300"},        {"-2", "-1=900"},
  };
  const std::string text = testing::numberedLines(400);
  for (const std::vector<std::string>& options : settings) {
    std::string what;
    for (const std::string& o : options) what += o + " ";
    SCOPED_TRACE(what);
    ListingSettings set;
    applyDefaults(set);
    parseCommandLine(set, options);
    const std::optional<int> lines = textLinesPerPage(set);
    ASSERT_TRUE(lines.has_value());
    const std::string doc = testing::listing(text, options);
    const std::size_t first = doc.find("%%Page: 1 1"), second = doc.find("%%Page: 2 2");
    ASSERT_NE(second, std::string::npos);
    const std::string page = doc.substr(first, second - first);
    int drawn = 0;
    for (std::size_t at = page.find("(line "); at != std::string::npos; at = page.find("(line ", at + 1)) ++drawn;
    EXPECT_EQ(drawn, *lines);
    Kvl kvl;
    kvl.run(options);
    const std::string count = *lines == 1 ? "(1 line per page)" : "(" + std::to_string(*lines) + " lines per page)";
    EXPECT_EQ(kvl.screen.row(5), "   1 := Line Spacing             : " + std::to_string(set.lineSpacing) + "   " + count);
  }
  // With page feed off and no spacing nothing ends a page but a form feed
  // (a spacing only kvl 2.13's rules and the menu's take).
  Kvl kvl;
  kvl.app.commandLineRules = CommandLineRules::Classic;
  kvl.run({"-2", "-1=0"});
  EXPECT_EQ(kvl.screen.row(5), "   1 := Line Spacing             : 0   (pages break at form feeds only)");
}

// A refused answer sounds the tone and says why on row 25, in high
// intensity, while the prompt asks again; the answer taken clears it.
TEST(MenuTruth, ARefusedAnswerSaysWhy) {
  const struct {
    std::string key, answer, why;
  } cases[] = {
      {"0", "9.5", "font sizes are whole numbers, 1 to 1000 points"},
      {"0", "0", "font sizes are 1 to 1000 points"},
      {"0", "2000", "font sizes are 1 to 1000 points"},
      {"1", "1e3", "line spacings are whole numbers, 1 to 1000 points"},
      {"1", "-12", "line spacings are 1 to 1000 points"},
      {"7", "-1", "top blank lines are 0 to 1000"},
      {"8", "1001", "bottom blank lines are 0 to 1000"},
      {"L", "ten", "left margins are whole numbers, 0 to 1000 characters"},
      {"R", "1001", "right margins are 0 to 1000 characters"},
      {"N", "0", "copies are 1 to 999"},
      {"N", "65537", "copies are 1 to 999"},  // not its low 16 bits, 1
      {"L", "-65536", "left margins are 0 to 1000 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key + " " + c.answer);
    Kvl kvl;
    std::string row25, row23;
    kvl.keys.press(c.key).type(c.answer).redraw([&] {
      row25 = kvl.screen.row(25);
      row23 = kvl.screen.row(23);
    });
    kvl.keys.type("5");
    EXPECT_EQ(kvl.run({}).code, exitcode::EndOfInput);
    EXPECT_EQ(row25, c.why);
    EXPECT_TRUE(row23.starts_with("   Enter ")) << row23;  // asked again
    EXPECT_EQ(kvl.tone.sounds, 1);
    EXPECT_EQ(kvl.screen.row(25), "");  // gone with the answer taken
    EXPECT_EQ(kvl.screen.row(23), "   Enter Option Choice");
  }
  // The message is in high intensity, and ESC takes it away too.
  Kvl kvl;
  Intensity shown = Intensity::Normal;
  kvl.keys.press("0").type("x").redraw([&] { shown = kvl.screen.intensityAt(1, 25); }).press("\x1b");
  kvl.run({});
  EXPECT_EQ(shown, Intensity::High);
  EXPECT_EQ(kvl.screen.row(25), "");
  EXPECT_EQ(kvl.app.settings.fontSize, 12);
  // kvl 2.13's frame takes any integer, and says only that it wants one.
  Kvl classic(DocumentFrame::Classic);
  std::string said;
  classic.keys.press("0").type("9.5").redraw([&] { said = classic.screen.row(25); }).type("0");
  classic.run({});
  EXPECT_EQ(said, "font sizes are whole numbers");
  EXPECT_EQ(classic.app.settings.fontSize, 0);
}

}  // namespace
}  // namespace kvl

namespace kvl {
namespace {

const std::string Sample = "First file\nwith\ta tab and \x1bGbold\x1bH text\n";

// O names the disk file: row 10 shows it, row 21 the kind of document; a
// ".pdf" name makes a PDF, an empty answer output.ps. The output goes to
// the file named, which is touched only at its first listing.
TEST(MenuOutputFile, OAsksForTheFileAndTheOutputGoesThere) {
  ScopedTempDir dir;
  dir.write("a.txt", Sample);
  Kvl kvl;
  std::vector<std::string> shown;
  const auto rows = [&] {
    shown.push_back(kvl.screen.row(10));
    shown.push_back(kvl.screen.row(21));
  };
  kvl.keys.press("6").press("o").type("week.pdf").redraw(rows);
  int opensBefore = -1;
  kvl.keys.redraw([&] { opensBefore = kvl.targets.diskOpens; }).press("G");
  kvl.keys.press("O").type("").redraw(rows).press("G").press("Q");
  ASSERT_EQ(kvl.run({"a.txt"}).code, 0);
  EXPECT_EQ(shown, (std::vector<std::string>{"   6 := Output Goes To           : Disk File: week.pdf, Letter paper",
                                             "   G := GO       ESC,Q := QUIT       Z := Zeroize Output.pdf",
                                             "   6 := Output Goes To           : Disk File: Output.ps, Letter paper",
                                             "   G := GO       ESC,Q := QUIT       Z := Zeroize Output.ps"}));
  EXPECT_EQ(opensBefore, 0);
  ASSERT_EQ(kvl.targets.emptiedDisks.size(), 1u);
  EXPECT_TRUE(kvl.targets.emptiedDisks[0].starts_with("%PDF-1.7\r\n"));  // week.pdf, whole
  EXPECT_TRUE(kvl.targets.emptiedDisks[0].ends_with("%%EOF\r\n"));
  EXPECT_EQ(kvl.targets.diskName, "output.ps");
  EXPECT_EQ(kvl.targets.disk, testing::listing(Sample, {}, "a.txt"));
  EXPECT_TRUE(kvl.targets.printerJobs.empty());  // nothing was listed on the printer
}

// What -o refuses, O refuses before anything is touched: standard output
// (the menu's screen) and a file that cannot be created; the tone sounds,
// row 25 says why, the prompt asks again; ESC keeps the file named before.
TEST(MenuOutputFile, ORefusesWhatCannotBeTheDocument) {
  ScopedTempDir dir;
  dir.write("a.txt", Sample);
  Kvl kvl;
  kvl.targets.unwritable = {{"nowhere/x.ps", "No such file or directory"}};
  std::vector<std::string> said;
  const auto row25 = [&] { said.push_back(kvl.screen.row(25)); };
  kvl.keys.press("O").type("-").redraw(row25).type("nowhere/x.ps").redraw(row25).press("\x1b").redraw(row25);
  kvl.keys.press("G").press("Q");
  ASSERT_EQ(kvl.run({"-o", "named.ps", "a.txt"}).code, 0);
  EXPECT_EQ(said, (std::vector<std::string>{"-: standard output is the menu's screen; name a file (./- for one called -)",
                                            "nowhere/x.ps: No such file or directory", ""}));
  EXPECT_EQ(kvl.tone.sounds, 2);
  EXPECT_EQ(kvl.targets.diskName, "named.ps");
  EXPECT_EQ(kvl.app.settings.outputFile, "named.ps");

  // The file to list is never the document: O refuses it at once, by what
  // it is, whatever the name (its first listing would empty it) ...
  Kvl self;
  InputFile input;
  ASSERT_EQ(input.open("a.txt"), 0);
  self.targets.diskIdentity = input.file();
  said.clear();
  const auto selfRow25 = [&] { said.push_back(self.screen.row(25)); };
  self.keys.press("O").type("./a.txt").redraw(selfRow25).press("\x1b").press("Q");
  ASSERT_EQ(self.run({"a.txt"}).code, 0);
  EXPECT_EQ(said, std::vector<std::string>{"./a.txt: this is the file to list (F); name another"});
  EXPECT_EQ(self.tone.sounds, 1);
  EXPECT_EQ(self.app.settings.outputFile, DefaultOutputFile);
  // ... and G refuses the file to list that is the document, as with -o.
  Kvl listed;
  listed.targets.diskIdentity = input.file();
  listed.keys.press("G").press("x").press("Q");
  ASSERT_EQ(listed.run({"-o", "a.txt", "a.txt"}).code, 0);
  EXPECT_NE(listed.screen.transcript().find("   -- Error! --   a.txt: this is the output document"), std::string::npos);
  EXPECT_EQ(listed.targets.diskOpens, 0);
}

// Q says on standard error, after the screen, where the session's
// listings went: each file by the document it holds, each print job.
TEST(MenuLeaving, TheLastWordsSayWhereTheListingsWent) {
  const std::string job = printJobDestination(DefaultPrintCommand);
  const struct {
    const char* what;
    std::vector<std::string> keys;  // the entry after "O" is its answer
    std::vector<std::string> lines;
  } cases[] = {
      {"nothing listed", {"Q"}, {"nothing listed: output.ps is as it was"}},
      {"nothing listed on the printer", {"6", "Q"}, {"nothing listed: output.ps is as it was"}},
      {"nothing listed, another file named", {"O", "week.ps", "Q"}, {"nothing listed: week.ps is as it was"}},
      {"two listings", {"G", "G", "Q"}, {"output.ps: 2 listings, 4 pages"}},
      {"Z alone", {"Z", "Q"}, {"output.ps: emptied, no listings"}},
      {"Z after a listing", {"G", "Z", "G", "Q"}, {"output.ps: 1 listing, 2 pages"}},
      {"the printer between", {"G", "6", "G", "G", "6", "Q"}, {"output.ps: 1 listing, 2 pages", job + ": 2 listings, 4 pages"}},
      {"two print jobs", {"6", "G", "Z", "G", "Q"}, {job + ": 1 listing, 2 pages", job + ": 1 listing, 2 pages"}},
      {"back to the disk, emptied again", {"G", "6", "6", "G", "G", "Q"}, {"output.ps: 2 listings, 4 pages"}},
      {"two files", {"O", "week.ps", "G", "O", "", "G", "Q"},
       {"week.ps: 1 listing, 2 pages", "output.ps: 1 listing, 2 pages"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    dir.write("two.txt", "one\fpage two\n");
    Kvl kvl;
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      if (i > 0 && c.keys[i - 1] == "O") kvl.keys.type(c.keys[i]);
      else kvl.keys.press(c.keys[i]);
    }
    const ProgramExit end = kvl.run({"two.txt"});
    EXPECT_EQ(end.code, 0) << end.message;
    EXPECT_EQ(kvl.diagnostics.lines, c.lines);
  }
  // A -G run says nothing of the kind.
  ScopedTempDir dir;
  dir.write("two.txt", "one\fpage two\n");
  Kvl batch;
  ASSERT_EQ(batch.run({"-G", "two.txt"}).code, 0);
  EXPECT_TRUE(batch.diagnostics.lines.empty());
}

const ProgramExit NoDestination{exitcode::PrinterFailure, "lp: print command failed (exit status 1)", 0,
                                "lp: Error - No default destination. (exit status 1)"};

// A print job that fails keeps the session: row 25 says so as soon as it
// is known, with the tone; the settings stay, the next key does its work,
// the disk takes the next listing; the end still reports the failure.
TEST(MenuJobFailure, AFailedPrintJobKeepsTheSession) {
  ScopedTempDir dir;
  dir.write("a.txt", Sample);
  Kvl kvl;
  kvl.targets.printerFails = NoDestination;
  std::string afterTheListing, row10;
  Intensity intensity = Intensity::Normal;
  int tones = 0;
  kvl.keys.press("3").press("G").redraw([&] {
    afterTheListing = kvl.screen.row(25);
    intensity = kvl.screen.intensityAt(1, 25);
    tones = kvl.tone.sounds;
  });
  kvl.keys.press("6").redraw([&] { row10 = kvl.screen.row(10); }).press("G").press("Q");
  const ProgramExit end = kvl.run({"-6", "a.txt"});
  EXPECT_EQ(afterTheListing, "lp: Error - No default destination. (exit status 1)");
  EXPECT_EQ(intensity, Intensity::High);
  EXPECT_EQ(tones, 1);
  EXPECT_EQ(row10, "   6 := Output Goes To           : Disk File: Output.ps, Letter paper");
  EXPECT_EQ(kvl.app.settings.normalFont, 2);  // the settings stayed
  EXPECT_EQ(kvl.targets.disk, testing::listing(Sample, {"-3=2"}, "a.txt"));
  EXPECT_EQ(kvl.targets.failedJobs, 1);
  EXPECT_TRUE(kvl.targets.printerJobs.empty());
  EXPECT_EQ(end.code, exitcode::PrinterFailure);
  EXPECT_EQ(end.message, NoDestination.message);
  EXPECT_EQ(kvl.diagnostics.lines,
            (std::vector<std::string>{printJobDestination(DefaultPrintCommand) + ": 1 listing, 1 page, not printed: " + NoDestination.detail,
                                      "output.ps: 1 listing, 1 page"}));
}

// A command that ends while an answer is typed is said at once; the
// failure stays after the answer, until the next key.
TEST(MenuJobFailure, AFailureWhileAnAnswerIsTyped) {
  ScopedTempDir dir;
  dir.write("a.txt", Sample);
  Kvl kvl;
  std::string atThePrompt;
  kvl.keys.press("G").press("0").press("1").redraw([&] { kvl.targets.printerFails = NoDestination; });
  kvl.keys.redraw([&] { atThePrompt = kvl.screen.row(23); }).press("0").press("\r");
  EXPECT_EQ(kvl.run({"-6", "a.txt"}).code, exitcode::EndOfInput);
  EXPECT_EQ(atThePrompt, "   Enter new fontsize: 1");
  EXPECT_EQ(kvl.app.settings.fontSize, 10);
  EXPECT_EQ(kvl.screen.row(25), NoDestination.detail);
  EXPECT_EQ(kvl.screen.row(23), "   Enter Option Choice");
  EXPECT_EQ(kvl.targets.failedJobs, 1);
}

// The failure found at the end of a job (Z, 6, O) keeps the session too;
// at Q it is shown until a key, and then the program ends with it.
TEST(MenuJobFailure, AFailureAtTheEndOfAJob) {
  for (const std::string& key : std::vector<std::string>{"Z", "6", "O"}) {
    SCOPED_TRACE(key);
    ScopedTempDir dir;
    dir.write("a.txt", Sample);
    Kvl kvl;
    kvl.targets.printerFails = NoDestination;
    kvl.targets.printerFailsAtTheEnd = true;
    std::string row25;
    kvl.keys.press("G").press(key);
    if (key == "O") kvl.keys.type("b.ps");
    kvl.keys.redraw([&] { row25 = kvl.screen.row(25); }).press("G").press("Q");
    const ProgramExit end = kvl.run({"-6", "a.txt"});
    EXPECT_EQ(row25, NoDestination.detail);
    EXPECT_EQ(end.code, exitcode::PrinterFailure);
    EXPECT_EQ(kvl.targets.failedJobs, key == "Z" ? 2 : 1);  // after Z the printer is asked again
    if (key != "Z") {
      EXPECT_EQ(kvl.targets.diskName, key == "O" ? "b.ps" : "output.ps");
      EXPECT_EQ(kvl.targets.disk, testing::listing(Sample, {}, "a.txt"));
    }
  }
  ScopedTempDir dir;
  dir.write("a.txt", Sample);
  Kvl quitting;
  quitting.targets.printerFails = NoDestination;
  quitting.targets.printerFailsAtTheEnd = true;
  std::string row25;
  quitting.keys.press("G").press("Q").redraw([&] { row25 = quitting.screen.row(25); }).press("x");
  const ProgramExit end = quitting.run({"-6", "a.txt"});
  EXPECT_EQ(row25, NoDestination.detail);
  EXPECT_EQ(end.code, exitcode::PrinterFailure);
  EXPECT_EQ(end.message, NoDestination.message);
  EXPECT_EQ(quitting.diagnostics.lines, (std::vector<std::string>{printJobDestination(DefaultPrintCommand) +
                                                                  ": 1 listing, 1 page, not printed: " +
                                                                  NoDestination.detail}));
}

}  // namespace
}  // namespace kvl

namespace kvl {
namespace {

// Tab at the file name prompt goes on to the longest start that the names
// of the folder starting with the answer share; a second Tab shows them on
// row 25 (as many as fit), each shown visibly. Elsewhere Tab does nothing.
TEST(MenuTab, TabCompletesAFileName) {
  ScopedTempDir dir;
  for (const char* name : {"notes-january.txt", "notes-june.txt", "other.txt", ".hidden-notes", "x\x1b]2;OWNED\x07.txt"})
    dir.write(name, "a\n");
  std::filesystem::create_directory(dir.path() + "/docs");
  dir.write("docs/plan.txt", "a\n");
  std::filesystem::create_directory(dir.path() + "/wide");
  dir.write("wide/\xe4\xb8\x80\xe4\xb8\x80.txt", "a\n");
  dir.write("wide/\xe4\xb8\x80\xe4\xba\x8c.txt", "a\n");
  const struct {
    const char* what;
    std::vector<std::string> keys;  // pressed at the F prompt, then Enter
    std::string name;               // the answer taken
    std::string row25;              // after the last key before Enter
  } cases[] = {
      {"to the common start", {"n", "\t"}, "notes-j", ""},
      {"a second Tab shows the matches", {"n", "\t", "\t"}, "notes-j", "notes-january.txt  notes-june.txt"},
      {"typed on to one name", {"n", "\t", "a", "\t"}, "notes-january.txt", ""},
      {"a folder gets its slash, then its names", {"d", "\t", "\t"}, "docs/plan.txt", ""},
      {"hidden names only for a dot", {".", "\t"}, ".hidden-notes", ""},
      {"no match: nothing", {"q", "\t", "\t"}, "q", ""},
      {"a name with escapes is typed whole, shown visibly", {"x", "\t"}, "x\x1b]2;OWNED\x07.txt", ""},
      {"the matches of a folder without the folder", {"wide/", "\t", "\t"}, "wide/\xe4\xb8\x80",
       "\xe4\xb8\x80\xe4\xb8\x80.txt  \xe4\xb8\x80\xe4\xba\x8c.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Kvl kvl;
    std::string row25;
    kvl.keys.press("F");
    for (const std::string& k : c.keys) kvl.keys.press(k);
    kvl.keys.redraw([&] { row25 = kvl.screen.row(25); }).press("\r");
    EXPECT_EQ(kvl.run({}).code, exitcode::EndOfInput);
    EXPECT_EQ(kvl.app.settings.fileName, c.name);
    EXPECT_EQ(row25, c.row25);
    EXPECT_EQ(kvl.screen.row(25), "");  // gone with the answer
    EXPECT_EQ(kvl.screen.transcript().find('\x07'), std::string::npos);  // nothing of a name raw on the screen
  }
  // The shown name of the escapes, at the prompt and on row 19.
  Kvl shown;
  shown.keys.press("F").press("x").press("\t").press("\r");
  shown.run({});
  EXPECT_EQ(shown.screen.row(19), "   F := File Name                : x^[]2;OWNED^G.txt");
}

TEST(MenuTab, ManyMatchesShowAsManyAsFit) {
  ScopedTempDir dir;
  for (int i = 0; i < 30; ++i) dir.write("file-" + std::to_string(100 + i) + ".txt", "a\n");
  Kvl kvl;
  std::string row25;
  kvl.keys.press("F").press("f").press("\t").press("\t").redraw([&] { row25 = kvl.screen.row(25); });
  kvl.run({});
  EXPECT_TRUE(row25.starts_with("file-100.txt  file-101.txt  file-102.txt")) << row25;
  EXPECT_TRUE(row25.ends_with(" more)")) << row25;
  EXPECT_LT(row25.size(), 80u);
  EXPECT_EQ(kvl.screen.row(23), "   Enter name of file to list: file-1");
}

TEST(MenuTab, TabElsewhereDoesNothing) {
  ScopedTempDir dir;
  dir.write("notes.txt", "a\n");
  Kvl kvl;
  kvl.keys.press("0").press("1").press("\t").press("0").press("\r");  // a number prompt: no tab in the answer
  kvl.keys.press("\t");                                               // the menu: no key
  kvl.keys.press("O").press("n").press("\t").press("\r");             // the output file: no completion
  kvl.run({});
  EXPECT_EQ(kvl.app.settings.fontSize, 10);
  EXPECT_EQ(kvl.app.settings.outputFile, "n");
  EXPECT_EQ(kvl.screen.transcript().find("^I"), std::string::npos);
}

}  // namespace
}  // namespace kvl
