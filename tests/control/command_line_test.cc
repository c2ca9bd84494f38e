#include "control/command_line.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

#include "text/number_text.h"
#include "support/harness.h"

namespace kvl {
namespace {

using testing::Kvl;
using testing::ScopedTempDir;

ListingSettings parsed(const std::vector<std::string>& args) {
  ListingSettings set;
  EXPECT_EQ(parseCommandLine(set, args).request, CommandLine::Request::List);
  return set;
}

// Every field, one a line, so that a failed comparison shows what differs.
std::string describe(const ListingSettings& s) {
  std::ostringstream text;
  text << "fontSize " << s.fontSize << "\nlineSpacing " << s.lineSpacing << "\npageFeed " << textOf(s.pageFeed)
       << "\nnormalFont " << s.normalFont << "\nboldFont " << s.boldFont << "\nheaderLine " << textOf(s.headerLine)
       << "\noutputTarget " << textOf(s.outputTarget) << "\ntopBlankLines " << s.topBlankLines
       << "\nbottomBlankLines " << s.bottomBlankLines << "\nautoMargins " << textOf(s.autoMargins)
       << "\nleftMargin " << s.leftMargin << "\nrightMargin " << s.rightMargin << "\npageFormat "
       << textOf(s.pageFormat) << "\npaper " << paperOf(s.paper).name << "\ncopies " << s.copies << "\nfileName ["
       << s.fileName << "]\ngoAndExit " << s.goAndExit << "\nstandardInput " << s.standardInput << "\noutputFile ["
       << s.outputFile << "]\noutputFormat " << (s.outputFormat == OutputFormat::Pdf ? "PDF" : "PostScript") << "\nrightPad " << s.rightPad.size()
       << " blanks\ncharsPerLine " << s.charsPerLine << "\nlinesPerPage " << s.linesPerPage << "\n";
  return text.str();
}

TEST(ConvertNumber, DecimalHexSignAndRange) {
  const struct {
    const char* text;
    std::optional<int> value;
  } cases[] = {
      {"12", 12},          {"  7", 7},          {"+4", 4},           {"-12", -12},
      {"$A", 10},          {"$ff", 255},        {"-$10", -16},       {"65537", 1},
      {"32768", -32768},   {"2147483647", -1},  {"2147483648", {}},  {"-2147483648", {}},
      {"$FFFFFFFF", -1},   {"$100000000", {}},  {"", {}},            {"-", {}},
      {"$", {}},           {"12a", {}},         {"1 2", {}},         {"-8=3", {}},
      {"\t5", 5},          {"0x10", {}},        {"$7FFF", 32767},    {"$8000", -32768},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = convertNumber(c.text);
    ASSERT_EQ(got.has_value(), c.value.has_value());
    if (got) {
      EXPECT_EQ(*got, *c.value);
    }
  }
}

TEST(ParseCommandLine, OptionsAndTheirQuirks) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    void (*expected)(ListingSettings&);  // what the arguments make of the defaults
  };
  const Case cases[] = {
      {"value options", {"-0=10", "-1=13", "-3=25", "-4=13", "-7=5", "-8=7", "-L=12", "-R=12"},
       [](ListingSettings& s) {
         s.fontSize = 10, s.lineSpacing = 13, s.normalFont = 25, s.boldFont = 13, s.topBlankLines = 5;
         s.bottomBlankLines = 7, s.leftMargin = 12, s.rightMargin = 12, s.rightPad = std::string(12, ' ');
         s.charsPerLine = 111, s.linesPerPage = 60;
       }},
      {"switches", {"-2", "-5", "-6", "-9", "-P", "-G"},
       [](ListingSettings& s) {
         s.pageFeed = Toggle::Off, s.headerLine = Toggle::Off, s.outputTarget = OutputTarget::Printer;
         s.autoMargins = Toggle::On, s.pageFormat = PageFormat::Landscape, s.goAndExit = true;
         s.charsPerLine = 121, s.linesPerPage = 51;
       }},
      {"lower case", {"-p", "-g", "-l=3", "-n=3"},
       [](ListingSettings& s) {
         s.pageFormat = PageFormat::Landscape, s.goAndExit = true, s.leftMargin = 3, s.normalFont = 3;
         s.charsPerLine = 107, s.linesPerPage = 51;
       }},
      {"-N= sets the normal font, not copies", {"-N=3"},
       [](ListingSettings& s) { s.normalFont = 3, s.charsPerLine = 82; }},
      {"-5=2 from the help screen does nothing", {"-5=2"}, [](ListingSettings&) {}},
      {"-foobar is neither option nor file", {"-foobar"}, [](ListingSettings&) {}},
      {"foobar is a file", {"foobar"}, [](ListingSettings& s) { s.fileName = "foobar"; }},
      {"-R= with letters keeps the pad", {"-R=5", "-R=abc"},
       [](ListingSettings& s) { s.rightMargin = 0, s.rightPad = std::string(5, ' '); }},
      {"one argument, two options", {"-7=-8=3"}, [](ListingSettings& s) { s.topBlankLines = 0, s.bottomBlankLines = 3; }},
      {"hex and sign", {"-7=$A", "-8=65537"}, [](ListingSettings& s) { s.topBlankLines = 10, s.bottomBlankLines = 1; }},
      {"plus sign", {"-7=+4"}, [](ListingSettings& s) { s.topBlankLines = 4; }},
      {"-0= alone sets size 0", {"-0="}, [](ListingSettings& s) { s.fontSize = 0, s.charsPerLine = 0; }},
      {"value options only at the start", {"x-0=5"}, [](ListingSettings& s) { s.fileName = "x-0=5"; }},
      {"the last file name wins", {"a.txt", "-G", "b.txt"},
       [](ListingSettings& s) { s.fileName = "b.txt", s.goAndExit = true; }},
      {"file name kept whole, as typed", {std::string(300, 'f') + "Q"},
       [](ListingSettings& s) { s.fileName = std::string(300, 'f') + "Q"; }},
      {".MEM is left to settingsFor", {"-6", "notes.Mem.bak"},
       [](ListingSettings& s) { s.fileName = "notes.Mem.bak", s.outputTarget = OutputTarget::Printer; }},
      {"- is standard input, not the menu's file", {"a.txt", "-"}, [](ListingSettings& s) { s.fileName = "a.txt"; }},
      {"-o names the output", {"-o", "out.ps", "-P"},
       [](ListingSettings& s) { s.outputFile = "out.ps", s.pageFormat = PageFormat::Landscape, s.charsPerLine = 121, s.linesPerPage = 51; }},
      {"-o takes the next argument whole", {"-O", "-P"}, [](ListingSettings& s) { s.outputFile = "-P"; }},
      {"-o - is standard output", {"-o", "-"}, [](ListingSettings& s) { s.outputFile = "-"; }},
      {"--output= keeps the name as typed", {"--Output=Notes.PS"}, [](ListingSettings& s) { s.outputFile = "Notes.PS"; }},
      {"--output= takes options as a name", {"--output=-2"}, [](ListingSettings& s) { s.outputFile = "-2"; }},
      {"the last -o wins", {"-o", "a.ps", "--output=b.ps"}, [](ListingSettings& s) { s.outputFile = "b.ps"; }},
      {"--pdf writes output.pdf", {"--pdf"},
       [](ListingSettings& s) { s.outputFormat = OutputFormat::Pdf, s.outputFile = "output.pdf"; }},
      {"--pdf in any case, before or after -G", {"-G", "--Pdf", "a.txt"},
       [](ListingSettings& s) { s.outputFormat = OutputFormat::Pdf, s.outputFile = "output.pdf", s.goAndExit = true, s.fileName = "a.txt"; }},
      {"--pdf keeps the name -o gives", {"-o", "out.ps", "--pdf"},
       [](ListingSettings& s) { s.outputFormat = OutputFormat::Pdf, s.outputFile = "out.ps"; }},
      {"--pdf keeps output.ps when -o names it", {"--pdf", "-o", "output.ps"},
       [](ListingSettings& s) { s.outputFormat = OutputFormat::Pdf, s.outputFile = "output.ps"; }},
      {"a name ending in .pdf, any case, makes a PDF", {"--output=Notes.PdF"},
       [](ListingSettings& s) { s.outputFormat = OutputFormat::Pdf, s.outputFile = "Notes.PdF"; }},
      {"a name holding .pdf elsewhere does not", {"-o", "a.pdf.ps"}, [](ListingSettings& s) { s.outputFile = "a.pdf.ps"; }},
      {"--pdf onto standard output", {"--pdf", "-o", "-"},
       [](ListingSettings& s) { s.outputFormat = OutputFormat::Pdf, s.outputFile = "-"; }},
      {"--pdf with the printer", {"-6", "--pdf"},
       [](ListingSettings& s) { s.outputFormat = OutputFormat::Pdf, s.outputFile = "output.pdf", s.outputTarget = OutputTarget::Printer; }},
      {"--pdfs is no option", {"--pdfs"}, [](ListingSettings&) {}},
      {"help with other characters is a file", {"HELPME"}, [](ListingSettings& s) { s.fileName = "HELPME"; }},
      {"a switch after a value option sees the shortened text", {"-L=-5"},
       [](ListingSettings& s) { s.leftMargin = -5, s.headerLine = Toggle::Off; }},
      {"A4, in any case", {"--Paper=a4"}, [](ListingSettings& s) { s.paper = PaperSize::A4, s.charsPerLine = 89, s.linesPerPage = 70; }},
      {"A4 in landscape", {"--PAPER=A4", "-P"},
       [](ListingSettings& s) {
         s.paper = PaperSize::A4, s.pageFormat = PageFormat::Landscape, s.charsPerLine = 129, s.linesPerPage = 49;
       }},
      {"the last paper named counts", {"--paper=a4", "--paper=Letter"}, [](ListingSettings&) {}},
      {"a paper option names no file", {"--paper=a4", "-G"},
       [](ListingSettings& s) { s.paper = PaperSize::A4, s.goAndExit = true, s.charsPerLine = 89, s.linesPerPage = 70; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListingSettings expected;
    c.expected(expected);
    EXPECT_EQ(describe(parsed(c.args)), describe(expected));
  }
}

TEST(ParseCommandLine, EveryFileNameInOrder) {
  ListingSettings set;
  const CommandLine parsed = parseCommandLine(set, {"a.txt", "-G", "-", "b.txt", "-o", "out.ps", "-P", "c.txt"});
  EXPECT_EQ(parsed.files, (std::vector<std::string>{"a.txt", "-", "b.txt", "c.txt"}));
  EXPECT_EQ(parsed.notes, std::vector<std::string>{});
  EXPECT_EQ(set.fileName, "c.txt");  // the menu's
  EXPECT_EQ(set.outputFile, "out.ps");
}

// What changes nothing, or not what was meant, is named; the settings are
// as the rules make them all the same.
TEST(ParseCommandLine, NotesForArgumentsThatDoNothing) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> notes;
  } cases[] = {
      {{"-r"}, {"-r: unknown option, ignored"}},
      {{"--landscape", "-P=1"}, {"--landscape: unknown option, ignored", "-P=1: unknown option, ignored"}},
      {{"-0", "10"}, {"-0: unknown option, ignored"}},  // and 10 is a file name
      {{"-5=2"}, {"-5=2: unknown option, ignored"}},    // as the help screen writes it
      {{"-foobar"}, {"-foobar: unknown option, ignored"}},
      {{"-o=x.ps"}, {"-o=x.ps: unknown option, ignored"}},
      {{"-0=9.5"}, {"-0=9.5: not a number, taken as 0"}},
      {{"-r=abc"}, {"-r=abc: not a number, taken as 0"}},
      {{"-0="}, {"-0=: not a number, taken as 0"}},
      {{"-7=-8=x"}, {"-7=-8=x: not a number, taken as 0"}},
      // Several options in one argument: the text a value left was taken.
      {{"-7=-8=3", "-R=-P", "-L=-5", "-0=-2"}, {}},
      {{"-G", "-2", "-5", "-6", "-9", "-p", "-1=$c", "-n=3", "-"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    ListingSettings set;
    const CommandLine parsed = parseCommandLine(set, c.args);
    EXPECT_EQ(parsed.request, CommandLine::Request::List);
    EXPECT_EQ(parsed.notes, c.notes);
  }
}

TEST(ParseCommandLine, OutputOptionWithoutANameIsRefused) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-o"}, {"-G", "a.txt", "-O"}, {"--output="}}) {
    SCOPED_TRACE(args.back());
    ListingSettings set;
    const CommandLine parsed = parseCommandLine(set, args);
    EXPECT_EQ(parsed.request, CommandLine::Request::Refused);
    EXPECT_EQ(parsed.refusal, args.back() + ": no file name given");
    Kvl kvl;
    const ProgramExit end = kvl.run(args);
    EXPECT_EQ(end.code, 2);
    EXPECT_EQ(end.message, args.back() + ": no file name given");
    EXPECT_EQ(kvl.targets.diskOpens, 0);
    EXPECT_EQ(kvl.screen.transcript(), "");
  }
  // A name after -o is no help request, and no file to list.
  ListingSettings set;
  const CommandLine parsed = parseCommandLine(set, {"-o", "?", "HELP"});
  EXPECT_EQ(parsed.request, CommandLine::Request::Help);
  EXPECT_EQ(set.outputFile, "?");
}

TEST(SettingsFor, MemNamesGetTheirDefaults) {
  ListingSettings commandLine;
  commandLine.outputTarget = OutputTarget::Printer;  // -6
  const struct {
    const char* name;
    bool mem;
  } cases[] = {
      {"notes.Mem.bak", true}, {"A.MEM", true}, {"x.mem", true}, {"MEMO.TXT", false}, {"mem", false}, {"-", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ListingSettings set = settingsFor(commandLine, c.name);
    ListingSettings expected = commandLine;
    expected.fileName = c.name;
    expected.standardInput = std::string(c.name) == "-";
    if (c.mem) expected.pageFeed = Toggle::Off, expected.headerLine = Toggle::Off, expected.outputTarget = OutputTarget::Disk;
    EXPECT_EQ(describe(set), describe(expected));
    EXPECT_EQ(set, expected);
    EXPECT_EQ(listedName(set), std::string(c.name) == "-" ? "stdin" : c.name);
  }
}

TEST(ParseCommandLine, HelpAndVersionEndTheProgramBeforeAnythingIsWritten) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"?"}, {"help"}, {"-P", "HeLp"},
                                               {"-G", "file.txt", "?"}, {"--help"}, {"-h"}, {"-H", "-G", "x"}}) {
    SCOPED_TRACE(args[0]);
    Kvl kvl;
    const ProgramExit end = kvl.run(args);
    EXPECT_EQ(end.code, 0);
    EXPECT_EQ(kvl.targets.diskOpens, 0);
    EXPECT_EQ(kvl.screen.row(1), "                       KVL HELP");
    EXPECT_EQ(kvl.screen.row(6), "     -0=10         sets fontsize to 10");
    EXPECT_EQ(kvl.screen.row(21), "     -foobar       input file is foobar");
    EXPECT_EQ(kvl.screen.row(22), "     --encoding=utf-8   input encoding: bytes, utf-8, latin1 or cp1252");
    EXPECT_EQ(kvl.screen.row(23), "     --paper=a4 --pdf   paper letter (the default) or a4; a PDF (output.pdf)");
    EXPECT_EQ(kvl.screen.row(24), "     --line-numbers --2up --file-date --wrap=words   numbers, 2-up, mtime, words");
    EXPECT_EQ(kvl.screen.cursorRow(), 25);
  }
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--version"}, {"-G", "x", "--VERSION"}}) {
    Kvl kvl;
    const ProgramExit end = kvl.run(args);
    EXPECT_EQ(end.code, 0);
    EXPECT_EQ(kvl.targets.diskOpens, 0);
    EXPECT_EQ(kvl.screen.transcript(), "kvl 2.13\n");
  }
}

TEST(ParseCommandLine, AnUnknownPaperEndsTheProgramBeforeAnythingIsWritten) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--paper=b5"}, {"-G", "x.txt", "--paper="}, {"--PAPER=letters", "-G", "-"}}) {
    SCOPED_TRACE(args[0]);
    Kvl kvl;
    const ProgramExit end = kvl.run(args);
    EXPECT_EQ(end.code, exitcode::BadSetting);
    EXPECT_EQ(kvl.targets.diskOpens, 0);
    EXPECT_EQ(kvl.screen.transcript(), "");
  }
  Kvl kvl;
  EXPECT_EQ(kvl.run({"--Paper=B5"}).message, "--paper: \"B5\" is not a paper size; use letter or a4");
}

TEST(ParseCommandLine, HelpScreenFitsTheScreen) {
  ASSERT_EQ(HelpLines.size(), 24u);
  for (std::string_view line : HelpLines) EXPECT_LE(line.size(), 80u);
  EXPECT_EQ(HelpLines[7], "     -2            pagefeed commands are in input file (default for .mem file)");
}

TEST(TextHelpers, SpacesAndUpperCase) {
  EXPECT_EQ(spaces(-3), "");
  EXPECT_EQ(spaces(0), "");
  EXPECT_EQ(spaces(4), "    ");
  EXPECT_EQ(spaces(1000).size(), 255u);
  EXPECT_EQ(upperCaseText("ab-z=9\xe4"), "AB-Z=9\xe4");
  EXPECT_EQ(upperCaseText(std::string(200, 'a')), std::string(127, 'A'));
}

}  // namespace
}  // namespace kvl
