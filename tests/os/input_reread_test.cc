// Inputs read twice (automatic margins, then the listing): pipes and FIFOs
// through an unlinked temporary copy, regular files as they are.
#include <fcntl.h>
#include <functional>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "os/input_file.h"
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
    line = std::string(in.nextLine(255).text);
    lines.push_back(line);
  } while (!in.atEnd());
  return lines;
}

// TMPDIR set to a folder for the object's lifetime.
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

// Writes all of text into fd (until the reader goes) and closes it.
void writeAndClose(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

// The FIFO name opened for writing from another thread, then text written.
std::thread feedFifo(const std::string& name, const std::string& text) {
  return std::thread([name, &text] {
    const int fd = open(name.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) writeAndClose(fd, text);
  });
}

// A working folder with a TMPDIR of its own, so that what a copy leaves
// behind can be seen.
class Reread : public ::testing::Test {
 protected:
  Reread() { fs::create_directory(tmp); }

  // Read once into the copy, then read twice from it; the temporary folder
  // stays empty all the while, and the identity stays that of the file
  // named, for the check against the output document.
  void expectReadTwice(InputFile& in) {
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

  ScopedTempDir dir;
  const std::string tmp = dir.path() + "/tmp";
  const ScopedTmpdir tmpdir{tmp};
};

TEST_F(Reread, APipeIsCopiedOnce) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  std::thread writer(writeAndClose, fds[1], std::cref(Text));
  InputFile in;
  ASSERT_EQ(in.open("/dev/fd/" + std::to_string(fds[0])), 0);
  close(fds[0]);
  expectReadTwice(in);
  writer.join();
}

TEST_F(Reread, AFifoIsOpenedOnceAndCopied) {
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  std::thread writer = feedFifo("fifo", Text);
  InputFile in;
  ASSERT_EQ(in.open("fifo"), 0);
  struct stat fifo {};
  ASSERT_EQ(stat("fifo", &fifo), 0);
  EXPECT_EQ(in.file(), identityOf(fifo));
  expectReadTwice(in);
  writer.join();
}

TEST_F(Reread, ARegularFileIsReadAgainInPlace) {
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
  EXPECT_TRUE(fs::is_empty(tmp));
}

TEST_F(Reread, ACopyThatCannotBeMadeEndsWithTheReason) {
  const ScopedTmpdir missing(dir.path() + "/missing");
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
TEST_F(Reread, KvlListsAPipeAndAFifoWithAutomaticMargins) {
  const std::string sample = Text + std::string(60, 'x') + "\r\n";
  for (const char* folder : {"regular", "fifo", "pipe"}) fs::create_directory(folder);
  std::ofstream("regular/input", std::ios::binary) << sample;
  const BinaryRun regular = runBinary({"-9", "-G", "input"}, dir.path() + "/regular", {FixedEpoch});
  ASSERT_EQ(regular.exitCode, 0) << regular.err;
  const std::string expected = readFile("regular/output.ps");
  ASSERT_NE(expected.find("(" + std::string(60, 'x') + ") s"), std::string::npos);

  ASSERT_EQ(mkfifo("fifo/input", 0600), 0);
  std::thread writer = feedFifo("fifo/input", sample);
  const BinaryRun fifo = runBinary({"-9", "-G", "input"}, dir.path() + "/fifo", {FixedEpoch});
  writer.join();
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
  writeAndClose(fds[1], sample);
  ASSERT_GT(kvl, 0);
  int status = 0;
  waitpid(kvl, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(readFile("pipe/output.ps"), readFile("regular/output.ps"));
}

}  // namespace
}  // namespace kvl::testing
