// Arbitrary arguments (NUL-separated) through the command line, by the
// strict rules or kvl 2.13's (the parity of the length), then the menu
// drawn with whatever settings they gave: no crash, no undefined behaviour,
// the bounded texts stay bounded, and what the strict rules take is in range.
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
  const auto rules = size % 2 == 0 ? kvl::CommandLineRules::Strict : kvl::CommandLineRules::Classic;
  if (kvl::parseCommandLine(app.settings, args, rules).request != kvl::CommandLine::Request::List) return 0;
  const kvl::ListingSettings& set = app.settings;
  const auto within = [](int value, int low, int high) { return value >= low && value <= high; };
  if (rules == kvl::CommandLineRules::Strict &&
      !(within(set.fontSize, 1, 1000) && within(set.lineSpacing, 1, 1000) && within(set.normalFont, 1, kvl::FontCount) &&
        within(set.boldFont, 1, kvl::FontCount) && within(set.topBlankLines, 0, 1000) &&
        within(set.bottomBlankLines, 0, 1000) && within(set.leftMargin, 0, 1000) && within(set.rightMargin, 0, 1000)))
    std::abort();
  if (app.settings.rightPad.size() > kvl::TextCapacity) std::abort();
  if (app.settings.rightPad.find_first_not_of(' ') != std::string::npos) std::abort();
  kvl::drawMenu(app.console, app.settings);
  return 0;
}
