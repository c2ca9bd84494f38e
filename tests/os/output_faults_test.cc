// Output that cannot be created or written, print commands that fail, and a
// screen nobody reads: exit code, the one-line reason, and what is kept.
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/harness.h"

namespace kvl::testing {
namespace {

const std::string Sample = crlf(std::vector<std::string>{"Hello, world", "Total (net): 42"});

// A listing long enough to fill the pipe of a print command several times.
std::string longFile() {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

TEST(OutputFaults, DiskFullKeepsEveryByteWrittenBeforeIt) {
  const std::string whole = listing(Sample);
  for (std::size_t space : {std::size_t{0}, std::size_t{1}, dscHeader().size(), whole.size() / 2,
                            whole.size() - 1}) {
    ScopedTempDir dir;
    dir.write("NOTES.TXT", Sample);
    Kvl kvl;
    kvl.targets.diskSpace = space;
    const ProgramExit end = kvl.run({"-G", "NOTES.TXT"});
    EXPECT_EQ(end.code, 101) << space;
    EXPECT_EQ(end.message, "output.ps: No space left on device") << space;
    EXPECT_EQ(kvl.targets.disk, whole.substr(0, space)) << space;
  }
}

TEST(OutputFaults, OutputThatCannotBeCreatedEndsBeforeTheMenu) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", Sample);
  std::filesystem::create_directory("output.ps");
  const BinaryRun run = runBinary({"-G", "NOTES.TXT"}, dir.path());
  EXPECT_EQ(run.exitCode, 102);
  EXPECT_EQ(run.err, "kvl: output.ps: Is a directory\n");
  EXPECT_EQ(run.out, "");  // the menu was never drawn
}

TEST(OutputFaults, ReadOnlyWorkingDirectory) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root: a read-only directory does not stop root";
  ScopedTempDir dir;
  dir.write("NOTES.TXT", Sample);
  std::filesystem::create_directory("ro");
  ASSERT_EQ(chmod("ro", 0555), 0);
  const BinaryRun run = runBinary({"-G", dir.path() + "/NOTES.TXT"}, dir.path() + "/ro");
  EXPECT_EQ(run.exitCode, 102);
  EXPECT_EQ(run.err, "kvl: output.ps: Permission denied\n");
  EXPECT_FALSE(std::filesystem::exists("ro/output.ps"));
}

TEST(OutputFaults, WriteToAFullDeviceFailsAndSaysSo) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", Sample);
  std::filesystem::create_symlink("/dev/full", "output.ps");
  const BinaryRun run = runBinary({"-G", "NOTES.TXT"}, dir.path());
  EXPECT_EQ(run.exitCode, 101);
  EXPECT_EQ(run.err, "kvl: output.ps: No space left on device\n");
}

struct PrintFault {
  const char* name;
  const char* command;
  bool longListing;
  const char* message;  // kvl's line on standard error
  std::size_t jobBytes; // what job.ps holds afterwards; npos: the whole document
};

void PrintTo(const PrintFault& c, std::ostream* os) { *os << c.name; }

class PrintCommandFaults : public ::testing::TestWithParam<PrintFault> {};

TEST_P(PrintCommandFaults, EndWithCode160AndKeepWhatTheCommandGot) {
  const PrintFault& f = GetParam();
  ScopedTempDir dir;
  const std::string content = f.longListing ? longFile() : Sample;
  dir.write("NOTES.TXT", content);
  const BinaryRun run =
      runBinary({"-6", "-G", "NOTES.TXT"}, dir.path(), {FixedEpoch, std::string("KVL_PRINT_COMMAND=") + f.command});
  EXPECT_EQ(run.exitCode, 160);
  EXPECT_EQ(run.err.substr(run.err.find("kvl: ")), std::string("kvl: ") + f.message + "\n") << run.err;
  EXPECT_FALSE(std::filesystem::exists("output.ps"));
  if (f.jobBytes == 0) return;
  const std::string whole = listing(content);
  const std::string job = dir.read("job.ps");
  EXPECT_EQ(job, f.jobBytes == std::string::npos ? whole : whole.substr(0, f.jobBytes));
}

INSTANTIATE_TEST_SUITE_P(
    OutputFaults, PrintCommandFaults,
    ::testing::Values(
        PrintFault{"Missing", "/nonexistent/lp", false,
                   "/nonexistent/lp: print command failed (exit status 127)", 0},
        PrintFault{"ExitsNonzero", "cat > job.ps; exit 3", false,
                   "cat > job.ps; exit 3: print command failed (exit status 3)", std::string::npos},
        PrintFault{"DiesOfASignal", "cat > job.ps; kill -TERM $$", false,
                   "cat > job.ps; kill -TERM $$: print command failed (signal 15)", std::string::npos},
        // A command that ends before it has read its whole job did not take
        // it, whatever its status says and however short the job is.
        PrintFault{"StopsReading", "head -c 100 > job.ps", true,
                   "head -c 100 > job.ps: print command ended without reading the whole job", 100},
        PrintFault{"StopsReadingAShortJob", "head -c 10 > job.ps", false,
                   "head -c 10 > job.ps: print command ended without reading the whole job", 10},
        PrintFault{"ReadsNothing", "exit 0", false, "exit 0: print command ended without reading the whole job", 0},
        PrintFault{"ReadsNothingOfALongJob", "exit 0", true, "exit 0: print command ended without reading the whole job",
                   0},
        PrintFault{"StopsReadingAndFails", "head -c 10 > job.ps; exit 4", true,
                   "head -c 10 > job.ps; exit 4: print command failed (exit status 4)", 10},
        PrintFault{"Blank", " \t ", false, "KVL_PRINT_COMMAND is blank: there is no command to print with", 0}),
    [](const auto& param) { return std::string(param.param.name); });

// What the print command says on its standard error is kvl's to pass on: a
// -G run writes it on standard error, as it came, before its own line; the
// first 4 KB are kept, and a command that says a lot never waits on kvl.
TEST(OutputFaults, ThePrintCommandsStandardErrorIsPassedOn) {
  const std::string lots = "yes 'the printer says' | head -c 1000000 >&2; ";
  const struct {
    const char* what;
    std::string command;
    bool longListing;
    int code;
    std::string err;
  } cases[] = {
      {"a job taken with a warning", "cat > job.ps; echo 'lp: warning: paper low' >&2", false, 0,
       "lp: warning: paper low\n"},
      {"a job refused", "echo 'lp: The printer or class does not exist.' >&2; exit 1", false, 160,
       "lp: The printer or class does not exist.\n"
       "kvl: echo 'lp: The printer or class does not exist.' >&2; exit 1: print command failed (exit status 1)\n"},
      {"escape sequences shown visibly", "cat > job.ps; printf 'x\\033]2;owned\\007\\n' >&2", false, 0,
       "x^[]2;owned^G\n"},
      {"a lot said before the job is read", lots + "cat > job.ps", true, 0,
       [] {
         std::string kept;
         while (kept.size() < 4096) kept += "the printer says\n";
         kept.resize(4096);
         return kept + "\n";
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    const std::string content = c.longListing ? longFile() : Sample;
    dir.write("NOTES.TXT", content);
    const BinaryRun run =
        runBinary({"-6", "-G", "NOTES.TXT"}, dir.path(), {FixedEpoch, "KVL_PRINT_COMMAND=" + c.command});
    EXPECT_EQ(run.exitCode, c.code);
    EXPECT_EQ(run.err, c.err);
    if (c.code == 0) {
      EXPECT_EQ(dir.read("job.ps"), listing(content));
    }
  }
}

// Standard output a pipe whose reader has gone: the menu is written before
// the first key is read, that write fails and ends kvl at once; output.ps,
// which waits for the first listing in both frames, is not touched.
TEST(OutputFaults, ScreenOnAClosedPipe) {
  for (const bool classic : {false, true}) {
    SCOPED_TRACE(classic ? "classic frame" : "standard frame");
    ScopedTempDir dir;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    std::vector<std::string> env = {FixedEpoch};
    if (classic) env.push_back("KVL_COMPAT=2.13");
    const BinaryRun run = runBinary({}, dir.path(), env, "q", fds[1]);
    close(fds[1]);
    EXPECT_EQ(run.exitCode, 101);
    EXPECT_EQ(run.err, "kvl: standard output: Broken pipe\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/output.ps"));
  }
}

}  // namespace
}  // namespace kvl::testing
