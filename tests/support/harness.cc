/*
 * Runs kvl for the tests in two ways, in process on the in-memory services or as the built binary
 * in a child process, and checks what comes out. The in-process helpers enter a temporary
 * directory, write the input files there, drive a Kvl through its menu or command line and return
 * the memory disk's text once the program has quit. The binary's path goes from an environment
 * stripped of the machine's settings, through a spawned child with redirected streams, to the
 * collected exit status and output. The results are compared with golden files or rendered by
 * Ghostscript. The working directory belongs to the whole process, so nested temporary directories
 * have to end in reverse order.
 */
#include "support/harness.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "control/program.h"
#include "control/menu.h"
#include "settings/version.h"
#include "support/listings.h"

// POSIX leaves this declaration to the program; testEnvironment walks the array up to its null
// entry.
extern char** environ;

namespace kvl::testing {

ScopedTempDir::ScopedTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kvl-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real name only after this call.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  // Read before the change of directory; otherwise the destructor would go back to the very
  // directory it removes.
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
  // Undo any permission a test took away, so that everything can go.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  // The iterator above visits what path_ contains but not path_ itself, and removing entries needs
  // write and search permission on the directory that holds them.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void ScopedTempDir::write(const std::string& name, const std::string& content) const {
  // The unnamed stream closes at the end of the statement, so the content is in the file before a
  // program is run on it. Binary mode keeps CR LF as given.
  std::ofstream(path_ + "/" + name, std::ios::binary) << content;
}

std::string ScopedTempDir::read(const std::string& name) const { return readFile(path_ + "/" + name); }

ProgramExit Kvl::run(const std::vector<std::string>& args) { return runKvl(app, args); }

void Kvl::start(const std::function<void(ListingSettings&)>& adjust) {
  // Defaults, then adjust, then the document: start must see the settings as adjusted. An empty
  // adjust leaves the defaults.
  applyDefaults(app.settings);
  if (adjust) adjust(app.settings);
  app.document.start(app.settings);
}

void Kvl::list(const std::string& name) {
  app.settings.fileName = name;
  handleMenuKey(app, 'G');
}

ProgramExit Kvl::quit() {
  try {
    // The qualifier is needed, since a plain quit here would name this member. kvl::quit ends by
    // throwing ProgramExit, which becomes the return value; nothing follows the try block, so it
    // must not return normally.
    kvl::quit(app);
  } catch (const ProgramExit& end) {
    return end;
  }
}

const std::string& Kvl::disk() {
  app.document.flush();
  return targets.disk;
}

std::string listing(const std::string& content, std::vector<std::string> options, const std::string& name,
                    DocumentFrame frame) {
  // Made before the run, so that the bare file name on the command line is found in the working
  // directory.
  ScopedTempDir dir;
  dir.write(name, content);
  Kvl kvl(frame);
  kvl.app.commandLineRules = CommandLineRules::Classic;
  options.push_back("-G");
  options.push_back(name);
  const ProgramExit end = kvl.run(options);
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; after a
  // failure the document is still returned as far as it got.
  EXPECT_EQ(end.code, 0) << end.message;
  return kvl.targets.disk;
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string numberedLines(int count, const std::string& prefix) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += prefix + std::to_string(i) + "\r\n";
  return text;
}

// Each "\n" gets a CR whatever stands before it, so text must come with bare line feeds: "a\nb"
// becomes "a\r\nb", but "a\r\n" would become "a\r\r\n".
std::string crlfText(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The date is that of FixedClock, so this matches only documents made at that instant; the version
// follows the build.
std::string classicHeader() {
  return crlf({"%!PS-Adobe-2.0 EPSF-1.2", "%%BeginDocument: KVL ASCII-to-Postscript Conversion",
               "%%Title: KVL generated file", "%%Creator: KVL version " + std::string(Version), "%%BoundingBox: (atend)",
               "%%DocumentFonts: (atend)", "%%CreationDate: Mon 12 Mar 1990   09:05:30", "%%Pages: 1",
               "%%EndComments", "%%EndProlog", std::string("% ") + MakerNotice});
}

std::string classicTrailer(const std::vector<std::string>& fonts) {
  std::vector<std::string> lines = {"%%Trailer", "%%BoundingBox: 0 0 612 792", "%%DocumentFonts:"};
  for (const std::string& f : fonts) lines.push_back("%%+ " + f);
  // The last line is the single byte 4, and crlf puts CR LF after it as after the others.
  lines.insert(lines.end(), {"%%EOF", "%%EndDocument", "\x04"});
  return crlf(lines);
}

// An empty title has two effects: a placeholder stands in %%Title, and the font and copies
// definitions are left out of the setup. The "[{" and "} stopped cleartomark" lines around the
// page size catch a PostScript error in setpagedevice and clear what it left on the stack.
std::string dscHeader(const std::string& title, const std::string& normalFont, const std::string& boldFont) {
  return crlf({"%!PS-Adobe-3.0", "%%Title: " + (title.empty() ? std::string("kvl document without listings") : title),
               "%%Creator: kvl " + std::string(Version), "%%CreationDate: Mon 12 Mar 1990   09:05:30",
               "%%BoundingBox: 0 0 612 792", "%%DocumentMedia: Letter 612 792 0 () ()", "%%Orientation: (atend)",
               "%%DocumentNeededResources: (atend)", "%%Pages: (atend)", "%%EndComments", "%%BeginProlog",
               "/m {moveto} def", "/s {show} def", "%%EndProlog", "%%BeginSetup", "[{", "%%BeginFeature: *PageSize Letter",
               "<< /PageSize [612 792] >> setpagedevice", "%%EndFeature", "} stopped cleartomark"}) +
         (title.empty() ? "" : crlf({"/normalfont {/" + normalFont + " findfont 12  scalefont setfont} def",
                                     "/boldfont {/" + boldFont + " findfont 12  scalefont setfont} def", "/#copies 1 def"})) +
         crlf({"%%EndSetup"});
}

// The first font shares the line of the resources comment and the others follow on "%%+" lines;
// without fonts, or with an empty orientation, that comment is left out altogether.
std::string dscTrailer(int pages, const std::vector<std::string>& fonts, const std::string& orientation) {
  std::vector<std::string> lines = {"%%Trailer", "%%Pages: " + std::to_string(pages)};
  if (!orientation.empty()) lines.push_back("%%Orientation: " + orientation);
  for (std::size_t i = 0; i < fonts.size(); ++i)
    lines.push_back((i == 0 ? "%%DocumentNeededResources: font " : "%%+ font ") + fonts[i]);
  lines.push_back("%%EOF");
  return crlf(lines);
}

// Lambdas without captures, so that they convert to the plain function pointer SettingsChange.
// randomRun picks by index: adding, removing or moving an entry changes which run a given seed
// yields.
const std::vector<SettingsChange> VariedSettings = {
    [](ListingSettings&) {},
    [](ListingSettings& s) { s.pageFormat = PageFormat::Landscape; },
    [](ListingSettings& s) { s.normalFont = 3; s.boldFont = 3; },
    [](ListingSettings& s) { s.normalFont = 19; s.boldFont = 22; s.copies = 3; },
    [](ListingSettings& s) { s.lineSpacing = 40; s.topBlankLines = 0; },
    [](ListingSettings& s) { s.lineSpacing = 40; s.fontSize = 1200; },
    [](ListingSettings& s) { s.pageFeed = Toggle::Off; },
    [](ListingSettings& s) { s.headerLine = Toggle::Off; s.bottomBlankLines = 50; },
    [](ListingSettings& s) { s.autoMargins = Toggle::On; s.pageFormat = PageFormat::Landscape; s.lineSpacing = 30; },
};

// The order of the draws is part of the result: encoding, number of listings, then text and
// settings for each. Plain remainders are used on mt19937, whose sequence the standard fixes,
// whereas the results of the library's distributions may differ between implementations.
RunOfListings randomRun(std::mt19937& random) {
  constexpr InputEncoding Encodings[] = {InputEncoding::Bytes, InputEncoding::Utf8, InputEncoding::Latin1,
                                         InputEncoding::Cp1252};
  RunOfListings run;
  run.encoding = Encodings[random() % std::size(Encodings)];
  run.listings.resize(1 + random() % 3);
  for (auto& [text, change] : run.listings) {
    // The size asked for is 0 to 3999, so an empty listing can be asked for too.
    text = generatedText(random, random() % 4000);
    change = VariedSettings[random() % VariedSettings.size()];
  }
  return run;
}

std::string listRun(const RunOfListings& run, Kvl& kvl, const std::function<void(ListingSettings&)>& also) {
  ScopedTempDir dir;
  kvl.start(also);
  for (std::size_t i = 0; i < run.listings.size(); ++i) {
    const std::string name = "F" + std::to_string(i) + ".TXT";
    dir.write(name, run.listings[i].first);
    // Back to the defaults before each listing, so that one listing's changes do not reach the
    // next. The order then decides who wins: the run's encoding overrides what also set, and the
    // listing's own change overrides both.
    applyDefaults(kvl.app.settings);
    if (also) also(kvl.app.settings);
    kvl.app.settings.inputEncoding = run.encoding;  // one for the whole run
    run.listings[i].second(kvl.app.settings);
    kvl.list(name);
  }
  // The disk text is read only after quitting, which completes the document.
  EXPECT_EQ(kvl.quit().code, 0);
  return kvl.targets.disk;
}

void expectFrameGoldens(const std::string& name, const std::function<std::string(DocumentFrame)>& make) {
  // The standard frame's listings follow the sound layout rules, the
  // classic one's kvl 2.13's: their ink differs where the rules do (the
  // frames alone draw the same: BothFramesDrawTheSameOnGeneratedListings).
  const std::string classic = make(DocumentFrame::Classic), dsc = make(DocumentFrame::Dsc);
  // A failed ASSERT in expectGolden leaves only that function, so the Dsc document is checked even
  // when the classic golden is missing.
  expectGolden(name, classic);
  expectGolden("dsc/" + name, dsc);
}

// A file that cannot be opened reads as "", the same as an empty one; a caller that must tell them
// apart has to check for the file first.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string goldenPath(const std::string& name) { return std::string(KVL_TEST_DATA) + "/golden/" + name; }

void expectGolden(const std::string& name, const std::string& actual) {
  const std::string path = goldenPath(name);
  // Only the exact value "1" rewrites. The return skips the comparison, so a test passes in this
  // mode whatever it produced.
  if (const char* update = std::getenv("KVL_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  // Checked first because readFile gives "" for a missing file, which would equal an empty
  // document.
  ASSERT_TRUE(std::filesystem::exists(path)) << "missing golden file " << path;
  EXPECT_EQ(readFile(path), actual) << "differs from " << path;
}

// The child carries out the file actions in the order they are added here: input, output, error,
// then the directory. The caller must wait for the returned process.
pid_t spawnProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const ProcessStreams& streams, const std::string& cwd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 leaves close-on-exec off on the copy, so a pipe end opened with O_CLOEXEC survives in the
  // child as its standard stream only.
  if (streams.inFd >= 0) posix_spawn_file_actions_adddup2(&actions, streams.inFd, 0);
  else posix_spawn_file_actions_addopen(&actions, 0, streams.in.c_str(), O_RDONLY, 0);
  if (streams.outFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, streams.outFd, 1);
  } else if (streams.outFd == ClosedStream) {
    posix_spawn_file_actions_addclose(&actions, 1);
  } else {
    const int mode = O_WRONLY | O_CREAT | (streams.append ? O_APPEND : O_TRUNC);
    posix_spawn_file_actions_addopen(&actions, 1, streams.out.c_str(), mode, 0644);
  }
  // Descriptor 1 is already in place here, so error follows output wherever it went. With
  // ClosedStream there is no descriptor 1 to copy, and err must name a file.
  if (streams.err.empty() && streams.outFd != ClosedStream) posix_spawn_file_actions_adddup2(&actions, 1, 2);
  else posix_spawn_file_actions_addopen(&actions, 2, streams.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Added last, so relative stream paths are opened from the caller's directory, not from cwd.
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  // posix_spawn wants arrays of writable char pointers ended by a null. The pointers below point
  // into these copies, which must not change until the call is done.
  std::vector<std::string> argStore = argv, envStore = env;
  std::vector<char*> args, envp;
  for (auto& a : argStore) args.push_back(a.data());
  for (auto& e : envStore) envp.push_back(e.data());
  args.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (streams.ownGroup) {
    // Group 0 means a new group numbered as the child's own process, so a signal to that group
    // does not reach the test.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  }
  pid_t pid = -1;
  // The error comes as the return value, not in errno, and pid is unspecified after a failure,
  // hence the reset to -1.
  if (posix_spawn(&pid, argStore[0].c_str(), &actions, &attributes, args.data(), envp.data()) != 0) pid = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

std::string systemFontconfig() {
  const char* file = std::getenv("FONTCONFIG_FILE");
  return std::string("FONTCONFIG_FILE=") + (file != nullptr && *file != '\0' ? file : "/etc/fonts/fonts.conf");
}

std::vector<std::string> testEnvironment(const std::vector<std::string>& extra) {
  auto isLocale = [](const std::string& entry) { return entry.starts_with("LC_") || entry.starts_with("LANG="); };
  auto isPaper = [](const std::string& entry) { return entry.starts_with("PAPERSIZE=") || entry.starts_with("PAPERCONF="); };
  std::vector<std::string> env;
  // A variable in extra replaces this process's: the first of a name wins.
  const auto replaced = [&](const std::string& entry) {
    // Names are compared with their "=", so "PATH=x" in extra drops PATH but not PATHS. An extra
    // without "=" replaces nothing.
    return std::any_of(extra.begin(), extra.end(), [&](const std::string& e) {
      const std::size_t equals = e.find('=');
      return equals != std::string::npos && entry.starts_with(e.substr(0, equals + 1));
    });
  };
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.starts_with("SOURCE_DATE_EPOCH=") || entry.starts_with("KVL_") || isLocale(entry) || isPaper(entry) ||
        replaced(entry))
      continue;
    env.push_back(entry);
  }
  // The C locale unless the test names one; and, unless the test names a
  // locale or an encoding, the bytes as they are, which the documents made
  // in process list (the C locale alone reads UTF-8).
  const bool encodingNamed = std::any_of(extra.begin(), extra.end(), [](const std::string& e) {
    return e.starts_with(std::string(InputEncodingVariable) + "=");
  });
  // LC_ALL would override a LANG or LC_ variable from the test, so it is added only when extra has
  // none. With just the encoding in extra, LC_ALL=C is added but not the bytes entry; with LANG=C
  // in extra, neither is.
  if (std::none_of(extra.begin(), extra.end(), isLocale)) {
    env.push_back("LC_ALL=C");
    if (!encodingNamed) env.push_back(std::string(InputEncodingVariable) + "=bytes");
  }
  // No fallback fonts, whose glyphs differ from machine to machine, unless
  // the test asks for the system's.
  const auto isFontconfig = [](const std::string& e) { return e.starts_with("FONTCONFIG_FILE="); };
  // This process's own entry always goes, so the child sees either the one from extra or the empty
  // configuration.
  std::erase_if(env, isFontconfig);
  if (std::none_of(extra.begin(), extra.end(), isFontconfig))
    env.push_back("FONTCONFIG_FILE=" + std::string(KVL_TEST_DATA) + "/support/no-fonts.conf");
  // Letter, whatever this machine's paper, unless the test says where the paper comes from.
  if (std::none_of(extra.begin(), extra.end(), isPaper)) env.push_back("PAPERSIZE=letter");
  // No entry added before has a name that extra sets, so its place at the end does not let an
  // earlier value win.
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

BinaryRun runBinary(const std::vector<std::string>& args, const std::string& cwd,
                    const std::vector<std::string>& env, const std::string& input, int stdoutFd) {
  return runBinary(args, cwd, env, input, BinaryStreams{.outFd = stdoutFd});
}

BinaryRun runBinary(const std::vector<std::string>& args, const std::string& cwd, const std::vector<std::string>& env,
                    const std::string& input, const BinaryStreams& how) {
  // The streams are kept beside the test, not in cwd, which may be read-only.
  std::string captures = (std::filesystem::temp_directory_path() / "kvl-run-XXXXXX").string();
  if (mkdtemp(captures.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  ProcessStreams streams{captures + "/in", captures + "/out", captures + "/err", how.outFd};
  streams.inFd = how.inFd;
  int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1};
  if (how.inputPipe) {
    if (pipe2(inPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // The whole input is written before the child exists to read it, so it must fit in the pipe's
    // buffer.
    if (write(inPipe[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
      throw std::runtime_error("input larger than a pipe holds");
    // With the writing end closed, the child meets the end of input after the last byte.
    close(inPipe[1]);
    streams.inFd = inPipe[0];
  } else {
    std::ofstream(streams.in, std::ios::binary) << input;
  }
  if (how.outputPipe) {
    if (pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    streams.outFd = outPipe[1];
  }
  std::vector<std::string> argv = {KVL_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  BinaryRun result;
  const pid_t pid = spawnProcess(argv, testEnvironment(env), streams, cwd);
  if (inPipe[0] >= 0) close(inPipe[0]);
  // The parent's copy of the writing end must go, or the read loop below would never see the end
  // of the output.
  if (outPipe[1] >= 0) close(outPipe[1]);
  std::string piped;
  if (outPipe[0] >= 0) {
    char block[65536];
    // Read to the end before waitpid: a child blocked on a full pipe would never exit. An
    // interrupted read is tried again; any other error ends the loop.
    for (ssize_t n; (n = read(outPipe[0], block, sizeof block)) != 0;) {
      if (n > 0) piped.append(block, static_cast<std::size_t>(n));
      else if (errno != EINTR) break;
    }
    close(outPipe[0]);
  }
  // When the program could not start, exitCode stays -1 and signal 0; a program ended by a signal
  // has -1 with the signal's number.
  if (pid > 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    // If output went to a caller's descriptor or was closed, the capture file was never made and
    // this reads as "".
    result.out = how.outputPipe ? piped : readFile(streams.out);
    result.err = readFile(streams.err);
  }
  std::filesystem::remove_all(captures);
  return result;
}

std::string documentOf(const std::vector<Job>& jobs) {
  ScopedTempDir dir;
  Kvl kvl;
  ListingSettings& s = kvl.app.settings;
  // The first job's adjust runs twice, here for the document's start and again in the loop after
  // the defaults are restored. An empty job list still gives a document, one without listings. In
  // the loop adjust is called unchecked, so each job must have one.
  kvl.start(jobs.empty() ? std::function<void(ListingSettings&)>() : jobs.front().adjust);
  int n = 0;
  for (const Job& job : jobs) {
    const std::string name = "F" + std::to_string(++n) + ".TXT";
    dir.write(name, job.content);
    applyDefaults(s);
    job.adjust(s);
    kvl.list(name);
  }
  kvl.quit();
  return kvl.targets.disk;
}

ShellRun runShell(const std::string& command) {
  ShellRun run;
  // The redirections are appended as text and so belong to the last simple command in it; the
  // callers here pass a single one.
  FILE* pipe = popen((command + " 2>&1 </dev/null").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The name goes between single quotes and so must not contain one. An empty list counts as
// present.
bool haveTools(const std::vector<std::string>& programs) {
  for (const std::string& program : programs)
    if (runShell("command -v '" + program + "'").status != 0) return false;
  return true;
}

namespace {
// Each page of document rendered by the Ghostscript device with options
// into a file of its own, read back in order.
RenderedPages renderPages(const std::string& document, const std::string& device) {
  RenderedPages r;
  // Also the working directory of the shell, so doc.ps and the page files need no path.
  const ScopedTempDir dir;
  dir.write("doc.ps", document);
  const ShellRun gs = runShell("gs -q " + epsOff(document) + "-dSAFER -dBATCH -dNOPAUSE " + device +
                               " -sOutputFile=page-%04d doc.ps");
  // A run that exits with 0 but prints "Error" counts as failed too. The pages it did render are
  // still collected.
  if (gs.status != 0 || gs.output.find("Error") != std::string::npos)
    r.errors = gs.output.empty() ? "gs failed without a message" : gs.output;
  // Ghostscript numbers its files from 1 without gaps, so the first missing name marks the end.
  for (int page = 1;; ++page) {
    char name[32];
    std::snprintf(name, sizeof name, "page-%04d", page);
    if (!std::filesystem::exists(dir.path() + "/" + name)) break;
    r.pages.push_back(dir.read(name));
  }
  return r;
}
}  // namespace

// 36 dots per inch is half a pixel per point: a Letter page of 612 by 792 points becomes 306 by
// 396 pixels, small enough to compare many.
RenderedPages renderImages(const std::string& document) { return renderPages(document, "-sDEVICE=pgmraw -r36"); }
RenderedPages renderText(const std::string& document) { return renderPages(document, "-sDEVICE=txtwrite"); }

std::string epsOff(const std::string& document) {
  // The option carries its own trailing space, so that it can be joined into a command line, where
  // "" adds nothing.
  return document.starts_with("%!PS-Adobe-2.0 EPSF") ? "-dNOEPS " : "";
}

bool haveGhostscript() { return std::system("gs --version >/dev/null 2>&1") == 0; }

std::string ghostscriptErrors(const std::string& document) {
  ScopedTempDir dir;
  dir.write("doc.ps", document);
  const int status = std::system(
      ("gs -q " + epsOff(document) + "-dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage doc.ps >gs.log 2>&1 </dev/null").c_str());
  // The exit status alone decides here, unlike in renderPages. Since "" means success, a failure
  // with an empty log needs a message of its own.
  if (status == 0) return "";
  const std::string log = dir.read("gs.log");
  return log.empty() ? "gs failed without a message" : log;
}

}  // namespace kvl::testing
