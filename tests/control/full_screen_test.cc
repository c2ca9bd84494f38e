// The menu on the terminal it is drawn on: redraws, the window size, the
// kind of terminal, the full screen, and outside text shown visibly.
#include "control/full_screen.h"

#include <gtest/gtest.h>

#include "support/harness.h"

namespace kvl {
namespace {

using testing::Kvl;
using testing::ScopedTempDir;

constexpr const char* Title = "Postscript File Listing Utility for Apple LaserWriter - Version 2.13";
// The title row, which ends with the input encoding in force.
const std::string TitleRow = std::string(Title) + "       bytes";
constexpr const char* SmallWindow = "kvl needs at least 80 columns and 24 rows (Q quits)";

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(Redraw, InTheKeyLoopTheWholeMenuAndTheCursorComeBack) {
  Kvl kvl;
  kvl.keys.press("2").redraw().press("\x0c");
  const ProgramExit end = kvl.run({});
  EXPECT_EQ(end.code, exitcode::EndOfInput);
  EXPECT_EQ(count(kvl.screen.transcript(), Title), 3u);  // start-up, the request, Ctrl-L
  EXPECT_EQ(kvl.screen.row(6), "   2 := Page Feed                : Off");
  EXPECT_EQ(kvl.screen.row(23), "   Enter Option Choice");
  EXPECT_EQ(kvl.screen.cursorColumn(), 35);
  EXPECT_EQ(kvl.screen.cursorRow(), 23);
}

TEST(Redraw, AtAPromptTheMenuThePromptAndTheAnswerSoFarComeBack) {
  Kvl kvl;
  kvl.keys.press("0").press("1").redraw().press("0");  // the answer is not finished
  EXPECT_EQ(kvl.run({}).code, exitcode::EndOfInput);
  EXPECT_EQ(count(kvl.screen.transcript(), Title), 2u);
  EXPECT_EQ(kvl.screen.row(23), "   Enter new fontsize: 10");
  EXPECT_EQ(kvl.screen.cursorColumn(), 26);
  EXPECT_EQ(kvl.screen.row(4), "   0 := Font Size                : 12   (pitch =  10.8)");
}

TEST(Redraw, AnAnswerFinishedAfterARedrawIsTaken) {
  Kvl kvl;
  kvl.keys.press("0").press("1").redraw().press("0\r").press("f").redraw().press("a.txt\r");
  EXPECT_EQ(kvl.run({}).code, exitcode::EndOfInput);
  EXPECT_EQ(kvl.app.settings.fontSize, 10);
  EXPECT_EQ(kvl.app.settings.fileName, "a.txt");
  EXPECT_EQ(kvl.screen.row(4), "   0 := Font Size                : 10   (pitch =  12.9)");
  EXPECT_EQ(kvl.screen.row(19), "   F := File Name                : a.txt");
}

// A new window size is no key: the menu is drawn whole and the message on
// row 25 with it, until the next key.
TEST(Redraw, ARefusalOnRow25StaysWithTheWholeMenu) {
  Kvl kvl;
  kvl.keys.press("g").redraw();
  EXPECT_EQ(kvl.run({"missing.txt"}).code, exitcode::EndOfInput);
  EXPECT_EQ(count(kvl.screen.transcript(), Title), 2u);
  EXPECT_EQ(kvl.screen.row(25), "   -- Error! --   file missing.txt not found");
  EXPECT_EQ(kvl.screen.intensityAt(4, 25), Intensity::High);
  EXPECT_EQ(kvl.screen.row(19), "   F := File Name                : missing.txt");
}

// Window sizes at start-up: smaller than 80x24 in either direction waits
// with one line; Q quits from there, leaving the output as it was.
TEST(WindowSize, TheMenuWaitsForAWindowOf80By24) {
  const struct {
    WindowSize window;
    bool waits;
  } cases[] = {
      {{80, 25}, false}, {{200, 60}, false}, {{80, 24}, false}, {{79, 25}, true},
      {{80, 23}, true},  {{40, 10}, true},   {{1, 1}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.window.columns) + "x" + std::to_string(c.window.rows));
    Kvl kvl;
    kvl.screen.window = c.window;
    kvl.keys.press("x").press("q");
    const ProgramExit end = kvl.run({});
    EXPECT_EQ(end.code, exitcode::Ok);
    EXPECT_EQ(count(kvl.screen.transcript(), SmallWindow), c.waits ? 2u : 0u);  // once more after "x"
    EXPECT_EQ(count(kvl.screen.transcript(), Title), c.waits ? 0u : 1u);
    EXPECT_EQ(kvl.targets.diskOpens, 0);  // nothing listed, nothing written
  }
}

TEST(WindowSize, TheMenuComesAsSoonAsTheWindowIsLargeEnough) {
  Kvl kvl;
  kvl.screen.window = {60, 20};
  kvl.keys.press("x").redraw([&] { kvl.screen.window = {80, 30}; });
  EXPECT_EQ(kvl.run({}).code, exitcode::EndOfInput);
  EXPECT_EQ(kvl.screen.row(1), TitleRow);
  EXPECT_EQ(kvl.screen.row(23), "   Enter Option Choice");
}

TEST(WindowSize, AWindowMadeSmallerWaitsAgainAndEscQuits) {
  Kvl kvl;
  kvl.keys.redraw([&] { kvl.screen.window = {80, 23}; }).press("\x1b");
  EXPECT_EQ(kvl.run({}).code, exitcode::Ok);
  EXPECT_EQ(count(kvl.screen.transcript(), SmallWindow), 1u);
}

// In 24 rows the blank row 22 above the prompt is left out: rows 1 to 21
// are as in 25, the prompt is row 22 and messages are on row 24, the
// bottom row; a window that grows to 25 rows gets the whole menu back.
TEST(WindowSize, In24RowsThePromptAndTheMessagesComeUpOneRow) {
  ScopedTempDir dir;
  dir.write("a.txt", "a\n");
  Kvl whole;
  whole.keys.press("2").press("G");
  whole.run({"a.txt"});
  Kvl kvl;
  kvl.screen.window = {80, 24};
  std::vector<std::string> atThePrompt;
  int promptCursorRow = 0;
  std::string afterTheListing;
  kvl.keys.press("2").press("G").redraw([&] { afterTheListing = kvl.screen.row(24); }).press("0").redraw([&] {
    promptCursorRow = kvl.screen.cursorRow();
    atThePrompt = {kvl.screen.row(22), kvl.screen.row(23)};
  });
  kvl.keys.press("9").press("x").press("\r");  // a refused answer says why on the bottom row
  EXPECT_EQ(kvl.run({"a.txt"}).code, exitcode::EndOfInput);
  for (int r = 1; r <= 21; ++r) EXPECT_EQ(kvl.screen.rowRaw(r), whole.screen.rowRaw(r)) << "row " << r;
  EXPECT_EQ(whole.screen.row(23), "   Enter Option Choice");
  EXPECT_EQ(whole.screen.row(25), "a.txt: 1 page listed");
  EXPECT_EQ(afterTheListing, "a.txt: 1 page listed");
  EXPECT_EQ(atThePrompt, (std::vector<std::string>{"   Enter new fontsize:", ""}));
  EXPECT_EQ(promptCursorRow, 22);
  EXPECT_EQ(kvl.screen.row(22), "   Enter new fontsize:");
  EXPECT_EQ(kvl.screen.row(23), "");
  EXPECT_TRUE(kvl.screen.row(24).starts_with("font sizes are whole numbers")) << kvl.screen.row(24);
  EXPECT_EQ(kvl.screen.row(25), "");  // never written: the window has no row 25
  EXPECT_EQ(kvl.screen.cursorRow(), 22);

  Kvl grown;
  grown.screen.window = {80, 24};
  grown.keys.press("2").redraw([&] { grown.screen.window = {80, 25}; }).press("q");
  EXPECT_EQ(grown.run({}).code, exitcode::Ok);
  EXPECT_EQ(count(grown.screen.transcript(), Title), 2u);
  EXPECT_EQ(count(grown.screen.transcript(), SmallWindow), 0u);
}

TEST(WindowSize, AGoRunDoesNotWait) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", "Hello\r\n");
  Kvl kvl;
  kvl.screen.window = {40, 10};
  EXPECT_EQ(kvl.run({"-G", "NOTES.TXT"}).code, exitcode::Ok);
  EXPECT_EQ(count(kvl.screen.transcript(), SmallWindow), 0u);
  EXPECT_NE(kvl.targets.disk.find("(Hello) s"), std::string::npos);
}

TEST(TerminalKind, TheMenuRefusesATerminalThatCannotPlaceTheCursor) {
  Kvl kvl;
  kvl.screen.dumbTerminal = true;
  const ProgramExit end = kvl.run({});
  EXPECT_EQ(end.code, exitcode::DumbTerminal);
  EXPECT_TRUE(end.message.starts_with("this terminal cannot show the menu (")) << end.message;
  EXPECT_TRUE(end.message.ends_with("); list a file with -G FILE")) << end.message;
  EXPECT_EQ(kvl.targets.diskOpens, 0);  // output.ps is not touched
  EXPECT_EQ(kvl.screen.transcript(), "");
}

// The menu wants the terminal for its keys and its screen alike: keys from
// a file would be the file's text taken for commands, a screen into a file
// would wait for keys nobody sees to press. Neither a terminal: a script
// drives the menu.
TEST(TerminalKind, TheMenuWantsBothKeysAndScreenOnTheTerminal) {
  const struct {
    const char* what;
    bool screen, keys;
    int code;
    std::string message;
  } cases[] = {
      {"keys from a file", true, false, exitcode::DumbTerminal,
       "standard input is not a terminal: no menu; list a file with -G FILE"},
      {"the screen into a file", false, true, exitcode::DumbTerminal,
       "standard output is not a terminal: no menu; list a file with -G FILE"},
      {"a script", false, false, exitcode::Ok, ""},
      {"the terminal", true, true, exitcode::Ok, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Kvl kvl;
    kvl.screen.terminal = c.screen;
    kvl.keys.terminal = c.keys;
    kvl.keys.press("z").press("q");
    const ProgramExit end = kvl.run({});
    EXPECT_EQ(end.code, c.code);
    EXPECT_EQ(end.message, c.message);
    // "z" empties output.ps when the menu runs; refused, nothing is touched.
    EXPECT_EQ(kvl.targets.diskOpens, c.code == exitcode::Ok ? 1 : 0);
    if (c.code != exitcode::Ok) {
      EXPECT_EQ(kvl.screen.transcript(), "");
    }
  }
}

TEST(TerminalKind, AGoRunWorksOnAnyTerminal) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", "Hello\r\n");
  Kvl kvl;
  kvl.screen.dumbTerminal = true;
  EXPECT_EQ(kvl.run({"-G", "NOTES.TXT"}).code, exitcode::Ok);
  EXPECT_NE(kvl.targets.disk.find("(Hello) s"), std::string::npos);
  // "-G" without a file name is the menu, and is refused.
  Kvl menu;
  menu.screen.dumbTerminal = true;
  EXPECT_EQ(menu.run({"-G"}).code, exitcode::DumbTerminal);
}

TEST(FullScreen, TheSessionRunsInItAndLeavesItOnEveryEnd) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", "Hello\r\n");
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> keys;
    int code;
    int entries;  // a -G run that cannot start shows no screen at all
  } cases[] = {
      {"Q", {}, {"q"}, exitcode::Ok, 1},
      {"end of input", {}, {}, exitcode::EndOfInput, 1},
      {"a file not found from the menu", {"missing.txt"}, {"g", "x", "q"}, exitcode::Ok, 1},
      {"a -G run", {"-G", "NOTES.TXT"}, {}, exitcode::Ok, 1},
      {"a -G run of a file not found", {"-G", "missing.txt"}, {}, exitcode::NotListable, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Kvl kvl;
    for (const std::string& key : c.keys) kvl.keys.press(key);
    EXPECT_EQ(kvl.run(c.args).code, c.code);
    EXPECT_EQ(kvl.screen.fullScreenEntries, c.entries);
    EXPECT_FALSE(kvl.screen.inFullScreen);
  }
}

TEST(FullScreen, TheHelpScreenIsOnTheNormalScreen) {
  Kvl kvl;
  EXPECT_EQ(kvl.run({"?"}).code, exitcode::Ok);
  EXPECT_EQ(kvl.screen.fullScreenEntries, 0);
  EXPECT_EQ(kvl.screen.row(1), "     ?, help       help on command line parameters");
  EXPECT_EQ(kvl.screen.row(24), "     -- -x.txt     input file is -x.txt: every argument after -- is a file");
}

// Names and answers from outside never reach the terminal raw.
TEST(OutsideText, FileNamesAndAnswersShowTheirControlCharacters) {
  ScopedTempDir dir;
  {
    Kvl kvl;
    EXPECT_EQ(kvl.run({"x\x1b]2;owned\a.txt"}).code, exitcode::EndOfInput);
    EXPECT_EQ(kvl.screen.row(19), "   F := File Name                : x^[]2;owned^G.txt");
  }
  {
    Kvl kvl;
    kvl.keys.press("f").press("a").press("\x01").press("\x9b").press("\r");
    EXPECT_EQ(kvl.run({}).code, exitcode::EndOfInput);
    EXPECT_EQ(kvl.app.settings.fileName, "a\x01\x9b");  // the name itself as typed
    const std::string& shown = kvl.screen.transcript();
    EXPECT_NE(shown.find("   Enter name of file to list: a^AM-^[\n"), std::string::npos);  // the echo
    EXPECT_EQ(shown.find_first_of("\x01\x9b"), std::string::npos);
    EXPECT_EQ(kvl.screen.row(19), "   F := File Name                : a^AM-^[");
  }
  {
    Kvl kvl;
    kvl.keys.press("g").press("x");
    EXPECT_EQ(kvl.run({"\x1b[2Jgone.txt"}).code, exitcode::EndOfInput);
    EXPECT_NE(kvl.screen.transcript().find("   -- Error! --   file ^[[2Jgone.txt not found"), std::string::npos);
    EXPECT_EQ(kvl.screen.transcript().find('\x1b'), std::string::npos);
  }
}

TEST(OutsideText, ThePageHeaderKeepsTheNameAsTyped) {
  ScopedTempDir dir;
  const std::string name = "a\x01" "b.txt";
  dir.write(name, "Hello\r\n");
  Kvl kvl;
  EXPECT_EQ(kvl.run({"-G", name}).code, exitcode::Ok);
  // The byte is written as its escape, which prints it as it is.
  EXPECT_NE(kvl.targets.disk.find("(File: a\\001b.txt"), std::string::npos);
}

}  // namespace
}  // namespace kvl
