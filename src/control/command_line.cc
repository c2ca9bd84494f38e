#include "control/command_line.h"

#include <algorithm>

#include "control/session.h"
#include "text/number_text.h"
#include "os/program_exit.h"

namespace kvl {

const std::vector<std::string_view> HelpLines = {
    "                       KVL HELP",
    "",
    "  Command Line Parameters",
    "",
    "     ?, help       help on command line parameters",
    "     -0=10         sets fontsize to 10",
    "     -1=13         sets line spacing to 13",
    "     -2            pagefeed commands are in input file (default for .mem file)",
    "     -3=25         normal font is font 25",
    "     -4=13         bold font is font 13",
    "     -5=2          suppress header line (default for .mem file)",
    "     -6            output to printer vs output.ps",
    "     -7=5          topspaces = 5",
    "     -8=7          bottomspaces = 7",
    "     -9            automatic margins",
    "     -G            go, then exit program",
    "     -L=12         left margin is 12",
    "     -N=7          normal font is font 7",
    "     -P            landscape page format",
    "     -R=12         right margin is 12",
    "     -foobar       input file is foobar",
};

namespace {

constexpr std::size_t ArgumentCapacity = 127;

// The options in the order they are tried on one argument text.
struct ValueOption {
  std::string_view prefix;
  std::int16_t ListingSettings::*field;
};
constexpr ValueOption ValueOptions[] = {
    {"-0=", &ListingSettings::fontSize},     {"-1=", &ListingSettings::lineSpacing},
    {"-3=", &ListingSettings::normalFont},   {"-4=", &ListingSettings::boldFont},
    {"-7=", &ListingSettings::topBlankLines}, {"-8=", &ListingSettings::bottomBlankLines},
    {"-L=", &ListingSettings::leftMargin},   {"-R=", &ListingSettings::rightMargin},
    {"-N=", &ListingSettings::normalFont},
};

void applySwitch(ListingSettings& set, std::string_view text) {
  if (text == "-2") set.pageFeed = Toggle::Off;
  if (text == "-5") set.headerLine = Toggle::Off;
  if (text == "-6") set.outputTarget = OutputTarget::Printer;
  if (text == "-9") set.autoMargins = Toggle::On;
  if (text == "-P") set.pageFormat = PageFormat::Landscape;
  if (text == "-G") set.goAndExit = true;
}

}  // namespace

namespace {
// a to z turned into A to Z, every other byte as it is.
std::string upperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}
}  // namespace

std::string upperCaseText(std::string_view text) {
  return upperCase(std::string(text.substr(0, std::min(text.size(), ArgumentCapacity))));
}

CommandLine parseCommandLine(ListingSettings& set, const std::vector<std::string>& args) {
  CommandLine result;
  for (const std::string& arg : args) {
    std::string text = upperCaseText(arg);
    if (text == "HELP" || text == "?" || text == "-H" || text == "--HELP") return {CommandLine::Request::Help, {}};
    if (text == "--VERSION") return {CommandLine::Request::Version, {}};
    // Every test sees the text as the value options before it left it.
    for (const ValueOption& option : ValueOptions) {
      if (!text.starts_with(option.prefix)) continue;
      text.erase(0, option.prefix.size());
      const auto value = convertNumber(text);
      set.*option.field = value.value_or(0);
      if (option.field == &ListingSettings::rightMargin && value) set.rightPad = spaces(set.rightMargin);
    }
    applySwitch(set, text);
  }
  // The last argument that is no option names the file, as typed.
  for (const std::string& arg : args) {
    if (!arg.starts_with('-')) result.unlisted.push_back(arg);
  }
  if (!result.unlisted.empty()) {
    set.fileName = result.unlisted.back();
    result.unlisted.pop_back();
  }
  // The whole name: a ".MEM" past its first 127 characters counts too.
  if (upperCase(set.fileName).find(".MEM") != std::string::npos) {
    set.outputTarget = OutputTarget::Disk;
    set.pageFeed = Toggle::Off;
    set.headerLine = Toggle::Off;
  }
  refreshMetrics(set);
  return result;
}

void showHelp(Session& s) {
  s.console.clearScreen();
  for (std::string_view line : HelpLines) s.console.writeLine(line);
  throw ProgramExit{exitcode::Ok, ""};
}

void showVersion(Session& s) {
  s.console.writeLine("kvl 2.13");
  throw ProgramExit{exitcode::Ok, ""};
}

}  // namespace kvl
