// Splits keyboard bytes into keys. Pure: no I/O and no clock.
#pragma once

#include <cstddef>
#include <string_view>

namespace kvl {

struct DecodedKey {
  enum class Status { Key, Incomplete } status;
  int key = 0;            // a plain character, EscapeKey, RedrawKey or NotACommand
  std::size_t length = 0; // bytes taken by the key
};

// Decodes the key at the start of pending (not empty). A lone ESC and an
// unfinished sequence are Incomplete: the caller waits a little for more
// bytes and, when none come, calls decodeAtTimeout.
//
// Each of these is one NotACommand key: CSI (ESC [ parameters final) and SS3
// (ESC O x) keys, the Linux console's ESC [ [ x, X10 mouse reports (ESC [ M
// and three bytes), SGR mouse reports (ESC [ < ... M or m), whole OSC, DCS,
// APC and PM strings (ESC ], ESC P, ESC _, ESC ^ up to BEL or ESC \), and
// Alt with a key. The bracketed paste markers ESC [ 200~ and ESC [ 201~ are
// PasteStart and PasteEnd; Ctrl-L is RedrawKey. A sequence still unfinished at LongestSequence bytes
// ends there, so that endless input cannot pile up.
constexpr std::size_t LongestSequence = 4096;
DecodedKey decodeKey(std::string_view pending);

// What pending (starting with ESC) means when no more bytes came in time:
// a lone ESC is the ESC key, anything longer is not a command.
DecodedKey decodeAtTimeout(std::string_view pending);

}  // namespace kvl
