// Start-up: the command line and the help screen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"

namespace kvl {

class Console;

// The 21 lines of the help screen.
extern const std::vector<std::string_view> HelpLines;

struct CommandLine {
  enum class Request { List, Help, Version } request = Request::List;
  std::vector<std::string> unlisted;  // file names before the last one, which alone is listed
};

// Applies the arguments (without the program's name) to set, in two
// passes: options, then the file name. Stops at "?", "HELP", "-H",
// "--HELP" or "--VERSION". A --paper= that names no paper ends the program
// (ProgramExit, exitcode::BadSetting).
CommandLine parseCommandLine(ListingSettings& set, const std::vector<std::string>& args);

// Shows the help screen and ends the program.
[[noreturn]] void showHelp(Console& console);
// Writes "kvl" and its version, and ends the program.
[[noreturn]] void showVersion(Console& console);

// The first 127 characters of text, a to z turned into A to Z.
std::string upperCaseText(std::string_view text);

}  // namespace kvl
