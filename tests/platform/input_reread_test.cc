// Inputs read twice (automatic margins, then the listing): pipes and FIFOs
// through an unlinked temporary copy, regular files as they are.
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/input_file.h"
#include "support/harness.h"

namespace kvl::testing {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Several blocks of the reader and more than a pipe holds, so the writer
// must wait for the reader.
const std::string Text = [] {
  std::string text;
  for (int i = 0; i < 30000; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}();
const Lines TextLines = [] {
  Lines lines;
  for (int i = 0; i < 30000; ++i) lines.push_back("line " + std::to_string(i));
  return lines;
}();

Lines readAll(InputFile& in) {
  Lines lines;
  do {
    std::string line;
    in.readLine(line, 255);
    lines.push_back(line);
  } while (!in.atEnd());
  return lines;
}

// TMPDIR set to a folder of the test for its lifetime, so that what the
// copy leaves behind can be seen.
class ScopedTmpdir {
 public:
  explicit ScopedTmpdir(const std::string& path) {
    if (const char* old = std::getenv("TMPDIR")) previous_ = old;
    setenv("TMPDIR", path.c_str(), 1);
  }
  ~ScopedTmpdir() {
    if (previous_) setenv("TMPDIR", previous_->c_str(), 1);
    else unsetenv("TMPDIR");
  }

 private:
  std::optional<std::string> previous_;
};

// Writes text into fd from another thread and closes it.
std::thread writeInBackground(int fd) {
  return std::thread([fd] {
    for (std::size_t done = 0; done < Text.size();) {
      const ssize_t n = write(fd, Text.data() + done, Text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    close(fd);
  });
}

// Read once into the copy, then read twice from it; the temporary folder
// stays empty all the while, and the identity stays that of the file named,
// for the check against the output document.
void expectReadTwice(InputFile& in, const std::string& tmp) {
  const std::optional<FileIdentity> named = in.file();
  in.makeRereadable();
  EXPECT_EQ(in.file(), named);
  EXPECT_TRUE(fs::is_empty(tmp)) << "the copy has a name";
  EXPECT_EQ(readAll(in), TextLines);
  in.rewind();
  EXPECT_EQ(readAll(in), TextLines);
  in.close();
  EXPECT_TRUE(fs::is_empty(tmp));
}

TEST(Reread, APipeIsCopiedOnce) {
  ScopedTempDir dir;
  fs::create_directory("tmp");
  const ScopedTmpdir tmpdir(dir.path() + "/tmp");
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  std::thread writer = writeInBackground(fds[1]);
  InputFile in;
  ASSERT_EQ(in.open("/dev/fd/" + std::to_string(fds[0])), 0);
  close(fds[0]);
  expectReadTwice(in, dir.path() + "/tmp");
  writer.join();
}

TEST(Reread, AFifoIsOpenedOnceAndCopied) {
  ScopedTempDir dir;
  fs::create_directory("tmp");
  const ScopedTmpdir tmpdir(dir.path() + "/tmp");
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  std::thread writer([] {
    const int fd = open("fifo", O_WRONLY | O_CLOEXEC);
    if (fd >= 0) writeInBackground(fd).join();
  });
  InputFile in;
  ASSERT_EQ(in.open("fifo"), 0);
  struct stat fifo {};
  ASSERT_EQ(stat("fifo", &fifo), 0);
  EXPECT_EQ(in.file(), identityOf(fifo));
  expectReadTwice(in, dir.path() + "/tmp");
  writer.join();
}

TEST(Reread, ARegularFileIsReadAgainInPlace) {
  ScopedTempDir dir;
  fs::create_directory("tmp");
  const ScopedTmpdir tmpdir(dir.path() + "/tmp");
  dir.write("in.txt", "first\r\n");
  InputFile in;
  ASSERT_EQ(in.open("in.txt"), 0);
  const auto identity = in.file();
  in.makeRereadable();
  EXPECT_EQ(readAll(in), Lines{"first"});
  // Not a copy: what the file holds now is read again.
  dir.write("in.txt", "second\r\n");
  in.rewind();
  EXPECT_EQ(readAll(in), Lines{"second"});
  EXPECT_EQ(in.file(), identity);
  EXPECT_TRUE(fs::is_empty("tmp"));
}

TEST(Reread, ACopyThatCannotBeMadeEndsWithTheReason) {
  ScopedTempDir dir;
  const ScopedTmpdir tmpdir(dir.path() + "/missing");
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  close(fds[1]);
  const std::string name = "/dev/fd/" + std::to_string(fds[0]);
  InputFile in;
  ASSERT_EQ(in.open(name), 0);
  close(fds[0]);
  try {
    in.makeRereadable();
    ADD_FAILURE() << "no copy was needed";
  } catch (const ProgramExit& end) {
    EXPECT_EQ(end.code, exitcode::ReadFailure);
    EXPECT_EQ(end.message, name + ": copy in " + dir.path() + "/missing: No such file or directory");
  }
}

// The built kvl with automatic margins on a file named "input" that is a
// pipe (as /dev/stdin) or a FIFO: the same document as for a regular file
// of that name. A short line and a long one, so the margins move.
TEST(Reread, KvlListsAPipeAndAFifoWithAutomaticMargins) {
  const std::string sample = Text + std::string(60, 'w') + "\r\n";
  ScopedTempDir dir;
  for (const char* folder : {"regular", "fifo", "pipe"}) fs::create_directory(folder);
  std::ofstream("regular/input", std::ios::binary) << sample;
  const BinaryRun regular = runBinary({"-9", "-G", "input"}, dir.path() + "/regular", {FixedEpoch});
  ASSERT_EQ(regular.exitCode, 0) << regular.err;
  const std::string expected = readFile("regular/output.ps");
  ASSERT_NE(expected.find("(" + std::string(60, 'w') + ") s"), std::string::npos);

  ASSERT_EQ(mkfifo("fifo/input", 0600), 0);
  std::thread fifoWriter([&] {
    const int fd = open("fifo/input", O_WRONLY | O_CLOEXEC);
    for (std::size_t done = 0; fd >= 0 && done < sample.size();) {
      const ssize_t n = write(fd, sample.data() + done, sample.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (fd >= 0) close(fd);
  });
  const BinaryRun fifo = runBinary({"-9", "-G", "input"}, dir.path() + "/fifo", {FixedEpoch});
  fifoWriter.join();
  EXPECT_EQ(fifo.exitCode, 0) << fifo.err;
  EXPECT_EQ(readFile("fifo/output.ps"), expected);

  // /dev/stdin as a pipe: listed under its own name, so compared with the
  // same name on a regular file.
  const BinaryRun stdinFile = runBinary({"-9", "-G", "/dev/stdin"}, dir.path() + "/regular", {FixedEpoch}, sample);
  ASSERT_EQ(stdinFile.exitCode, 0) << stdinFile.err;
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  const pid_t kvl = spawnProcess({KVL_BINARY, "-9", "-G", "/dev/stdin"}, testEnvironment({FixedEpoch}),
                                 ProcessStreams{"/dev/fd/" + std::to_string(fds[0])}, dir.path() + "/pipe");
  close(fds[0]);
  for (std::size_t done = 0; kvl > 0 && done < sample.size();) {
    const ssize_t n = write(fds[1], sample.data() + done, sample.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(fds[1]);
  ASSERT_GT(kvl, 0);
  int status = 0;
  waitpid(kvl, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(readFile("pipe/output.ps"), readFile("regular/output.ps"));
}

}  // namespace
}  // namespace kvl::testing
