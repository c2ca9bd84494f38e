// Start-up: the command line, the help screen, the input file check and
// two small text helpers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/input_file.h"

namespace kvl {

struct Session;

// The 21 lines of the help screen.
extern const std::vector<std::string_view> HelpLines;

// Applies the arguments (without the program's name) to s.settings, in
// two passes: options, then the file name. Ends the program with the help
// screen for "?" or "HELP".
void parseCommandLine(Session& s, const std::vector<std::string>& args);

[[noreturn]] void showHelp(Session& s);

// The input file, opened at its start; when it does not open: a warning
// tone, the not-found message and the end of the program (exit code 0).
InputFile checkInputFile(Session& s, const std::string& name);

void warningTone(Session& s);

// n blanks: empty for n of 0 or less, at most 255.
std::string spaces(int n);

// The first 127 characters of text, a to z turned into A to Z.
std::string upperCaseText(std::string_view text);

}  // namespace kvl
