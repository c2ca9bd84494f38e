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

// A Ctrl-Z with text after it ends the listing there, and a -G run says
// where and what was not listed; the DOS end of file (a Ctrl-Z last, or
// followed by line ends or more Ctrl-Z bytes only) says nothing.
TEST(InputFaults, CtrlZBeforeTheTextEndsIsReported) {
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> options;
    std::vector<std::string> lines;
  } cases[] = {
      {"on a line of its own", "one\n\x1a\nthree\n", {},
       {"z.txt: listing stopped at the Ctrl-Z end-of-file mark on line 2; 1 more line not listed"}},
      {"in a line", "one\ntw\x1ao\nthree", {},
       {"z.txt: listing stopped at the Ctrl-Z end-of-file mark on line 2; 2 more lines not listed"}},
      {"at the start", "\x1a" "after the end\r\n\r\n\r\nlast\r\n", {},
       {"z.txt: listing stopped at the Ctrl-Z end-of-file mark on line 1; 4 more lines not listed"}},
      {"lone CRs count as line ends", "a\rb\r\x1a\rc\rd", {},
       {"z.txt: listing stopped at the Ctrl-Z end-of-file mark on line 3; 2 more lines not listed"}},
      {"with automatic margins", "one\n\x1a\nthree\n", {"-9"},
       {"z.txt: listing stopped at the Ctrl-Z end-of-file mark on line 2; 1 more line not listed"}},
      {"after a long line, listed whole", std::string(128, 'x') + "\n\x1a" "rest", {},
       {"z.txt: listing stopped at the Ctrl-Z end-of-file mark on line 2; 1 more line not listed"}},
      {"the last byte", "one\r\ntwo\r\n\x1a", {}, {}},
      {"followed by line ends", "one\r\n\x1a\r\n\n\r", {}, {}},
      {"padding of Ctrl-Z bytes", "one\r\n\x1a\x1a\x1a\x1a", {}, {}},
      {"none", "one\r\n", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    dir.write("z.txt", c.text);
    Kvl kvl;
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-G", "z.txt"});
    ASSERT_EQ(kvl.run(args).code, 0);
    EXPECT_EQ(kvl.diagnostics.lines, c.lines);
    EXPECT_EQ(kvl.targets.disk, listing(c.text.substr(0, c.text.find('\x1a')), c.options, "z.txt"));
  }
  // UTF-8 decoding and blocks far longer than a read: the same count.
  ScopedTempDir dir;
  std::string text = "caf\xC3\xA9\n\x1a";
  for (int i = 0; i < 100000; ++i) text += "l\xC3\xA9ne " + std::to_string(i) + "\r\n";
  dir.write("z.txt", text);
  Kvl kvl;
  ASSERT_EQ(kvl.run({"--encoding=utf-8", "-G", "z.txt"}).code, 0);
  EXPECT_EQ(kvl.diagnostics.lines, std::vector<std::string>{
                                       "z.txt: listing stopped at the Ctrl-Z end-of-file mark on line 2; 100000 more "
                                       "lines not listed"});
}

// From a pipe only what was read with the listing is looked at: kvl never
// waits for more of it.
TEST(InputFaults, CtrlZInAPipeIsReportedWithoutReadingOn) {
  ScopedTempDir dir;
  const BinaryRun piped = runBinary({"-G"}, dir.path(), {FixedEpoch}, "one\n\x1a\nthree\n", BinaryStreams{.inputPipe = true});
  EXPECT_EQ(piped.exitCode, 0);
  EXPECT_EQ(piped.err, "kvl: stdin: listing stopped at the Ctrl-Z end-of-file mark on line 2; the text after it was not listed\n");
  // A writer that never ends: kvl stops at the Ctrl-Z all the same (and
  // says so when the text after it came with the listing's last read).
  const ShellRun endless = runShell("cd '" + dir.path() + "' && ({ printf 'one\\n\\032'; yes; } | " +
                                    "env SOURCE_DATE_EPOCH=637232730 " KVL_BINARY " -G -o stopped.ps)");
  EXPECT_EQ(endless.status, 0) << endless.output;
  EXPECT_NE(dir.read("stopped.ps").find("(one) s"), std::string::npos);
  EXPECT_EQ(dir.read("stopped.ps").find("(y) s"), std::string::npos);
}

TEST(InputFaults, LastLineWithoutLineEndIsListed) {
  EXPECT_EQ(listing("one\r\ntwo"), listing("one\r\ntwo\r\n"));
  EXPECT_EQ(listing("one\r\ntwo\r"), listing("one\r\ntwo\r\n"));
}

TEST(InputFaults, HundredMegabyteLineListsItsFirst127CharactersInTheClassicRules) {
  const std::string huge(100u << 20, 'x');
  const auto classic = [](const std::string& text, std::vector<std::string> options = {}) {
    return listing(text, std::move(options), "NOTES.TXT", DocumentFrame::Classic);
  };
  EXPECT_EQ(classic(huge + "\r\nnext\r\n"), classic(std::string(127, 'x') + "\r\nnext\r\n"));
  // The pre-scan of automatic margins counts the line as 255 characters.
  EXPECT_EQ(classic(huge, {"-9"}), classic(std::string(255, 'x'), {"-9"}));
}

TEST(InputFaults, MegabyteLineListsWhole) {
  // A line of 2^20 x's is its pieces of 93 (as many as a Helvetica line
  // holds), each listed as a line of its own would be.
  const std::string long_(1u << 20, 'x');
  std::string pieces;
  for (std::size_t at = 0; at < long_.size(); at += 93) pieces += long_.substr(at, 93) + "\r\n";
  EXPECT_EQ(listing(long_ + "\r\n"), listing(pieces));
  EXPECT_EQ(listing(long_, {"-9"}), listing(pieces, {"-9"}));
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

// The keys ran out before anything was listed: the last document stays as
// it was.
TEST_P(EndOfInput, EndsTheRunAndLeavesTheLastDocument) {
  ScopedTempDir dir;
  dir.write("output.ps", "the last document");
  const BinaryRun run = runBinary({}, dir.path(), {FixedEpoch}, GetParam().input);
  EXPECT_EQ(run.exitCode, GetParam().code);
  EXPECT_EQ(run.err, std::string("kvl: ") + GetParam().message + "\n");
  EXPECT_EQ(dir.read("output.ps"), "the last document");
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
