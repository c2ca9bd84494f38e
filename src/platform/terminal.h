// The real platform: the terminal on standard input and output, the system
// clock, the bell.
#pragma once

#include <string>
#include <termios.h>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/services.h"

namespace kvl {

// ANSI console on fd. When fd is not a terminal only text is written, no
// control sequences. Output is buffered; flush() writes it out.
class TerminalConsole : public Console {
 public:
  explicit TerminalConsole(int fd = 1);
  ~TerminalConsole() override;
  void clearScreen() override;
  void goTo(int column, int row) override;
  void clearToEndOfLine() override;
  void write(std::string_view text) override;
  void setIntensity(Intensity intensity) override;
  void flush() override;
  bool isTerminal() const override { return isTerminal_; }

 private:
  void control(std::string_view sequence);
  int fd_;
  bool isTerminal_;
  std::string buffer_;
};

// Keys and lines from fd. On a terminal, keys are read with echo and line
// buffering off and lines with both on; the original mode comes back on
// every way out (restoreTerminal). Reads flush the console first.
class TerminalKeyboard : public Keyboard {
 public:
  TerminalKeyboard(Console& console, int fd = 0);
  std::optional<unsigned char> readByte(int timeoutMs) override;
  std::string readLine() override;

 private:
  enum class Mode { Untouched, Keys, Lines };
  void enter(Mode mode);
  unsigned char nextByte();  // blocks; throws at end of input
  Console& console_;
  int fd_;
  bool isTerminal_;
  Mode mode_ = Mode::Untouched;
  termios original_{};
};

// The terminal bell (only on a terminal), then a real pause.
class TerminalTone : public Tone {
 public:
  explicit TerminalTone(TerminalConsole& console) : console_(console) {}
  void sound(int hertz) override;
  void delay(int milliseconds) override;
  void silence() override {}

 private:
  TerminalConsole& console_;
};

// Local time; with SOURCE_DATE_EPOCH set (seconds since 1970), that instant
// in UTC, so that output is reproducible.
class SystemClock : public Clock {
 public:
  DateTime now() override;
};

}  // namespace kvl
