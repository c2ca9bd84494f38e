// The built kvl on the real platform: files, environment, exit codes.
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/harness.h"

namespace kvl {
namespace {

using testing::BinaryRun;
using testing::runBinary;
using testing::ScopedTempDir;

const std::string& Epoch = testing::FixedEpoch;

TEST(Binary, HelpShowsTheScreenAndTouchesNothing) {
  for (const char* request : {"?", "help", "HELP"}) {
    ScopedTempDir dir;
    const BinaryRun r = runBinary({request}, dir.path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.starts_with("                       KVL HELP\n\n  Command Line Parameters\n")) << r.out;
    EXPECT_NE(r.out.find("     -R=12         right margin is 12\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/output.ps"));
  }
}

TEST(Binary, MissingFileLeavesTheHeaderOnly) {
  ScopedTempDir dir;
  const BinaryRun r = runBinary({"-G", "missing.txt"}, dir.path(), {Epoch});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("   -- Error! --   file missing.txt not found\n"), std::string::npos);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.read("output.ps"), testing::documentHeader());
}

TEST(Binary, ListsIntoOutputPsWithoutControlSequencesOnAPipe) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", "Hello, world\r\nTotal (net): 42\r\n");
  const BinaryRun r = runBinary({"-G", "NOTES.TXT"}, dir.path(), {Epoch});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  EXPECT_NE(r.out.find("Page 1 ....."), std::string::npos);
  EXPECT_EQ(dir.read("output.ps"), testing::readFile(testing::goldenPath("worked_example.ps")));
}

TEST(Binary, PrinterJobGoesThroughThePrintCommand) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", "Hello, world\r\nTotal (net): 42\r\n");
  const BinaryRun printed = runBinary({"-6", "-G", "NOTES.TXT"}, dir.path(), {Epoch, "KVL_PRINT_COMMAND=cat > job.ps"});
  EXPECT_EQ(printed.exitCode, 0) << printed.err;
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/output.ps"));
  EXPECT_EQ(dir.read("job.ps"), testing::readFile(testing::goldenPath("worked_example.ps")));
}

TEST(Binary, FailingPrintCommandIsAnOutputFailure) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", "Hello\r\n");
  const BinaryRun failed = runBinary({"-6", "-G", "NOTES.TXT"}, dir.path(), {"KVL_PRINT_COMMAND=cat >/dev/null; exit 3"});
  EXPECT_EQ(failed.exitCode, 160);
  EXPECT_EQ(failed.err, "kvl: cat >/dev/null; exit 3: print command failed (exit status 3)\n");
  const BinaryRun missing = runBinary({"-6", "-G", "NOTES.TXT"}, dir.path(), {"KVL_PRINT_COMMAND=no-such-spooler-here"});
  EXPECT_EQ(missing.exitCode, 160);
  EXPECT_NE(missing.err.find("kvl: no-such-spooler-here"), std::string::npos) << missing.err;
}

TEST(Binary, ClosedStandardOutputKeepsTheScreenOutOfTheListing) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", "Hello, world\r\nTotal (net): 42\r\n");
  const std::string command = Epoch + " " + KVL_BINARY + " -G NOTES.TXT >&- 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(dir.read("output.ps"), testing::readFile(testing::goldenPath("worked_example.ps")));
}

TEST(Binary, UnwritableDirectoryCannotCreateOutput) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  ScopedTempDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const BinaryRun r = runBinary({"-G", "x"}, dir.path());
  EXPECT_EQ(r.exitCode, 102);
  EXPECT_EQ(r.err, "kvl: output.ps: Permission denied\n");
}

TEST(Binary, EndOfStandardInputInTheMenuEndsTheProgram) {
  ScopedTempDir dir;
  const BinaryRun r = runBinary({}, dir.path(), {Epoch}, "x");
  EXPECT_EQ(r.exitCode, 104);
  EXPECT_EQ(r.err, "kvl: standard input: end of input\n");
}

TEST(Binary, KeysFromAPipeDriveTheMenu) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", "Hello, world\r\nTotal (net): 42\r\n");
  const BinaryRun r = runBinary({}, dir.path(), {Epoch}, "FNOTES.TXT\nGq");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(dir.read("output.ps"), testing::readFile(testing::goldenPath("worked_example.ps")));
}

TEST(Binary, NonNumericAnswerEndsWith106AndNoTrailer) {
  ScopedTempDir dir;
  const BinaryRun r = runBinary({}, dir.path(), {Epoch}, "0abc\n");
  EXPECT_EQ(r.exitCode, 106);
  EXPECT_EQ(dir.read("output.ps"), testing::documentHeader());
}

}  // namespace
}  // namespace kvl
