// The real output targets: "output.ps" in the working directory, and a
// print job through the spooler.
#pragma once

#include <string>

#include "os/services.h"

namespace kvl {

constexpr const char* DiskFileName = "output.ps";
constexpr const char* PrintCommandVariable = "KVL_PRINT_COMMAND";
constexpr const char* DefaultPrintCommand = "lp";

class SystemOutputTargets : public OutputTargets {
 public:
  std::unique_ptr<OutputSink> open(OutputTarget target) override;
  std::optional<FileIdentity> diskFile() const override;
};

// The print command: $KVL_PRINT_COMMAND when set and not empty, else "lp"
// (which honours PRINTER and LPDEST). It runs through /bin/sh and reads the
// job on its standard input.
std::string printCommand();

}  // namespace kvl
