#include "text/key_decoder.h"

#include <gtest/gtest.h>
#include <string>

#include "text/keys.h"

namespace kvl {
namespace {

TEST(KeyDecoder, PlainEscapeAndSequences) {
  using S = DecodedKey::Status;
  const struct {
    const char* what;
    std::string bytes;
    S status;
    int key;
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
      {"Ctrl-L redraws", "\x0c", S::Key, RedrawKey, 1},
      {"OSC ended by BEL", "\x1b]11;rgb:0000/0000/0000\x07q", S::Key, NotACommand, 24},
      {"OSC ended by ST", "\x1b]2;Q\x1b\\q", S::Key, NotACommand, 7},
      {"OSC waits for its end", "\x1b]2;GQ", S::Incomplete, 0, 0},
      {"ESC inside OSC does not end it", "\x1b]2;\x1b[Q", S::Incomplete, 0, 0},
      {"OSC waits after a final ESC", "\x1b]0;x\x1b", S::Incomplete, 0, 0},
      {"DCS reply", "\x1bP1$r0m\x1b\\", S::Key, NotACommand, 9},
      {"APC", "\x1b_Gq\x1b\\", S::Key, NotACommand, 6},
      {"PM", "\x1b^Zq\x07", S::Key, NotACommand, 5},
      {"X10 mouse press at column 49, row 17 (bytes Q and 1)", "\x1b[M Q1", S::Key, NotACommand, 6},
      {"X10 mouse waits for its three bytes", "\x1b[M Q", S::Incomplete, 0, 0},
      {"SGR mouse press", "\x1b[<0;49;17M", S::Key, NotACommand, 11},
      {"SGR mouse release", "\x1b[<0;49;17m", S::Key, NotACommand, 11},
      {"SGR mouse waits", "\x1b[<0;49", S::Incomplete, 0, 0},
      {"bracketed paste start", "\x1b[200~q", S::Key, PasteStart, 6},
      {"bracketed paste end", "\x1b[201~", S::Key, PasteEnd, 6},
      {"an endless sequence is cut", "\x1b]" + std::string(LongestSequence - 2, 'G'), S::Key, NotACommand,
       LongestSequence},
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
  EXPECT_EQ(decodeAtTimeout("\x1b").key, EscapeKey);
  EXPECT_EQ(decodeAtTimeout("\x1b[1;").key, NotACommand);
}

}  // namespace
}  // namespace kvl
