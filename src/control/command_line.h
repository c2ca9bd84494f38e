// Start-up: the command line and the help screen.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"

namespace kvl {

class Console;

// The lines of the help screen.
extern const std::vector<std::string_view> HelpLines;

struct CommandLine {
  // Refused: the command line cannot be carried out (refusal says why).
  enum class Request { List, Help, Version, Refused } request = Request::List;
  // Every file name, in order, as typed; "-" is standard input.
  std::vector<std::string> files;
  // Lines for standard error: arguments that changed nothing, values that
  // did not convert and were taken as 0.
  std::vector<std::string> notes;
  std::string refusal;
  std::optional<std::string> encoding;  // the name --encoding= gives, as typed
  bool outputNamed = false;             // -o or --output= named the output file
  std::optional<std::string> paper;     // the name --paper= gives, as typed
  std::optional<std::string> wrap;      // the name --wrap= gives, as typed
};

// The command line's name for standard input among the files.
constexpr std::string_view StandardInputArgument = "-";

// Applies the arguments (without the program's name) to set, in order, and
// collects the file names; set.fileName becomes the last one other than
// "-", for the menu. An output file named *.pdf (any case) makes the
// document a PDF, and --pdf without -o writes output.pdf. Stops at "?",
// "HELP", "-H", "--HELP" or "--VERSION", and at "-o" without a name after it. The .MEM defaults are not applied
// here: see settingsFor.
// A paper --paper= names becomes set.paper; a name that is none is left to
// the caller to refuse (unknownPaperMessage).
CommandLine parseCommandLine(ListingSettings& set, const std::vector<std::string>& args);

// Why a --paper= name is refused.
std::string unknownPaperMessage(std::string_view name);

// The wrap mode --wrap= names, in any case ("chars", "words"); none for
// another name, which the caller refuses (unknownWrapMessage).
std::optional<WrapMode> wrapModeNamed(std::string_view name);
std::string unknownWrapMessage(std::string_view name);

// Whether name gets the .MEM defaults: it holds ".MEM" in any case.
bool isMemName(std::string_view name);

// The settings the file name (as the command line gives it; "-": standard
// input) is listed with: set's, with that name, and for a .MEM name page
// breaks only at form feeds, no header line and the disk file as output.
ListingSettings settingsFor(const ListingSettings& set, const std::string& name);
// Whether settingsFor(set, name) changes set's page feed, header line or
// output by the .MEM rule: a rule that changes something is announced.
bool memoRuleChanges(const ListingSettings& set, std::string_view name);

// Shows the help screen and ends the program.
[[noreturn]] void showHelp(Console& console);
// Writes "kvl" and its version, and ends the program.
[[noreturn]] void showVersion(Console& console);

// The first 127 characters of text, a to z turned into A to Z.
std::string upperCaseText(std::string_view text);

}  // namespace kvl
