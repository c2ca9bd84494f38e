// --file-date, --line-numbers, --wrap and --2up as runs of the built
// binary and of the menu: the header's date of a file with a fixed
// modification time, numbers for text from a pipe, values refused, and
// the options given on the command line holding for the menu's listings.
#include <gtest/gtest.h>

#include <regex>
#include <fcntl.h>
#include <sys/stat.h>

#include "support/harness.h"
#include "support/pdf.h"

namespace kvl::testing {
namespace {

// 2001-09-09 01:46:40 UTC, a Sunday.
constexpr long long Modified = 1000000000;

void setModified(const std::string& path, long long seconds) {
  const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The date of the first page header line of a PostScript document.
std::string headerDate(const std::string& doc) {
  std::smatch m;
  if (!std::regex_search(doc, m, std::regex(R"(\(File: \S+ +(.{26}) +Page   1\) s )"))) return "no header";
  return m[1].str();
}

TEST(FileDate, HeaderShowsTheFilesModificationTime) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> env;
    bool fromPipe;
    std::string date;
  } cases[] = {
      {"the file's time, local", {"--file-date", "-G", "a.txt"}, {"TZ=UTC"}, false, "Sun  9 Sep 2001   01:46:40"},
      {"in the local zone", {"--file-date", "-G", "a.txt"}, {"TZ=CET-1"}, false, "Sun  9 Sep 2001   02:46:40"},
      {"SOURCE_DATE_EPOCH later: the file's time, in UTC",
       {"--file-date", "-G", "a.txt"}, {"SOURCE_DATE_EPOCH=2000000000", "TZ=CET-1"}, false, "Sun  9 Sep 2001   01:46:40"},
      {"SOURCE_DATE_EPOCH earlier: that instant", {"--file-date", "-G", "a.txt"}, {FixedEpoch}, false,
       "Mon 12 Mar 1990   09:05:30"},
      {"standard input: the time of listing", {"--file-date", "-G"}, {"SOURCE_DATE_EPOCH=2000000000"}, true,
       "Wed 18 May 2033   03:33:20"},
      {"standard input named: the time of listing", {"--file-date", "-G", "-"}, {"SOURCE_DATE_EPOCH=2000000000"}, true,
       "Wed 18 May 2033   03:33:20"},
      {"without --file-date: the time of listing", {"-G", "a.txt"}, {"SOURCE_DATE_EPOCH=2000000000"}, false,
       "Wed 18 May 2033   03:33:20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    dir.write("a.txt", "text\r\n");
    setModified(dir.path() + "/a.txt", Modified);
    const BinaryRun r = runBinary(c.args, dir.path(), c.env, c.fromPipe ? "text\r\n" : "",
                                  BinaryStreams{.inputPipe = c.fromPipe});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(headerDate(dir.read("output.ps")), c.date);
  }
}

// The PDF's header says the same; the document's creation date stays the
// time of listing.
TEST(FileDate, InThePdfToo) {
  if (!haveTools({"pdftotext", "pdfinfo"})) GTEST_SKIP() << "poppler-utils is not installed";
  ScopedTempDir dir;
  dir.write("a.txt", "text\r\n");
  setModified(dir.path() + "/a.txt", Modified);
  const BinaryRun r = runBinary({"--pdf", "--file-date", "-G", "a.txt"}, dir.path(), {"SOURCE_DATE_EPOCH=2000000000"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string pdf = dir.read("output.pdf");
  EXPECT_NE(runShell("pdftotext '" + dir.path() + "/output.pdf' -").output.find("Sun 9 Sep 2001 01:46:40"),
            std::string::npos);
  EXPECT_NE(pdf.find("(D:20330518033320Z)"), std::string::npos);
}

// Text from a pipe is counted before it is listed (read once, into a
// copy): its last number sets the column, as for the same text in a file.
TEST(LineNumbersRun, TextFromAPipeIsNumberedAsAFile) {
  ScopedTempDir dir;
  std::string text;  // 10001 lines of 2 bytes: 5 digits, and through a pipe's 64 KB
  for (int i = 0; i < 10001; ++i) text += "x\n";
  dir.write("a.txt", text);
  const BinaryRun file = runBinary({"--line-numbers", "-G", "-o", "file.ps", "a.txt"}, dir.path(), {FixedEpoch});
  ASSERT_EQ(file.exitCode, 0) << file.err;
  const BinaryRun pipe = runBinary({"--line-numbers", "-G", "-o", "pipe.ps"}, dir.path(), {FixedEpoch}, text,
                                   BinaryStreams{.inputPipe = true});
  ASSERT_EQ(pipe.exitCode, 0) << pipe.err;
  const std::string fromPipe = dir.read("pipe.ps");
  EXPECT_NE(fromPipe.find(" 44.7 744 m (1) s \r\n 58.0 744 m (x) s "), std::string::npos);  // 5 digits
  EXPECT_NE(fromPipe.find(" 18.0 "), std::string::npos);
  EXPECT_NE(fromPipe.find("m (10001) s \r\n"), std::string::npos);
  // The same pages but for the name in the header and the title.
  std::string fromFile = dir.read("file.ps");
  fromFile = std::regex_replace(fromFile, std::regex("a\\.txt"), "stdin");
  EXPECT_EQ(std::regex_replace(fromPipe, std::regex("a\\.txt"), "stdin"), fromFile);
}

TEST(WrapOption, ValuesAndRefusals) {
  ScopedTempDir dir;
  dir.write("a.txt", "text\r\n");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--wrap=words"}, {"--WRAP=CHARS"}, {"--wrap", "Words"}}) {
    Kvl kvl;
    std::vector<std::string> run = args;
    run.insert(run.end(), {"-G", "a.txt"});
    EXPECT_EQ(kvl.run(run).code, 0) << args[0];
  }
  Kvl kvl;
  const ProgramExit end = kvl.run({"--wrap=lines", "-G", "a.txt"});
  EXPECT_EQ(end.code, exitcode::BadCommandLine);
  EXPECT_EQ(end.message, "--wrap=lines: wants chars or words; see kvl --help");
  EXPECT_EQ(kvl.targets.diskOpens, 0);
}

// Given on the command line, the options hold for the menu's listings: G
// lists what -G lists.
TEST(ListingOptions, HoldForTheMenusListings) {
  const std::string text = numberedLines(80, "a line long enough to be wrapped at a blank by the listing, here and there and everywhere, line ");
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--line-numbers"}, {"--wrap=words"}, {"--2up"}, {"--file-date"},
        {"--line-numbers", "--wrap=words", "--2up", "--file-date", "-9"}}) {
    ScopedTempDir dir;
    dir.write("a.txt", text);
    setModified(dir.path() + "/a.txt", 315532800);  // Tue 1 Jan 1980, before the fixed clock's time
    Kvl kvl;
    kvl.keys.press("G").press("Q");
    std::vector<std::string> args = options;
    args.push_back("a.txt");
    ASSERT_EQ(kvl.run(args).code, 0);
    const std::string fromMenu = kvl.targets.disk;
    Kvl batch;
    args.insert(args.end() - 1, "-G");
    ASSERT_EQ(batch.run(args).code, 0);
    EXPECT_TRUE(fromMenu == batch.targets.disk);
    EXPECT_TRUE(fromMenu != listing(text, {}, "a.txt"));  // the options changed it
    if (options == std::vector<std::string>{"--file-date"}) {
      EXPECT_NE(fromMenu.find("Tue  1 Jan 1980   00:00:00"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace kvl::testing
