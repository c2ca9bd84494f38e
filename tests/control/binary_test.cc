// The built kvl on the real platform: files, environment, exit codes.
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/harness.h"
#include "support/pdf.h"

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

TEST(Binary, AnUnknownPaperIsRefusedBeforeAnythingIsWritten) {
  ScopedTempDir dir;
  dir.write("A.TXT", "text\n");
  const BinaryRun r = runBinary({"--paper=legalese", "-G", "A.TXT"}, dir.path());
  EXPECT_EQ(r.exitCode, exitcode::BadSetting);
  EXPECT_EQ(r.err, "kvl: --paper: \"legalese\" is not a paper size; use one libpaper knows (paperconf -a lists them), such as "
                   "letter, a4, legal, a3 or a5\n");
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/output.ps"));
}

// Where standard output started closed, what would go there is a failure,
// not a silent success; a "-G" run, which writes nothing there, works.
TEST(Binary, ClosedStandardOutputIsAWriteFailure) {
  ScopedTempDir dir;
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--version"}, {"--help"}}) {
    const BinaryRun r = runBinary(args, dir.path(), {Epoch}, "", testing::ClosedStream);
    EXPECT_EQ(r.exitCode, 101) << args[0];
    EXPECT_EQ(r.err, "kvl: standard output: Bad file descriptor\n") << args[0];
  }
}

TEST(Binary, GoRunOnAPipeListsQuietly) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", "Hello, world\r\nTotal (net): 42\r\n");
  const BinaryRun r = runBinary({"-G", "NOTES.TXT"}, dir.path(), {Epoch});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.read("output.ps"), testing::readFile(testing::goldenPath("dsc/worked_example.ps")));
}

TEST(Binary, PrinterJobGoesThroughThePrintCommand) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", "Hello, world\r\nTotal (net): 42\r\n");
  const BinaryRun printed = runBinary({"-6", "-G", "NOTES.TXT"}, dir.path(), {Epoch, "KVL_PRINT_COMMAND=cat > job.ps"});
  EXPECT_EQ(printed.exitCode, 0) << printed.err;
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/output.ps"));
  EXPECT_EQ(dir.read("job.ps"), testing::readFile(testing::goldenPath("dsc/worked_example.ps")));
}

// The same PDF wherever it goes: output.pdf for --pdf, a file named *.pdf,
// standard output, the print command; and the file the worked example's
// golden holds, once its streams are inflated.
TEST(Binary, PdfToEveryTarget) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> env;
    const char* file;  // what holds the PDF; nullptr: standard output
  } cases[] = {
      {"--pdf", {"--pdf", "-G", "NOTES.TXT"}, {}, "output.pdf"},
      {"a name ending in .PDF", {"-o", "Notes.PDF", "-G", "NOTES.TXT"}, {}, "Notes.PDF"},
      {"standard output", {"--pdf", "-o", "-", "-G", "NOTES.TXT"}, {}, nullptr},
      {"the print command", {"--pdf", "-6", "-G", "NOTES.TXT"}, {"KVL_PRINT_COMMAND=cat > job.pdf"}, "job.pdf"},
      {"one thread", {"--pdf", "-G", "NOTES.TXT"}, {"KVL_PDF_THREADS=0"}, "output.pdf"},
      {"the classic frame is PostScript's", {"--pdf", "-G", "NOTES.TXT"}, {"KVL_COMPAT=2.13"}, "output.pdf"},
  };
  const std::string golden = testing::readFile(testing::goldenPath("pdf/worked_example.pdf"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    dir.write("NOTES.TXT", "Hello, world\r\nTotal (net): 42\r\n");
    std::vector<std::string> env = c.env;
    env.push_back(Epoch);
    const BinaryRun r = runBinary(c.args, dir.path(), env, "", testing::BinaryStreams{.outputPipe = c.file == nullptr});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string pdf = c.file != nullptr ? dir.read(c.file) : r.out;
    EXPECT_EQ(testing::readablePdf(pdf), testing::readablePdf(golden));
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/output.ps"));
  }
}

TEST(Binary, PdfThreadsOutOfRangeAreRefused) {
  for (const char* value : {"-1", "65", "two", "1.5"}) {
    SCOPED_TRACE(value);
    ScopedTempDir dir;
    const BinaryRun r = runBinary({"--pdf", "-G", "x.txt"}, dir.path(), {std::string("KVL_PDF_THREADS=") + value});
    EXPECT_EQ(r.exitCode, 107);
    EXPECT_EQ(r.err, std::string("kvl: KVL_PDF_THREADS: \"") + value +
                         "\" is not a number of threads from 0 to 64 (0: the pages are compressed on kvl's own thread)\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/output.pdf"));
  }
}

TEST(Binary, ClosedStandardOutputKeepsTheScreenOutOfTheListing) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", "Hello, world\r\nTotal (net): 42\r\n");
  EXPECT_EQ(runBinary({"-G", "NOTES.TXT"}, dir.path(), {Epoch}, "", testing::ClosedStream).exitCode, 0);
  EXPECT_EQ(dir.read("output.ps"), testing::readFile(testing::goldenPath("dsc/worked_example.ps")));
}

TEST(Binary, KeysFromAPipeDriveTheMenu) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", "Hello, world\r\nTotal (net): 42\r\n");
  const BinaryRun r = runBinary({}, dir.path(), {Epoch}, "FNOTES.TXT\nGq");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(dir.read("output.ps"), testing::readFile(testing::goldenPath("dsc/worked_example.ps")));
}

// kvl never lists the document it writes: by whatever name or link the file
// to list is that document, it is refused before anything is written.
TEST(Binary, TheOutputDocumentIsNeverListed) {
  const std::string previous = "the last run's document\r\n";
  for (const char* name : {"output.ps", "./output.ps", "hard-link.ps", "soft-link.ps"}) {
    SCOPED_TRACE(name);
    ScopedTempDir dir;
    dir.write("output.ps", previous);
    std::filesystem::create_hard_link("output.ps", "hard-link.ps");
    std::filesystem::create_symlink("output.ps", "soft-link.ps");
    const BinaryRun r = runBinary({"-G", name}, dir.path(), {Epoch});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "kvl: output.ps: this is the output document\n");
    EXPECT_EQ(dir.read("output.ps"), previous);
  }
  // From the menu: shown until the next key; the last document stays as it
  // was.
  ScopedTempDir dir;
  dir.write("NOTES.TXT", "Hello, world\r\nTotal (net): 42\r\n");
  ASSERT_EQ(runBinary({"-G", "NOTES.TXT"}, dir.path(), {Epoch}).exitCode, 0);
  const BinaryRun menu = runBinary({}, dir.path(), {Epoch}, "Foutput.ps\nGxq");
  EXPECT_EQ(menu.exitCode, 0) << menu.err;
  EXPECT_NE(menu.out.find("   -- Error! --   output.ps: this is the output document"), std::string::npos);
  EXPECT_EQ(dir.read("output.ps"), testing::readFile(testing::goldenPath("dsc/worked_example.ps")));
  // To the printer, output.ps is a file like any other.
  const BinaryRun printed = runBinary({"-6", "-G", "output.ps"}, dir.path(), {Epoch, "KVL_PRINT_COMMAND=cat > job.ps"});
  EXPECT_EQ(printed.exitCode, 0) << printed.err;
  EXPECT_NE(dir.read("job.ps").find("(%%EOF) s"), std::string::npos);
}

}  // namespace
}  // namespace kvl
