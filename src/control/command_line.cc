#include "control/command_line.h"

#include <algorithm>

#include "os/console.h"
#include "os/program_exit.h"
#include "settings/ascii_case.h"
#include "settings/version.h"
#include "text/number_text.h"
#include "text/text_encoding.h"

namespace kvl {

namespace {

// kvl 2.13's help screen, whose line 21 names a file no rule lists; the
// lines after them give the options added since.
constexpr std::string_view ClassicFileLine = "     -foobar       input file is foobar";
constexpr std::string_view FileLine = "     foobar        input file is foobar";

std::vector<std::string_view> makeHelpLines(std::string_view fileLine) {
  return {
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
      fileLine,
      "     -o x.ps       output to x.ps (also --output=x.ps); -o - : standard output",
      "     --pdf, --duplex, --2up   a PDF (output.pdf); 2 sides (-6); 2 pages a sheet",
      "     --paper=a4         paper: a4, letter, legal, ... (default: the system's)",
      "     --encoding=utf-8   input encoding: bytes, utf-8, latin1 or cp1252",
      "     --line-numbers, --file-date, --wrap=words  numbers, date, wrap at blanks",
      "     -h, --help    this help;  --version  the version of kvl",
      "     -- -x.txt     input file is -x.txt: every argument after -- is a file",
  };
}

}  // namespace

const std::vector<std::string_view>& helpLines(CommandLineRules rules) {
  static const std::vector<std::string_view> strict = makeHelpLines(FileLine);
  static const std::vector<std::string_view> classic = makeHelpLines(ClassicFileLine);
  return rules == CommandLineRules::Classic ? classic : strict;
}

namespace {

constexpr std::size_t ArgumentCapacity = 127;

using Request = CommandLine::Request;

// What every refusal ends with.
constexpr std::string_view SeeHelp = "; see kvl --help";

std::string refusalOf(std::string_view argument, std::string_view wanted) {
  return std::string(argument) + ": " + std::string(wanted) + std::string(SeeHelp);
}

// The requests that end the parsing, upper-cased, under both rules.
struct RequestWord {
  std::string_view text;
  Request request;
};
constexpr RequestWord Requests[] = {
    {"HELP", Request::Help}, {"?", Request::Help},        {"-H", Request::Help},
    {"--HELP", Request::Help}, {"--VERSION", Request::Version},
};

// kvl 2.13's options in the order they are tried on one argument,
// upper-cased: the value options, each taking its prefix off the text when
// it matches, so that every later option sees the text as the ones before
// left it ("-0=-2" sets the size and then, as "-2", page feed), then the
// switches.
struct ClassicOption {
  std::string_view text;                           // a value option's prefix, or the whole argument
  std::int16_t ListingSettings::*field = nullptr;  // a value option's setting
  void (*apply)(ListingSettings&) = nullptr;       // a switch; for a value option, after a value that converts
  bool CommandLine::*flag = nullptr;               // a switch of the run, not of the settings
};

void setRightPad(ListingSettings& set) { set.rightPad = spaces(set.rightMargin); }

const ClassicOption ClassicOptions[] = {
    {.text = "-0=", .field = &ListingSettings::fontSize},
    {.text = "-1=", .field = &ListingSettings::lineSpacing},
    {.text = "-3=", .field = &ListingSettings::normalFont},
    {.text = "-4=", .field = &ListingSettings::boldFont},
    {.text = "-7=", .field = &ListingSettings::topBlankLines},
    {.text = "-8=", .field = &ListingSettings::bottomBlankLines},
    {.text = "-L=", .field = &ListingSettings::leftMargin},
    {.text = "-R=", .field = &ListingSettings::rightMargin, .apply = setRightPad},
    {.text = "-N=", .field = &ListingSettings::normalFont},
    {.text = "-2", .apply = [](ListingSettings& set) { set.pageFeed = Toggle::Off; }},
    {.text = "-5", .apply = [](ListingSettings& set) { set.headerLine = Toggle::Off; }},
    {.text = "-6", .apply = [](ListingSettings& set) { set.outputTarget = OutputTarget::Printer; }},
    {.text = "-9", .apply = [](ListingSettings& set) { set.autoMargins = Toggle::On; }},
    {.text = "-P", .apply = [](ListingSettings& set) { set.pageFormat = PageFormat::Landscape; }},
    {.text = "-G", .flag = &CommandLine::goAndExit},
};

// The value options under the Strict rules: "-0=10" or "-0 10"; the value
// is a whole number in its range. The help screen's "-5=2" is one too: 2
// is Off in the menu's 1/2 coding.
struct ValueOption {
  std::string_view name;  // upper-cased, without the "="
  int low;
  int high;
  std::string_view wanted;  // what the refusal asks for
  void (*store)(ListingSettings&, int);
  bool apart = true;  // also takes its value as the next argument
};


const ValueOption ValueOptions[] = {
    {"-0", PointsRange.low, PointsRange.high, "wants a font size, a whole number of points from 1 to 1000",
     [](ListingSettings& set, int v) { set.fontSize = static_cast<std::int16_t>(v); }},
    {"-1", PointsRange.low, PointsRange.high, "wants a line spacing, a whole number of points from 1 to 1000",
     [](ListingSettings& set, int v) { set.lineSpacing = static_cast<std::int16_t>(v); }},
    {"-3", FontRange.low, FontRange.high, "wants a font number from 1 to 37",
     [](ListingSettings& set, int v) { set.normalFont = static_cast<std::int16_t>(v); }},
    {"-4", FontRange.low, FontRange.high, "wants a font number from 1 to 37",
     [](ListingSettings& set, int v) { set.boldFont = static_cast<std::int16_t>(v); }},
    {"-5", 1, 2, "wants 1 (header line on) or 2 (off)",
     [](ListingSettings& set, int v) { set.headerLine = static_cast<Toggle>(v); }, false},
    {"-7", LinesRange.low, LinesRange.high, "wants a number of blank lines from 0 to 1000",
     [](ListingSettings& set, int v) { set.topBlankLines = static_cast<std::int16_t>(v); }},
    {"-8", LinesRange.low, LinesRange.high, "wants a number of blank lines from 0 to 1000",
     [](ListingSettings& set, int v) { set.bottomBlankLines = static_cast<std::int16_t>(v); }},
    {"-L", MarginRange.low, MarginRange.high, "wants a margin, a whole number of characters from 0 to 1000",
     [](ListingSettings& set, int v) { set.leftMargin = static_cast<std::int16_t>(v); }},
    {"-R", MarginRange.low, MarginRange.high, "wants a margin, a whole number of characters from 0 to 1000",
     [](ListingSettings& set, int v) {
       set.rightMargin = static_cast<std::int16_t>(v);
       setRightPad(set);
     }},
    {"-N", FontRange.low, FontRange.high, "wants a font number from 1 to 37",
     [](ListingSettings& set, int v) { set.normalFont = static_cast<std::int16_t>(v); }},
};

// The switches under the Strict rules, matched whole.
struct Switch {
  std::string_view name;  // upper-cased
  void (*apply)(ListingSettings&, CommandLine&);
};
const Switch Switches[] = {
    {"-2", [](ListingSettings& set, CommandLine&) { set.pageFeed = Toggle::Off; }},
    {"-5", [](ListingSettings& set, CommandLine&) { set.headerLine = Toggle::Off; }},
    {"-6", [](ListingSettings& set, CommandLine&) { set.outputTarget = OutputTarget::Printer; }},
    {"-9", [](ListingSettings& set, CommandLine&) { set.autoMargins = Toggle::On; }},
    {"-P", [](ListingSettings& set, CommandLine&) { set.pageFormat = PageFormat::Landscape; }},
    {"-G", [](ListingSettings&, CommandLine& line) { line.goAndExit = true; }},
    {"--PDF", [](ListingSettings& set, CommandLine&) { set.outputFormat = OutputFormat::Pdf; }},
    {"--DUPLEX", [](ListingSettings&, CommandLine& line) { line.duplex = true; }},
    {"--LINE-NUMBERS", [](ListingSettings& set, CommandLine&) { set.lineNumbers = true; }},
    {"--2UP", [](ListingSettings& set, CommandLine&) { set.twoUp = true; }},
    {"--FILE-DATE", [](ListingSettings& set, CommandLine&) { set.fileDate = true; }},
};

std::string upperCase(std::string text);

// The options that take a name, under both rules: joined ("--output=x.ps",
// "-ox.ps") or as the next argument, taken whole ("-o -P" writes "-P").
struct NameOption {
  std::string_view name;  // upper-cased
  std::string_view wanted;
  // Stores a name; false when it is none of those wanted.
  bool (*store)(ListingSettings&, CommandLine&, const std::string&);
};

bool storeOutput(ListingSettings& set, CommandLine& line, const std::string& name) {
  if (name.empty()) return false;
  set.outputFile = name;
  line.outputNamed = true;
  return true;
}

const NameOption NameOptions[] = {
    {"-O", "wants the name of the output file", storeOutput},
    {"--OUTPUT", "wants the name of the output file", storeOutput},
    {"--ENCODING", "wants an input encoding: bytes, utf-8, latin1 or cp1252",
     [](ListingSettings&, CommandLine& line, const std::string& name) {
       if (!parseInputEncoding(name)) return false;
       line.encoding = name;
       return true;
     }},
    {"--PAPER", "wants a paper libpaper knows (paperconf -a lists them), such as letter, a4, legal, a3 or a5",
     [](ListingSettings& set, CommandLine& line, const std::string& name) {
       const std::optional<PaperSize> paper = paperNamed(name);
       if (paper) set.paper = *paper;
       line.paperNamed = paper.has_value();
       return paper.has_value();
     }},
    {"--WRAP", "wants chars or words",
     [](ListingSettings& set, CommandLine&, const std::string& name) {
       const std::string mode = upperCase(name);
       if (mode != "CHARS" && mode != "WORDS") return false;
       set.wrap = mode == "WORDS" ? WrapMode::Words : WrapMode::Chars;
       return true;
     }},
};

// a to z turned into A to Z, every other byte as it is.
std::string upperCase(std::string text) {
  for (char& c : text) c = asciiUpper(c);
  return text;
}

// The number rule's form (an optional sign, decimal digits or "$" and hex
// digits) with its whole value, which a range then takes or refuses; none
// for any other text. Values past any range are kept past it.
std::optional<long long> wholeNumber(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  if (i == text.size()) return std::nullopt;
  constexpr long long Beyond = 1LL << 40;
  long long value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (d < 0) return std::nullopt;
    value = std::min(Beyond, value * (hex ? 16 : 10) + d);
  }
  return negative ? -value : value;
}

const ValueOption* valueOptionNamed(std::string_view upper) {
  for (const ValueOption& option : ValueOptions) {
    if (upper == option.name) return &option;
  }
  return nullptr;
}

// The value option whose "-X=" text starts with, if any.
const ValueOption* joinedValueOption(std::string_view upper) {
  if (upper.size() < 3 || upper[2] != '=') return nullptr;
  return valueOptionNamed(upper.substr(0, 2));
}

// One parse of the arguments.
class Parser {
 public:
  Parser(ListingSettings& set, const std::vector<std::string>& args, CommandLineRules rules)
      : set_(set), args_(args), rules_(rules) {}

  CommandLine run() {
    for (at_ = 0; at_ < args_.size(); ++at_) {
      const std::string& arg = args_[at_];
      if (optionsEnded_ || arg == StandardInputArgument || !arg.starts_with('-')) {
        if (!optionsEnded_ && isRequest(arg)) return result_;
        result_.files.push_back(arg);
        continue;
      }
      if (arg == "--") {
        optionsEnded_ = true;
        continue;
      }
      if (isRequest(arg) || !option(arg)) return result_;
    }
    return result_;
  }

 private:
  bool isRequest(const std::string& arg) {
    const std::string text = upperCaseText(arg);
    for (const RequestWord& word : Requests) {
      if (text == word.text) {
        result_.request = word.request;
        return true;
      }
    }
    return false;
  }

  bool refuse(std::string_view argument, std::string_view wanted) {
    result_.request = Request::Refused;
    result_.refusal = refusalOf(argument, wanted);
    return false;
  }

  // An argument that starts with "-"; false when the parsing ends.
  bool option(const std::string& arg) {
    const std::string upper = upperCase(arg);
    if (const std::optional<bool> named = nameOption(arg, upper)) return *named;
    if (rules_ == CommandLineRules::Classic) return classicOption(arg);
    for (const Switch& option : Switches) {
      if (upper == option.name) {
        option.apply(set_, result_);
        return true;
      }
    }
    if (const ValueOption* option = joinedValueOption(upper)) return joinedValues(arg, upper, *option);
    if (const ValueOption* option = valueOptionNamed(upper); option != nullptr && option->apart) {
      if (at_ + 1 == args_.size()) return refuse(arg, option->wanted);
      const std::string& value = args_[++at_];
      return storeValue(arg + " " + value, *option, value);
    }
    const std::size_t equals = arg.find('=');
    for (const Switch& option : Switches) {
      if (equals != std::string::npos && upper.substr(0, equals) == option.name) return refuse(arg, "takes no value");
    }
    return refuse(arg, "unknown option");
  }

  // -o and the long options that take a name; none for another argument.
  std::optional<bool> nameOption(const std::string& arg, const std::string& upper) {
    for (const NameOption& option : NameOptions) {
      const bool longOption = option.name.starts_with("--");
      std::optional<std::string> name;
      if (upper == option.name) {
        if (at_ + 1 == args_.size()) return refuse(arg, option.wanted);
        name = args_[++at_];
      } else if (longOption && upper.starts_with(std::string(option.name) + "=")) {
        name = arg.substr(option.name.size() + 1);
      } else if (!longOption && upper.starts_with(option.name) && !upper.starts_with("--")) {
        // "-ox.ps", and "-o=x.ps" as the value options write theirs.
        name = arg.substr(option.name.size() + (arg[option.name.size()] == '=' ? 1 : 0));
      } else {
        continue;
      }
      const std::string shown = upper == option.name ? arg + " " + *name : arg;
      if (!option.store(set_, result_, *name)) return refuse(shown, option.wanted);
      return true;
    }
    return std::nullopt;
  }

  // "-7=5", and several in one argument as kvl 2.13 reads them: "-7=-8=3"
  // gives the top lines 0 and the bottom lines 3.
  bool joinedValues(const std::string& arg, const std::string& upper, const ValueOption& first) {
    const ValueOption* option = &first;
    std::size_t from = 3;
    while (true) {
      const ValueOption* next = joinedValueOption(std::string_view(upper).substr(from));
      if (next == nullptr) return storeValue(arg, *option, upper.substr(from));
      if (!storeValue(arg, *option, "0")) return false;
      option = next;
      from += 3;
    }
  }

  bool storeValue(const std::string& shown, const ValueOption& option, std::string_view text) {
    const std::optional<long long> value = wholeNumber(text);
    if (!value || *value < option.low || *value > option.high) return refuse(shown, option.wanted);
    option.store(set_, static_cast<int>(*value));
    return true;
  }

  // kvl 2.13's rules: every test of the table on the one text; what
  // matches nothing is named and ignored.
  bool classicOption(const std::string& arg) {
    std::string text = upperCaseText(arg);
    bool matched = false;
    bool unconverted = false;  // a value taken as 0, whose text no later option took either
    for (const ClassicOption& option : ClassicOptions) {
      if (option.field != nullptr) {
        if (!text.starts_with(option.text)) continue;
        text.erase(0, option.text.size());
        const auto value = convertNumber(text);
        set_.*option.field = value.value_or(0);
        if (value && option.apply) option.apply(set_);
        matched = true;
        unconverted = !value;
      } else if (text == option.text) {
        if (option.flag != nullptr) result_.*option.flag = true;
        else option.apply(set_);
        matched = true;
        unconverted = false;
      }
    }
    const std::string upper = upperCase(arg);
    for (const Switch& option : Switches) {
      if (option.name.starts_with("--") && upper == option.name) {
        option.apply(set_, result_);
        matched = true;
      }
    }
    if (!matched) result_.notes.push_back(arg + ": unknown option, ignored");
    if (unconverted) result_.notes.push_back(arg + ": not a number, taken as 0");
    return true;
  }

  ListingSettings& set_;
  const std::vector<std::string>& args_;
  CommandLineRules rules_;
  CommandLine result_;
  std::size_t at_ = 0;
  bool optionsEnded_ = false;
};

}  // namespace

std::string upperCaseText(std::string_view text) {
  return upperCase(std::string(text.substr(0, std::min(text.size(), ArgumentCapacity))));
}

std::vector<std::string_view> optionSpellings() {
  std::vector<std::string_view> names;
  for (const RequestWord& word : Requests) names.push_back(word.text);
  for (const ValueOption& option : ValueOptions) names.push_back(option.name);
  for (const Switch& option : Switches) names.push_back(option.name);
  for (const NameOption& option : NameOptions) names.push_back(option.name);
  names.push_back("--");
  return names;
}

CommandLine parseCommandLine(ListingSettings& set, const std::vector<std::string>& args, CommandLineRules rules) {
  CommandLine result = Parser(set, args, rules).run();
  if (result.request != Request::List) return result;
  for (const std::string& name : result.files) {
    if (name != StandardInputArgument) set.fileName = name;
  }
  // The name says what the document is; --pdf without a name writes output.pdf.
  if (namesPdfFile(set.outputFile)) set.outputFormat = OutputFormat::Pdf;
  if (set.outputFormat == OutputFormat::Pdf && !result.outputNamed) set.outputFile = DefaultPdfFile;
  return result;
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

void showHelp(Console& console, CommandLineRules rules) {
  console.clearScreen();
  for (std::string_view line : helpLines(rules)) console.writeLine(line);
  throw ProgramExit{exitcode::Ok, ""};
}

void showVersion(Console& console) {
  console.writeLine("kvl " + std::string(Version));
  throw ProgramExit{exitcode::Ok, ""};
}

}  // namespace kvl
