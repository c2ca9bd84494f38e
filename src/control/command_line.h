// Start-up: the command line and the help screen.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"

namespace kvl {

class Console;

// How the command line is read. Strict: every mistake is refused before
// anything is touched, values are checked against their ranges and never
// read as switches. Classic (KVL_COMPAT=2.13): kvl 2.13's rules, where an
// unknown option is ignored, a value that does not convert counts as 0,
// its low 16 bits are kept and a switch may follow a value in its argument.
enum class CommandLineRules { Strict, Classic };

// The lines of the help screen under rules; the first 21 are kvl 2.13's,
// and Classic keeps them as they were.
const std::vector<std::string_view>& helpLines(CommandLineRules rules);

struct CommandLine {
  // Refused: the command line cannot be carried out (refusal says why).
  enum class Request { List, Help, Version, Refused } request = Request::List;
  // Every file name, in order, as typed; "-" is standard input.
  std::vector<std::string> files;
  // Lines for standard error (Classic): arguments that changed nothing,
  // values that did not convert and were taken as 0.
  std::vector<std::string> notes;
  std::string refusal;  // one line: the argument, what is wanted, "see kvl --help"
  std::optional<std::string> encoding;  // the name --encoding gives, as typed (one kvl reads)
  bool outputNamed = false;             // -o or --output named the output file
  bool paperNamed = false;              // --paper named the paper: the system's does not matter
  bool duplex = false;                  // --duplex: print jobs on both sides of the paper
  bool goAndExit = false;               // -G: list the files named, then end, without the menu
};

// The command line's name for standard input among the files.
constexpr std::string_view StandardInputArgument = "-";

// Applies the arguments (without the program's name) to set, in order, and
// collects the file names; set.fileName becomes the last one other than
// "-", for the menu. An output file named *.pdf (any case) makes the
// document a PDF, and --pdf without -o writes output.pdf. Stops at "?",
// "HELP", "-H", "--HELP" or "--VERSION", and at the first argument refused.
// "--" ends the options: every argument after it is a file. The .MEM
// defaults are not applied here: see settingsFor.
CommandLine parseCommandLine(ListingSettings& set, const std::vector<std::string>& args,
                             CommandLineRules rules = CommandLineRules::Strict);

// Every option the Strict rules know, as the help screen spells it
// ("-0=", "-2", "--output"), for the check that the help lists them all.
std::vector<std::string_view> optionSpellings();

// Whether name gets the .MEM defaults: it holds ".MEM" in any case.
bool isMemName(std::string_view name);

// The settings the file name (as the command line gives it; "-": standard
// input) is listed with: set's, with that name, and for a .MEM name page
// breaks only at form feeds, no header line and the disk file as output.
ListingSettings settingsFor(const ListingSettings& set, const std::string& name);
// Whether settingsFor(set, name) changes set's page feed, header line or
// output by the .MEM rule: a rule that changes something is announced.
bool memoRuleChanges(const ListingSettings& set, std::string_view name);

// Shows the help screen of rules and ends the program.
[[noreturn]] void showHelp(Console& console, CommandLineRules rules = CommandLineRules::Strict);
// Writes "kvl" and its version, and ends the program.
[[noreturn]] void showVersion(Console& console);

// The first 127 characters of text, a to z turned into A to Z.
std::string upperCaseText(std::string_view text);

}  // namespace kvl
