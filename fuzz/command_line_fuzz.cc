// Arbitrary arguments (NUL-separated) through the command line, then the menu
// drawn with whatever settings they gave: no crash, no undefined behaviour,
// and the bounded texts stay bounded.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "control/command_line.h"
#include "control/menu.h"
#include "control/app.h"
#include "fuzz/null_platform.h"
#include "support/fakes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) args.emplace_back();
    else args.back().push_back(static_cast<char>(data[i]));
  }

  kvl::fuzzing::NullKvl run;
  kvl::App& app = run.app;
  kvl::applyDefaults(app.settings);
  if (kvl::parseCommandLine(app.settings, args).request != kvl::CommandLine::Request::List) return 0;
  if (app.settings.rightPad.size() > kvl::TextCapacity) std::abort();
  if (app.settings.rightPad.find_first_not_of(' ') != std::string::npos) std::abort();
  kvl::drawMenu(app.console, app.settings);
  return 0;
}
