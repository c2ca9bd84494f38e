// The real terminal: the screen and keys on standard output and input,
// and the bell.
#pragma once

#include <string>
#include <termios.h>

#include "os/console.h"
#include "os/keyboard.h"
#include "os/services.h"

namespace kvl {

// ANSI console on fd. Control sequences are written only to a terminal
// that can place the cursor (TERM set, and not "dumb"); elsewhere only text.
// Output is buffered; flush() writes it out. In the full screen, and on a
// terminal that stops background writes (TOSTOP), kvl in the background
// waits until it is in the foreground before it writes
// (waitForForeground).
class TerminalConsole : public Console {
 public:
  // startedClosed: fd was closed when the program started (and now reads
  // /dev/null): text written to it is a failure, as it would have been.
  explicit TerminalConsole(int fd = 1, bool startedClosed = false);
  ~TerminalConsole() override;
  void clearScreen() override;
  void goTo(int column, int row) override;
  void clearToEndOfLine() override;
  void write(std::string_view text) override;
  // Low and normal intensity are the terminal's normal text, high is bold:
  // faint text (SGR 2) is barely legible on many terminals.
  void setIntensity(Intensity intensity) override;
  // Once a signal has given the terminal back, what is left is dropped.
  void flush() override;
  WindowSize windowSize() override;
  bool isDumbTerminal() const override { return isTerminal_ && !controls_; }
  void enterFullScreen() override;
  void leaveFullScreen() override;
  TerminalCharset charset() const override { return charset_; }
  bool isTerminal() const override { return isTerminal_; }

 private:
  void control(std::string_view sequence);
  // Waits while kvl is a background job that must not write here now.
  void waitToWrite();
  int fd_;
  bool startedClosed_;
  bool fullScreen_ = false;
  bool isTerminal_;
  bool controls_;  // control sequences are understood
  TerminalCharset charset_;
  std::string buffer_;
};

// Keys and lines from fd. On a terminal, input is read with echo, line
// buffering and XON/XOFF flow control off (Ctrl-S does not freeze the
// screen), and kvl edits answer lines itself (editLine), so that a redraw
// can show them again; the original mode comes back on every way out
// (restoreTerminal). Keys are read, and the mode set, only in the
// foreground: in the background kvl stops until it is brought back
// (waitForForeground). From anything else answers are plain lines
// (plainAnswer). Reads flush the console first.
class TerminalKeyboard : public Keyboard {
 public:
  TerminalKeyboard(Console& console, int fd = 0);
  std::optional<unsigned char> readByte(int timeoutMs) override;
  void putBack(std::string_view bytes) override;
  bool takeRedraw() override;
  TerminalCharset charset() const override { return console_.charset(); }
  std::optional<std::string> readLine(const AnswerField& field) override;
  bool isTerminal() const override { return isTerminal_; }

 private:
  void enterKeyMode();
  // Reads what has come into the buffer; false when nothing came in time,
  // when input ended in a timed wait, or (with redrawEnds) a redraw is due.
  bool fill(int timeoutMs, bool redrawEnds);
  std::string plainLine();
  Console& console_;
  bool skipLineFeed_ = false;  // the last answer ended at a CR, whose LF may follow
  int fd_;
  bool isTerminal_;
  bool keyMode_ = false;
  std::string buffer_;
  std::size_t at_ = 0;  // next byte of buffer_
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

}  // namespace kvl
