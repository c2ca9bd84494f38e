/*
 * Checks how command line arguments become listing settings, and what they ask of the run besides.
 * Most tests are tables: a row's arguments are parsed into default settings, the row's own change
 * is made to a second default copy, and the two are compared as text by describe. The strict and
 * the classic rules share one table where they agree and have a table apiece where they part.
 * Files, notes and the kind of request are read from the CommandLine that parseCommandLine
 * returns. Refusals, help and version run through the Kvl harness, which also shows that no output
 * was opened. The help screen is finally parsed back, so its text and the parser have to change
 * together.
 */
#include "control/command_line.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

#include "text/number_text.h"
#include "support/harness.h"

namespace kvl {
namespace {

using testing::Kvl;
using testing::ScopedTempDir;

// The check on the request does not stop the test, so settings come back even from a refused
// command line; the refusal's text is printed with the failure to say why. A caller that names no
// rules gets the strict ones.
ListingSettings parsed(const std::vector<std::string>& args, CommandLineRules rules = CommandLineRules::Strict) {
  ListingSettings set;
  const CommandLine line = parseCommandLine(set, args, rules);
  EXPECT_EQ(line.request, CommandLine::Request::List) << line.refusal;
  return set;
}

// Every field, one a line, so that a failed comparison shows what differs.
std::string describe(const ListingSettings& s) {
  std::ostringstream text;
  // The brackets round the names make an empty name or one with blanks at its ends visible. The
  // right pad appears as its length, and the last two figures are worked out by metricsOf, so a
  // difference there usually follows from another field above. A new setting has to be added here,
  // or the tables below will not notice when it changes.
  text << "fontSize " << s.fontSize << "\nlineSpacing " << s.lineSpacing << "\npageFeed " << textOf(s.pageFeed)
       << "\nnormalFont " << s.normalFont << "\nboldFont " << s.boldFont << "\nheaderLine " << textOf(s.headerLine)
       << "\noutputTarget " << textOf(s.outputTarget) << "\ntopBlankLines " << s.topBlankLines
       << "\nbottomBlankLines " << s.bottomBlankLines << "\nautoMargins " << textOf(s.autoMargins)
       << "\nleftMargin " << s.leftMargin << "\nrightMargin " << s.rightMargin << "\npageFormat "
       << textOf(s.pageFormat) << "\npaper " << paperOf(s.paper).name << "\ncopies " << s.copies << "\nfileName ["
       << s.fileName << "]\nstandardInput " << s.standardInput << "\noutputFile ["
       << s.outputFile << "]\noutputFormat " << (s.outputFormat == OutputFormat::Pdf ? "PDF" : "PostScript") << "\nrightPad " << s.rightPad.size()
       << " blanks\nlineNumbers " << s.lineNumbers << "\ntwoUp " << s.twoUp << "\nfileDate " << s.fileDate
       << "\nwrap " << (s.wrap == WrapMode::Words ? "words" : "chars") << "\nnumberDigits " << s.numberDigits
       << "\ncharsPerLine " << metricsOf(s).charsPerLine << "\nlinesPerPage " << metricsOf(s).linesPerPage << "\n";
  return text.str();
}

// A number is cut to its low 16 bits and read as signed: 65537 is $10001 and gives 1, 32768 is
// $8000 and gives -32768, 2147483647 ends in $FFFF and gives -1. Decimal digits may go up to
// 2147483647 with either sign, hex ones up to $FFFFFFFF. Blanks or a TAB may come before the
// number, but a character that is no digit after it spoils the whole.
TEST(ConvertNumber, DecimalHexSignAndRange) {
  const struct {
    const char* text;
    // An empty value means that the text is refused, which differs from a value of 0.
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
    // Both sides must agree on whether there is a number before either is read. A mismatch ends
    // the test here, as reading an empty optional is undefined.
    ASSERT_EQ(got.has_value(), c.value.has_value());
    if (got) {
      EXPECT_EQ(*got, *c.value);
    }
  }
}

// A row states only what differs from the defaults, so it also proves that its arguments leave
// every other described setting alone. The change is a plain function pointer, so the lambdas in
// the tables cannot capture anything.
struct Case {
  const char* what;
  std::vector<std::string> args;
  void (*expected)(ListingSettings&);  // what the arguments make of the defaults
};

// Makes the row's change to fresh defaults and compares that with the parsed arguments. The trace
// puts the row's description into the failure, which would otherwise show only the two settings.
void expectParsed(const Case& c, CommandLineRules rules) {
  SCOPED_TRACE(c.what);
  ListingSettings expected;
  c.expected(expected);
  EXPECT_EQ(describe(parsed(c.args, rules)), describe(expected));
}

// What both rules read alike.
TEST(ParseCommandLine, OptionsUnderBothRules) {
  // In "-7=-8=3" the text after -7= is "-8=3", which convertNumber refuses, so the top blank lines
  // become 0 and the rest is read as an option of its own, giving 3 bottom blank lines. Where an
  // option is given twice the later one counts: --paper=a4 and then --paper=Letter ends at the
  // default paper, so that row changes nothing.
  const Case cases[] = {
      {"value options", {"-0=10", "-1=13", "-3=25", "-4=13", "-7=5", "-8=7", "-L=12", "-R=12"},
       [](ListingSettings& s) {
         s.fontSize = 10, s.lineSpacing = 13, s.normalFont = 25, s.boldFont = 13, s.topBlankLines = 5;
         // -R sets two fields at once, the margin and a pad of as many blanks. A row that expects
         // a right margin has to expect its pad too, or the comparison fails on the pad's length.
         s.bottomBlankLines = 7, s.leftMargin = 12, s.rightMargin = 12, s.rightPad = std::string(12, ' ');
       }},
      {"switches", {"-2", "-5", "-6", "-9", "-P", "-G"},
       [](ListingSettings& s) {
         s.pageFeed = Toggle::Off, s.headerLine = Toggle::Off, s.outputTarget = OutputTarget::Printer;
         s.autoMargins = Toggle::On, s.pageFormat = PageFormat::Landscape;
       }},
      {"lower case", {"-p", "-g", "-l=3", "-n=3"},
       [](ListingSettings& s) {
         s.pageFormat = PageFormat::Landscape, s.leftMargin = 3, s.normalFont = 3;
       }},
      {"-N= sets the normal font, not copies", {"-N=3"},
       [](ListingSettings& s) { s.normalFont = 3; }},
      {"foobar is a file", {"foobar"}, [](ListingSettings& s) { s.fileName = "foobar"; }},
      {"one argument, two options", {"-7=-8=3"}, [](ListingSettings& s) { s.topBlankLines = 0, s.bottomBlankLines = 3; }},
      {"hex and sign", {"-7=$A", "-8=$b"}, [](ListingSettings& s) { s.topBlankLines = 10, s.bottomBlankLines = 11; }},
      {"plus sign", {"-7=+4"}, [](ListingSettings& s) { s.topBlankLines = 4; }},
      {"value options only at the start", {"x-0=5"}, [](ListingSettings& s) { s.fileName = "x-0=5"; }},
      {"the last file name wins", {"a.txt", "-G", "b.txt"},
       [](ListingSettings& s) { s.fileName = "b.txt"; }},
      {"file name kept whole, as typed", {std::string(300, 'f') + "Q"},
       [](ListingSettings& s) { s.fileName = std::string(300, 'f') + "Q"; }},
      {".MEM is left to settingsFor", {"-6", "notes.Mem.bak"},
       [](ListingSettings& s) { s.fileName = "notes.Mem.bak", s.outputTarget = OutputTarget::Printer; }},
      {"- is standard input, not the menu's file", {"a.txt", "-"}, [](ListingSettings& s) { s.fileName = "a.txt"; }},
      {"-o names the output", {"-o", "out.ps", "-P"},
       [](ListingSettings& s) { s.outputFile = "out.ps", s.pageFormat = PageFormat::Landscape; }},
      {"-o takes the next argument whole", {"-O", "-P"}, [](ListingSettings& s) { s.outputFile = "-P"; }},
      {"-o joined", {"-oout.ps"}, [](ListingSettings& s) { s.outputFile = "out.ps"; }},
      {"-o= as the value options write it", {"-o=out.ps"}, [](ListingSettings& s) { s.outputFile = "out.ps"; }},
      {"--output apart", {"--output", "x.ps", "-G", "mk2"},
       [](ListingSettings& s) { s.outputFile = "x.ps", s.fileName = "mk2"; }},
      {"--paper and --encoding apart", {"--paper", "a4", "--encoding", "latin1", "a.txt"},
       [](ListingSettings& s) { s.paper = PaperSize::A4, s.fileName = "a.txt"; }},
      {"-- ends the options", {"--", "-x.txt", "-G", "HELP"}, [](ListingSettings& s) { s.fileName = "HELP"; }},
      {"-o - is standard output", {"-o", "-"}, [](ListingSettings& s) { s.outputFile = "-"; }},
      {"--output= keeps the name as typed", {"--Output=Notes.PS"}, [](ListingSettings& s) { s.outputFile = "Notes.PS"; }},
      {"--output= takes options as a name", {"--output=-2"}, [](ListingSettings& s) { s.outputFile = "-2"; }},
      {"the last -o wins", {"-o", "a.ps", "--output=b.ps"}, [](ListingSettings& s) { s.outputFile = "b.ps"; }},
      {"--pdf writes output.pdf", {"--pdf"},
       [](ListingSettings& s) { s.outputFormat = OutputFormat::Pdf, s.outputFile = "output.pdf"; }},
      {"--pdf in any case, before or after -G", {"-G", "--Pdf", "a.txt"},
       [](ListingSettings& s) { s.outputFormat = OutputFormat::Pdf, s.outputFile = "output.pdf", s.fileName = "a.txt"; }},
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
      {"help with other characters is a file", {"HELPME"}, [](ListingSettings& s) { s.fileName = "HELPME"; }},
      {"A4, in any case", {"--Paper=a4"}, [](ListingSettings& s) { s.paper = PaperSize::A4; }},
      {"A4 in landscape", {"--PAPER=A4", "-P"},
       [](ListingSettings& s) {
         s.paper = PaperSize::A4, s.pageFormat = PageFormat::Landscape;
       }},
      {"the last paper named counts", {"--paper=a4", "--paper=Letter"}, [](ListingSettings&) {}},
      {"a paper option names no file", {"--paper=a4", "-G"},
       [](ListingSettings& s) { s.paper = PaperSize::A4; }},
  };
  // Every row runs under both rules, so one that they read differently belongs in the tables of
  // the next test.
  for (const Case& c : cases) {
    expectParsed(c, CommandLineRules::Strict);
    expectParsed(c, CommandLineRules::Classic);
  }
}

// Where the rules part: the strict reading, then kvl 2.13's.
TEST(ParseCommandLine, OptionsEachRuleReadsItsOwnWay) {
  // Some rows expect less than they seem to ask for, because the result is a default again: "-5"
  // turns the header off and "-5=1" turns it back on, and "-L=-0" is read as the number 0, which
  // the left margin has already. In that last row only the right margin of 2 and its two blanks
  // remain to be seen.
  const Case strict[] = {
      {"-5=2 from the help screen suppresses the header", {"-5=2"}, [](ListingSettings& s) { s.headerLine = Toggle::Off; }},
      {"-5=1 keeps it", {"-5", "-5=1"}, [](ListingSettings&) {}},
      {"a value apart", {"-0", "10", "-l", "3"},
       [](ListingSettings& s) { s.fontSize = 10, s.leftMargin = 3; }},
      {"a value that looks like a switch is a value", {"-L=-0", "-R", "+2"},
       [](ListingSettings& s) { s.rightMargin = 2, s.rightPad = "  "; }},
      {"chains in any order", {"-8=-7=3"}, [](ListingSettings& s) { s.bottomBlankLines = 0, s.topBlankLines = 3; }},
      {"the ends of the ranges", {"-0=1000", "-1=1", "-3=37", "-4=1", "-7=1000", "-8=0", "-L=1000", "-R=0"},
       [](ListingSettings& s) {
         // The limits themselves are accepted. The arguments -8=0 and -R=0 have no counterpart
         // here because 0 is the default of both settings.
         s.fontSize = 1000, s.lineSpacing = 1, s.normalFont = 37, s.boldFont = 1, s.topBlankLines = 1000;
         s.leftMargin = 1000;
       }},
      {"--duplex changes no setting", {"--duplex"}, [](ListingSettings&) {}},
  };
  for (const Case& c : strict) expectParsed(c, CommandLineRules::Strict);
  // Here values are neither checked against a range nor refused. "-L=-5" sets the margin to -5,
  // and the "-5" left over is then read again as the switch that turns the header off. "-R=abc"
  // makes the margin 0 but leaves the pad of the earlier -R=5, so the two fields no longer agree.
  // 65537 is cut to 16 bits and becomes 1.
  const Case classic[] = {
      {"-5=2 from the help screen does nothing", {"-5=2"}, [](ListingSettings&) {}},
      {"-foobar is neither option nor file", {"-foobar"}, [](ListingSettings&) {}},
      {"-R= with letters keeps the pad", {"-R=5", "-R=abc"},
       [](ListingSettings& s) { s.rightMargin = 0, s.rightPad = std::string(5, ' '); }},
      {"the low 16 bits", {"-8=65537"}, [](ListingSettings& s) { s.bottomBlankLines = 1; }},
      {"-0= alone sets size 0", {"-0="}, [](ListingSettings& s) { s.fontSize = 0; }},
      {"--pdfs is no option", {"--pdfs"}, [](ListingSettings&) {}},
      {"a switch after a value option sees the shortened text", {"-L=-5"},
       [](ListingSettings& s) { s.leftMargin = -5, s.headerLine = Toggle::Off; }},
      {"a value apart is a file", {"-0", "10"}, [](ListingSettings& s) { s.fileName = "10"; }},
  };
  for (const Case& c : classic) expectParsed(c, CommandLineRules::Classic);
}

// -G is the run's mode, kept in the command line's record: the settings
// the menu and the listings use are the same with it or without it.
TEST(ParseCommandLine, GoAndExitIsTheRunsModeNotASetting) {
  const struct {
    std::vector<std::string> args;
    bool goAndExit;
  } cases[] = {
      {{"-G"}, true}, {{"a.txt", "-g"}, true}, {{"a.txt"}, false}, {{"-G=3"}, false},  // -G=3 is no switch
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    ListingSettings set;
    const CommandLine parsed = parseCommandLine(set, c.args);
    EXPECT_EQ(parsed.goAndExit, c.goAndExit);
    ListingSettings without;
    std::vector<std::string> rest;
    // Rebuilds the arguments without the switch, in either case. "-G=3" is not equal to "-G" and
    // stays, so for that row, as for the plain file name, the same arguments are parsed twice.
    for (const std::string& arg : c.args)
      if (upperCaseText(arg) != "-G") rest.push_back(arg);
    parseCommandLine(without, rest);
    EXPECT_EQ(describe(set), describe(without));
  }
}

TEST(ParseCommandLine, EveryFileNameInOrder) {
  ListingSettings set;
  const CommandLine parsed = parseCommandLine(set, {"a.txt", "-G", "-", "b.txt", "-o", "out.ps", "-P", "c.txt"});
  // "-" keeps its place among the files, since the order named is the order recorded. out.ps is
  // missing because -o took it as its value before it could count as a file.
  EXPECT_EQ(parsed.files, (std::vector<std::string>{"a.txt", "-", "b.txt", "c.txt"}));
  EXPECT_EQ(parsed.notes, std::vector<std::string>{});
  EXPECT_EQ(set.fileName, "c.txt");  // the menu's
  EXPECT_EQ(set.outputFile, "out.ps");
}

// Under kvl 2.13's rules what changes nothing, or not what was meant, is
// named; the settings are as the rules make them all the same.
TEST(ParseCommandLine, ClassicNotesForArgumentsThatDoNothing) {
  // A note quotes the whole argument as typed, in its own case, and one argument gives at most one
  // note here. In "-7=-8=x" the text after -7= is itself an option, so only the final x is at
  // fault. "-R=-P" gives none for the same reason: what follows -R= is no number, but it is a
  // switch that takes effect.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> notes;
  } cases[] = {
      {{"-r"}, {"-r: unknown option, ignored"}},
      {{"--landscape", "-P=1"}, {"--landscape: unknown option, ignored", "-P=1: unknown option, ignored"}},
      {{"-0", "10"}, {"-0: unknown option, ignored"}},  // and 10 is a file name
      {{"-5=2"}, {"-5=2: unknown option, ignored"}},    // as the help screen writes it
      {{"-foobar"}, {"-foobar: unknown option, ignored"}},
      {{"--pdf=1"}, {"--pdf=1: unknown option, ignored"}},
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
    const CommandLine parsed = parseCommandLine(set, c.args, CommandLineRules::Classic);
    // A note does not end the run: even a row whose arguments were all ignored still asks for a
    // listing.
    EXPECT_EQ(parsed.request, CommandLine::Request::List);
    EXPECT_EQ(parsed.notes, c.notes);
  }
}

TEST(ParseCommandLine, OutputOptionWithoutANameIsRefused) {
  for (const DocumentFrame frame : {DocumentFrame::Dsc, DocumentFrame::Classic}) {
    // The option at fault stands last in every row, because the message is expected to open with
    // args.back() exactly as typed, "-O" included. The first row spells out its type since the
    // list's element type is deduced from it; the bare braces after it could not supply one.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-o"}, {"-G", "a.txt", "-O"}, {"--output="}}) {
      SCOPED_TRACE(args.back());
      Kvl kvl(frame);
      const ProgramExit end = kvl.run(args);
      EXPECT_EQ(end.code, 2);
      EXPECT_EQ(end.message, args.back() + ": wants the name of the output file; see kvl --help");
      // The refusal comes before anything happens that could be seen: the disk is not opened and
      // the screen stays blank. The text is found only in the ProgramExit that run returns.
      EXPECT_EQ(kvl.targets.diskOpens, 0);
      EXPECT_EQ(kvl.screen.transcript(), "");
    }
  }
  // A name after -o is no help request, and no file to list.
  ListingSettings set;
  const CommandLine parsed = parseCommandLine(set, {"-o", "?", "HELP"});
  // The help request comes from HELP alone, as -o has already taken the "?". The output name is
  // stored even though the run will only show help.
  EXPECT_EQ(parsed.request, CommandLine::Request::Help);
  EXPECT_EQ(set.outputFile, "?");
}

// What counts is ".mem" anywhere in the name, in any case and with its dot: "notes.Mem.bak" has
// it, while "MEMO.TXT" and "mem" do not. The defaults are worked out for one file at a time from a
// copy of the command line's settings, so one such file does not change how the next is listed.
TEST(SettingsFor, MemNamesGetTheirDefaults) {
  ListingSettings commandLine;
  // Starting from the printer makes the override visible: a .MEM name goes to disk even when -6
  // was given, and other names keep the printer.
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
    // The comparison as text above shows which field differs; this one uses the type's own
    // equality and does not depend on what describe prints.
    EXPECT_EQ(set, expected);
    EXPECT_EQ(listedName(set), std::string(c.name) == "-" ? "stdin" : c.name);
  }
}

TEST(ParseCommandLine, HelpAndVersionEndTheProgramBeforeAnythingIsWritten) {
  // A help word counts wherever it stands and in any case, even after -G and a file name, so the
  // listing those ask for is not made.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"?"}, {"help"}, {"-P", "HeLp"},
                                               {"-G", "file.txt", "?"}, {"--help"}, {"-h"}, {"-H", "-G", "x"}}) {
    SCOPED_TRACE(args[0]);
    Kvl kvl;
    const ProgramExit end = kvl.run(args);
    EXPECT_EQ(end.code, 0);
    EXPECT_EQ(kvl.targets.diskOpens, 0);
    // On 25 rows the title scrolls away, every option line stays.
    EXPECT_EQ(kvl.screen.row(1), "     ?, help       help on command line parameters");
    // The help has 28 lines and leaves the cursor on the row below them, so on 25 rows the first
    // four scroll off. Row r then shows entry r + 3 of helpLines: row 2 is entry 5, row 17 is
    // entry 20 and row 24 is entry 27, the last. Another help line would push the first option off
    // the screen.
    EXPECT_EQ(kvl.screen.row(2), "     -0=10         sets fontsize to 10");
    EXPECT_EQ(kvl.screen.row(17), "     foobar        input file is foobar");
    EXPECT_EQ(kvl.screen.row(24), "     -- -x.txt     input file is -x.txt: every argument after -- is a file");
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
  for (const DocumentFrame frame : {DocumentFrame::Dsc, DocumentFrame::Classic}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--paper=b11"}, {"-G", "x.txt", "--paper="}, {"--PAPER=letters", "-G", "-"}}) {
      SCOPED_TRACE(args[0]);
      Kvl kvl(frame);
      const ProgramExit end = kvl.run(args);
      EXPECT_EQ(end.code, exitcode::BadCommandLine);
      EXPECT_EQ(kvl.targets.diskOpens, 0);
      EXPECT_EQ(kvl.screen.transcript(), "");
    }
  }
  // The paper is looked up without regard to case, but the message repeats the argument as it was
  // typed.
  Kvl kvl;
  EXPECT_EQ(kvl.run({"--Paper=B11"}).message,
            "--Paper=B11: wants a paper libpaper knows (paperconf -a lists them), such as letter, a4, legal, a3 or a5; see kvl --help");
}

// Every option line's words start at column 6 and its explanation at
// column 20 (or after a long option), within 80 columns; the option lines
// fit a 25-row screen, and kvl 2.13's rules keep its 21 lines.
TEST(ParseCommandLine, HelpScreenFitsTheScreen) {
  for (const CommandLineRules rules : {CommandLineRules::Strict, CommandLineRules::Classic}) {
    const std::vector<std::string_view>& lines = helpLines(rules);
    // A wrong count has to end the test here, because fixed entries up to 25 are read below.
    ASSERT_EQ(lines.size(), 28u);
    for (std::string_view line : lines) EXPECT_LE(line.size(), 80u) << line;
    // The first four entries are headings and blank space, not options. From there on exactly five
    // blanks lead each line, and at least two part the option's words from its explanation; the
    // next test cuts the lines at these places.
    for (std::size_t i = 4; i < lines.size(); ++i) {
      EXPECT_TRUE(lines[i].starts_with("     ") && lines[i][5] != ' ') << lines[i];
      EXPECT_NE(lines[i].find("  ", 5), std::string_view::npos) << lines[i];
    }
    EXPECT_EQ(lines[7], "     -2            pagefeed commands are in input file (default for .mem file)");
    // Each of the newer options has its words in the explanation.
    EXPECT_EQ(lines[22], "     --pdf, --duplex, --2up   a PDF (output.pdf); 2 sides (-6); 2 pages a sheet");
    EXPECT_EQ(lines[25], "     --line-numbers, --file-date, --wrap=words  numbers, date, wrap at blanks");
  }
  EXPECT_EQ(helpLines(CommandLineRules::Classic)[20], "     -foobar       input file is foobar");
  // Entry 20, the input file's line, is the one place where the two screens differ; the other 27
  // must be equal.
  for (std::size_t i = 0; i < 28; ++i) {
    if (i != 20) {
      EXPECT_EQ(helpLines(CommandLineRules::Classic)[i], helpLines(CommandLineRules::Strict)[i]);
    }
  }
}

// The help screen tells the truth: each option line's example, parsed, does
// what the line says (and nothing else), and every option the parser knows
// is on the screen.
TEST(ParseCommandLine, HelpScreenIsCheckedAgainstTheParser) {
  using Change = void (*)(ListingSettings&, CommandLine&);
  // The keys are the examples exactly as the screen writes them, and a null change stands for a
  // request for help. Each change gets a default ListingSettings and a default CommandLine to
  // alter. The check runs both ways: an example without a key fails, and so does a key that the
  // screen does not show, so a new help line needs an entry here.
  const std::map<std::string, Change> said = {
      {"?", nullptr},
      {"help", nullptr},
      {"-h", nullptr},
      {"--help", nullptr},
      {"-0=10", [](ListingSettings& s, CommandLine&) { s.fontSize = 10; }},
      {"-1=13", [](ListingSettings& s, CommandLine&) { s.lineSpacing = 13; }},
      {"-2", [](ListingSettings& s, CommandLine&) { s.pageFeed = Toggle::Off; }},
      {"-3=25", [](ListingSettings& s, CommandLine&) { s.normalFont = 25; }},
      {"-4=13", [](ListingSettings& s, CommandLine&) { s.boldFont = 13; }},
      {"-5=2", [](ListingSettings& s, CommandLine&) { s.headerLine = Toggle::Off; }},
      {"-6", [](ListingSettings& s, CommandLine&) { s.outputTarget = OutputTarget::Printer; }},
      {"-7=5", [](ListingSettings& s, CommandLine&) { s.topBlankLines = 5; }},
      {"-8=7", [](ListingSettings& s, CommandLine&) { s.bottomBlankLines = 7; }},
      {"-9", [](ListingSettings& s, CommandLine&) { s.autoMargins = Toggle::On; }},
      {"-G", [](ListingSettings&, CommandLine& c) { c.goAndExit = true; }},
      {"-L=12", [](ListingSettings& s, CommandLine&) { s.leftMargin = 12; }},
      {"-N=7", [](ListingSettings& s, CommandLine&) { s.normalFont = 7; }},
      {"-P", [](ListingSettings& s, CommandLine&) { s.pageFormat = PageFormat::Landscape; }},
      {"-R=12", [](ListingSettings& s, CommandLine&) { s.rightMargin = 12, s.rightPad = std::string(12, ' '); }},
      {"foobar", [](ListingSettings& s, CommandLine& c) { s.fileName = "foobar", c.files = {"foobar"}; }},
      {"-o x.ps", [](ListingSettings& s, CommandLine& c) { s.outputFile = "x.ps", c.outputNamed = true; }},
      {"--output=x.ps", [](ListingSettings& s, CommandLine& c) { s.outputFile = "x.ps", c.outputNamed = true; }},
      {"--pdf", [](ListingSettings& s, CommandLine&) { s.outputFormat = OutputFormat::Pdf, s.outputFile = "output.pdf"; }},
      {"--paper=a4", [](ListingSettings& s, CommandLine&) { s.paper = PaperSize::A4; }},
      {"--encoding=utf-8", [](ListingSettings&, CommandLine& c) { c.encoding = "utf-8"; }},
      {"--duplex", [](ListingSettings&, CommandLine& c) { c.duplex = true; }},
      {"--line-numbers", [](ListingSettings& s, CommandLine&) { s.lineNumbers = true; }},
      {"--2up", [](ListingSettings& s, CommandLine&) { s.twoUp = true; }},
      {"--file-date", [](ListingSettings& s, CommandLine&) { s.fileDate = true; }},
      {"--wrap=words", [](ListingSettings& s, CommandLine&) { s.wrap = WrapMode::Words; }},
      {"-- -x.txt", [](ListingSettings& s, CommandLine& c) { s.fileName = "-x.txt", c.files = {"-x.txt"}; }},
  };
  std::set<std::string> shown;
  const std::vector<std::string_view>& lines = helpLines(CommandLineRules::Strict);
  std::string screen;
  for (std::size_t i = 4; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    screen += std::string(line) + "\n";
    // The words at column 6, alternatives split at ", "; an example in the
    // explanation ("also --output=x.ps") is taken too.
    std::vector<std::string> examples;
    // Takes what lies between the five leading blanks and the first pair of blanks. A single blank
    // stays inside the words, so "-o x.ps" is kept as one example.
    const std::string words(line.substr(5, line.find("  ", 5) - 5));
    // The last piece has no ", " after it, so end becomes the length and the step of 2 goes past
    // it, which ends the loop. For "?, help", 7 characters long, the pieces are "?" from 0 to 1
    // and "help" from 3 to 7, and then at is 9.
    for (std::size_t at = 0; at <= words.size();) {
      const std::size_t end = std::min(words.find(", ", at), words.size());
      examples.push_back(words.substr(at, end - at));
      at = end + 2;
    }
    // Only these two examples are looked for in the explanations. The search starts behind the
    // line's own words, so an example that stands there is not taken twice.
    for (const char* inside : {"--output=x.ps", "--version"}) {
      if (line.find(inside, 5 + words.size()) != std::string_view::npos) examples.emplace_back(inside);
    }
    for (const std::string& example : examples) {
      SCOPED_TRACE(example);
      shown.insert(example);
      std::vector<std::string> args;
      std::istringstream split(example);
      // Splitting at blanks turns "-- -x.txt" into two arguments, as a shell would.
      for (std::string arg; split >> arg;) args.push_back(arg);
      ListingSettings set;
      const CommandLine got = parseCommandLine(set, args);
      // The version has no entry in the map, so it must be dealt with before the lookup, which
      // would fail the test.
      if (example == "--version") {
        EXPECT_EQ(got.request, CommandLine::Request::Version);
        continue;
      }
      const auto expected = said.find(example);
      ASSERT_NE(expected, said.end()) << "a help line the test does not know: " << line;
      if (expected->second == nullptr) {
        EXPECT_EQ(got.request, CommandLine::Request::Help);
        continue;
      }
      ASSERT_EQ(got.request, CommandLine::Request::List) << got.refusal;
      ListingSettings wanted;
      // Whatever the change leaves alone keeps its default here, so the checks below also catch an
      // option that does more than its help line says.
      CommandLine wantedLine;
      expected->second(wanted, wantedLine);
      EXPECT_EQ(describe(set), describe(wanted));
      EXPECT_EQ(got.goAndExit, wantedLine.goAndExit);
      EXPECT_EQ(got.files, wantedLine.files);
      EXPECT_EQ(got.encoding, wantedLine.encoding);
      EXPECT_EQ(got.duplex, wantedLine.duplex);
      EXPECT_EQ(got.outputNamed, wantedLine.outputNamed);
      EXPECT_EQ(got.notes, std::vector<std::string>{});
    }
  }
  for (const auto& [example, change] : said) EXPECT_TRUE(shown.contains(example)) << example << " is not on the screen";
  // Every option the parser knows is on the screen, in some case.
  for (char& c : screen) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The screen's text was put in upper case just above, so letters in the parser's spellings have
  // to be in upper case to be found.
  for (std::string_view option : optionSpellings()) EXPECT_NE(screen.find(option), std::string::npos) << option;
}

TEST(TextHelpers, SpacesAndUpperCase) {
  EXPECT_EQ(spaces(-3), "");
  EXPECT_EQ(spaces(0), "");
  EXPECT_EQ(spaces(4), "    ");
  // The length is limited to 0 to 255: a negative count gives no blanks, and 1000 gives 255.
  EXPECT_EQ(spaces(1000).size(), 255u);
  // Only ASCII letters are changed; the byte \xe4 passes through whatever letter it is in the
  // file's encoding.
  EXPECT_EQ(upperCaseText("ab-z=9\xe4"), "AB-Z=9\xe4");
  // The result is cut at 127 characters, so text that must stay whole cannot be replaced by its
  // upper-case form. The file name of 300 characters in the first table comes through at full
  // length and in its own case.
  EXPECT_EQ(upperCaseText(std::string(200, 'a')), std::string(127, 'A'));
}

}  // namespace
}  // namespace kvl
