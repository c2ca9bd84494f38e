#include "os/keyboard.h"

#include <gtest/gtest.h>
#include <vector>

#include "os/program_exit.h"
#include "support/fakes.h"

namespace kvl {
namespace {

using testing::MemoryScreen;
using testing::ScriptedKeyboard;

TEST(ReadKey, OnlyALoneEscapeIsEscape) {
  MemoryScreen screen;
  ScriptedKeyboard keys(screen);
  keys.press("\x1b[B").press("\x1b").press("q").press("\x1bOQ").press("\x1b" "G").press("Z");
  EXPECT_EQ(readKey(keys), NotACommand);  // cursor down
  EXPECT_EQ(readKey(keys), EscapeKey);
  EXPECT_EQ(readKey(keys), 'q');
  EXPECT_EQ(readKey(keys), NotACommand);  // F2
  EXPECT_EQ(readKey(keys), NotACommand);  // Alt+G
  EXPECT_EQ(readKey(keys), 'Z');
  EXPECT_THROW(readKey(keys), ProgramExit);
}

TEST(ReadKey, RedrawRequestsAndCtrlLAreRedrawKeys) {
  MemoryScreen screen;
  ScriptedKeyboard keys(screen);
  keys.press("1").redraw().press("\x0c").press("\x1b]2;x\x07").press("q");
  EXPECT_EQ(readKey(keys), '1');
  EXPECT_EQ(readKey(keys), RedrawKey);
  EXPECT_EQ(readKey(keys), RedrawKey);
  EXPECT_EQ(readKey(keys), NotACommand);  // a whole OSC string, its "x" no key
  EXPECT_EQ(readKey(keys), 'q');
}

// Answers typed key by key, as kvl edits them on a terminal.
TEST(EditLine, EditsEchoesAndShowsTheTextAgainAfterARedraw) {
  const struct {
    const char* what;
    std::vector<std::string> keys;  // each a burst; "*" is a redraw request
    std::string answer;
    std::string row;  // row 1 afterwards; a redraw writes "P>" there first
  } cases[] = {
      {"typed and Enter", {"1", "2", "\r"}, "12", "12"},
      {"line feed ends it too", {"7", "\n"}, "7", "7"},
      {"Backspace and DEL", {"1", "2", "\b", "3", "\x7f", "4", "\r"}, "14", "14"},
      {"Backspace on nothing", {"\b", "5", "\r"}, "5", "5"},
      {"Ctrl-U takes back the line", {"a", "b", "\x15", "c", "\r"}, "c", "c"},
      {"Ctrl-W takes back a word and the blanks after it", {"a b cd  ", "\x17", "e", "\r"}, "a b e", "a b e"},
      {"cursor keys and ESC do nothing", {"a", "\x1b[D", "\x1b", "b", "\r"}, "ab", "ab"},
      {"control characters shown visibly", {"\x01", "\x1b]2;t\x07", "x", "\r"}, "\x01x", "^Ax"},
      {"Backspace takes back a visible mark whole", {"a", "\x01", "\b", "\r"}, "a", "a"},
      {"UTF-8 letter", {"\xc3", "\x84", "\r"}, "\xc3\x84", "\xc3\x84"},
      {"Ctrl-D within a line does nothing", {"a", "\x04", "\r"}, "a", "a"},
      {"redraw shows the text again", {"1", "2", "*", "3", "\r"}, "123", "P>123"},
      {"Ctrl-L redraws too", {"4", "\x0c", "\r"}, "4", "P>4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryScreen screen;
    ScriptedKeyboard keys(screen);
    for (const std::string& k : c.keys) k == "*" ? keys.redraw() : keys.press(k);
    const Redraw redraw = [&] {
      screen.clearScreen();
      screen.write("P>");
    };
    EXPECT_EQ(editLine(keys, screen, {80, redraw}), c.answer);
    EXPECT_EQ(screen.row(1), c.row);
    EXPECT_EQ(screen.cursorRow(), 2);  // Enter echoes a line end
    EXPECT_TRUE(keys.exhausted());
  }
}

// The screen of the fakes holds a byte a cell, so the echo of UTF-8 shows in
// what was written: a character once whole, and taken back as one column.
TEST(EditLine, EchoesUtf8CharactersWhole) {
  MemoryScreen screen;
  ScriptedKeyboard keys(screen);
  keys.press("a").press("\xc3").press("\x84").press("\b").press("\r");
  EXPECT_EQ(editLine(keys, screen, {}), "a");
  EXPECT_EQ(screen.transcript(), "a\xc3\x84\b \b\n");
}

// An answer wider than its room shows its last characters on its row: the
// echo never wraps or scrolls the screen, taking characters back brings the
// earlier ones back, and a redraw shows the same last characters.
TEST(EditLine, KeepsToItsRoom) {
  const std::string typed = "abcdefghijklmnopqrstuvwxy";  // 25 columns in a room of 10
  MemoryScreen screen;
  ScriptedKeyboard keys(screen);
  screen.write("P>");
  for (char c : typed) keys.press(std::string(1, c));
  keys.press("\x01");  // shown as ^A: two columns
  for (int i = 0; i < 20; ++i) keys.press("\b");
  keys.press("\r");
  EXPECT_EQ(editLine(keys, screen, {10, {}}), "abcdef");
  EXPECT_EQ(screen.row(1), "P>abcdef");
  // Played back byte by byte, the echo stays on its row in its room.
  MemoryScreen replay;
  for (char c : screen.transcript()) {
    replay.write(std::string(1, c));
    ASSERT_LE(replay.row(1).size(), 2u + 10u);
    if (c != '\n') {
      ASSERT_EQ(replay.cursorRow(), 1);
    }
  }

  MemoryScreen tail;
  ScriptedKeyboard more(tail);
  for (char c : typed) more.press(std::string(1, c));
  more.redraw();
  more.press("\r");
  EXPECT_EQ(editLine(more, tail, {10, [&] { tail.clearScreen(); }}), typed);
  const std::string shown = tail.row(1);
  EXPECT_FALSE(shown.empty());
  EXPECT_LE(shown.size(), 10u);
  EXPECT_TRUE(typed.ends_with(shown)) << shown;
}

// Pasted text is no command at the menu, and typed text in an answer.
TEST(ReadMenuKey, PastedTextIsOneKeyThatDoesNothing) {
  MemoryScreen screen;
  ScriptedKeyboard keys(screen);
  keys.press("\x1b[200~").press("q").press("Z").press("\x1b[201~").press("G");
  EXPECT_EQ(readMenuKey(keys), NotACommand);
  EXPECT_EQ(readMenuKey(keys), 'G');
  keys.press("\x1b[200~").press("\x0c").press("\x1b[201~");
  EXPECT_EQ(readMenuKey(keys), RedrawKey);  // a redraw asked for meanwhile comes after it
  keys.press("a").press("\x1b[200~").press("b/c q").press("\x1b[201~").press("\r");
  EXPECT_EQ(editLine(keys, screen, {}), "ab/c q");
}

TEST(EditLine, CtrlDOnAnEmptyLineIsTheEndOfInput) {
  MemoryScreen screen;
  ScriptedKeyboard keys(screen);
  keys.press("\x04");
  try {
    editLine(keys, screen, {});
    ADD_FAILURE();
  } catch (const ProgramExit& end) {
    EXPECT_EQ(end.code, exitcode::EndOfInput);
  }
}

TEST(EditLine, KeepsAtMostTheAnswerLimit) {
  MemoryScreen screen;
  ScriptedKeyboard keys(screen);
  keys.press(std::string(AnswerLimit + 10, '7') + "\r");
  EXPECT_EQ(editLine(keys, screen, {}), std::string(AnswerLimit, '7'));
}

TEST(ReadInteger, SkipsBlankLinesAndKeepsLow16BitsOfAnyInteger) {
  const struct {
    std::vector<std::string> lines;
    std::optional<int> value;  // nullopt: not an integer
  } cases[] = {
      {{"12"}, 12},
      {{"", "   ", " 7 rest"}, 7},
      {{"-3"}, -3},
      {{"70000"}, 4464},
      {{"+5"}, 5},
      {{"\t9\t"}, 9},
      {{"$10"}, 16},
      {{"2147483648"}, 0},                     // beyond 32 bits too: the low 16 bits
      {{"-2147483648"}, 0},
      {{"123456789012345678901234567890"}, 2770},  // that value modulo 65536
      {{"-65537"}, -1},
      {{"$123456789"}, 0x6789},
      {{"abc"}, {}},
      {{"12x"}, {}},
      {{"1.5"}, {}},
      {{"1O"}, {}},
      {{"1e3"}, {}},
      {{"-"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines.back());
    MemoryScreen screen;
    ScriptedKeyboard keys(screen);
    for (const auto& line : c.lines) keys.type(line);
    const std::optional<std::int16_t> got = readInteger(keys);
    ASSERT_EQ(got.has_value(), c.value.has_value());
    if (got) {
      EXPECT_EQ(*got, *c.value);
    }
    EXPECT_TRUE(keys.exhausted());
  }
}

TEST(ReadInteger, EndOfInputIsNoBusyLoop) {
  MemoryScreen screen;
  ScriptedKeyboard keys(screen);
  keys.type("").type("  ");
  try {
    readInteger(keys);
    ADD_FAILURE();
  } catch (const ProgramExit& end) {
    EXPECT_EQ(end.code, exitcode::EndOfInput);
    EXPECT_EQ(end.message, "standard input: end of input");
  }
}

TEST(ReadTextLine, KeepsCapacityAndEchoes) {
  MemoryScreen screen;
  ScriptedKeyboard keys(screen);
  keys.type(std::string(50, 'n'));
  EXPECT_EQ(readTextLine(keys, 45), std::string(45, 'n'));
  EXPECT_EQ(screen.row(1), std::string(50, 'n'));
  EXPECT_EQ(screen.cursorRow(), 2);
}

}  // namespace
}  // namespace kvl
