#include "control/command_line.h"

#include <algorithm>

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
    "     --encoding=utf-8   input encoding: bytes, utf-8, latin1 or cp1252",
    "     --paper=a4 --pdf   paper letter (the default) or a4; a PDF (output.pdf)",
    "     --line-numbers --2up --file-date --wrap=words   numbers, 2-up, mtime, words",
};

namespace {

constexpr std::size_t ArgumentCapacity = 127;

using Request = CommandLine::Request;

// The options in the order they are tried on one argument, upper-cased: the
// requests that end the program, the options that name a file, then the
// value options, each taking its prefix off the text when it matches, so
// that every later option sees the text as the ones before left it
// ("-0=-2" sets the size and then, as "-2", page feed), then the switches.
struct Option {
  std::string_view text;                           // the whole argument, or a value option's prefix
  Request request = Request::List;                 // help or version: ends the parsing
  std::int16_t ListingSettings::*field = nullptr;  // a value option's setting
  void (*apply)(ListingSettings&) = nullptr;       // a switch; for a value option, after a value that converts
  // A name option: "-O" takes the next argument whole, an option ending
  // in "=" the rest of its own as typed; nothing after it is tried. The
  // name goes to the command line's record, or to a setting (a file name,
  // which cannot be empty).
  std::optional<std::string> CommandLine::*name = nullptr;
  std::string ListingSettings::*fileSetting = nullptr;
};

const Option Options[] = {
    {.text = "HELP", .request = Request::Help},
    {.text = "?", .request = Request::Help},
    {.text = "-H", .request = Request::Help},
    {.text = "--HELP", .request = Request::Help},
    {.text = "--VERSION", .request = Request::Version},
    {.text = "--ENCODING=", .name = &CommandLine::encoding},
    {.text = "--PAPER=", .name = &CommandLine::paper},
    {.text = "--WRAP=", .name = &CommandLine::wrap},
    {.text = "-O", .fileSetting = &ListingSettings::outputFile},
    {.text = "--OUTPUT=", .fileSetting = &ListingSettings::outputFile},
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
    {.text = "--PDF", .apply = [](ListingSettings& set) { set.outputFormat = OutputFormat::Pdf; }},
    {.text = "--LINE-NUMBERS", .apply = [](ListingSettings& set) { set.lineNumbers = true; }},
    {.text = "--2UP", .apply = [](ListingSettings& set) { set.twoUp = true; }},
    {.text = "--FILE-DATE", .apply = [](ListingSettings& set) { set.fileDate = true; }},
};

// a to z turned into A to Z, every other byte as it is.
std::string upperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Applies args[at], and the name after it that it takes; at is left on
// the last argument used. Notes and refusals go into result.
Request applyArgument(ListingSettings& set, const std::vector<std::string>& args, std::size_t& at,
                      CommandLine& result) {
  const std::string& arg = args[at];
  std::string text = upperCaseText(arg);
  bool matched = false;
  bool unconverted = false;  // a value taken as 0, whose text no later option took either
  for (const Option& option : Options) {
    if (option.request != Request::List) {
      if (text == option.text) return option.request;
    } else if (option.name != nullptr || option.fileSetting != nullptr) {
      const bool inArgument = option.text.ends_with('=');
      if (inArgument ? !text.starts_with(option.text) : text != option.text) continue;
      std::string name;
      if (inArgument) name = arg.substr(option.text.size());
      else if (at + 1 < args.size()) name = args[++at];
      if (option.name != nullptr) {
        result.*option.name = std::move(name);
        return Request::List;
      }
      if (name.empty()) {
        result.refusal = arg + ": no file name given";
        return Request::Refused;
      }
      set.*option.fileSetting = std::move(name);
      result.outputNamed = true;
      return Request::List;
    } else if (option.field != nullptr) {
      if (!text.starts_with(option.text)) continue;
      text.erase(0, option.text.size());
      const auto value = convertNumber(text);
      set.*option.field = value.value_or(0);
      if (value && option.apply) option.apply(set);
      matched = true;
      unconverted = !value;
    } else if (text == option.text) {
      option.apply(set);
      matched = true;
      unconverted = false;
    }
  }
  if (arg.starts_with('-') && !matched) result.notes.push_back(arg + ": unknown option, ignored");
  if (unconverted) result.notes.push_back(arg + ": not a number, taken as 0");
  return Request::List;
}

}  // namespace

std::string upperCaseText(std::string_view text) {
  return upperCase(std::string(text.substr(0, std::min(text.size(), ArgumentCapacity))));
}

CommandLine parseCommandLine(ListingSettings& set, const std::vector<std::string>& args) {
  CommandLine result;
  for (std::size_t at = 0; at < args.size(); ++at) {
    const std::string& arg = args[at];
    if (arg == StandardInputArgument) {
      result.files.push_back(arg);
      continue;
    }
    if (const Request request = applyArgument(set, args, at, result); request != Request::List) {
      result.request = request;
      return result;
    }
    // An argument that does not start with "-" names a file, as typed.
    if (!arg.starts_with('-')) result.files.push_back(arg);
  }
  for (const std::string& name : result.files) {
    if (name != StandardInputArgument) set.fileName = name;
  }
  if (result.paper) set.paper = paperNamed(*result.paper).value_or(set.paper);
  if (result.wrap) set.wrap = wrapModeNamed(*result.wrap).value_or(set.wrap);
  // The name says what the document is; --pdf without a name writes output.pdf.
  if (namesPdfFile(set.outputFile)) set.outputFormat = OutputFormat::Pdf;
  if (set.outputFormat == OutputFormat::Pdf && !result.outputNamed) set.outputFile = DefaultPdfFile;
  refreshMetrics(set);
  return result;
}

std::string unknownPaperMessage(std::string_view name) {
  return "--paper: \"" + std::string(name) + "\" is not a paper size; use letter or a4";
}

std::optional<WrapMode> wrapModeNamed(std::string_view name) {
  const std::string upper = upperCase(std::string(name));
  if (upper == "CHARS") return WrapMode::Chars;
  if (upper == "WORDS") return WrapMode::Words;
  return std::nullopt;
}

std::string unknownWrapMessage(std::string_view name) {
  return "--wrap: \"" + std::string(name) + "\" is not a way to wrap; use chars or words";
}

// The whole name: a ".MEM" past its first 127 characters counts too.
bool isMemName(std::string_view name) { return upperCase(std::string(name)).find(".MEM") != std::string::npos; }

ListingSettings settingsFor(const ListingSettings& set, const std::string& name) {
  ListingSettings listed = set;
  listed.fileName = name;
  listed.standardInput = name == StandardInputArgument;
  if (isMemName(name)) {
    listed.outputTarget = OutputTarget::Disk;
    listed.pageFeed = Toggle::Off;
    listed.headerLine = Toggle::Off;
  }
  return listed;
}

bool memoRuleChanges(const ListingSettings& set, std::string_view name) {
  return isMemName(name) && (set.pageFeed != Toggle::Off || set.headerLine != Toggle::Off ||
                             set.outputTarget != OutputTarget::Disk);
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
