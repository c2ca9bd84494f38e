// The real console and keyboard on pipes, and the clock's instant.
#include "os/fd_io.h"
#include "os/clock.h"
#include "os/terminal.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "os/signals.h"
#include "os/program_exit.h"
#include "support/fakes.h"

namespace kvl {
namespace {

using testing::MemoryScreen;

// A pipe whose read end is standard input of a TerminalKeyboard.
struct KeyPipe {
  int fds[2];
  MemoryScreen screen;
  KeyPipe() { EXPECT_EQ(pipe(fds), 0); }
  ~KeyPipe() {
    ::close(fds[0]);
    if (fds[1] >= 0) ::close(fds[1]);
  }
  void send(const std::string& bytes) { EXPECT_EQ(writeAll(fds[1], bytes), 0); }
  void end() {
    ::close(fds[1]);
    fds[1] = -1;
  }
};

TEST(TerminalKeyboard, AnswersFromAPipeAreCutAt4096Bytes) {
  KeyPipe p;
  TerminalKeyboard keyboard(p.screen, p.fds[0]);
  std::thread writer([&] {
    p.send(std::string(5000, 'a') + "\r\nb\r\n" + std::string(3 * AnswerLimit + 7, 'c'));
    p.end();
  });
  EXPECT_EQ(keyboard.readLine({}), std::string(AnswerLimit, 'a'));
  EXPECT_EQ(keyboard.readLine({}), "b");
  EXPECT_EQ(keyboard.readLine({}), std::string(AnswerLimit, 'c'));  // a stream without a line end
  writer.join();
  EXPECT_THROW(keyboard.readLine({}), ProgramExit);
  EXPECT_EQ(p.screen.transcript(), "");  // a pipe is not echoed
}

// Answers from a pipe end at CR LF, a lone LF or a lone CR, as input lines do.
TEST(TerminalKeyboard, AnswersFromAPipeEndAtEveryLineEnd) {
  KeyPipe p;
  TerminalKeyboard keyboard(p.screen, p.fds[0]);
  p.send("dos\r\nunix\nmac\r\rempty before\rG\n");
  p.end();
  EXPECT_EQ(keyboard.readLine({}), "dos");
  EXPECT_EQ(keyboard.readLine({}), "unix");
  EXPECT_EQ(keyboard.readLine({}), "mac");
  EXPECT_EQ(keyboard.readLine({}), "");  // CR CR: an empty line between
  EXPECT_EQ(keyboard.readLine({}), "empty before");
  EXPECT_EQ(readKey(keyboard), 'G');  // a key after a lone CR is read as it is
  EXPECT_EQ(readKey(keyboard), '\n');
}

TEST(TerminalKeyboard, ALoneEscAtTheEndOfInputIsTheEscKey) {
  KeyPipe p;
  TerminalKeyboard keyboard(p.screen, p.fds[0]);
  p.send("q\x1b[A\x1b");
  p.end();
  EXPECT_EQ(readKey(keyboard), 'q');
  EXPECT_EQ(readKey(keyboard), NotACommand);
  EXPECT_EQ(readKey(keyboard), EscapeKey);
  try {
    readKey(keyboard);
    ADD_FAILURE();
  } catch (const ProgramExit& end) {
    EXPECT_EQ(end.code, exitcode::EndOfInput);
  }
}

// From a pipe there is no ESC key: a line of ESC alone abandons an answer.
// Two ESC in one read are two keys, the second put back for the next read.
TEST(TerminalKeyboard, EscFromAPipe) {
  KeyPipe p;
  TerminalKeyboard keyboard(p.screen, p.fds[0]);
  p.send("\x1b\n\x1b name\n\x1b\x1bG\x1b\x1b");
  p.end();
  EXPECT_EQ(keyboard.readLine({}), std::nullopt);
  EXPECT_EQ(keyboard.readLine({}), "\x1b name");
  EXPECT_EQ(readKey(keyboard), EscapeKey);
  EXPECT_EQ(readKey(keyboard), NotACommand);  // Alt+G
  EXPECT_EQ(readKey(keyboard), EscapeKey);
  EXPECT_EQ(readKey(keyboard), EscapeKey);
  EXPECT_THROW(readKey(keyboard), ProgramExit);
}

// On a terminal keys are read with line buffering, echo and XON/XOFF off,
// so that Ctrl-S is a key and cannot freeze the screen; the restore brings
// the mode back.
TEST(TerminalKeyboard, KeyModeTurnsOffFlowControl) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(terminal, &before), 0);
  before.c_iflag |= IXON;
  ASSERT_EQ(tcsetattr(terminal, TCSANOW, &before), 0);
  MemoryScreen screen;
  TerminalKeyboard keyboard(screen, terminal);
  // A whole line first: it can be read before the key mode is set, which
  // reading it sets; Ctrl-S comes after that.
  ASSERT_EQ(writeAll(master, "a\n"), 0);
  EXPECT_EQ(keyboard.readByte(-1), 'a');
  ASSERT_EQ(writeAll(master, "\x13"), 0);
  EXPECT_EQ(keyboard.readByte(-1), '\n');
  EXPECT_EQ(keyboard.readByte(-1), 0x13);  // Ctrl-S arrives as a key
  termios mode{};
  ASSERT_EQ(tcgetattr(terminal, &mode), 0);
  EXPECT_EQ(mode.c_iflag & IXON, 0u);
  EXPECT_EQ(mode.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_NE(mode.c_lflag & ISIG, 0u);
  restoreTerminal();
  ASSERT_EQ(tcgetattr(terminal, &mode), 0);
  EXPECT_NE(mode.c_iflag & IXON, 0u);
  EXPECT_NE(mode.c_lflag & ICANON, 0u);
  close(terminal);
  close(master);
}

TEST(TerminalConsole, APipeGetsTextOnlyAnd80By25) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    TerminalConsole console(fds[1]);
    console.enterFullScreen();
    console.clearScreen();
    console.setIntensity(Intensity::High);
    console.goTo(3, 4);
    console.write("text");
    console.leaveFullScreen();
    console.flush();
    EXPECT_FALSE(console.isDumbTerminal());
    EXPECT_EQ(console.windowSize().columns, 80);
    EXPECT_EQ(console.windowSize().rows, 25);
  }
  ::close(fds[1]);
  char buffer[64];
  const ssize_t n = read(fds[0], buffer, sizeof buffer);
  ::close(fds[0]);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), "text");
}

TEST(WriteAll, APipeGetsEveryByteThroughPartialWrites) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string bytes;
  for (int i = 0; i < 300000; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
  std::string received;
  std::thread reader([&] {
    char block[1000];  // smaller than the writes: the pipe fills and drains
    for (ssize_t n; (n = read(fds[0], block, sizeof block)) > 0;) received.append(block, static_cast<std::size_t>(n));
  });
  EXPECT_EQ(writeAll(fds[1], bytes), 0);
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  EXPECT_EQ(received, bytes);
}

TEST(SourceDateEpoch, OnlyDecimalSecondsUpToTheEndOf9999) {
  const struct {
    const char* value;
    std::optional<long long> seconds;
  } cases[] = {
      {"0", 0},
      {"637232730", 637232730},
      {"000042", 42},
      {"253402300799", 253402300799},
      {"253402300800", std::nullopt},
      {"99999999999999999999999999", std::nullopt},
      {"-1", std::nullopt},
      {"+5", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"1.5", std::nullopt},
      {"1e9", std::nullopt},
      {"abc", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(parseSourceDateEpoch(c.value), c.seconds);
  }
}

TEST(SourceDateEpoch, TheLastInstantIsTheEndOf9999InUtc) {
  SystemClock clock(LastSourceDateEpoch);
  const DateTime t = clock.now();
  EXPECT_EQ(t.year, 9999);
  EXPECT_EQ(t.month, 12);
  EXPECT_EQ(t.day, 31);
  EXPECT_EQ(t.weekday, 5);  // a Friday
  EXPECT_EQ(t.hour, 23);
  EXPECT_EQ(t.minute, 59);
  EXPECT_EQ(t.second, 59);
}

}  // namespace
}  // namespace kvl
