// A PDF that cannot be finished (a disk that fills, a full device, a
// closed pipe): the exit code and reason of a PostScript document, every
// byte written before the fault kept, and a PDF cut short said to be one.
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/harness.h"
#include "support/pdf.h"

namespace kvl::testing {
namespace {

const std::string Unfinished = "the PDF is unfinished (it ends before its cross-reference table)";

std::string longFile() {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + " (of a listing)\r\n";
  return text;
}

TEST(PdfFaults, DiskFullKeepsEveryByteWrittenBeforeIt) {
  const std::string content = longFile();
  const std::string whole = pdfListing(content);
  for (const int threads : {0, 3}) {
    for (std::size_t space : {std::size_t{0}, std::size_t{1}, std::size_t{17}, whole.size() / 2, whole.size() - 1}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(space) + " bytes");
      ScopedTempDir dir;
      dir.write("NOTES.TXT", content);
      Kvl kvl;
      kvl.app.document.usePdfOptions({.threads = threads});
      kvl.targets.diskSpace = space;
      const ProgramExit end = kvl.run({"--pdf", "-G", "NOTES.TXT"});
      EXPECT_EQ(end.code, 101);
      EXPECT_EQ(end.message, "output.pdf: No space left on device; output.pdf: " + Unfinished);
      EXPECT_TRUE(kvl.targets.disk == whole.substr(0, space));
    }
  }
}

TEST(PdfFaults, FullDeviceFailsAndSaysSo) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", "Hello\r\n");
  std::filesystem::create_symlink("/dev/full", "out.pdf");
  const BinaryRun run = runBinary({"-o", "out.pdf", "-G", "NOTES.TXT"}, dir.path());
  EXPECT_EQ(run.exitCode, 101);
  EXPECT_EQ(run.err, "kvl: out.pdf: No space left on device; out.pdf: " + Unfinished + "\n");
}

// The reader of standard output goes away: the run ends as a PostScript
// one does, and says that the PDF it wrote is not whole.
TEST(PdfFaults, ClosedPipeOnStandardOutput) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", longFile());
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  const BinaryRun run = runBinary({"--pdf", "-o", "-", "-G", "NOTES.TXT"}, dir.path(), {FixedEpoch}, "", fds[1]);
  close(fds[1]);
  EXPECT_EQ(run.exitCode, 101);
  EXPECT_EQ(run.err, "kvl: standard output: Broken pipe; standard output: " + Unfinished + "\n");
}

// A print command that stops reading ends the run with its code; what it
// read is the start of the PDF.
TEST(PdfFaults, PrintCommandThatStopsReading) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", longFile());
  const BinaryRun run =
      runBinary({"--pdf", "-6", "-G", "NOTES.TXT"}, dir.path(), {FixedEpoch, "KVL_PRINT_COMMAND=head -c 100 > job.pdf"});
  EXPECT_EQ(run.exitCode, 160);
  EXPECT_NE(run.err.find("kvl: head -c 100 > job.pdf: print command ended without reading the whole job; "
                         "head -c 100 > job.pdf: " + Unfinished),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(dir.read("job.pdf").starts_with("%PDF-1.7\r\n"));
  EXPECT_FALSE(std::filesystem::exists("output.pdf"));
}

// What succeeds says nothing on standard error.
TEST(PdfFaults, AWholePdfIsNotCalledUnfinished) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", "Hello\r\n");
  const BinaryRun run = runBinary({"--pdf", "-G", "NOTES.TXT"}, dir.path(), {FixedEpoch});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(dir.read("output.pdf").ends_with("%%EOF\r\n"));
}

}  // namespace
}  // namespace kvl::testing
