#include "os/keyboard.h"

#include <algorithm>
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

// Two ESC in one read are two presses; ESC before a CSI or SS3 key is Alt
// with that key, but never swallows a paste marker.
TEST(ReadKey, EscEscIsTwoPressesUnlessAKeyFollows) {
  MemoryScreen screen;
  ScriptedKeyboard keys(screen);
  keys.press("\x1b\x1b").press("\x1b\x1bq").press("\x1b\x1b[A").press("\x1b\x1b[200~").press("\x1b\x1b\x1b");
  EXPECT_EQ(readKey(keys), EscapeKey);
  EXPECT_EQ(readKey(keys), EscapeKey);
  EXPECT_EQ(readKey(keys), EscapeKey);  // ESC, then Alt+q
  EXPECT_EQ(readKey(keys), NotACommand);
  EXPECT_EQ(readKey(keys), NotACommand);  // Alt+Up
  EXPECT_EQ(readKey(keys), EscapeKey);
  EXPECT_EQ(readKey(keys), PasteStart);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(readKey(keys), EscapeKey) << i;
  EXPECT_TRUE(keys.exhausted());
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
  const std::string PasteStarts = "\x1b[200~", PasteEnds = "\x1b[201~";
  const struct {
    const char* what;
    std::vector<std::string> keys;  // each a burst; "*" is a redraw request
    std::optional<std::string> answer;  // nullopt: abandoned
    std::string row;  // row 1 afterwards; a redraw writes "P>" there first
  } cases[] = {
      {"typed and Enter", {"1", "2", "\r"}, "12", "12"},
      {"line feed ends it too", {"7", "\n"}, "7", "7"},
      {"Backspace and DEL", {"1", "2", "\b", "3", "\x7f", "4", "\r"}, "14", "14"},
      {"Backspace on nothing", {"\b", "5", "\r"}, "5", "5"},
      {"Ctrl-U takes back the line", {"a", "b", "\x15", "c", "\r"}, "c", "c"},
      {"Ctrl-W takes back a word and the blanks after it", {"a b cd  ", "\x17", "e", "\r"}, "a b e", "a b e"},
      {"cursor keys and Alt with a key do nothing", {"a", "\x1b[D", "\x1bx", "\x1b\x1b[A", "b", "\r"}, "ab", "ab"},
      {"ESC abandons the answer", {"1", "2", "\x1b"}, std::nullopt, "12"},
      {"ESC on an empty answer", {"\x1b"}, std::nullopt, ""},
      {"control characters shown visibly", {"\x01", "\x1b]2;t\x07", "x", "\r"}, "\x01x", "^Ax"},
      {"Backspace takes back a visible mark whole", {"a", "\x01", "\b", "\r"}, "a", "a"},
      {"UTF-8 letter", {"\xc3", "\x84", "\r"}, "\xc3\x84", "\xc3\x84"},
      {"Ctrl-D within a line does nothing", {"a", "\x04", "\r"}, "a", "a"},
      {"Ctrl-D on an empty answer abandons it", {"\x04"}, std::nullopt, ""},
      {"Ctrl-S and Ctrl-Q are text", {"\x13", "\x11", "\r"}, "\x13\x11", "^S^Q"},
      {"redraw shows the text again", {"1", "2", "*", "3", "\r"}, "123", "P>123"},
      {"Ctrl-L redraws too", {"4", "\x0c", "\r"}, "4", "P>4"},
      // Pasted text: every byte of it is text, its line breaks dropped.
      {"a paste's line breaks are dropped", {"a", PasteStarts, "b\rc\r\nd\n", PasteEnds, "\r"}, "abcd", "abcd"},
      {"a paste that goes on after Enter is all the answer's", {PasteStarts, "my notes\r", "Z6", PasteEnds, "\r"},
       "my notesZ6", "my notesZ6"},
      {"a paste in one burst with what follows", {PasteStarts + "x\ry" + PasteEnds + "z\r"}, "xyz", "xyz"},
      {"editing keys in a paste are text", {"a", PasteStarts, "\x7f\x15\x0c\x04", PasteEnds, "\r"},
       "a\x7f\x15\x0c\x04", "a^?^U^L^D"},
      {"ESC in a paste is text and abandons nothing", {PasteStarts, "\x1b", PasteEnds, "\r"}, "\x1b", "^["},
      {"the end marker split over reads", {PasteStarts, "a\x1b", "[20", "1~", "\r"}, "a", "a"},
      {"the start of an end marker that is none", {PasteStarts, "\x1b[20x", PasteEnds, "\r"}, "\x1b[20x", "^[[20x"},
      {"a redraw asked for in a paste comes after it", {PasteStarts, "a", "*", "b", PasteEnds, "\r"}, "ab", "P>ab"},
      {"a stray end marker does nothing", {"a", PasteEnds, "\r"}, "a", "a"},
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
    EXPECT_EQ(screen.cursorRow(), c.answer ? 2 : 1);  // Enter echoes a line end, ESC nothing
    EXPECT_TRUE(keys.exhausted());
  }
}

// In an 8-bit terminal the C1 controls are the 7-bit sequences: an 8-bit
// paste is text, an 8-bit cursor key no character.
TEST(EditLine, ReadsC1ControlsAsSequencesInAnEightBitTerminal) {
  MemoryScreen screen;
  screen.screenCharset = TerminalCharset::EightBit;
  ScriptedKeyboard keys(screen);
  keys.press("\xe4").press("\x9b" "D").press("\x9b" "200~").press("b\rc").press("\x9b" "201~").press("\x9d" "2;x\x9c");
  keys.press("\r");
  EXPECT_EQ(editLine(keys, screen, {}), "\xe4" "bc");

  MemoryScreen utf8;
  ScriptedKeyboard same(utf8);
  same.press("\xc3").press("\x9b").press("\r");  // in UTF-8 the byte only continues a character
  EXPECT_EQ(editLine(same, utf8, {}), "\xc3\x9b");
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

// Wide characters take two columns of the room and combining marks none:
// played back on a screen that shows them so, the echo never leaves its
// row; Backspace takes back a wide character's two columns, or a letter
// with the marks on it.
TEST(EditLine, KeepsToItsRoomInColumnsNotCharacters) {
  const std::string wide = "\xe4\xb8\x80";     // U+4E00, two columns
  const std::string acute = "\xcc\x81";         // U+0301, combines with the letter before it
  std::vector<std::string> typed;
  for (int i = 0; i < 30; ++i) typed.push_back(i % 3 == 2 ? "e" + acute : wide);
  MemoryScreen screen;
  ScriptedKeyboard keys(screen);
  screen.write("P>");
  for (const std::string& t : typed) keys.press(t);
  for (int i = 0; i < 25; ++i) keys.press("\b");
  keys.press("\r");
  std::string kept;
  for (int i = 0; i < 5; ++i) kept += typed[static_cast<std::size_t>(i)];
  EXPECT_EQ(editLine(keys, screen, {11, {}}), kept);
  EXPECT_EQ(screen.row(1), "P>" + kept);  // 2+2+1+2+2 columns
  MemoryScreen replay;
  std::size_t at = 0;
  for (char c : screen.transcript()) {
    replay.write(std::string(1, c));
    ++at;
    if (c == '\n') break;
    ASSERT_EQ(replay.cursorRow(), 1) << "byte " << at;
    ASSERT_LE(replay.cursorColumn(), 2 + 11 + 1) << "byte " << at;
  }

  MemoryScreen back;
  ScriptedKeyboard more(back);
  more.press("ab").press(wide).press("\b").press("e" + acute).press("\x7f").press("\r");
  EXPECT_EQ(editLine(more, back, {}), "ab");
  EXPECT_EQ(back.transcript(), "ab" + wide + "\b\b  \b\b" + "e" + acute + "\b \b\n");
}

// What a character took when it was shown stays its width: a lone UTF-8
// lead byte, once shown, does not join a continuation byte typed after the
// byte that cut it short was taken back; and the answer shown again after
// a redraw starts its count anew. Played back, the echo keeps to its room.
TEST(EditLine, KeepsToItsRoomWhateverIsTyped) {
  const struct {
    const char* what;
    std::vector<std::string> keys;  // "*": a redraw request
  } cases[] = {
      {"a lead byte, a byte that cuts it short taken back, a continuation",
       {"\xd7", "\xfc", "\x7f", "\x95", "x", "x", "x", "x", "x", "x", "x", "x", "x", "\r"}},
      {"the same with a continuation byte that shows, the two shown again together",
       {"\xd7", "\xfc", "\x7f", "\xb8", "*", "\x7f", "\x7f", "\r"}},
      {"a redraw, then more than the room", {"a", "b", "c", "*", "d", "e", "f", "g", "h", "i", "j", "k", "\r"}},
      {"a wide character that does not fit half the room", {"a", "\xe4\xb8\x80", "\xe4\xb8\x80", "\r"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::size_t room : {std::size_t{3}, std::size_t{10}}) {
      MemoryScreen screen;
      ScriptedKeyboard keys(screen);
      for (const std::string& k : c.keys) k == "*" ? keys.redraw() : keys.press(k);
      std::vector<std::size_t> cleared = {0};  // where in the transcript the screen was cleared
      const Redraw redraw = [&] {
        screen.clearScreen();
        cleared.push_back(screen.transcript().size());
        screen.write("P>");
      };
      screen.write("P>");
      editLine(keys, screen, {room, redraw});
      MemoryScreen replay;
      std::size_t at = 0;
      for (char ch : screen.transcript()) {
        if (ch == '\n') break;
        if (std::find(cleared.begin(), cleared.end(), at) != cleared.end()) replay.clearScreen();
        replay.write(std::string(1, ch));
        ++at;
        if (replay.cursorColumn() <= 3 && replay.row(1).size() <= 2) continue;  // the prompt
        ASSERT_EQ(replay.cursorRow(), 1) << "byte " << at;
        ASSERT_GE(replay.cursorColumn(), 3) << "byte " << at << ": the echo went back into the prompt";
        ASSERT_LE(replay.cursorColumn(), static_cast<int>(3 + room)) << "byte " << at;
      }
      EXPECT_EQ(screen.row(1).substr(0, 2), "P>");
    }
  }
}

// Pasted text is no command at the menu, and typed text in an answer.
TEST(ReadMenuKey, PastedTextIsOneKeyThatDoesNothing) {
  MemoryScreen screen;
  ScriptedKeyboard keys(screen);
  keys.press("\x1b[200~").press("q").press("Z").press("\x1b[201~").press("G");
  EXPECT_EQ(readMenuKey(keys), NotACommand);
  EXPECT_EQ(readMenuKey(keys), 'G');
  keys.press("\x1b[200~q\x1b\x1b[A\x1b[201~Z").press("\x1b[200~").press("\x1b\x1b").press("\x1b[201~");
  EXPECT_EQ(readMenuKey(keys), NotACommand);  // no key of it, not even ESC, acts
  EXPECT_EQ(readMenuKey(keys), 'Z');
  EXPECT_EQ(readMenuKey(keys), NotACommand);
  keys.press("\x1b[200~").press("\x0c").press("\x1b[201~");
  EXPECT_EQ(readMenuKey(keys), NotACommand);  // a pasted Ctrl-L is text too
  keys.press("\x1b[200~").redraw().press("\x1b[201~");
  EXPECT_EQ(readMenuKey(keys), RedrawKey);  // a redraw asked for meanwhile comes after it
  keys.press("a").press("\x1b[200~").press("b/c q").press("\x1b[201~").press("\r");
  EXPECT_EQ(editLine(keys, screen, {}), "ab/c q");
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
    bool exact = true;         // the whole value is that 16-bit one
  } cases[] = {
      {{"12"}, 12},
      {{"", "   ", " 7 rest"}, 7},
      {{"-3"}, -3},
      {{"70000"}, 4464, false},
      {{"+5"}, 5},
      {{"\t9\t"}, 9},
      {{"$10"}, 16},
      {{"32767"}, 32767},
      {{"-32768"}, -32768},
      {{"32768"}, -32768, false},
      {{"000032767"}, 32767},
      {{"2147483648"}, 0, false},                     // beyond 32 bits too: the low 16 bits
      {{"-2147483648"}, 0, false},
      {{"123456789012345678901234567890"}, 2770, false},  // that value modulo 65536
      {{"-65537"}, -1, false},
      {{"$123456789"}, 0x6789, false},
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
    const IntegerAnswer got = readInteger(keys);
    EXPECT_FALSE(got.abandoned);
    ASSERT_EQ(got.value.has_value(), c.value.has_value());
    if (got.value) {
      EXPECT_EQ(*got.value, *c.value);
      EXPECT_EQ(got.exact, c.exact);
    }
    EXPECT_TRUE(keys.exhausted());
  }
}

// From a pipe there is no ESC key: a line of ESC alone abandons the answer.
TEST(ReadInteger, ALineOfEscAloneAbandonsTheAnswer) {
  MemoryScreen screen;
  ScriptedKeyboard keys(screen);
  keys.type("").type("\x1b").type("\x1b 5").type("\x1b").press("1").press("\x1b");
  EXPECT_TRUE(readInteger(keys).abandoned);
  const IntegerAnswer notAlone = readInteger(keys);
  EXPECT_FALSE(notAlone.abandoned);
  EXPECT_FALSE(notAlone.value);
  EXPECT_FALSE(readTextLine(keys, 45).has_value());
  EXPECT_TRUE(readInteger(keys).abandoned);  // typed: the ESC key
  EXPECT_TRUE(keys.exhausted());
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
