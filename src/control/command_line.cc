#include "control/command_line.h"

#include <algorithm>
#include <optional>

#include "os/console.h"
#include "os/program_exit.h"
#include "settings/version.h"
#include "text/number_text.h"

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

using Request = CommandLine::Request;

// The options in the order they are tried on one argument, upper-cased: the
// requests that end the program, then the value options, each taking its
// prefix off the text when it matches, so that every later option sees the
// text as the ones before left it ("-0=-2" sets the size and then, as "-2",
// page feed), then the switches.
struct Option {
  std::string_view text;                           // the whole argument, or a value option's prefix
  Request request = Request::List;                 // help or version: ends the parsing
  std::int16_t ListingSettings::*field = nullptr;  // a value option's setting
  void (*apply)(ListingSettings&) = nullptr;       // a switch; for a value option, after a value that converts
  // A paper option: takes the rest of the argument, as typed, and answers
  // whether it names a paper; the program ends when it does not.
  bool (*name)(ListingSettings&, std::string_view) = nullptr;
  std::string_view names = {};                     // the values it takes, for the refusal
};

const Option Options[] = {
    {.text = "--PAPER=",
     .name =
         [](ListingSettings& set, std::string_view value) {
           const std::optional<PaperSize> paper = paperNamed(value);
           if (paper) set.paper = *paper;
           return paper.has_value();
         },
     .names = "letter or a4"},
    {.text = "HELP", .request = Request::Help},
    {.text = "?", .request = Request::Help},
    {.text = "-H", .request = Request::Help},
    {.text = "--HELP", .request = Request::Help},
    {.text = "--VERSION", .request = Request::Version},
    {.text = "-0=", .field = &ListingSettings::fontSize},
    {.text = "-1=", .field = &ListingSettings::lineSpacing},
    {.text = "-3=", .field = &ListingSettings::normalFont},
    {.text = "-4=", .field = &ListingSettings::boldFont},
    {.text = "-7=", .field = &ListingSettings::topBlankLines},
    {.text = "-8=", .field = &ListingSettings::bottomBlankLines},
    {.text = "-L=", .field = &ListingSettings::leftMargin},
    {.text = "-R=",
     .field = &ListingSettings::rightMargin,
     .apply = [](ListingSettings& set) { set.rightPad = spaces(set.rightMargin); }},
    {.text = "-N=", .field = &ListingSettings::normalFont},
    {.text = "-2", .apply = [](ListingSettings& set) { set.pageFeed = Toggle::Off; }},
    {.text = "-5", .apply = [](ListingSettings& set) { set.headerLine = Toggle::Off; }},
    {.text = "-6", .apply = [](ListingSettings& set) { set.outputTarget = OutputTarget::Printer; }},
    {.text = "-9", .apply = [](ListingSettings& set) { set.autoMargins = Toggle::On; }},
    {.text = "-P", .apply = [](ListingSettings& set) { set.pageFormat = PageFormat::Landscape; }},
    {.text = "-G", .apply = [](ListingSettings& set) { set.goAndExit = true; }},
};

// a to z turned into A to Z, every other byte as it is.
std::string upperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Applies one argument; a request when it is one.
Request applyArgument(ListingSettings& set, const std::string& arg) {
  std::string text = upperCaseText(arg);
  for (const Option& option : Options) {
    if (option.name != nullptr) {
      if (!text.starts_with(option.text)) continue;
      // The whole argument is the option: nothing of it is left for others.
      const std::string_view value = std::string_view(arg).substr(option.text.size());
      if (!option.name(set, value))
        throw ProgramExit{exitcode::BadSetting, std::string(arg.substr(0, option.text.size() - 1)) + ": \"" +
                                                    std::string(value) + "\" is not a paper size; use " + std::string(option.names)};
      return Request::List;
    }
    if (option.request != Request::List) {
      if (text == option.text) return option.request;
    } else if (option.field != nullptr) {
      if (!text.starts_with(option.text)) continue;
      text.erase(0, option.text.size());
      const auto value = convertNumber(text);
      set.*option.field = value.value_or(0);
      if (value && option.apply) option.apply(set);
    } else if (text == option.text) {
      option.apply(set);
    }
  }
  return Request::List;
}

}  // namespace

std::string upperCaseText(std::string_view text) {
  return upperCase(std::string(text.substr(0, std::min(text.size(), ArgumentCapacity))));
}

CommandLine parseCommandLine(ListingSettings& set, const std::vector<std::string>& args) {
  CommandLine result;
  for (const std::string& arg : args) {
    if (const Request request = applyArgument(set, arg); request != Request::List) return {request, {}};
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

void showHelp(Console& console) {
  console.clearScreen();
  for (std::string_view line : HelpLines) console.writeLine(line);
  throw ProgramExit{exitcode::Ok, ""};
}

void showVersion(Console& console) {
  console.writeLine("kvl " + std::string(Version));
  throw ProgramExit{exitcode::Ok, ""};
}

}  // namespace kvl
