// The real output targets: a disk file (output.ps in the working directory
// unless the command line names another), standard output, and a print job
// through the spooler.
#pragma once

#include <string>

#include "os/services.h"

namespace kvl {

constexpr const char* PrintCommandVariable = "KVL_PRINT_COMMAND";
constexpr const char* DefaultPrintCommand = "lp";

class SystemOutputTargets : public OutputTargets {
 public:
  // standardOutputClosed: standard output was closed when the program
  // started (and now writes /dev/null): a document for it is a failure.
  explicit SystemOutputTargets(bool standardOutputClosed = false) : standardOutputClosed_(standardOutputClosed) {}
  std::unique_ptr<OutputSink> open(OutputTarget target, const std::string& file) override;
  std::optional<FileIdentity> diskFile(const std::string& file) const override;

 private:
  bool standardOutputClosed_;
};

// The disk output as messages name it: the file's name, or "standard output".
std::string outputName(const std::string& file);

// The print command: $KVL_PRINT_COMMAND when set and not empty, else "lp"
// (which honours PRINTER and LPDEST). It runs through /bin/sh and reads the
// job on its standard input.
std::string printCommand();

}  // namespace kvl
