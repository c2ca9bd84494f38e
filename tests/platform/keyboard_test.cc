/*
 * Checks keyboard input at two levels: the decoder that turns raw bytes into keys, and the
 * functions that read keys, integers and text lines through a keyboard. The decoder tests pass
 * byte strings straight in. The reading tests queue input on a ScriptedKeyboard tied to a
 * MemoryScreen, then compare the results, the echo and the way input ends. Everything is queued
 * before the first read, because reading past the end of the script throws ProgramExit.
 */
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include "platform/key_decoder.h"
#include "platform/program_exit.h"
#include "support/fakes.h"

namespace kvl {
namespace {

using testing::MemoryScreen;
using testing::ScriptedKeyboard;

TEST(KeyDecoder, PlainEscapeAndSequences) {
  using S = DecodedKey::Status;
  const struct {
    const char* what;
    std::string bytes;
    S status;
    int key;
    // Bytes the key takes from the front: "ab" gives 1, so b is left for the next key.
    std::size_t length;
  } cases[] = {
      {"plain letter", "q", S::Key, 'q', 1},
      {"high byte", "\xe4", S::Key, 0xe4, 1},
      {"lone ESC waits", "\x1b", S::Incomplete, 0, 0},
      {"cursor up", "\x1b[A", S::Key, NotACommand, 3},
      {"CSI waits for its final byte", "\x1b[1;5", S::Incomplete, 0, 0},
      {"ctrl+right", "\x1b[1;5C", S::Key, NotACommand, 6},
      {"F5", "\x1b[15~", S::Key, NotACommand, 5},
      {"SS3 F1", "\x1bOP", S::Key, NotACommand, 3},
      {"SS3 waits", "\x1bO", S::Incomplete, 0, 0},
      {"Linux console F1", "\x1b[[A", S::Key, NotACommand, 4},
      {"Alt+G is no G", "\x1bG", S::Key, NotACommand, 2},
      {"malformed CSI is swallowed", "\x1b[\x01", S::Key, NotACommand, 3},
      {"only the first key", "ab", S::Key, 'a', 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DecodedKey d = decodeKey(c.bytes);
    EXPECT_EQ(d.status, c.status);
    if (c.status == S::Key) {
      EXPECT_EQ(d.key, c.key);
      EXPECT_EQ(d.length, c.length);
    }
  }
  // Once no more bytes come, a lone ESC is the ESC key, while a CSI sequence cut short is no
  // command.
  EXPECT_EQ(decodeAtTimeout("\x1b").key, EscapeKey);
  EXPECT_EQ(decodeAtTimeout("\x1b[1;").key, NotACommand);
}

TEST(ReadKey, OnlyALoneEscapeIsEscape) {
  MemoryScreen screen;
  ScriptedKeyboard keys(screen);
  // ESC and q are separate presses and stay two keys; ESC and G in one press are a single key.
  keys.press("\x1b[B").press("\x1b").press("q").press("\x1bOQ").press("\x1b" "G").press("Z");
  EXPECT_EQ(readKey(keys), NotACommand);  // cursor down
  EXPECT_EQ(readKey(keys), EscapeKey);
  EXPECT_EQ(readKey(keys), 'q');
  EXPECT_EQ(readKey(keys), NotACommand);  // F2
  EXPECT_EQ(readKey(keys), NotACommand);  // Alt+G
  EXPECT_EQ(readKey(keys), 'Z');
  EXPECT_THROW(readKey(keys), ProgramExit);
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
    // The low 16 bits are read as signed: 70000 - 65536 = 4464, and -65537 leaves -1.
    const std::optional<std::int16_t> got = readInteger(keys);
    ASSERT_EQ(got.has_value(), c.value.has_value());
    if (got) {
      EXPECT_EQ(*got, *c.value);
    }
    // A rejected answer uses up its line too: readInteger returns nullopt instead of asking again.
    EXPECT_TRUE(keys.exhausted());
  }
}

TEST(ReadInteger, EndOfInputIsNoBusyLoop) {
  MemoryScreen screen;
  ScriptedKeyboard keys(screen);
  // Both lines are blank and skipped, so the next read meets the end of the script.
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
  // The capacity cuts the result only: all 50 characters are echoed, 5 more than are kept.
  EXPECT_EQ(screen.row(1), std::string(50, 'n'));
  EXPECT_EQ(screen.cursorRow(), 2);
}

}  // namespace
}  // namespace kvl
