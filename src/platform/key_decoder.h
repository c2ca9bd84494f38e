// Splits keyboard bytes into keys. Pure: no I/O and no clock.
#pragma once

#include <cstddef>
#include <string_view>

namespace kvl {

struct DecodedKey {
  enum class Status { Key, Incomplete } status;
  int key = 0;            // a plain character, EscapeKey or NotACommand
  std::size_t length = 0; // bytes taken by the key
};

// Decodes the key at the start of pending (not empty). A lone ESC and an
// unfinished sequence are Incomplete: the caller waits a little for more
// bytes and, when none come, calls decodeAtTimeout.
DecodedKey decodeKey(std::string_view pending);

// What pending (starting with ESC) means when no more bytes came in time:
// a lone ESC is the ESC key, anything longer is not a command.
DecodedKey decodeAtTimeout(std::string_view pending);

}  // namespace kvl
