// A small test language: run kvl in-process on fakes, or the built binary.
#pragma once

#include <functional>
#include <random>
#include <sys/types.h>
#include <string>
#include <vector>

#include "control/app.h"
#include "os/program_exit.h"
#include "support/fakes.h"

namespace kvl::testing {

// A fresh directory that is the working directory for the test's lifetime.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  const std::string& path() const { return path_; }
  void write(const std::string& name, const std::string& content) const;
  std::string read(const std::string& name) const;

 private:
  std::string path_;
  std::string previous_;
};

// kvl on in-memory platform services, writing documents in frame, its
// command line read as main reads it with that frame (KVL_COMPAT).
struct Kvl {
  explicit Kvl(DocumentFrame frame = DocumentFrame::Dsc) {
    app.document.useFrame(frame);
    if (frame == DocumentFrame::Classic) app.commandLineRules = CommandLineRules::Classic;
  }
  // A frame with other layout rules than its own.
  Kvl(DocumentFrame frame, LayoutRules rules) : Kvl(frame) { app.document.useRules(rules); }

  MemoryScreen screen;
  ScriptedKeyboard keys{screen};
  CountingTone tone;
  FixedClock clock;
  MemoryTargets targets;
  ReportedLines diagnostics;
  SystemFontFiles fontFiles;  // the font programs the system has, as a run finds them
  App app{Services{screen, keys, tone, clock, targets, diagnostics, fontFiles}};

  // The whole program on these arguments, to its end.
  ProgramExit run(const std::vector<std::string>& args);

  // Start-up without a command line: the defaults changed by adjust (the
  // metrics worked out again), then the document header.
  void start(const std::function<void(ListingSettings&)>& adjust = {});
  // Lists name with the settings in force, as the key "G" does (a file
  // that cannot be listed is shown until the next key).
  void list(const std::string& name);
  // Quits as ESC does: the trailer, then the end of the program.
  ProgramExit quit();
  // What the output holds so far, the pending part included.
  const std::string& disk();
};

// The whole document of "kvl OPTIONS -G NAME" on a file holding content,
// the options read by kvl 2.13's rules in both frames: they reach every
// setting the menu can set, the ones the strict command line refuses too.
std::string listing(const std::string& content, std::vector<std::string> options = {},
                    const std::string& name = "NOTES.TXT", DocumentFrame frame = DocumentFrame::Dsc);

// Lines joined with CR LF after each.
std::string crlf(const std::vector<std::string>& lines);
// "\n" turned into CR LF.
std::string crlfText(std::string_view text);
// count lines "line 1" to "line count" (or another prefix), each ending in CR LF.
std::string numberedLines(int count, const std::string& prefix = "line ");

// The classic frame's header and default trailer around a listing, with
// the fixed clock.
std::string classicHeader();
std::string classicTrailer(const std::vector<std::string>& fonts = {"Helvetica", "Helvetica-Bold"});

// The Dsc frame's header, prolog and setup, with the fixed clock, of a
// document whose first listing lists title (title empty: a document without
// listings) in bytes mode in these fonts at 12 points, one copy; and its
// trailer.
std::string dscHeader(const std::string& title = "NOTES.TXT", const std::string& normalFont = "Helvetica",
                      const std::string& boldFont = "Helvetica-Bold");
std::string dscTrailer(int pages, const std::vector<std::string>& fonts = {"Helvetica", "Helvetica-Bold"},
                       const std::string& orientation = "Portrait");

// Settings that change what a page holds or where pages end, each a change
// of the defaults.
using SettingsChange = void (*)(ListingSettings&);
extern const std::vector<SettingsChange> VariedSettings;

// One run of one to three listings of generated texts (generatedText),
// each with settings of VariedSettings, all in one input encoding.
struct RunOfListings {
  InputEncoding encoding = InputEncoding::Bytes;
  std::vector<std::pair<std::string, SettingsChange>> listings;  // text, settings
};
RunOfListings randomRun(std::mt19937& random);
// The run listed from kvl's menu (started with the defaults changed by
// also, which each listing's settings get too), quit at the end: the
// document in the disk file.
std::string listRun(const RunOfListings& run, Kvl& kvl, const std::function<void(ListingSettings&)>& also = {});

// The golden documents of one case in both frames: the classic frame's in
// tests/golden/NAME, the Dsc frame's in tests/golden/dsc/NAME; and the same
// ink in both.
void expectFrameGoldens(const std::string& name, const std::function<std::string(DocumentFrame)>& make);

std::string readFile(const std::string& path);
std::string goldenPath(const std::string& name);
// Compares with a golden document; KVL_UPDATE_GOLDEN=1 rewrites it instead.
void expectGolden(const std::string& name, const std::string& actual);

constexpr int ClosedStream = -2;

// Where a started program's standard streams go. Paths are opened for
// reading (in) or writing (out, err); err empty: where out goes.
struct ProcessStreams {
  std::string in = "/dev/null";
  std::string out = "/dev/null";
  std::string err = "/dev/null";
  int outFd = -1;       // when 0 or more: standard output, instead of out; ClosedStream: none
  bool append = false;  // out is appended to, not emptied
  int inFd = -1;        // when 0 or more: standard input, instead of in
  bool ownGroup = false;  // the program leads a process group of its own
};

// Starts the program argv[0] (a path) in cwd (empty: here) with env as its
// whole environment. -1 when it cannot start.
pid_t spawnProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const ProcessStreams& streams, const std::string& cwd = "");
// This process's environment without SOURCE_DATE_EPOCH, KVL_*, the locale
// variables, PAPERSIZE, PAPERCONF and those extra sets, then LC_ALL=C and
// KVL_INPUT_ENCODING=bytes unless extra names a locale variable (the
// encoding too unless extra names it), PAPERSIZE=letter unless it names
// PAPERSIZE or PAPERCONF, then extra. Fontconfig finds no fonts
// (FONTCONFIG_FILE names an empty configuration) unless extra names
// FONTCONFIG_FILE, as systemFontconfig() does.
std::vector<std::string> testEnvironment(const std::vector<std::string>& extra = {});
// The entry that gives a run the system's fontconfig, and so its fallback fonts.
std::string systemFontconfig();

// The built kvl in a working directory, with extra environment entries.
struct BinaryRun {
  int exitCode = -1;    // -1 when ended by a signal
  int signal = 0;
  std::string out;      // empty when standard output went to stdoutFd
  std::string err;
};
// input is standard input; stdoutFd, when 0 or more, is standard output
// (ClosedStream: it starts closed).
// Nothing is written into cwd but what kvl writes there.
BinaryRun runBinary(const std::vector<std::string>& args, const std::string& cwd,
                    const std::vector<std::string>& env = {}, const std::string& input = "", int stdoutFd = -1);

// Where runBinary's standard streams are, besides files.
struct BinaryStreams {
  bool inputPipe = false;   // input comes through a pipe (at most 64 KB), not a file
  bool outputPipe = false;  // standard output is a pipe, read to its end
  int inFd = -1;            // when 0 or more: standard input (a terminal, say)
  int outFd = -1;           // when 0 or more: standard output
};
BinaryRun runBinary(const std::vector<std::string>& args, const std::string& cwd, const std::vector<std::string>& env,
                    const std::string& input, const BinaryStreams& streams);

// SOURCE_DATE_EPOCH for the fake clock's instant, Mon 12 Mar 1990 09:05:30 UTC.
inline const std::string FixedEpoch = "SOURCE_DATE_EPOCH=637232730";

// Listings in one document, made in process: each a file's content and
// the settings it is listed with (the defaults changed by adjust; the first
// job's start the document). Returns the finished document.
struct Job {
  std::string content;
  std::function<void(ListingSettings&)> adjust;
};
std::string documentOf(const std::vector<Job>& jobs);

// A shell command's exit status (-1 when it did not end normally) and what
// it wrote on standard output and standard error.
struct ShellRun {
  int status = -1;
  std::string output;
};
ShellRun runShell(const std::string& command);
// Whether every one of the programs is on PATH.
bool haveTools(const std::vector<std::string>& programs);

// Whether Ghostscript is installed; tests that render skip without it.
bool haveGhostscript();
// "-dNOEPS " for a classic frame's document, whose first line Ghostscript
// takes for an EPS file's; "" for any other.
std::string epsOff(const std::string& document);
// Renders document with Ghostscript to no device; "" when it printed, else
// what Ghostscript said.
std::string ghostscriptErrors(const std::string& document);

// A document rendered by Ghostscript, page by page.
struct RenderedPages {
  std::string errors;              // "" when Ghostscript printed it without complaint
  std::vector<std::string> pages;  // each page's image (grey, 36 dpi) or text
};
RenderedPages renderImages(const std::string& document);
RenderedPages renderText(const std::string& document);

}  // namespace kvl::testing
