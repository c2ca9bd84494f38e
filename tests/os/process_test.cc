// kvl as a process: its signals, the state its print command starts in,
// the start-up check of SOURCE_DATE_EPOCH and its messages on standard error.
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "support/harness.h"

namespace kvl {
namespace {

using testing::BinaryRun;
using testing::runBinary;
using testing::ScopedTempDir;

const std::string& Epoch = testing::FixedEpoch;

// kvl started by /bin/sh after `prefix` (e.g. "trap '' TERM;"), in a
// process group of its own, with pipes for its standard input and output.
// Whatever is left of the group is killed at the end.
class Spawned {
 public:
  Spawned(const std::string& prefix, const std::vector<std::string>& args, const std::string& cwd,
          const std::vector<std::string>& env = {}) {
    int in[2], out[2];
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    testing::ProcessStreams streams;
    streams.inFd = in[0];
    streams.outFd = out[1];
    streams.ownGroup = true;
    std::vector<std::string> argv = {"/bin/sh", "-c", prefix + " exec \"$0\" \"$@\"", KVL_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = testing::spawnProcess(argv, testing::testEnvironment(env), streams, cwd);
    EXPECT_GT(pid_, 0);
    ::close(in[0]);
    ::close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  ~Spawned() {
    if (pid_ > 0) kill(-pid_, SIGKILL);
    if (!reaped_ && pid_ > 0) waitpid(pid_, nullptr, 0);
    if (in_ >= 0) ::close(in_);
    ::close(out_);
  }
  pid_t pid() const { return pid_; }
  void send(const std::string& keys) { EXPECT_EQ(write(in_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }
  // Reads standard output until it holds text; false after 20 s.
  bool waitForOutput(const std::string& text) {
    for (int i = 0; i < 2000 && seen_.find(text) == std::string::npos; ++i) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      char block[4096];
      const ssize_t n = read(out_, block, sizeof block);
      if (n <= 0) break;
      seen_.append(block, static_cast<std::size_t>(n));
    }
    return seen_.find(text) != std::string::npos;
  }
  // The wait status once kvl has ended; nullopt while it still runs after
  // 20 s (a guard against a hang, not a measure of speed).
  std::optional<int> waitForEnd() {
    for (int i = 0; i < 2000; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        return status;
      }
      usleep(10000);
    }
    return std::nullopt;
  }
  bool running() {
    int status = 0;
    return !reaped_ && waitpid(pid_, &status, WNOHANG) == 0;
  }
  // Standard output as a path that opens its pipe again.
  std::string outPath() const { return "/proc/self/fd/" + std::to_string(out_); }
  // Whether kvl's write waits: the pipe that pipePath opens takes no more
  // and kvl sleeps in poll (its wait until a pipe takes more). false while
  // that is not so after 20 s.
  bool waitUntilWriteWaits(const std::function<std::string()>& pipePath) const {
    for (int i = 0; i < 2000; ++i) {
      const std::string wchan = testing::readFile("/proc/" + std::to_string(pid_) + "/wchan");
      if (isFull(pipePath()) && wchan.find("poll") != std::string::npos) return true;
      usleep(10000);
    }
    return false;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  bool reaped_ = false;
  std::string seen_;

  // Whether the pipe that path opens (such as /proc/PID/fd/0) is full.
  static bool isFull(const std::string& path) {
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    pollfd p{fd, POLLOUT, 0};
    const bool full = poll(&p, 1, 0) == 0;
    ::close(fd);
    return full;
  }
};

// The signal numbers in a "SigIgn:" style line of /proc/PID/status.
std::vector<int> signalsInMask(const std::string& status, const std::string& field) {
  const std::size_t at = status.find(field + ":\t");
  if (at == std::string::npos) return {};
  const unsigned long long mask = std::stoull(status.substr(at + field.size() + 2, 16), nullptr, 16);
  std::vector<int> signals;
  for (int sig = 1; sig <= 64; ++sig) {
    if (mask & (1ULL << (sig - 1))) signals.push_back(sig);
  }
  return signals;
}

bool has(const std::vector<int>& signals, int sig) {
  return std::find(signals.begin(), signals.end(), sig) != signals.end();
}

std::string bigFile() {
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

TEST(Signals, EveryDeadlySignalIsCaughtAndInheritedIgnoresStay) {
  const int caught[] = {SIGINT,    SIGHUP,  SIGQUIT, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL,
                        SIGPWR,    SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT,   SIGSYS,  SIGWINCH, SIGCONT,
                        SIGTSTP,   SIGRTMIN, SIGRTMAX};
  for (const bool nohup : {false, true}) {
    SCOPED_TRACE(nohup ? "TERM and USR1 ignored at start-up" : "a plain start");
    ScopedTempDir dir;
    Spawned kvl(nohup ? "trap '' TERM USR1;" : "", {}, dir.path(), {Epoch});
    ASSERT_TRUE(kvl.waitForOutput("Enter Option Choice"));
    const std::string status = testing::readFile("/proc/" + std::to_string(kvl.pid()) + "/status");
    const std::vector<int> ignored = signalsInMask(status, "SigIgn"), handled = signalsInMask(status, "SigCgt");
    for (int sig : caught) EXPECT_TRUE(has(handled, sig)) << "signal " << sig << " is not caught";
    EXPECT_TRUE(has(ignored, SIGPIPE));
    EXPECT_TRUE(has(ignored, SIGXFSZ));
    for (int sig : {SIGTERM, SIGUSR1}) {
      EXPECT_EQ(has(ignored, sig), nohup) << "signal " << sig;
      EXPECT_EQ(has(handled, sig), !nohup) << "signal " << sig;
    }
    if (nohup) {
      kill(kvl.pid(), SIGTERM);
      kill(kvl.pid(), SIGUSR1);
      kvl.send("q");
      const auto end = kvl.waitForEnd();
      ASSERT_TRUE(end);
      EXPECT_TRUE(WIFEXITED(*end) && WEXITSTATUS(*end) == 0) << *end;
    }
  }
}

// A reader of standard output that never reads, and a print command that
// never reads: one signal ends kvl while its write waits.
TEST(Signals, OneSignalEndsAWriteThatWaits) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string keys;
  } cases[] = {
      {"standard output", {}, {Epoch}, std::string(40000, '2')},
      {"print command", {"-6", "-G", "big.txt"}, {Epoch, "KVL_PRINT_COMMAND=echo $$ > printer.pid; exec sleep 60"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    dir.write("big.txt", bigFile());
    Spawned kvl("", c.args, dir.path(), c.env);
    kvl.send(c.keys);
    // The pipe kvl writes to: its standard output, or the printer's input.
    const auto pipePath = [&]() -> std::string {
      if (c.keys.empty()) {
        const std::string printer = dir.read("printer.pid");
        return printer.empty() ? "" : "/proc/" + printer.substr(0, printer.find('\n')) + "/fd/0";
      }
      return kvl.outPath();
    };
    ASSERT_TRUE(kvl.waitUntilWriteWaits(pipePath)) << "kvl never waited to write";
    ASSERT_TRUE(kvl.running());
    kill(kvl.pid(), SIGTERM);
    const auto end = kvl.waitForEnd();
    ASSERT_TRUE(end) << "kvl went on after SIGTERM";
    EXPECT_TRUE(WIFSIGNALED(*end) && WTERMSIG(*end) == SIGTERM) << *end;
  }
}

// The print command writes its own signal state, then reads the job.
TEST(PrintCommand, StartsWithDefaultSignalsAndNothingBlocked) {
  for (const bool nohup : {false, true}) {
    SCOPED_TRACE(nohup ? "under nohup" : "a plain start");
    ScopedTempDir dir;
    dir.write("NOTES.TXT", "Hello\r\n");
    Spawned kvl(nohup ? "trap '' HUP;" : "", {"-6", "-G", "NOTES.TXT"}, dir.path(),
                {Epoch, "KVL_PRINT_COMMAND=cat /proc/self/status > state.txt; cat > job.ps"});
    const auto end = kvl.waitForEnd();
    ASSERT_TRUE(end);
    EXPECT_TRUE(WIFEXITED(*end) && WEXITSTATUS(*end) == 0) << *end;
    const std::string state = dir.read("state.txt");
    const std::vector<int> ignored = signalsInMask(state, "SigIgn");
    EXPECT_FALSE(has(ignored, SIGPIPE));
    EXPECT_FALSE(has(ignored, SIGXFSZ));
    EXPECT_EQ(has(ignored, SIGHUP), nohup);  // what nohup asked for holds for the job too
    EXPECT_EQ(signalsInMask(state, "SigBlk"), std::vector<int>{});
    EXPECT_TRUE(dir.read("job.ps").starts_with("%!PS"));
  }
}

TEST(PrintCommand, APipeInsideItEndsWithoutBrokenPipe) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", "Hello\r\n");
  const BinaryRun r = runBinary({"-6", "-G", "NOTES.TXT"}, dir.path(),
                                {Epoch, "KVL_PRINT_COMMAND=cat > job.ps; yes | head -1 > /dev/null"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
}

TEST(FileSizeLimit, EndsWith101AndKeepsWhatFitted) {
  ScopedTempDir dir;
  dir.write("big.txt", bigFile());
  const std::string command = "cd '" + dir.path() + "' && ulimit -f 8 && " + Epoch + " exec " + KVL_BINARY +
                              " -G big.txt > /dev/null 2> err.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 101);
  EXPECT_EQ(dir.read("err.txt"), "kvl: output.ps: File too large\n");
  const std::string kept = dir.read("output.ps");
  EXPECT_EQ(kept.size(), 8u * 512);  // every byte up to the limit
  EXPECT_TRUE(kept.starts_with("%!PS-Adobe-3.0\r\n%%Title: big.txt\r\n"));  // the locale may decode: no more
}

TEST(SourceDateEpoch, ABadValueStopsKvlBeforeAnythingIsWritten) {
  for (const char* value : {"abc", "-1", "253402300800", "99999999999999999999", "1.5", " 42"}) {
    SCOPED_TRACE(value);
    ScopedTempDir dir;
    const BinaryRun r = runBinary({"-G", "x.txt"}, dir.path(), {std::string("SOURCE_DATE_EPOCH=") + value});
    EXPECT_EQ(r.exitCode, 107);
    EXPECT_EQ(r.err, std::string("kvl: SOURCE_DATE_EPOCH: \"") + value +
                         "\" is not a number of seconds from 0 to 253402300799\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/output.ps"));
  }
}

TEST(SourceDateEpoch, TheWholeRangeAndAnEmptyValueWork) {
  const struct {
    const char* value;
    const char* stamp;  // nullptr: local time
  } cases[] = {
      {"0", "%%CreationDate: Thu  1 Jan 1970   00:00:00"},
      {"253402300799", "%%CreationDate: Fri 31 Dec 9999   23:59:59"},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    ScopedTempDir dir;
    dir.write("NOTES.TXT", "Hello\r\n");
    const BinaryRun r = runBinary({"-G", "NOTES.TXT"}, dir.path(), {std::string("SOURCE_DATE_EPOCH=") + c.value});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    if (c.stamp) {
      EXPECT_NE(dir.read("output.ps").find(c.stamp), std::string::npos);
    }
  }
}

// KVL_COMPAT takes the version whose frame it names, or nothing; any other
// value stops kvl, as SOURCE_DATE_EPOCH's does, before anything is written.
TEST(Compat, ABadValueStopsKvlBeforeAnythingIsWritten) {
  const struct {
    std::string value, shown;
  } cases[] = {
      {"2.12", "2.12"}, {"yes", "yes"}, {"2.13 ", "2.13 "}, {"3", "3"}, {"\x1b]2;x\a", "^[]2;x^G"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    ScopedTempDir dir;
    dir.write("x.txt", "x\r\n");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-G", "x.txt"}, {}}) {
      const BinaryRun r = runBinary(args, dir.path(), {Epoch, "KVL_COMPAT=" + c.value}, "q");
      EXPECT_EQ(r.exitCode, exitcode::BadSetting);
      EXPECT_EQ(r.err, "kvl: KVL_COMPAT: \"" + c.shown + "\" is not 2.13, the one earlier document frame kvl writes; "
                       "leave it unset or empty for the standard one\n");
      EXPECT_EQ(r.out, "");
      EXPECT_FALSE(std::filesystem::exists(dir.path() + "/output.ps"));
    }
  }
}

// The classic frame, byte for byte, on output.ps and on a print job; unset
// or empty, the standard frame.
TEST(Compat, TheVersionGivesTheClassicFrame) {
  const struct {
    std::vector<std::string> env;
    const char* golden;
  } cases[] = {
      {{"KVL_COMPAT=2.13"}, "worked_example.ps"},
      {{"KVL_COMPAT="}, "dsc/worked_example.ps"},
      {{}, "dsc/worked_example.ps"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    ScopedTempDir dir;
    dir.write("NOTES.TXT", "Hello, world\r\nTotal (net): 42\r\n");
    std::vector<std::string> env = c.env;
    env.push_back(Epoch);
    const BinaryRun disk = runBinary({"-G", "NOTES.TXT"}, dir.path(), env);
    EXPECT_EQ(disk.exitCode, 0) << disk.err;
    EXPECT_EQ(dir.read("output.ps"), testing::readFile(testing::goldenPath(c.golden)));
    env.push_back("KVL_PRINT_COMMAND=cat > job.ps");
    const BinaryRun printed = runBinary({"-6", "-G", "NOTES.TXT"}, dir.path(), env);
    EXPECT_EQ(printed.exitCode, 0) << printed.err;
    EXPECT_EQ(dir.read("job.ps"), testing::readFile(testing::goldenPath(c.golden)));
  }
}

TEST(Keys, ALoneEscAtTheEndOfStandardInputQuits) {
  ScopedTempDir dir;
  const BinaryRun r = runBinary({}, dir.path(), {Epoch}, "\x1b");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/output.ps"));  // nothing was listed
}

TEST(Messages, OutsideTextInAnErrorLineShowsItsControlCharacters) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", "Hello\r\n");
  const BinaryRun printer = runBinary({"-6", "-G", "NOTES.TXT"}, dir.path(),
                                      {Epoch, "KVL_PRINT_COMMAND=cat >/dev/null; exit 3 # \x1b]2;owned\a"});
  EXPECT_EQ(printer.exitCode, 160);
  EXPECT_EQ(printer.err, "kvl: cat >/dev/null; exit 3 # ^[]2;owned^G: print command failed (exit status 3)\n");
  const BinaryRun missing = runBinary({"-G", "\x1b[2J\x9b" "2Jgone.txt"}, dir.path(), {Epoch});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.err, "kvl: ^[[2JM-^[2Jgone.txt: No such file or directory\n");
}

}  // namespace
}  // namespace kvl
