// Bad input files and the end of standard input: how each run ends, what it
// says and what output.ps keeps.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/harness.h"

namespace kvl::testing {
namespace {

// Every byte value once, in order, leaving out Ctrl-Z (which ends the input).
std::string everyByteButCtrlZ() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) {
    if (b != 26) bytes.push_back(static_cast<char>(b));
  }
  return bytes;
}

// A "-G" run with a file that does not open says why on standard error and
// ends with exit code 2 before output.ps is touched: the document of the
// last run stays as it was.
void expectNotListed(const std::string& name, const std::string& reason) {
  const std::string before = "the last run's document\r\n";
  std::ofstream("output.ps", std::ios::binary) << before;
  const BinaryRun run = runBinary({"-G", name}, std::filesystem::current_path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "kvl: " + name + ": " + reason + "\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(readFile("output.ps"), before);
}

TEST(InputFaults, FilesThatDoNotOpenLeaveTheLastDocument) {
  ScopedTempDir dir;
  std::filesystem::create_directory("folder");
  expectNotListed("missing.txt", "No such file or directory");
  expectNotListed("folder", "Is a directory");
}

// A file that opens but cannot be read: its first read comes before the
// document is touched.
TEST(InputFaults, ReadFailureAtTheStartLeavesTheLastDocument) {
  ScopedTempDir dir;
  std::ofstream("output.ps", std::ios::binary) << "the last run's document\r\n";
  const BinaryRun run = runBinary({"-G", "/proc/self/mem"}, dir.path());
  EXPECT_EQ(run.exitCode, 100);
  EXPECT_EQ(run.err, "kvl: /proc/self/mem: Input/output error\n");
  EXPECT_EQ(dir.read("output.ps"), "the last run's document\r\n");
}

TEST(InputFaults, UnreadableFileLeavesTheLastDocument) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root: mode 000 does not keep root from reading";
  ScopedTempDir dir;
  dir.write("secret.txt", "text\r\n");
  ASSERT_EQ(chmod("secret.txt", 0), 0);
  expectNotListed("secret.txt", "Permission denied");
}

TEST(InputFaults, EveryByteValuePassesIntoTheListing) {
  const std::string document = listing(everyByteButCtrlZ());
  expectFrameGoldens("every_byte.ps",
                     [](DocumentFrame frame) { return listing(everyByteButCtrlZ(), {}, "NOTES.TXT", frame); });
  if (haveGhostscript()) {
    EXPECT_EQ(ghostscriptErrors(document), "");
  }
}

TEST(InputFaults, CtrlZEndsTheInputWhereverItStands) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(listing(all), listing(all.substr(0, 26)));
  EXPECT_EQ(listing("\x1a"), listing(""));
  EXPECT_EQ(listing("\x1a" "after the end\r\n"), listing(""));
}

TEST(InputFaults, LastLineWithoutLineEndIsListed) {
  EXPECT_EQ(listing("one\r\ntwo"), listing("one\r\ntwo\r\n"));
  EXPECT_EQ(listing("one\r\ntwo\r"), listing("one\r\ntwo\r\n"));
}

TEST(InputFaults, HundredMegabyteLineListsItsFirst127Characters) {
  const std::string huge(100u << 20, 'x');
  EXPECT_EQ(listing(huge + "\r\nnext\r\n"), listing(std::string(127, 'x') + "\r\nnext\r\n"));
  // The pre-scan of automatic margins counts the line as 255 characters.
  EXPECT_EQ(listing(huge, {"-9"}), listing(std::string(255, 'x'), {"-9"}));
}

// The real binary on a file as standard input: its end is the end of input.
struct EndOfInputCase {
  const char* name;
  const char* input;
  int code;
  const char* message;
};

void PrintTo(const EndOfInputCase& c, std::ostream* os) { *os << c.name; }

class EndOfInput : public ::testing::TestWithParam<EndOfInputCase> {};

// Nothing was cut short when the keys ran out: the document gets its end.
TEST_P(EndOfInput, EndsTheRunWithAWholeDocument) {
  ScopedTempDir dir;
  const BinaryRun run = runBinary({}, dir.path(), {FixedEpoch}, GetParam().input);
  EXPECT_EQ(run.exitCode, GetParam().code);
  EXPECT_EQ(run.err, std::string("kvl: ") + GetParam().message + "\n");
  EXPECT_EQ(dir.read("output.ps"), dscHeader("") + dscTrailer(0, {}));
}

TEST(InputFaults, EndOfInputAfterAListingKeepsTheWholeListing) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", "Hello, world\r\nTotal (net): 42\r\n");
  const BinaryRun run = runBinary({}, dir.path(), {FixedEpoch}, "FNOTES.TXT\nG");
  EXPECT_EQ(run.exitCode, 104);
  EXPECT_EQ(dir.read("output.ps"), readFile(goldenPath("dsc/worked_example.ps")));
}

INSTANTIATE_TEST_SUITE_P(
    InputFaults, EndOfInput,
    ::testing::Values(EndOfInputCase{"AtTheKeyLoop", "", 104, "standard input: end of input"},
                      EndOfInputCase{"AfterIgnoredKeys", "xy+\r", 104, "standard input: end of input"},
                      EndOfInputCase{"AtANumberPrompt", "0", 104, "standard input: end of input"},
                      EndOfInputCase{"AfterBlankAnswers", "7\n  \n\n", 104, "standard input: end of input"},
                      EndOfInputCase{"AtTheFileNamePrompt", "F", 104, "standard input: end of input"},
                      EndOfInputCase{"AfterAnAnswerWithoutLineEnd", "Fname", 104, "standard input: end of input"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace kvl::testing
