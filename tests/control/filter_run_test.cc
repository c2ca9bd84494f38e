// kvl as a filter, the built binary over real processes: text from a pipe or
// "-", several files in one document, the output named with -o or on
// standard output, the command line's valid forms, its refusals and its
// traps, kvl 2.13's notes for options that do nothing. Each case checks the
// document, the exit code, standard output and standard error, and that a
// refused run creates, empties and sends nothing.
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/harness.h"

namespace kvl::testing {
namespace {

namespace fs = std::filesystem;

const std::string Notes = crlf({"Hello, world", "Total (net): 42"});
// Letters the menu would take as keys: in a listing they are text.
const std::string Keys = "p\r\nr\r\n6\r\nZ\r\nq\r\n\x1b\r\n";
const std::string Memo = "memo\r\n\f\r\nsecond page\r\n";
const std::string Previous = "the last run's document\r\n";
const std::string PrintCommand = "KVL_PRINT_COMMAND=cat > job.ps";

// The files every case finds in its working directory.
void writeFiles(const ScopedTempDir& dir) {
  dir.write("a.txt", Notes);
  dir.write("keys.txt", Keys);
  dir.write("c.MEM", Memo);
  dir.write("-", "a file called -\r\n");
  dir.write("long.txt", std::string(130, 'x') + "\n" + std::string(200, 'y') + "\n");
  dir.write("output.ps", Previous);
  dir.write("x.ps", Previous);  // an earlier document, which -o x.ps names
  dir.write("-x.txt", "a name that starts with a dash\r\n");
  fs::create_directory("sub");
  fs::create_symlink("a.txt", "link-to-a.ps");
}

// The document kvl makes of files named (name, content) in a fresh folder,
// with args: what a case's document must equal.
std::string documentOf(const std::vector<std::pair<std::string, std::string>>& files,
                       const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  ScopedTempDir dir;
  for (const auto& [name, content] : files) dir.write(name, content);
  std::vector<std::string> environment = {FixedEpoch};
  environment.insert(environment.end(), env.begin(), env.end());
  const BinaryRun r = runBinary(args, dir.path(), environment);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return dir.read("output.ps");
}

enum class Out { File, Pipe };

struct FilterCase {
  const char* what;
  std::vector<std::string> args;
  std::string input = {};   // standard input
  bool inputPipe = false;   // through a pipe, else a file
  Out out = Out::File;      // standard output
  int code = 0;
  std::string err = {};     // standard error, whole
  const char* document = "output.ps";     // where the document is: a file, "stdout", or nullptr: none written
  std::function<std::string()> expected = {};  // the document, whole
  const char* golden = nullptr;           // or the golden document it is
  std::vector<std::string> env = {};      // more of the environment
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.what; }

std::function<std::string()> listingOf(const std::string& name, const std::string& content,
                                       std::vector<std::string> options = {}, std::vector<std::string> env = {}) {
  return [=] {
    std::vector<std::string> args = options;
    args.insert(args.end(), {"-G", name});
    return documentOf({{name, content}}, args, env);
  };
}


const auto Kept = [] { return Previous; };

const std::string Compat = "KVL_COMPAT=2.13";

// A refusal under the strict rules: exit status 2, its one line, nothing
// touched (the runner checks output.ps, x.ps and the print job).
FilterCase refused(const char* what, std::vector<std::string> args, const std::string& line) {
  return {.what = what, .args = std::move(args), .code = 2, .err = "kvl: " + line + "; see kvl --help\n", .expected = Kept};
}
const std::string Font = "wants a font number from 1 to 37";
const std::string Size = "wants a font size, a whole number of points from 1 to 1000";
const std::string Lines = "wants a number of blank lines from 0 to 1000";
const std::string Margin = "wants a margin, a whole number of characters from 0 to 1000";

const FilterCase Cases[] = {
    {.what = "a pipe, -G without a name: standard input is listed, named stdin",
     .args = {"-G"}, .input = Keys, .inputPipe = true, .expected = listingOf("stdin", Keys)},
    {.what = "- lists standard input, a file", .args = {"-G", "-"}, .input = Keys, .expected = listingOf("stdin", Keys)},
    {.what = "- lists standard input, a pipe",
     .args = {"-G", "-"}, .input = Keys, .inputPipe = true, .expected = listingOf("stdin", Keys)},
    {.what = "-9 on a pipe: the margins of its text",
     .args = {"-9", "-3=3", "-G", "-"}, .input = Notes, .inputPipe = true,
     .expected = listingOf("stdin", Notes, {"-9", "-3=3"})},
    {.what = "a file called - is ./-",
     .args = {"-G", "./-"}, .input = Keys, .inputPipe = true, .expected = listingOf("./-", "a file called -\r\n")},
    {.what = "names with -G read no standard input",
     .args = {"-G", "a.txt"}, .input = Keys, .inputPipe = true, .expected = listingOf("a.txt", Notes)},
    {.what = "several files, .MEM and standard input among them, to the disk though -6",
     .args = {"-6", "-G", "a.txt", "-", "c.MEM"}, .input = Keys, .inputPipe = true,
     .err = "kvl: c.MEM: a name with \".MEM\": page feed Off, header line Off, output to output.ps, not the printer (-6)\n",
     .golden = "dsc/several_files.ps"},
    {.what = "standard input named twice, a file: listed twice",
     .args = {"-G", "-", "-"}, .input = Notes,
     .expected = [] { return documentOf({{"stdin", Notes}}, {"-G", "stdin", "stdin"}); }},
    {.what = "standard input named twice, a pipe: refused",
     .args = {"-G", "-", "a.txt", "/dev/stdin"}, .input = Notes, .inputPipe = true, .code = 2,
     .err = "kvl: /dev/stdin: named twice; it can be read only once\n", .expected = Kept},
    {.what = "several files, one missing: nothing is written",
     .args = {"-G", "a.txt", "missing.txt", "c.MEM"}, .code = 2,
     .err = "kvl: missing.txt: No such file or directory\n", .expected = Kept},
    {.what = "several files, no room on a line: which one",
     .args = {"-L=50", "-R=43", "-G", "a.txt", "c.MEM"}, .code = 3, .err = "kvl: a.txt: ERROR...Illegal margin size\n",
     .expected = Kept},
    {.what = "long lines are listed whole, nothing said",
     .args = {"-G", "long.txt", "a.txt", "long.txt"}},
    {.what = "-o into a folder: output.ps is not touched",
     .args = {"-G", "-o", "sub/named.ps", "a.txt"}, .document = "sub/named.ps", .expected = listingOf("a.txt", Notes)},
    {.what = "--output= as typed",
     .args = {"--Output=sub/Named.PS", "-G", "a.txt"}, .document = "sub/Named.PS", .expected = listingOf("a.txt", Notes)},
    {.what = "-o onto a folder",
     .args = {"-G", "-o", "sub", "a.txt"}, .code = 102, .err = "kvl: sub: Is a directory\n", .document = nullptr},
    {.what = "-o onto the file being listed",
     .args = {"-G", "-o", "a.txt", "a.txt"}, .code = 2, .err = "kvl: a.txt: this is the output document\n",
     .document = "a.txt", .expected = [] { return Notes; }},
    {.what = "-o onto a link to the file being listed",
     .args = {"-G", "-o", "link-to-a.ps", "c.MEM", "a.txt"}, .code = 2,
     .err = "kvl: link-to-a.ps: this is the output document\n", .document = "a.txt", .expected = [] { return Notes; }},
    refused("-o without a name", {"-G", "a.txt", "-o"}, "-o: wants the name of the output file"),
    refused("--output= without a name", {"-G", "a.txt", "--output="}, "--output=: wants the name of the output file"),
    {.what = "-o - into a pipe",
     .args = {"-G", "-o", "-", "a.txt"}, .out = Out::Pipe, .document = "stdout", .expected = listingOf("a.txt", Notes)},
    {.what = "-o - into a file, from a pipe",
     .args = {"-G", "--output=-"}, .input = Notes, .inputPipe = true, .document = "stdout",
     .expected = listingOf("stdin", Notes)},
    {.what = "-o - for the menu",
     .args = {"-o", "-"}, .input = "q", .inputPipe = true, .out = Out::Pipe, .code = 2,
     .err = "kvl: -o -: standard output is the menu's screen; list with -G FILE\n", .document = nullptr},

    // The command line's valid forms: values joined or apart, "--".
    {.what = "--output apart, then -G and a file",
     .args = {"--output", "x.ps", "-G", "a.txt"}, .document = "x.ps", .expected = listingOf("a.txt", Notes)},
    {.what = "--output= joined", .args = {"--output=x.ps", "-G", "a.txt"}, .document = "x.ps", .expected = listingOf("a.txt", Notes)},
    {.what = "-o joined", .args = {"-G", "-ox.ps", "a.txt"}, .document = "x.ps", .expected = listingOf("a.txt", Notes)},
    {.what = "--paper and --encoding apart",
     .args = {"--paper", "a4", "--encoding", "latin1", "-G", "a.txt"},
     .expected = listingOf("a.txt", Notes, {"--paper=a4", "--encoding=latin1"})},
    {.what = "a value option apart", .args = {"-0", "10", "-G", "a.txt"}, .expected = listingOf("a.txt", Notes, {"-0=10"})},
    {.what = "-- ends the options: -x.txt is a file",
     .args = {"-G", "--", "-x.txt"},
     .expected = [] {
       std::string doc = documentOf({{"zx.txt", "a name that starts with a dash\r\n"}}, {"-G", "zx.txt"});
       for (std::size_t at; (at = doc.find("zx.txt")) != std::string::npos;) doc.replace(at, 6, "-x.txt");
       return doc;
     }},
    {.what = "-5=2 suppresses the header as the help says", .args = {"-5=2", "-G", "a.txt"},
     .expected = listingOf("a.txt", Notes, {"-5"})},
    {.what = "two value options in one argument", .args = {"-7=-8=3", "-G", "a.txt"},
     .expected = listingOf("a.txt", Notes, {"-7=0", "-8=3"})},
    // Every mistake refused before anything is touched, for -G and the menu alike.
    refused("an unknown long option, -o named", {"--pfd", "-G", "-o", "x.ps", "a.txt"}, "--pfd: unknown option"),
    refused("the help screen's old file example", {"-G", "-foobar"}, "-foobar: unknown option"),
    refused("a switch with a value", {"--pdf=yes", "-G", "a.txt"}, "--pdf=yes: takes no value"),
    refused("a value that looks like a switch: no print job", {"-8=-6", "-G", "a.txt"}, "-8=-6: " + Lines),
    refused("-L=-2 is no page feed switch", {"-L=-2", "-G", "a.txt"}, "-L=-2: " + Margin),
    refused("-L=-9 is no centring", {"-L=-9", "-G", "a.txt"}, "-L=-9: " + Margin),
    refused("-L=-P is no landscape", {"-L=-P", "-G", "a.txt"}, "-L=-P: " + Margin),
    refused("-L=-5 keeps the header", {"-L=-5", "-G", "a.txt"}, "-L=-5: " + Margin),
    refused("a font past 37", {"-3=38", "-G", "a.txt"}, "-3=38: " + Font),
    refused("a bold font of 0", {"-G", "a.txt", "-4=0"}, "-4=0: " + Font),
    refused("points with a unit", {"-0=10pt", "-G", "a.txt"}, "-0=10pt: " + Size),
    refused("a fraction", {"-0=9.5", "-G", "a.txt"}, "-0=9.5: " + Size),
    refused("letters", {"-1=abc", "-G", "a.txt"}, "-1=abc: wants a line spacing, a whole number of points from 1 to 1000"),
    refused("an empty value", {"-R=", "-G", "a.txt"}, "-R=: " + Margin),
    refused("an empty value in a chain", {"-7=-8=x", "-G", "a.txt"}, "-7=-8=x: " + Lines),
    refused("the low 16 bits are not kept", {"-8=65537", "-G", "a.txt"}, "-8=65537: " + Lines),
    refused("a value apart that is none", {"-G", "-0", "10pt", "a.txt"}, "-0 10pt: " + Size),
    refused("a value apart missing", {"-G", "a.txt", "-L"}, "-L: " + Margin),
    refused("-5= with another value", {"-5=3", "-G", "a.txt"}, "-5=3: wants 1 (header line on) or 2 (off)"),
    refused("an unknown paper", {"--paper=b11", "-G", "a.txt"}, "--paper=b11: wants a paper libpaper knows (paperconf -a lists them), such as letter, a4, legal, a3 or a5"),
    refused("a paper apart missing", {"-G", "a.txt", "--paper"}, "--paper: wants a paper libpaper knows (paperconf -a lists them), such as letter, a4, legal, a3 or a5"),
    refused("an unknown encoding apart", {"--encoding", "latin2", "-G", "a.txt"},
            "--encoding latin2: wants an input encoding: bytes, utf-8, latin1 or cp1252"),
    {.what = "the menu refuses the same way, before it draws",
     .args = {"--pfd", "a.txt"}, .input = "q", .inputPipe = true, .out = Out::Pipe, .code = 2,
     .err = "kvl: --pfd: unknown option; see kvl --help\n", .expected = Kept},
    {.what = "the first mistake is the one named", .args = {"-G", "-3=99", "--pfd", "a.txt"}, .code = 2,
     .err = "kvl: -3=99: " + Font + "; see kvl --help\n", .expected = Kept},
    // kvl 2.13's rules: notes for what did nothing.
    {.what = "compat: notes for what did nothing, before the refusal they explain",
     .args = {"-G", "-r", "--landscape", "-0=9.5", "a.txt"}, .code = 3,
     .err = "kvl: -r: unknown option, ignored\nkvl: --landscape: unknown option, ignored\n"
            "kvl: -0=9.5: not a number, taken as 0\nkvl: ERROR...Illegal margin size\n",
     .expected = Kept, .env = {Compat}},
    {.what = "compat: a note does not stop the listing",
     .args = {"-P=1", "-G", "a.txt"}, .err = "kvl: -P=1: unknown option, ignored\n",
     .expected = listingOf("a.txt", Notes, {}, {Compat}), .env = {Compat}},
    {.what = "compat: -0 10 for -0=10: the note, then 10 is no file",
     .args = {"-G", "-0", "10"}, .code = 2, .err = "kvl: -0: unknown option, ignored\nkvl: 10: No such file or directory\n",
     .expected = Kept, .env = {Compat}},
    {.what = "compat: a refusal is said the same way",
     .args = {"-G", "a.txt", "--paper=b11"}, .code = 2, .err = "kvl: --paper=b11: wants a paper libpaper knows (paperconf -a lists them), such as letter, a4, legal, a3 or a5; see kvl --help\n",
     .expected = Kept, .env = {Compat}},
};

class FilterRun : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterRun, DocumentExitCodeAndStreams) {
  const FilterCase& c = GetParam();
  ScopedTempDir dir;
  writeFiles(dir);
  std::vector<std::string> env = {FixedEpoch, PrintCommand};
  env.insert(env.end(), c.env.begin(), c.env.end());
  const BinaryRun r = runBinary(c.args, dir.path(), env, c.input,
                                BinaryStreams{.inputPipe = c.inputPipe, .outputPipe = c.out == Out::Pipe});
  EXPECT_EQ(r.exitCode, c.code);
  EXPECT_EQ(r.err, c.err);
  const bool toStandardOutput = c.document != nullptr && std::string(c.document) == "stdout";
  if (toStandardOutput) {
    EXPECT_EQ(dir.read("output.ps"), Previous);  // not touched
  } else {
    EXPECT_EQ(r.out, "");
  }
  const std::string document = c.document == nullptr ? "" : toStandardOutput ? r.out : dir.read(c.document);
  if (c.expected) {
    EXPECT_EQ(document, c.expected());
  }
  if (c.golden != nullptr) expectGolden(c.golden, document);
  if (c.document != nullptr && std::string(c.document) == "output.ps" && c.code == 0 && c.env.empty()) {
    EXPECT_TRUE(dir.read("output.ps").ends_with("%%EOF\r\n"));
  }
  if (c.document == nullptr) {
    EXPECT_EQ(dir.read("output.ps"), Previous);
  }
  EXPECT_FALSE(fs::exists("job.ps"));  // never a print job
  if (c.code == 2) {
    EXPECT_EQ(dir.read("x.ps"), Previous);
    EXPECT_EQ(r.out, "");
  }
  if (c.code == 0 && !toStandardOutput && c.document != nullptr && std::string(c.document) != "output.ps") {
    EXPECT_EQ(dir.read("output.ps"), Previous);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FilterRun, ::testing::ValuesIn(Cases), [](const auto& test) {
  std::string name;
  for (const char ch : std::string(test.param.what)) {
    if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
    else if (!name.empty() && name.back() != '_') name += '_';
  }
  while (name.ends_with('_')) name.pop_back();
  return name;
});

// Each file is its own listing: its header line names it, its pages count
// from 1, and .MEM gets its defaults alone.
TEST(FilterRunDocument, EachFileIsItsOwnListing) {
  ScopedTempDir dir;
  writeFiles(dir);
  std::string many;
  for (int i = 0; i < 70; ++i) many += "line " + std::to_string(i) + "\r\n";
  dir.write("b.txt", many);
  const BinaryRun r = runBinary({"-G", "b.txt", "c.MEM", "a.txt"}, dir.path(), {FixedEpoch});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string doc = dir.read("output.ps");
  const auto count = [&](const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = doc.find(text); at != std::string::npos; at = doc.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("\r\n%%Page: 1 "), 3u);  // each listing counts its pages from 1
  EXPECT_EQ(count("(File: b.txt "), 2u);
  EXPECT_EQ(count("Page   2) s"), 1u);  // b.txt's second page; a.txt starts again at 1
  EXPECT_EQ(count("(File: c.MEM"), 0u);  // no header line
  EXPECT_EQ(count("(File: a.txt "), 1u);
  EXPECT_LT(doc.find("(File: b.txt "), doc.find("(memo) s"));
  EXPECT_LT(doc.find("(memo) s"), doc.find("(File: a.txt "));
}

// Every file is open from its check to its listing: a long list of files
// needs more descriptors than a low limit gives, and no more memory.
TEST(FilterRunDocument, ManyFilesUnderALowDescriptorLimit) {
  ScopedTempDir dir;
  std::vector<std::string> argv = {"/bin/sh", "-c", "ulimit -Sn 64 && exec \"$0\" \"$@\"", KVL_BINARY, "-G"};
  std::string expected;
  for (int i = 0; i < 300; ++i) {
    const std::string name = "f" + std::to_string(i) + ".txt";
    dir.write(name, "file " + std::to_string(i) + "\n");
    argv.push_back(name);
  }
  const pid_t pid = spawnProcess(argv, testEnvironment({FixedEpoch}), ProcessStreams{.err = dir.path() + "/err"},
                                 dir.path());
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dir.read("err");
  const std::string doc = dir.read("output.ps");
  EXPECT_NE(doc.find("(file 0) s"), std::string::npos);
  EXPECT_NE(doc.find("(file 299) s"), std::string::npos);
  EXPECT_TRUE(doc.ends_with("%%EOF\r\n"));
}

// Past a hard limit it cannot raise, kvl still checks every file before it
// writes, then lists them all: each closed after its check and opened again
// for its listing, still the file checked.
TEST(FilterRunDocument, HundredThousandFilesUnderAHardDescriptorLimit) {
  ScopedTempDir dir;
  constexpr int Count = 100000;
  std::vector<std::string> argv = {"/bin/sh", "-c", "ulimit -n 256 && exec \"$0\" \"$@\"", KVL_BINARY, "-G", "-o", "all.ps"};
  for (int i = 0; i < Count; ++i) {
    const std::string name = std::to_string(i);
    dir.write(name, "file " + name + "\n");
    argv.push_back(name);
  }
  // One name missing, last: nothing is written.
  argv.push_back("missing");
  pid_t pid = spawnProcess(argv, testEnvironment({FixedEpoch}), ProcessStreams{.err = dir.path() + "/err"}, dir.path());
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
  EXPECT_EQ(dir.read("err"), "kvl: missing: No such file or directory\n");
  EXPECT_FALSE(fs::exists(dir.path() + "/all.ps"));
  argv.pop_back();
  pid = spawnProcess(argv, testEnvironment({FixedEpoch}), ProcessStreams{.err = dir.path() + "/err"}, dir.path());
  ASSERT_GT(pid, 0);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dir.read("err");
  const std::string doc = dir.read("all.ps");
  std::size_t pages = 0;
  for (std::size_t at = 0; (at = doc.find("\r\n%%Page: 1 ", at)) != std::string::npos; ++at) ++pages;
  EXPECT_EQ(pages, static_cast<std::size_t>(Count));
  EXPECT_NE(doc.find("(file 0) s"), std::string::npos);
  EXPECT_NE(doc.find("(file 99999) s"), std::string::npos);
  EXPECT_TRUE(doc.ends_with("%%EOF\r\n"));
}

// A file opened again for its listing is read as it was checked: its
// Cyrillic (a glyph page) and its CJK (a fallback face, where the system
// has one) drawn as in the files kept open.
TEST(FilterRunDocument, FilesOpenedAgainAreReadAsChecked) {
  ScopedTempDir dir;
  std::vector<std::string> argv = {"/bin/sh", "-c", "ulimit -n 64 && exec \"$0\" \"$@\"", KVL_BINARY,
                                   "--encoding=utf-8", "-G", "-o", "all.ps"};
  for (int i = 0; i < 100; ++i) {
    dir.write(std::to_string(i), "\xD0\x96\xD1\x83\xD0\xBA \xE6\xBC\xA2 " + std::to_string(i) + "\n");  // Жук 漢
    argv.push_back(std::to_string(i));
  }
  const pid_t pid = spawnProcess(argv, testEnvironment({FixedEpoch, systemFontconfig()}),
                                 ProcessStreams{.err = dir.path() + "/err"}, dir.path());
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dir.read("err");
  const std::string err = dir.read("err");
  const std::string doc = dir.read("all.ps");
  // Every file alike: each says the same of its CJK character, or nothing.
  EXPECT_TRUE(err.empty() || err.find("99: 1 character had no glyph in any font: U+6F22") != std::string::npos) << err;
  // The first file's page and the last's select the same fonts: the
  // Cyrillic glyph page, and the fallback face where there is one.
  const auto fontsOf = [&](const std::string& pageLine) {
    const std::size_t from = doc.find(pageLine);
    const std::string page = doc.substr(from, doc.find("%%PageTrailer", from) - from);
    std::vector<std::string> selected;
    for (std::size_t at = 0; (at = page.find("\r\n", at)) != std::string::npos; ++at) {
      const std::string line = page.substr(at + 2, page.find("\r\n", at + 2) - at - 2);
      if (line.starts_with("normalfont") || line.starts_with("fallbackfont")) selected.push_back(line);
    }
    return selected;
  };
  const std::vector<std::string> first = fontsOf("%%Page: 1 1\r\n"), last = fontsOf("%%Page: 1 100\r\n");
  EXPECT_EQ(last, first);
  EXPECT_GE(first.size(), 2u);  // the page's font, then the Cyrillic page's
}

// A file closed after its check and replaced before its listing is not
// listed in its place. The print command replaces it before it reads the
// job, and kvl, which waits on the full pipe, opens it only then.
TEST(FilterRunDocument, AFileReplacedAfterItsCheckIsNotListed) {
  ScopedTempDir dir;
  std::vector<std::string> argv = {"/bin/sh", "-c", "ulimit -n 100 && exec \"$0\" \"$@\"", KVL_BINARY, "-6", "-G", "big.txt"};
  dir.write("big.txt", numberedLines(20000));
  for (int i = 0; i < 60; ++i) {
    argv.push_back(std::to_string(i));
    dir.write(argv.back(), "small\n");
  }
  argv.push_back("victim");
  dir.write("victim", "checked\n");
  dir.write("other", "not checked\n");
  const pid_t pid = spawnProcess(argv, testEnvironment({FixedEpoch, "KVL_PRINT_COMMAND=mv other victim && cat > /dev/null"}),
                                 ProcessStreams{.err = dir.path() + "/err"}, dir.path());
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
  EXPECT_EQ(dir.read("err"), "kvl: victim: replaced by another file since it was checked\n");
  EXPECT_EQ(dir.read("victim"), "not checked\n");
}

// kvl never lists its own output, also where it comes in as standard
// input or goes out as standard output: the shell opened both.
TEST(FilterRunDocument, StandardStreamsThatAreTheOutputAreRefused) {
  ScopedTempDir dir;
  writeFiles(dir);
  const int file = open("a.txt", O_RDWR | O_APPEND | O_CLOEXEC);
  ASSERT_GE(file, 0);
  const BinaryRun in = runBinary({"-G", "-o", "a.txt"}, dir.path(), {FixedEpoch}, "", BinaryStreams{.inFd = file});
  EXPECT_EQ(in.exitCode, 2);
  EXPECT_EQ(in.err, "kvl: a.txt: this is the output document\n");
  const BinaryRun out = runBinary({"-G", "-o", "-", "a.txt"}, dir.path(), {FixedEpoch}, "", BinaryStreams{.outFd = file});
  EXPECT_EQ(out.exitCode, 2);
  EXPECT_EQ(out.err, "kvl: standard output: this is the output document\n");
  close(file);
  EXPECT_EQ(dir.read("a.txt"), Notes);
  EXPECT_EQ(dir.read("output.ps"), Previous);
}

// Opens a pseudo-terminal; the test's end closes both sides.
struct PseudoTerminal {
  int master = -1;
  int slave = -1;
  PseudoTerminal() {
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // kvl gets the terminal as it is told to, not the test's other side.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
  }
  ~PseudoTerminal() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  // What has come out on the terminal so far.
  std::string written() const {
    std::string text;
    for (;;) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return text;
      char block[4096];
      const ssize_t n = read(master, block, sizeof block);
      if (n <= 0) return text;
      text.append(block, static_cast<std::size_t>(n));
    }
  }
};

// Nobody wants PostScript on a screen: refused before anything is written.
TEST(FilterRunTerminal, StandardOutputOnATerminalIsRefused) {
  ScopedTempDir dir;
  writeFiles(dir);
  PseudoTerminal tty;
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-G", "-o", "-", "a.txt"}, {"-o", "-"}}) {
    SCOPED_TRACE(args.size() == 2 ? "the menu" : "a -G run");
    const BinaryRun r = runBinary(args, dir.path(), {FixedEpoch, "TERM=xterm"}, "", BinaryStreams{.outFd = tty.slave});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, args.size() == 2 ? "kvl: -o -: standard output is the menu's screen; list with -G FILE\n"
                                      : "kvl: -o -: standard output is a terminal; send it to a file or a pipe\n");
    EXPECT_EQ(tty.written(), "");
    EXPECT_EQ(dir.read("output.ps"), Previous);
  }
}

// Nor does a terminal named as the output file get the document's bytes.
TEST(FilterRunTerminal, ATerminalNamedAsTheOutputIsRefused) {
  ScopedTempDir dir;
  writeFiles(dir);
  PseudoTerminal tty;
  const std::string name = ttyname(tty.slave);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-G", "-o", name, "a.txt"}, {"-o", name, "a.txt"}}) {
    SCOPED_TRACE(args.size() == 3 ? "the menu" : "a -G run");
    const BinaryRun r = runBinary(args, dir.path(), {FixedEpoch}, args.size() == 3 ? "G" : "");
    EXPECT_EQ(r.exitCode, 102);
    EXPECT_EQ(r.err, "kvl: " + name + ": a terminal; send the document to a file or a pipe\n");
    EXPECT_EQ(tty.written(), "");
  }
}

// With a terminal on standard input, -G without a name is the menu as ever
// (here a terminal that cannot show it); "-G -" lists the lines typed.
TEST(FilterRunTerminal, StandardInputOnATerminal) {
  ScopedTempDir dir;
  writeFiles(dir);
  {
    PseudoTerminal tty;
    const BinaryRun menu =
        runBinary({"-G"}, dir.path(), {FixedEpoch, "TERM=dumb"}, "", BinaryStreams{.inFd = tty.slave, .outFd = tty.slave});
    EXPECT_EQ(menu.exitCode, 108);
    EXPECT_EQ(menu.err, "kvl: this terminal cannot show the menu (TERM=dumb); list a file with -G FILE\n");
    EXPECT_EQ(dir.read("output.ps"), Previous);
  }
  PseudoTerminal tty;
  const std::string typed = "typed at the terminal\n";
  ASSERT_EQ(write(tty.master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  termios mode{};
  ASSERT_EQ(tcgetattr(tty.slave, &mode), 0);
  const char endOfFile = static_cast<char>(mode.c_cc[VEOF]);
  ASSERT_EQ(write(tty.master, &endOfFile, 1), 1);
  const BinaryRun listed = runBinary({"-G", "-"}, dir.path(), {FixedEpoch, "TERM=xterm"}, "",
                                     BinaryStreams{.inFd = tty.slave});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_EQ(listed.err, "");
  EXPECT_EQ(dir.read("output.ps"), documentOf({{"stdin", "typed at the terminal\n"}}, {"-G", "stdin"}));
}

}  // namespace
}  // namespace kvl::testing
