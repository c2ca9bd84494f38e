/*
 * Buffers console output, reads keys and lines in matching terminal modes, and supplies bell,
 * pause and time. Console text collects in buffer_ until it reaches the limit or flush is called;
 * the keyboard flushes before it reads, so a prompt is visible while the program waits. Both
 * readers switch the mode through enter and fetch bytes through nextByte. Loops that wait for
 * input or time call checkInterrupt before they block again.
 */
#include "platform/terminal.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <poll.h>
#include <unistd.h>

#include "platform/interrupts.h"
#include "platform/program_exit.h"

namespace kvl {

namespace {
constexpr std::size_t ConsoleBufferLimit = 1 << 14;
const std::string StandardOutput = "standard output";
const std::string StandardInput = "standard input";
}  // namespace

TerminalConsole::TerminalConsole(int fd) : fd_(fd), isTerminal_(isatty(fd) == 1) {
  // At most 16383 bytes are pending before a write, so one of up to 16384 bytes fits without
  // regrowth.
  buffer_.reserve(ConsoleBufferLimit * 2);
}

TerminalConsole::~TerminalConsole() = default;

void TerminalConsole::control(std::string_view sequence) {
  if (isTerminal_) write(sequence);
}

void TerminalConsole::clearScreen() { control("\033[H\033[2J"); }

void TerminalConsole::goTo(int column, int row) {
  if (!isTerminal_) return;
  // The sequence takes the row first: goTo(5, 3) sends "3;5".
  control("\033[" + std::to_string(row) + ";" + std::to_string(column) + "H");
}

void TerminalConsole::clearToEndOfLine() { control("\033[K"); }

void TerminalConsole::setIntensity(Intensity intensity) {
  if (!isTerminal_) return;
  rememberAttributes(fd_);
  // The leading 0 resets the attributes, so bold and faint do not add up when one follows the
  // other.
  switch (intensity) {
    case Intensity::Low: control("\033[0;2m"); break;
    case Intensity::High: control("\033[0;1m"); break;
    case Intensity::Normal: control("\033[0m"); break;
  }
}

void TerminalConsole::write(std::string_view text) {
  buffer_.append(text);
  if (buffer_.size() >= ConsoleBufferLimit) flush();
}

void TerminalConsole::flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n >= 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    const int err = errno;
    // The unsent text is dropped so that a later flush does not fail on it again.
    buffer_.clear();
    failWith(exitcode::WriteFailure, StandardOutput, err);
  }
  buffer_.clear();
}

TerminalKeyboard::TerminalKeyboard(Console& console, int fd)
    : console_(console), fd_(fd), isTerminal_(isatty(fd) == 1) {}

void TerminalKeyboard::enter(Mode mode) {
  if (!isTerminal_ || mode_ == mode) return;
  // Only the first switch saves the settings; later ones would save the program's own.
  if (mode_ == Mode::Untouched) {
    if (tcgetattr(fd_, &original_) != 0) {
      isTerminal_ = false;
      return;
    }
    rememberTerminal(fd_, original_);
  }
  // Each mode is built from the saved settings, so nothing of the previous mode is left over.
  termios t = original_;
  if (mode == Mode::Keys) {
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // read waits without limit for one byte; timeouts are left to poll in readByte.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
  } else {
    t.c_lflag |= ICANON | ECHO | ECHOE;
  }
  t.c_lflag |= ISIG;  // Ctrl-C ends the program like SIGINT
  rememberWorkingMode(t);
  tcsetattr(fd_, TCSANOW, &t);
  mode_ = mode;
}

unsigned char TerminalKeyboard::nextByte() {
  for (;;) {
    checkInterrupt();
    unsigned char byte = 0;
    const ssize_t n = ::read(fd_, &byte, 1);
    if (n == 1) return byte;
    if (n == 0) throw ProgramExit{exitcode::EndOfInput, StandardInput + ": end of input"};
    if (errno == EINTR) continue;
    failWith(exitcode::ReadFailure, StandardInput, errno);
  }
}

std::optional<unsigned char> TerminalKeyboard::readByte(int timeoutMs) {
  console_.flush();
  enter(Mode::Keys);
  // A negative timeout skips poll and blocks in nextByte; zero only looks whether a byte is there.
  if (timeoutMs >= 0) {
    pollfd p{fd_, POLLIN, 0};
    for (;;) {
      checkInterrupt();
      const int ready = poll(&p, 1, timeoutMs);
      if (ready > 0) break;
      if (ready == 0) return std::nullopt;
      if (errno != EINTR) failWith(exitcode::ReadFailure, StandardInput, errno);
    }
  }
  return nextByte();
}

std::string TerminalKeyboard::readLine() {
  console_.flush();
  enter(Mode::Lines);
  std::string line;
  for (;;) {
    unsigned char byte = 0;
    try {
      byte = nextByte();
    } catch (const ProgramExit& end) {
      // With "ab" and then end of input, "ab" is returned; an end met with nothing read is thrown
      // on.
      if (line.empty() || end.code != exitcode::EndOfInput) throw;
      break;  // a last line without its line end still counts
    }
    if (byte == '\n') break;
    line.push_back(static_cast<char>(byte));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void TerminalTone::sound(int) {
  if (console_.isTerminal()) console_.write("\a");
}

void TerminalTone::delay(int milliseconds) {
  // A bell still in the buffer has to go out before the pause.
  console_.flush();
  // 1500 ms becomes 1 s and 500000000 ns. nanosleep stores the time left in wait, so an
  // interrupted pause resumes instead of starting over.
  timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) checkInterrupt();
}

DateTime SystemClock::now() {
  std::time_t t = std::time(nullptr);
  std::tm parts{};
  bool utc = false;
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
    char* end = nullptr;
    // strtoll reports overflow through errno, so it is cleared first. Overflow or trailing text,
    // as in "12x", leaves the current local time in force.
    errno = 0;
    const long long seconds = std::strtoll(epoch, &end, 10);
    if (errno == 0 && *end == '\0') {
      t = static_cast<std::time_t>(seconds);
      utc = true;
    }
  }
  if (utc) gmtime_r(&t, &parts);
  else localtime_r(&t, &parts);
  // tm counts years from 1900 and months from 0: 88 and 2 become 1988 and 3.
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_wday,
          parts.tm_hour, parts.tm_min, parts.tm_sec};
}

}  // namespace kvl
