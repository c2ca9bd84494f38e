// A print job whose command ends before its job does: found without
// waiting, said once, and the job dropped without a new one starting; and
// the built kvl's menu going on after it.
#include <cerrno>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "os/output_targets.h"
#include "support/harness.h"

namespace kvl::testing {
namespace {

bool endsWithin(SystemOutputTargets& targets, std::optional<ProgramExit>& found) {
  for (int i = 0; i < 3000 && !found; ++i) {  // a guard against a hang, not a timing
    found = targets.endedPrintJob();
    if (!found) usleep(10000);
  }
  return found.has_value();
}

TEST(PrintJob, ACommandThatEndsEarlyIsFoundWithoutWaiting) {
  ScopedTempDir dir;
  const struct {
    const char* command;
    std::string message, detail;
  } cases[] = {
      {"echo 'lp: Error - No default destination.' >&2; exit 1", ": print command failed (exit status 1)",
       "lp: Error - No default destination. (exit status 1)"},
      {"exit 0", ": print command ended without reading the whole job", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ReportedLines said;
    SystemOutputTargets targets(false, &said, c.command);
    EXPECT_FALSE(targets.endedPrintJob());  // no job open
    std::unique_ptr<OutputSink> job = targets.open(OutputTarget::Printer, "");
    job->write("%!PS-Adobe-3.0\r\n");
    std::optional<ProgramExit> found;
    ASSERT_TRUE(endsWithin(targets, found));
    EXPECT_EQ(found->code, exitcode::PrinterFailure);
    EXPECT_EQ(found->message, c.command + c.message);
    EXPECT_EQ(found->detail, c.detail);
    EXPECT_FALSE(targets.endedPrintJob());  // said once
    // Later writes fail the same way, and no second command starts.
    try {
      job->write("more\r\n");
      ADD_FAILURE() << "a write to the ended job was taken";
    } catch (const ProgramExit& again) {
      EXPECT_EQ(again.message, found->message);
    }
    EXPECT_NO_THROW(job->close());
    job.reset();
    EXPECT_FALSE(targets.endedPrintJob());
  }
  // A command that is still reading is not disturbed.
  SystemOutputTargets targets(false, nullptr, "cat > job.ps");
  std::unique_ptr<OutputSink> job = targets.open(OutputTarget::Printer, "");
  job->write("whole\r\n");
  EXPECT_FALSE(targets.endedPrintJob());
  job->close();
  EXPECT_EQ(dir.read("job.ps"), "whole\r\n");
}

// The built kvl, its menu driven from a pipe: the job fails, the session
// goes on, 6 and G list to output.ps, and the end says it all.
TEST(PrintJob, TheMenuGoesOnAfterAFailedJob) {
  ScopedTempDir dir;
  dir.write("a.txt", "Hello\r\n");
  dir.write("fails", "#!/bin/sh\necho 'lp: Error - No default destination.' >&2\nexit 1\n");
  ASSERT_EQ(chmod((dir.path() + "/fails").c_str(), 0755), 0);
  const BinaryRun run = runBinary({"-6", "a.txt"}, dir.path(), {FixedEpoch, "KVL_PRINT_COMMAND=./fails"}, "G6GQ");
  EXPECT_EQ(run.exitCode, 160);
  EXPECT_EQ(run.err, "lp: Error - No default destination.\n"
                     "kvl: print job to ./fails: 1 listing, 1 page, not printed: lp: Error - No default "
                     "destination. (exit status 1)\n"
                     "kvl: output.ps: 1 listing, 1 page\n"
                     "kvl: ./fails: print command failed (exit status 1)\n");
  EXPECT_EQ(dir.read("output.ps"), listing("Hello\r\n", {}, "a.txt"));
  EXPECT_NE(run.out.find("lp: Error - No default destination. (exit status 1)"), std::string::npos);
}

}  // namespace
}  // namespace kvl::testing

namespace kvl::testing {
namespace {

// What the menu's O refuses before anything is touched, as the real
// targets tell it; nothing is created.
TEST(OutputName, AFileThatCouldNotBeCreatedIsToldFirst) {
  ScopedTempDir dir;
  std::filesystem::create_directory("folder");
  dir.write("plain.txt", "x");
  SystemOutputTargets targets;
  EXPECT_EQ(targets.unwritableFile("nowhere/x.ps"), "nowhere/x.ps: No such file or directory");
  EXPECT_EQ(targets.unwritableFile("folder"), "folder: Is a directory");
  EXPECT_EQ(targets.unwritableFile("plain.txt/x.ps"), "plain.txt/x.ps: Not a directory");
  EXPECT_EQ(targets.unwritableFile("folder/new.ps"), std::nullopt);
  EXPECT_EQ(targets.unwritableFile("plain.txt"), std::nullopt);
  EXPECT_EQ(targets.unwritableFile("/new.ps").has_value(), geteuid() != 0);
  EXPECT_FALSE(std::filesystem::exists("folder/new.ps"));
  // A FIFO nobody reads could not be opened at the first listing; one that
  // is read keeps its reader's input open until the document opens it.
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  EXPECT_EQ(targets.unwritableFile("fifo"), "fifo: a FIFO that nobody reads; start its reader first");
  const int reader = open("fifo", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(targets.unwritableFile("fifo"), std::nullopt);
  char byte = 0;
  EXPECT_EQ(read(reader, &byte, 1), -1);  // no end: a writer is there
  EXPECT_EQ(errno, EAGAIN);
  {
    const std::unique_ptr<OutputSink> sink = targets.open(OutputTarget::Disk, "fifo");
    EXPECT_EQ(read(reader, &byte, 1), -1);
    EXPECT_EQ(errno, EAGAIN);
  }
  EXPECT_EQ(read(reader, &byte, 1), 0);  // the document closed: the end
  close(reader);
  if (geteuid() == 0) GTEST_SKIP() << "root writes where the modes say no";
  ASSERT_EQ(chmod("folder", 0555), 0);
  EXPECT_EQ(targets.unwritableFile("folder/new.ps"), "folder/new.ps: Permission denied");
  ASSERT_EQ(chmod("folder", 0755), 0);
}

}  // namespace
}  // namespace kvl::testing
