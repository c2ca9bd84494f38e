// The real output targets: a disk file (output.ps in the working directory
// unless the command line names another), standard output, and a print job
// through the spooler.
#pragma once

#include <string>

#include "os/scoped_fd.h"
#include "os/services.h"

namespace kvl {

constexpr const char* PrintCommandVariable = "KVL_PRINT_COMMAND";
constexpr const char* DefaultPrintCommand = "lp";

class SystemOutputTargets : public OutputTargets {
 public:
  // standardOutputClosed: standard output was closed when the program
  // started (and now writes /dev/null): a document for it is a failure.
  // commandErrors: where what a print command says on its standard error
  // is relayed when its job ends (none: it is dropped).
  // printCommand: what a print job runs (printCommandOf).
  explicit SystemOutputTargets(bool standardOutputClosed = false, Diagnostics* commandErrors = nullptr,
                               std::string printCommand = DefaultPrintCommand)
      : standardOutputClosed_(standardOutputClosed), commandErrors_(commandErrors), printCommand_(std::move(printCommand)) {}
  std::unique_ptr<OutputSink> open(OutputTarget target, const std::string& file, const PrintJob& job = {}) override;
  std::optional<FileIdentity> diskFile(const std::string& file) const override;
  std::string printerName() const override { return printCommand_; }
  std::optional<ProgramExit> endedPrintJob() override;
  std::optional<std::string> unwritableFile(const std::string& file) const override;

  class PrinterSink;

 private:
  bool standardOutputClosed_;
  Diagnostics* commandErrors_;
  std::string printCommand_;
  PrinterSink* printJob_ = nullptr;  // the open one, which clears this as it goes
  // A writer on the FIFO unwritableFile found read, held until the next
  // disk document opens: closed, it would end its reader's input.
  mutable ScopedFd fifoWriter_;
};

// The disk output as messages name it: the file's name, or "standard output".
std::string outputName(const std::string& file);

// The print command of a value of KVL_PRINT_COMMAND: the value when set
// and not empty, else "lp" (which honours PRINTER and LPDEST). It runs
// through /bin/sh, reads the job on its standard input and must read it
// whole; its standard output goes to /dev/null, its standard error is
// collected. A blank one fails.
std::string printCommandOf(const char* value);

// What a print command finds in its environment: the job's title and its
// sides (empty unless two sides were asked for). lp gets them as -t and
// -o sides=.
constexpr const char* TitleVariable = "KVL_TITLE";
constexpr const char* SidesVariable = "KVL_SIDES";

// Where a print job of command goes, as the lines at the end name it:
// "print job on queue laser" (lp, by LPDEST or PRINTER), "print job on the
// default queue", or "print job to COMMAND" for another print command.
std::string printJobDestination(std::string_view command);

}  // namespace kvl
