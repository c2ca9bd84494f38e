// "-G" runs: what is checked before the document is started, what is shown
// and said, and files of any name.
#include <filesystem>
#include <gtest/gtest.h>

#include "support/harness.h"

namespace kvl::testing {
namespace {

const std::string Sample = crlf(std::vector<std::string>{"Hello, world", "Total (net): 42"});

// A listing that cannot start ends the run before output.ps is created or
// emptied, and before anything is drawn.
TEST(GoRun, ListingThatCannotStartEndsBeforeTheDocument) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    int code;
    const char* message;
  } cases[] = {
      {"missing file", {"-G", "missing.txt"}, 2, "missing.txt: No such file or directory"},
      {"a folder", {"-G", "folder"}, 2, "folder: Is a directory"},
      {"no room between the margins", {"-L=50", "-R=43", "-G", "NOTES.TXT"}, 3, "ERROR...Illegal margin size"},
      // Size 0, which the menu can set, through kvl 2.13's rules.
      {"no room after the automatic margins", {"-0=0", "-9", "-G", "NOTES.TXT"}, 3, "ERROR...Illegal margin size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    dir.write("NOTES.TXT", Sample);
    std::filesystem::create_directory("folder");
    Kvl kvl;
    kvl.app.commandLineRules = CommandLineRules::Classic;
    const ProgramExit end = kvl.run(c.args);
    EXPECT_EQ(end.code, c.code);
    EXPECT_EQ(end.message, c.message);
    EXPECT_EQ(kvl.targets.diskOpens, 0);
    EXPECT_EQ(kvl.screen.transcript(), "");
  }
}

TEST(GoRun, QuietWhereNobodySeesTheScreen) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", Sample);
  Kvl kvl;
  kvl.screen.terminal = false;
  ASSERT_EQ(kvl.run({"-G", "NOTES.TXT"}).code, 0);
  EXPECT_EQ(kvl.screen.transcript(), "");
  EXPECT_EQ(kvl.targets.disk, readFile(goldenPath("dsc/worked_example.ps")));
}

// Settings that cannot keep the ink inside the printable area (a size too
// large for the page; negative margins; top blank lines or a spacing that put
// a page's first text line under it: PrintableArea.SettingsThatCannotFit)
// are listed as ever, and said once in a run; the largest sizes that fit, 36 points, say nothing; nor
// do the classic rules, which keep the page as it was.
TEST(GoRun, SettingsThatCannotFitThePrintableAreaAreSaidOnce) {
  ScopedTempDir dir;
  dir.write("A.TXT", "text\n");
  dir.write("B.TXT", "more text\n");
  const std::string note =
      "A.TXT: at this font size, line spacing and these margins some ink may pass the paper's printable area "
      "(12 points in from its edges); listed as asked";
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> lines;
  } cases[] = {
      {{"-0=300", "-1=300", "-5", "-7=0", "-G", "A.TXT"}, {}},  // each glyph fits
      {{"-0=300", "-1=300", "-G", "A.TXT"}, {note}},  // the top blank lines push the text under the page
      {{"--paper=a4", "-7=69", "-G", "A.TXT"}, {note}},
      {{"-1=1000", "-G", "A.TXT"}, {note}},
      {{"-0=700", "-1=700", "-G", "A.TXT", "B.TXT"}, {note}},
      {{"-0=36", "-1=36", "-G", "A.TXT", "B.TXT"}, {}},
      {{"-0=36", "-1=36", "-P", "-9", "--paper=a4", "-G", "A.TXT"}, {}},
      {{"-2", "-0=36", "-1=36", "-3=33", "-G", "A.TXT"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Kvl kvl;
    ASSERT_EQ(kvl.run(c.args).code, 0);
    EXPECT_EQ(kvl.diagnostics.lines, c.lines);
    Kvl classic(DocumentFrame::Classic);
    ASSERT_EQ(classic.run(c.args).code, 0);
    EXPECT_EQ(classic.diagnostics.lines, std::vector<std::string>{});
  }
}

// The classic rules (KVL_COMPAT=2.13) cut lines at 127 characters and say
// so; the sound ones list every line whole and say nothing.
TEST(GoRun, CutLinesAreCountedOnStandardErrorInTheClassicRules) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", std::string(128, 'x') + "\n" + std::string(127, 'y') + "\n" + std::string(1000, 'z') + "\n");
  Kvl kvl(DocumentFrame::Classic);
  ASSERT_EQ(kvl.run({"-G", "NOTES.TXT"}).code, 0);
  EXPECT_EQ(kvl.diagnostics.lines, std::vector<std::string>{"NOTES.TXT: 2 lines longer than 127 characters were cut"});
  dir.write("ONE.TXT", std::string(128, 'x') + "\n");
  Kvl one(DocumentFrame::Classic);
  ASSERT_EQ(one.run({"-G", "ONE.TXT"}).code, 0);
  EXPECT_EQ(one.diagnostics.lines, std::vector<std::string>{"ONE.TXT: 1 line longer than 127 characters was cut"});
  Kvl none(DocumentFrame::Classic);
  ASSERT_EQ(none.run({"-G", "ONE.TXT", "-0=1"}).code, 0);
  EXPECT_EQ(none.diagnostics.lines.size(), 1u);  // the size does not matter: the 127 characters do
  Kvl whole;
  ASSERT_EQ(whole.run({"-G", "NOTES.TXT"}).code, 0);
  EXPECT_EQ(whole.diagnostics.lines, std::vector<std::string>{});
  EXPECT_NE(whole.targets.disk.find(std::string(93, 'z') + ") s "), std::string::npos);
  EXPECT_NE(whole.targets.disk.find("(" + std::string(1000 - 10 * 93, 'z') + ") s "), std::string::npos);
}

// A character that no font draws prints as "?" and is counted, one line a
// file, naming the first few; a "?" of the file's own is none of them, nor
// are the characters after a Ctrl-Z, which are not listed.
TEST(GoRun, CharactersWithoutGlyphsAreCountedOnStandardError) {
  const struct {
    const char* text;
    std::string line;  // empty: none
  } cases[] = {
      {"caf\xC3\xA9 \xE2\x80\x9Cok\xE2\x80\x9D? \xE2\x80\x90\n", ""},  // Latin-1, quotes, a hyphen's plain form
      {"\xE2\x9C\x93 done\n", "A.TXT: 1 character had no glyph in any font: U+2713"},
      {"\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2 \xF0\x9F\x98\x80\x81\n",
       "A.TXT: 5 characters had no glyph in any font: U+6F22 U+5B57 U+1F600 byte 81"},
      {"\xCE\xB1\xCE\xB2 \xD0\x96 \xC5\x81\n", ""},  // Greek, Cyrillic, Latin Extended: the fonts' glyph pages
      {"\xE4\xB8\x80\xE4\xB8\x81\xE4\xB8\x82\xE4\xB8\x83\xE4\xB8\x84\xE4\xB8\x85\xE4\xB8\x86\xE4\xB8\x87"
       "\xE4\xB8\x88\n",
       "A.TXT: 9 characters had no glyph in any font: U+4E00 U+4E01 U+4E02 U+4E03 U+4E04 U+4E05 U+4E06 U+4E07 and others"},
      {"\xE2\x9C\x93\n\x1a\xE2\x9C\x93\n", "A.TXT: 1 character had no glyph in any font: U+2713"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ScopedTempDir dir;
    dir.write("A.TXT", c.text);
    Kvl kvl;
    ASSERT_EQ(kvl.run({"--encoding=utf-8", "-G", "A.TXT"}).code, 0);
    std::vector<std::string> lines;
    for (const std::string& l : kvl.diagnostics.lines)
      if (l.find("glyph") != std::string::npos) lines.push_back(l);
    EXPECT_EQ(lines, c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
  }
  // Bytes mode decodes nothing, and so counts nothing.
  ScopedTempDir dir;
  dir.write("A.TXT", "\xE2\x9C\x93\n");
  Kvl bytes;
  ASSERT_EQ(bytes.run({"--encoding=bytes", "-G", "A.TXT"}).code, 0);
  EXPECT_EQ(bytes.diagnostics.lines, std::vector<std::string>{});
  // -9 reads the file twice; its characters count once.
  Kvl twice;
  ASSERT_EQ(twice.run({"--encoding=utf-8", "-9", "-G", "A.TXT"}).code, 0);
  EXPECT_EQ(twice.diagnostics.lines, std::vector<std::string>{"A.TXT: 1 character had no glyph in any font: U+2713"});
}

// Several names, one document: every listing in it, in order, titled by
// the first.
TEST(GoRun, SeveralFilesAreOneDocument) {
  ScopedTempDir dir;
  dir.write("a.txt", Sample);
  dir.write("b.MEM", "memo\r\n");
  Kvl kvl;
  kvl.screen.terminal = false;
  ASSERT_EQ(kvl.run({"-G", "a.txt", "b.MEM", "a.txt"}).code, 0);
  // The .MEM rule is said, for the file it applies to.
  EXPECT_EQ(kvl.diagnostics.lines, std::vector<std::string>{
                                       "b.MEM: a name with \".MEM\": page feed Off, header line Off, output to output.ps"});
  EXPECT_NE(kvl.targets.disk.find("%%Title: a.txt\r\n"), std::string::npos);
  EXPECT_EQ(kvl.targets.diskOpens, 1);
  const std::string& doc = kvl.targets.disk;
  const std::size_t first = doc.find("(File: a.txt "), memo = doc.find("(memo) s"), last = doc.rfind("(File: a.txt ");
  EXPECT_LT(first, memo);
  EXPECT_LT(memo, last);
  EXPECT_NE(last, std::string::npos);
}

// A name holding ".MEM" lists with page feed Off, header line Off, to the
// disk file: said in a line for each file it changed something for.
TEST(GoRun, TheMemoRuleIsSaid) {
  const std::string note = ": a name with \".MEM\": page feed Off, header line Off, output to ";
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> lines;
  } cases[] = {
      {{"-G", "team.members.txt"}, {"team.members.txt" + note + "output.ps"}},
      {{"-6", "-G", "notes.mem"}, {"notes.mem" + note + "output.ps, not the printer (-6)"}},
      {{"-o", "week.ps", "-G", "notes.mem"}, {"notes.mem" + note + "week.ps"}},
      {{"-2", "-5", "-G", "notes.mem"}, {}},  // it changed nothing
      {{"-2", "-5", "-6", "-G", "notes.mem"}, {"notes.mem" + note + "output.ps, not the printer (-6)"}},
      {{"-G", "memo.txt"}, {}},
      {{"-G", "a.txt", "notes.mem", "team.members.txt"},
       {"notes.mem" + note + "output.ps", "team.members.txt" + note + "output.ps"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    ScopedTempDir dir;
    for (const char* name : {"team.members.txt", "notes.mem", "memo.txt", "a.txt"}) dir.write(name, Sample);
    Kvl kvl;
    ASSERT_EQ(kvl.run(c.args).code, 0);
    EXPECT_EQ(kvl.diagnostics.lines, c.lines);
    EXPECT_TRUE(kvl.targets.printerJobs.empty());
  }
}

// Where the screen is standard output, the document cannot go there too.
TEST(GoRun, StandardOutputOnlyWhereNobodySeesAScreen) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", Sample);
  Kvl shown;
  const ProgramExit refused = shown.run({"-G", "-o", "-", "NOTES.TXT"});
  EXPECT_EQ(refused.code, 2);
  EXPECT_EQ(refused.message, "-o -: standard output is a terminal; send it to a file or a pipe");
  EXPECT_EQ(shown.targets.diskOpens, 0);
  EXPECT_EQ(shown.screen.transcript(), "");
  Kvl piped;
  piped.screen.terminal = false;
  ASSERT_EQ(piped.run({"-G", "-o", "-", "NOTES.TXT"}).code, 0);
  EXPECT_EQ(piped.targets.diskName, "-");
  EXPECT_EQ(piped.targets.disk, readFile(goldenPath("dsc/worked_example.ps")));
  // To the printer, standard output is not used: nothing to refuse.
  Kvl printed;
  ASSERT_EQ(printed.run({"-6", "-G", "-o", "-", "NOTES.TXT"}).code, 0);
  EXPECT_EQ(printed.targets.printerJobs.size(), 1u);
  EXPECT_EQ(printed.diagnostics.lines, std::vector<std::string>{"-o -: ignored: the output goes to the printer (-6)"});
  // A .pdf name still makes the job a PDF, and the note says so.
  Kvl pdf;
  ASSERT_EQ(pdf.run({"-6", "-G", "-o", "x.pdf", "NOTES.TXT"}).code, 0);
  ASSERT_EQ(pdf.targets.printerJobs.size(), 1u);
  EXPECT_TRUE(pdf.targets.printerJobs[0].starts_with("%PDF-"));
  EXPECT_EQ(pdf.diagnostics.lines,
            std::vector<std::string>{"-o x.pdf: not written: the output goes to the printer (-6), as a PDF"});
  EXPECT_FALSE(std::filesystem::exists("x.pdf"));
}

// A file that looks like no text is listed as asked, and said: a NUL in its
// first block, or mostly controls the listing does not obey. Text with tabs,
// form feeds, ESC G and Ctrl-Z is text.
TEST(GoRun, ABinaryFileIsListedWithANote) {
  ScopedTempDir dir;
  const struct {
    const char* name;
    std::string content;
    bool binary;
  } cases[] = {
      {"nul.bin", std::string("ELF\0\1\2text", 10) + "\r\n", true},
      {"controls.bin", std::string(40, '\x01') + "abc", true},
      {"text.txt", "a\tb\f\x1bGbold\x1bH\r\n\x1a", false},
      {"some.txt", std::string(10, '\x02') + std::string(20, 'x'), false},
      {"empty.txt", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write(c.name, c.content);
    Kvl kvl;
    kvl.screen.terminal = false;
    ASSERT_EQ(kvl.run({"-G", c.name}).code, 0);
    EXPECT_NE(kvl.targets.disk.find("%%EOF"), std::string::npos);
    const std::vector<std::string> said = c.binary
        ? std::vector<std::string>{std::string(c.name) + ": looks like a binary file, not text; listed all the same"}
        : std::vector<std::string>{};
    EXPECT_EQ(kvl.diagnostics.lines, said);
  }
}

// A print job is named for the document's first listing: the first file of
// a -G run, the file the menu lists first; two sides only on request.
TEST(GoRun, PrintJobsAreNamedForTheirFirstListing) {
  ScopedTempDir dir;
  dir.write("a.txt", Sample);
  dir.write("b.txt", Sample);
  Kvl batch;
  ASSERT_EQ(batch.run({"-6", "-G", "a.txt", "b.txt"}).code, 0);
  ASSERT_EQ(batch.targets.printerTitles.size(), 1u);
  EXPECT_EQ(batch.targets.printerTitles[0].title, "a.txt");
  EXPECT_EQ(batch.targets.printerTitles[0].sides, "");
  Kvl landscape;
  ASSERT_EQ(landscape.run({"-6", "--duplex", "-P", "-G", "b.txt"}).code, 0);
  ASSERT_EQ(landscape.targets.printerTitles.size(), 1u);
  EXPECT_EQ(landscape.targets.printerTitles[0].title, "b.txt");
  EXPECT_EQ(landscape.targets.printerTitles[0].sides, "two-sided-short-edge");
  Kvl menu;
  menu.keys.press("F").type("b.txt").press("G").press("Q");
  ASSERT_EQ(menu.run({"-6", "--duplex", "a.txt"}).code, 0);
  ASSERT_EQ(menu.targets.printerTitles.size(), 1u);
  EXPECT_EQ(menu.targets.printerTitles[0].title, "b.txt");
  EXPECT_EQ(menu.targets.printerTitles[0].sides, "two-sided-long-edge");
}

// The notes about kvl 2.13's command line are for a -G run: the menu shows
// what the settings are.
TEST(GoRun, NotesAboutTheCommandLine) {
  ScopedTempDir dir;
  dir.write("a.txt", Sample);
  Kvl listed(DocumentFrame::Classic);
  listed.screen.terminal = false;
  ASSERT_EQ(listed.run({"-G", "-r", "-8=x", "a.txt"}).code, 0);
  EXPECT_EQ(listed.diagnostics.lines,
            (std::vector<std::string>{"-r: unknown option, ignored", "-8=x: not a number, taken as 0"}));
  Kvl menu(DocumentFrame::Classic);
  menu.keys.press("Q");
  ASSERT_EQ(menu.run({"-r", "-8=x", "a.txt"}).code, 0);
  const std::vector<std::string> theEnd = {"nothing listed: output.ps is as it was"};  // the menu's last word
  EXPECT_EQ(menu.diagnostics.lines, theEnd);
  // -G without a name and keys from a terminal: the menu, as ever.
  Kvl noName(DocumentFrame::Classic);
  noName.keys.press("Q");
  ASSERT_EQ(noName.run({"-G", "-r"}).code, 0);
  EXPECT_EQ(noName.diagnostics.lines, theEnd);
  EXPECT_EQ(noName.screen.fullScreenEntries, 1);
}

// A file is opened by its whole name; the page header line shows its first
// 45 characters, as for any name.
TEST(GoRun, FileNamesOfAnyLength) {
  ScopedTempDir dir;
  const std::string folder(100, 'd');
  const std::string name = folder + "/" + std::string(60, 'n') + ".txt";
  std::filesystem::create_directory(folder);
  dir.write(name, "long name\r\n");
  Kvl kvl;
  ASSERT_EQ(kvl.run({"-G", name}).code, 0) << kvl.diagnostics.lines.size();
  // (93 - 36 - 45) div 2: six blanks on each side of the date.
  EXPECT_NE(kvl.targets.disk.find("(File: " + name.substr(0, 45) + "      Mon 12 Mar 1990"), std::string::npos);
  EXPECT_NE(kvl.targets.disk.find("(long name) s"), std::string::npos);

  Kvl menu;
  menu.keys.press("F").type(name).press("G").press("Q");
  ASSERT_EQ(menu.run({}).code, 0);
  EXPECT_NE(menu.targets.disk.find("(long name) s"), std::string::npos);
}

}  // namespace
}  // namespace kvl::testing
