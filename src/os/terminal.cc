#include "os/terminal.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <poll.h>
#include <string_view>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

#include "os/fd_io.h"
#include "os/locale.h"
#include "os/signals.h"
#include "os/program_exit.h"

namespace kvl {

namespace {
constexpr std::size_t ConsoleBufferLimit = 1 << 14;
constexpr std::size_t KeyboardReadSize = 4096;
const std::string StandardOutput = "standard output";
const std::string StandardInput = "standard input";

[[noreturn]] void endOfInput() { throw ProgramExit{exitcode::EndOfInput, StandardInput + ": end of input"}; }

// Whether TERM names a terminal that places the cursor; with no TERM at
// all nothing is known about it.
bool addressesCursor(const char* term) {
  return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}
}  // namespace

TerminalConsole::TerminalConsole(int fd, bool startedClosed)
    : fd_(fd),
      startedClosed_(startedClosed),
      isTerminal_(isatty(fd) == 1),
      controls_(isTerminal_ && addressesCursor(std::getenv("TERM"))),
      charset_(terminalCharset()) {
  buffer_.reserve(ConsoleBufferLimit * 2);
}

TerminalConsole::~TerminalConsole() = default;

void TerminalConsole::control(std::string_view sequence) {
  if (controls_) write(sequence);
}

void TerminalConsole::clearScreen() { control("\033[H\033[2J"); }

void TerminalConsole::goTo(int column, int row) {
  if (!controls_) return;
  control("\033[" + std::to_string(row) + ";" + std::to_string(column) + "H");
}

void TerminalConsole::clearToEndOfLine() { control("\033[K"); }

void TerminalConsole::setIntensity(Intensity intensity) {
  if (!controls_) return;
  rememberAttributes(fd_);
  control(intensity == Intensity::High ? "\033[0;1m" : "\033[0m");
}

void TerminalConsole::write(std::string_view text) {
  buffer_.append(text);
  if (buffer_.size() >= ConsoleBufferLimit) flush();
}

void TerminalConsole::waitToWrite() {
  if (!isTerminal_ || !inBackground(fd_)) return;
  termios mode{};
  const bool stopsWrites = tcgetattr(fd_, &mode) == 0 && (mode.c_lflag & TOSTOP) != 0;
  if ((fullScreen_ || stopsWrites) && !waitForForeground(fd_)) failWith(exitcode::WriteFailure, StandardOutput, EIO);
}

void TerminalConsole::flush() {
  if (buffer_.empty()) return;
  struct Emptied {  // on every way out, a failure or a signal included
    std::string& buffer;
    ~Emptied() { buffer.clear(); }
  } emptied{buffer_};
  // A terminal that a signal has given back gets nothing more; a pipe or a
  // file still gets what it takes without waiting.
  if (isTerminal_ && signalPending()) return;
  waitToWrite();
  if (startedClosed_) failWith(exitcode::WriteFailure, StandardOutput, EBADF);
  if (const int err = writeAll(fd_, buffer_, isTerminal_ ? AfterSignal::Stop : AfterSignal::Finish))
    failWith(exitcode::WriteFailure, StandardOutput, err);
}

WindowSize TerminalConsole::windowSize() {
  winsize size{};
  if (isTerminal_ && ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0)
    return {size.ws_col, size.ws_row};
  return {};
}

void TerminalConsole::enterFullScreen() {
  if (!controls_) return;
  fullScreen_ = true;
  flush();
  // Not drawn over the shell's screen by a job in the background.
  if (!waitForForeground(fd_)) failWith(exitcode::WriteFailure, StandardOutput, EIO);
  startAlternateScreen(fd_);
}

void TerminalConsole::leaveFullScreen() {
  if (!controls_) return;
  flush();
  fullScreen_ = false;
  endAlternateScreen();
}

TerminalKeyboard::TerminalKeyboard(Console& console, int fd)
    : console_(console), fd_(fd), isTerminal_(isatty(fd) == 1) {}

void TerminalKeyboard::enterKeyMode() {
  if (!isTerminal_ || keyMode_) return;
  termios original{};
  if (tcgetattr(fd_, &original) != 0) {
    isTerminal_ = false;
    return;
  }
  rememberTerminal(fd_, original);
  termios t = original;
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON);  // Ctrl-S and Ctrl-Q are keys, as in full-screen programs
  t.c_lflag |= ISIG;  // Ctrl-C ends the program like SIGINT
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  rememberWorkingMode(t);
  tcsetattr(fd_, TCSANOW, &t);
  keyMode_ = true;
}

bool TerminalKeyboard::fill(int timeoutMs, bool redrawEnds) {
  for (;;) {
    if (waitFor(fd_, POLLIN, timeoutMs, redrawEnds) != WaitResult::Ready) return false;
    char block[KeyboardReadSize];
    const ssize_t n = ::read(fd_, block, sizeof block);
    if (n > 0) {
      buffer_.assign(block, static_cast<std::size_t>(n));
      at_ = 0;
      return true;
    }
    if (n == 0) {
      if (timeoutMs >= 0) return false;  // no more bytes will come to finish a sequence
      endOfInput();
    }
    if (errno != EINTR && errno != EAGAIN) failWith(exitcode::ReadFailure, StandardInput, errno);
  }
}

std::optional<unsigned char> TerminalKeyboard::readByte(int timeoutMs) {
  skipLineFeed_ = false;
  if (at_ == buffer_.size()) {
    console_.flush();
    if (isTerminal_ && !waitForForeground(fd_)) failWith(exitcode::ReadFailure, StandardInput, EIO);
    enterKeyMode();
    // Only an endless wait gives way to a redraw: a sequence being read
    // must not be cut into keys.
    if (!fill(timeoutMs, timeoutMs < 0)) return std::nullopt;
  }
  return static_cast<unsigned char>(buffer_[at_++]);
}

void TerminalKeyboard::putBack(std::string_view bytes) {
  buffer_.replace(0, at_, bytes);
  at_ = 0;
}

bool TerminalKeyboard::takeRedraw() { return takeRedrawRequest(); }

std::optional<std::string> TerminalKeyboard::readLine(const AnswerField& field) {
  if (isTerminal_) return editLine(*this, console_, field);
  return plainAnswer(plainLine());
}

// A line of at most AnswerLimit bytes; the rest of it is read and dropped,
// so that input without line ends cannot fill the memory.
std::string TerminalKeyboard::plainLine() {
  std::string line;
  bool any = false;
  for (;;) {
    if (at_ == buffer_.size()) {
      console_.flush();
      try {
        fill(-1, false);
      } catch (const ProgramExit& end) {
        if (!any || end.code != exitcode::EndOfInput) throw;
        break;  // a last line without its line end still counts
      }
    }
    const char byte = buffer_[at_++];
    if (std::exchange(skipLineFeed_, false) && byte == '\n') continue;  // the rest of a CR LF
    any = true;
    if (byte == '\n') break;
    if (byte == '\r') {  // a lone CR ends a line too
      skipLineFeed_ = true;
      break;
    }
    if (line.size() < AnswerLimit) line.push_back(byte);
  }
  return line;
}

void TerminalTone::sound(int) {
  if (console_.isTerminal()) console_.write("\a");
}

void TerminalTone::delay(int milliseconds) {
  console_.flush();
  timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) checkInterrupt();
}

}  // namespace kvl
