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

// An environment entry for every run whose document is compared with a golden file.
const std::string& Epoch = testing::FixedEpoch;

TEST(Binary, HelpShowsTheScreenAndTouchesNothing) {
  for (const char* request : {"?", "help", "HELP"}) {
    // A new directory for each request, so a file left by one run cannot be mistaken for the next
    // one's.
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
  EXPECT_EQ(r.exitCode, exitcode::BadCommandLine);
  EXPECT_EQ(r.err, "kvl: --paper=legalese: wants a paper libpaper knows (paperconf -a lists them), such as letter, a4, legal, a3 or a5; see kvl --help\n");
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/output.ps"));
}

// Where standard output started closed, what would go there is a failure,
// not a silent success; a "-G" run, which writes nothing there, works.
TEST(Binary, ClosedStandardOutputIsAWriteFailure) {
  ScopedTempDir dir;
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--version"}, {"--help"}}) {
    // The empty string is standard input. With standard output closed, a write to it fails with
    // EBADF, whose text is expected below.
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
  // The value holds a redirection, so it takes a shell to run it; the document reaches cat on its
  // standard input. The golden file is the one the disk run is held to, so the target must not
  // change a byte.
  const BinaryRun printed = runBinary({"-6", "-G", "NOTES.TXT"}, dir.path(), {Epoch, "KVL_PRINT_COMMAND=cat > job.ps"});
  EXPECT_EQ(printed.exitCode, 0) << printed.err;
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/output.ps"));
  EXPECT_EQ(dir.read("job.ps"), testing::readFile(testing::goldenPath("dsc/worked_example.ps")));
}

// lp, played by a script first on PATH, gets the job's title (the first
// file's name) and, with --duplex, its sides: the long edge, the short edge
// for landscape pages; the document asks the printer for the same in its
// setup. A print command of one's own finds both in its environment.
TEST(Binary, PrintJobsAreTitledAndSidedAsAsked) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", "Hello, world\r\n");
  dir.write("b.txt", "second\r\n");
  std::filesystem::create_directory(dir.path() + "/bin");
  dir.write("bin/lp", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> lp-args.txt\necho >> lp-args.txt\ncat > job.ps\n");
  std::filesystem::permissions(dir.path() + "/bin/lp", std::filesystem::perms::owner_all);
  const std::string path = "PATH=" + dir.path() + "/bin:" + std::getenv("PATH");
  const struct {
    std::vector<std::string> args;
    const char* lpArgs;
    const char* feature;  // the setup's, nullptr: none
  } cases[] = {
      {{"-6", "-G", "NOTES.TXT", "b.txt"}, "[-t][NOTES.TXT]", nullptr},
      {{"-6", "--duplex", "-G", "NOTES.TXT"}, "[-t][NOTES.TXT][-o][sides=two-sided-long-edge]",
       "%%BeginFeature: *Duplex DuplexNoTumble\r\n<< /Duplex true /Tumble false >> setpagedevice\r\n"},
      {{"-6", "-P", "--duplex", "-G", "-"}, "[-t][stdin][-o][sides=two-sided-short-edge]",
       "%%BeginFeature: *Duplex DuplexTumble\r\n<< /Duplex true /Tumble true >> setpagedevice\r\n"},
      // Two pages a sheet: the edge follows the sheet, landscape for portrait pages.
      {{"-6", "--duplex", "--2up", "-G", "NOTES.TXT"}, "[-t][NOTES.TXT][-o][sides=two-sided-short-edge]",
       "%%BeginFeature: *Duplex DuplexTumble\r\n<< /Duplex true /Tumble true >> setpagedevice\r\n"},
      {{"-6", "-P", "--duplex", "--2up", "-G", "NOTES.TXT"}, "[-t][NOTES.TXT][-o][sides=two-sided-long-edge]",
       "%%BeginFeature: *Duplex DuplexNoTumble\r\n<< /Duplex true /Tumble false >> setpagedevice\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lpArgs);
    std::filesystem::remove(dir.path() + "/lp-args.txt");
    const BinaryRun r = runBinary(c.args, dir.path(), {Epoch, path}, "from a pipe\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(dir.read("lp-args.txt"), std::string(c.lpArgs) + "\n");
    const std::string job = dir.read("job.ps");
    // The sides are asked for after the paper, in the setup.
    const std::string paper = "} stopped cleartomark\r\n";
    const std::size_t setup = job.find(paper, job.find("%%BeginFeature: *PageSize"));
    ASSERT_NE(setup, std::string::npos);
    // A printer that cannot print two sides still prints the job.
    const std::string wanted =
        c.feature == nullptr ? "" : "[{\r\n" + std::string(c.feature) + "%%EndFeature\r\n} stopped cleartomark\r\n";
    EXPECT_EQ(job.substr(setup + paper.size(), wanted.size()), wanted);
    // Then the listing's fonts and copies, and no other request.
    const std::size_t fonts = setup + paper.size() + wanted.size();
    const std::string rest = job.substr(fonts, job.find("%%EndSetup\r\n%%Page: 1 1\r\n") - fonts);
    EXPECT_TRUE(rest.ends_with("/#copies 1 def\r\n")) << rest;
    EXPECT_EQ(rest.find("[{"), std::string::npos) << rest;
  }
  // Ghostscript prints it, whether its device has two sides or not.
  if (testing::haveTools({"gs"})) {
    ASSERT_EQ(runBinary({"--duplex", "-G", "NOTES.TXT"}, dir.path(), {Epoch}).exitCode, 0);
    for (const char* device : {"nullpage", "ps2write"}) {
      const testing::ShellRun gs = testing::runShell("cd '" + dir.path() + "' && gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=" +
                                                     device + " -sOutputFile=/dev/null output.ps 2>&1");
      EXPECT_EQ(gs.status, 0) << gs.output;
      EXPECT_EQ(gs.output, "") << device;
    }
  }
  const BinaryRun own = runBinary({"-6", "--duplex", "-G", "NOTES.TXT"}, dir.path(),
                                  {Epoch, "KVL_PRINT_COMMAND=echo \"$KVL_TITLE|$KVL_SIDES\" > env.txt; cat > /dev/null"});
  EXPECT_EQ(own.exitCode, 0) << own.err;
  EXPECT_EQ(dir.read("env.txt"), "NOTES.TXT|two-sided-long-edge\n");
  const BinaryRun oneSide = runBinary({"-6", "-G", "b.txt"}, dir.path(),
                                      {Epoch, "KVL_TITLE=inherited", "KVL_SIDES=inherited",
                                       "KVL_PRINT_COMMAND=echo \"$KVL_TITLE|$KVL_SIDES\" > env.txt; cat > /dev/null"});
  EXPECT_EQ(oneSide.exitCode, 0) << oneSide.err;
  EXPECT_EQ(dir.read("env.txt"), "b.txt|\n");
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
    // Only the case without a file asks for the pipe: there r.out is the PDF itself, so nothing
    // else may be printed on it.
    const BinaryRun r = runBinary(c.args, dir.path(), env, "", testing::BinaryStreams{.outputPipe = c.file == nullptr});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string pdf = c.file != nullptr ? dir.read(c.file) : r.out;
    // Both sides go through readablePdf, so a difference in compression alone does not fail a
    // case.
    EXPECT_EQ(testing::readablePdf(pdf), testing::readablePdf(golden));
    // Holds for the KVL_COMPAT case too: a PDF run leaves no PostScript document beside it.
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/output.ps"));
  }
}

TEST(Binary, PdfThreadsOutOfRangeAreRefused) {
  // -1 and 65 lie just outside 0 to 64; the others are not whole numbers.
  for (const char* value : {"-1", "65", "two", "1.5"}) {
    SCOPED_TRACE(value);
    ScopedTempDir dir;
    // x.txt is never created, yet the complaint is about the variable: the value is checked before
    // a missing input is reported.
    const BinaryRun r = runBinary({"--pdf", "-G", "x.txt"}, dir.path(), {std::string("KVL_PDF_THREADS=") + value});
    EXPECT_EQ(r.exitCode, 107);
    EXPECT_EQ(r.err, std::string("kvl: KVL_PDF_THREADS: \"") + value +
                         "\" is not a number of threads from 0 to 64 (0: the pages are compressed on kvl's own thread)\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/output.pdf"));
  }
}

// With descriptor 1 closed, the next file opened would get that number, the lowest free one, and
// screen output would end up in the document. The comparison with the golden file shows that none
// did.
TEST(Binary, ClosedStandardOutputKeepsTheScreenOutOfTheListing) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", "Hello, world\r\nTotal (net): 42\r\n");
  EXPECT_EQ(runBinary({"-G", "NOTES.TXT"}, dir.path(), {Epoch}, "", testing::ClosedStream).exitCode, 0);
  EXPECT_EQ(dir.read("output.ps"), testing::readFile(testing::goldenPath("dsc/worked_example.ps")));
}

TEST(Binary, KeysFromAPipeDriveTheMenu) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", "Hello, world\r\nTotal (net): 42\r\n");
  // F asks for a file name, which the newline ends; G makes the listing and q leaves the menu.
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
    // The names are relative, so dir has to be the current directory of the test process too. Both
    // links lead to the same file under another name, so comparing names would not be enough to
    // refuse them.
    std::filesystem::create_hard_link("output.ps", "hard-link.ps");
    std::filesystem::create_symlink("output.ps", "soft-link.ps");
    const BinaryRun r = runBinary({"-G", name}, dir.path(), {Epoch});
    EXPECT_EQ(r.exitCode, 2);
    // The complaint names the output document, not the name that was typed.
    EXPECT_EQ(r.err, "kvl: output.ps: this is the output document\n");
    EXPECT_EQ(dir.read("output.ps"), previous);
  }
  // From the menu: shown until the next key; the last document stays as it
  // was.
  ScopedTempDir dir;
  dir.write("NOTES.TXT", "Hello, world\r\nTotal (net): 42\r\n");
  // Makes the document that the menu run must leave alone; without it the checks below would mean
  // nothing, hence ASSERT.
  ASSERT_EQ(runBinary({"-G", "NOTES.TXT"}, dir.path(), {Epoch}).exitCode, 0);
  // G is refused with the message, x is the key that clears it, and q leaves. The refusal does not
  // end the menu, so the exit code is 0, not 2.
  const BinaryRun menu = runBinary({}, dir.path(), {Epoch}, "Foutput.ps\nGxq");
  EXPECT_EQ(menu.exitCode, 0) << menu.err;
  EXPECT_NE(menu.out.find("   -- Error! --   output.ps: this is the output document"), std::string::npos);
  EXPECT_EQ(dir.read("output.ps"), testing::readFile(testing::goldenPath("dsc/worked_example.ps")));
  // To the printer, output.ps is a file like any other.
  const BinaryRun printed = runBinary({"-6", "-G", "output.ps"}, dir.path(), {Epoch, "KVL_PRINT_COMMAND=cat > job.ps"});
  EXPECT_EQ(printed.exitCode, 0) << printed.err;
  // The closing line of the listed document, %%EOF, appears as a string to be shown, so output.ps
  // was read as input.
  EXPECT_NE(dir.read("job.ps").find("(%%EOF) s"), std::string::npos);
}

}  // namespace
}  // namespace kvl
