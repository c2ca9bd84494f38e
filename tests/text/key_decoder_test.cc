/*
 * Feeds the bytes a terminal sends to the key decoder and checks which key comes out and how many
 * bytes it takes. decodeKey looks at the front of the pending bytes and gives either a key with
 * its length or Incomplete, when more bytes must come first; decodeAtTimeout then settles what is
 * still pending without waiting. The length matters as much as the key, because the bytes after it
 * belong to the next one. The charset decides whether bytes such as 0x9b are controls or plain
 * input. matchPasteEnd is checked apart, on the marker that closes a paste.
 */
#include "text/key_decoder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "text/keys.h"

namespace kvl {
namespace {

constexpr auto Utf8 = TerminalCharset::Utf8;
constexpr auto EightBit = TerminalCharset::EightBit;

// In the X10 mouse rows the three bytes after M are data, each sent with 32 added: 'Q' is 81 and
// so column 49, '1' is 49 and so row 17. They must be swallowed with the sequence, or the Q would
// be read as a key.
TEST(KeyDecoder, PlainEscapeAndSequences) {
  using S = DecodedKey::Status;
  // Literals such as "\x9b" "A" are in two parts because a hex escape takes all the hex digits
  // that follow it: "\x9bA" would be a single escape, too large for a char.
  const struct {
    const char* what;
    std::string bytes;
    S status;
    // High bytes are expected as 0xe4 and the like, not as the negative number a signed char would
    // give.
    int key;
    // The bytes the key takes, not the bytes given: "\x1b]2;Q\x1b\\q" has 8 bytes and length 7,
    // which leaves the q for the next key.
    std::size_t length;
    TerminalCharset charset = Utf8;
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
      {"SOS", "\x1bXQ6\x1b\\q", S::Key, NotACommand, 6},
      {"SOS waits for its end", "\x1bXQ6", S::Incomplete, 0, 0},
      {"X10 mouse press at column 49, row 17 (bytes Q and 1)", "\x1b[M Q1", S::Key, NotACommand, 6},
      {"X10 mouse waits for its three bytes", "\x1b[M Q", S::Incomplete, 0, 0},
      {"SGR mouse press", "\x1b[<0;49;17M", S::Key, NotACommand, 11},
      {"SGR mouse release", "\x1b[<0;49;17m", S::Key, NotACommand, 11},
      {"SGR mouse waits", "\x1b[<0;49", S::Incomplete, 0, 0},
      {"bracketed paste start", "\x1b[200~q", S::Key, PasteStart, 6},
      {"bracketed paste end", "\x1b[201~", S::Key, PasteEnd, 6},
      {"an endless sequence is cut", "\x1b]" + std::string(LongestSequence - 2, 'G'), S::Key, NotACommand,
       LongestSequence},
      // ESC before an escape: two presses, or Alt with a key.
      {"ESC ESC waits for what follows", "\x1b\x1b", S::Incomplete, 0, 0},
      {"ESC ESC and a letter: the first ESC alone", "\x1b\x1bq", S::Key, EscapeKey, 1},
      {"ESC ESC ESC: the first ESC alone", "\x1b\x1b\x1b", S::Key, EscapeKey, 1},
      {"ESC before an OSC: the first ESC alone", "\x1b\x1b]2;x\x07", S::Key, EscapeKey, 1},
      {"Alt+Up", "\x1b\x1b[A", S::Key, NotACommand, 4},
      {"Alt+F1", "\x1b\x1bOP", S::Key, NotACommand, 4},
      {"Alt with a CSI key waits for it", "\x1b\x1b[1;", S::Incomplete, 0, 0},
      {"ESC before a paste start leaves the marker", "\x1b\x1b[200~", S::Key, EscapeKey, 1},
      // 8-bit C1 controls are their 7-bit sequences in an 8-bit terminal.
      {"8-bit CSI cursor up", "\x9b" "A", S::Key, NotACommand, 2, EightBit},
      {"8-bit CSI waits", "\x9b" "1;5", S::Incomplete, 0, 0, EightBit},
      {"8-bit SS3 F1", "\x8fP", S::Key, NotACommand, 2, EightBit},
      {"8-bit OSC ended by 8-bit ST", "\x9d" "2;Q\x9cq", S::Key, NotACommand, 5, EightBit},
      {"8-bit OSC ended by ESC \\", "\x9d" "2;Q\x1b\\", S::Key, NotACommand, 6, EightBit},
      {"8-bit OSC ended by BEL", "\x9d" "2;Q\x07", S::Key, NotACommand, 5, EightBit},
      {"8-bit DCS", "\x90" "1$r0m\x9c", S::Key, NotACommand, 7, EightBit},
      {"8-bit SOS", "\x98Q\x9c", S::Key, NotACommand, 3, EightBit},
      {"8-bit PM", "\x9eZ\x9c", S::Key, NotACommand, 3, EightBit},
      {"8-bit APC", "\x9fG\x9c", S::Key, NotACommand, 3, EightBit},
      {"8-bit DCS waits for its end", "\x90q", S::Incomplete, 0, 0, EightBit},
      {"8-bit paste start", "\x9b" "200~", S::Key, PasteStart, 5, EightBit},
      {"8-bit paste end", "\x9b" "201~", S::Key, PasteEnd, 5, EightBit},
      {"8-bit X10 mouse", "\x9bM Q1", S::Key, NotACommand, 5, EightBit},
      {"a lone ST is no key", "\x9c", S::Key, NotACommand, 1, EightBit},
      {"another C1 control is no key", "\x85", S::Key, NotACommand, 1, EightBit},
      {"Alt with an 8-bit CSI key", "\x1b\x9b" "A", S::Key, NotACommand, 3, EightBit},
      {"ESC before another C1 control: ESC alone", "\x1b\x9d", S::Key, EscapeKey, 1, EightBit},
      {"Latin-1 letter in 8-bit", "\xe4", S::Key, 0xe4, 1, EightBit},
      {"in UTF-8 the CSI byte is no control", "\x9b" "A", S::Key, 0x9b, 1},
      {"in UTF-8 the ST byte does not end a string", "\x1b]2;Q\x9c", S::Incomplete, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DecodedKey d = decodeKey(c.bytes, c.charset);
    EXPECT_EQ(d.status, c.status);
    // An Incomplete row has no key yet: its two zeros only fill the columns and are not compared.
    if (c.status == S::Key) {
      EXPECT_EQ(d.key, c.key);
      EXPECT_EQ(d.length, c.length);
    }
  }
}

// When no more bytes come, ESC alone is the Escape key, and an unfinished sequence is swallowed
// whole as no command: "\x1b[1;" takes all 4 bytes, so that its 1 and ; do not become keys. There
// is no charset to pass: 0x9b and 0x90 are taken here as sequence starts.
TEST(KeyDecoder, AtTheTimeout) {
  const struct {
    std::string bytes;
    int key;
    std::size_t length;
  } cases[] = {
      {"\x1b", EscapeKey, 1},
      {"\x1b\x1b", EscapeKey, 1},  // the second is the next key
      {"\x1b[1;", NotACommand, 4},
      {"\x1b\x1b[1;", NotACommand, 5},
      {"\x9b", NotACommand, 1},
      {"\x90q", NotACommand, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const DecodedKey d = decodeAtTimeout(c.bytes);
    EXPECT_EQ(d.key, c.key);
    EXPECT_EQ(d.length, c.length);
  }
}

// The bytes must be the marker and nothing more: a beginning of it is SoFar, but "\x1b[201~x" is
// No because of the x behind it. An 8-bit terminal may send either form, a UTF-8 one only the form
// with ESC.
TEST(KeyDecoder, PasteEndMarker) {
  using M = PasteEndMatch;
  const struct {
    std::string bytes;
    TerminalCharset charset;
    M match;
  } cases[] = {
      {"\x1b[201~", Utf8, M::Whole},      {"\x1b[20", Utf8, M::SoFar},   {"\x1b", Utf8, M::SoFar},
      {"\x1b[200~", Utf8, M::No},         {"x", Utf8, M::No},            {"\x1b[201~x", Utf8, M::No},
      {"\x9b" "201~", EightBit, M::Whole}, {"\x9b" "2", EightBit, M::SoFar}, {"\x9b" "201~", Utf8, M::No},
      {"\x1b[201~", EightBit, M::Whole},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(matchPasteEnd(c.bytes, c.charset), c.match);
  }
}

// Every short run of the bytes that start, continue or end sequences, in
// both charsets: a key takes at least one byte and no more than there are
// (the rest is put back for the next key), and so does the timeout.
TEST(KeyDecoder, EveryKeyTakesBytesThatArePending) {
  // These are 22 bytes, which makes 22 + 484 + 10648 = 11154 runs of one to three bytes in each
  // charset. A byte added here multiplies the work.
  const std::string alphabet = "\x1b[O]PX_^\\\x07\x9b\x9c\x8f\x90\x9d" "A2~q;M<";
  for (TerminalCharset charset : {Utf8, EightBit}) {
    // The empty run is only the seed from which the runs of one byte grow; it is not decoded
    // itself.
    std::vector<std::string> runs = {""};
    for (int length = 1; length <= 3; ++length) {
      std::vector<std::string> longer;
      for (const std::string& run : runs) {
        for (char c : alphabet) longer.push_back(run + c);
      }
      // The runs just made are checked below and are then the beginnings of those one byte longer.
      runs = longer;
      for (const std::string& run : runs) {
        const DecodedKey d = decodeKey(run, charset);
        if (d.status == DecodedKey::Status::Key) {
          // A key of length 0 would leave the same bytes pending, and the next call would find it
          // again.
          ASSERT_GE(d.length, 1u) << run;
          ASSERT_LE(d.length, run.size()) << run;
          ASSERT_NE(d.key, 0) << run;
        } else {
          // Where decodeKey wants more bytes, the timeout must still take at least one, or the
          // wait would not end.
          const DecodedKey t = decodeAtTimeout(run);
          ASSERT_GE(t.length, 1u) << run;
          ASSERT_LE(t.length, run.size()) << run;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kvl
