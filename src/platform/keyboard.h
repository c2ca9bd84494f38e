// Key and line input, and the helpers built on the two primitives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kvl {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // The next input byte, read without echo. Waits at most timeoutMs
  // (negative: for ever); nullopt when the wait ran out.
  // Throws ProgramExit when standard input has ended.
  virtual std::optional<unsigned char> readByte(int timeoutMs) = 0;
  // One echoed line of input, without its line end. Throws at end of input.
  virtual std::string readLine() = 0;
};

// A decoded key: a plain character 0..255, or NotACommand for cursor and
// function keys, Alt combinations and other escape sequences.
constexpr int NotACommand = -1;
constexpr int EscapeKey = 27;

// How long a lone ESC waits for the rest of an escape sequence.
constexpr int EscapeWaitMs = 40;

int readKey(Keyboard& keyboard);

// At most capacity characters of the next line; the rest of it is dropped.
std::string readTextLine(Keyboard& keyboard, std::size_t capacity);

// Skips blank and empty lines, takes the number up to the next blank, drops
// the rest of the line, keeps the low 16 bits of any integer; nullopt when
// the answer is not an integer.
std::optional<std::int16_t> readInteger(Keyboard& keyboard);

}  // namespace kvl
