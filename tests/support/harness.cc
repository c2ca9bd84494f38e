#include "support/harness.h"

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

extern char** environ;

namespace kvl::testing {

ScopedTempDir::ScopedTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kvl-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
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
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void ScopedTempDir::write(const std::string& name, const std::string& content) const {
  std::ofstream(path_ + "/" + name, std::ios::binary) << content;
}

std::string ScopedTempDir::read(const std::string& name) const { return readFile(path_ + "/" + name); }

ProgramExit Kvl::run(const std::vector<std::string>& args) { return runKvl(app, args); }

void Kvl::start(const std::function<void(ListingSettings&)>& adjust) {
  applyDefaults(app.settings);
  if (adjust) adjust(app.settings);
  refreshMetrics(app.settings);
  app.document.start(app.settings);
}

void Kvl::list(const std::string& name) {
  app.settings.fileName = name;
  handleMenuKey(app, 'G');
}

ProgramExit Kvl::quit() {
  try {
    kvl::quit(app);
  } catch (const ProgramExit& end) {
    return end;
  }
}

const std::string& Kvl::disk() {
  app.document.flush();
  return targets.disk;
}

std::string listing(const std::string& content, std::vector<std::string> options, const std::string& name) {
  ScopedTempDir dir;
  dir.write(name, content);
  Kvl kvl;
  options.push_back("-G");
  options.push_back(name);
  const ProgramExit end = kvl.run(options);
  EXPECT_EQ(end.code, 0) << end.message;
  return kvl.targets.disk;
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string crlfText(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string documentHeader() {
  return crlf({"%!PS-Adobe-2.0 EPSF-1.2", "%%BeginDocument: KVL ASCII-to-Postscript Conversion",
               "%%Title: KVL generated file", "%%Creator: KVL version " + std::string(Version), "%%BoundingBox: (atend)",
               "%%DocumentFonts: (atend)", "%%CreationDate: Mon 12 Mar 1990   09:05:30", "%%Pages: 1",
               "%%EndComments", "%%EndProlog", std::string("% ") + MakerNotice});
}

std::string defaultTrailer(const std::vector<std::string>& fonts) {
  std::vector<std::string> lines = {"%%Trailer", "%%BoundingBox: 0 0 612 792", "%%DocumentFonts:"};
  for (const std::string& f : fonts) lines.push_back("%%+ " + f);
  lines.insert(lines.end(), {"%%EOF", "%%EndDocument", "\x04"});
  return crlf(lines);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string goldenPath(const std::string& name) { return std::string(KVL_TEST_DATA) + "/golden/" + name; }

void expectGolden(const std::string& name, const std::string& actual) {
  const std::string path = goldenPath(name);
  if (const char* update = std::getenv("KVL_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(path)) << "missing golden file " << path;
  EXPECT_EQ(readFile(path), actual) << "differs from " << path;
}

pid_t spawnProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const ProcessStreams& streams, const std::string& cwd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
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
  if (streams.err.empty() && streams.outFd != ClosedStream) posix_spawn_file_actions_adddup2(&actions, 1, 2);
  else posix_spawn_file_actions_addopen(&actions, 2, streams.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::vector<std::string> argStore = argv, envStore = env;
  std::vector<char*> args, envp;
  for (auto& a : argStore) args.push_back(a.data());
  for (auto& e : envStore) envp.push_back(e.data());
  args.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (streams.ownGroup) {
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  }
  pid_t pid = -1;
  if (posix_spawn(&pid, argStore[0].c_str(), &actions, &attributes, args.data(), envp.data()) != 0) pid = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

std::vector<std::string> testEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.starts_with("SOURCE_DATE_EPOCH=") || entry.starts_with("KVL_")) continue;
    env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

BinaryRun runBinary(const std::vector<std::string>& args, const std::string& cwd,
                    const std::vector<std::string>& env, const std::string& input, int stdoutFd) {
  // The streams are kept beside the test, not in cwd, which may be read-only.
  std::string captures = (std::filesystem::temp_directory_path() / "kvl-run-XXXXXX").string();
  if (mkdtemp(captures.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  ProcessStreams streams{captures + "/in", captures + "/out", captures + "/err", stdoutFd};
  std::ofstream(streams.in, std::ios::binary) << input;
  std::vector<std::string> argv = {KVL_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  BinaryRun result;
  const pid_t pid = spawnProcess(argv, testEnvironment(env), streams, cwd);
  if (pid > 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.out = readFile(streams.out);
    result.err = readFile(streams.err);
  }
  std::filesystem::remove_all(captures);
  return result;
}

std::string documentOf(const std::vector<Job>& jobs) {
  ScopedTempDir dir;
  Kvl kvl;
  ListingSettings& s = kvl.app.settings;
  kvl.start(jobs.empty() ? std::function<void(ListingSettings&)>() : jobs.front().adjust);
  int n = 0;
  for (const Job& job : jobs) {
    const std::string name = "F" + std::to_string(++n) + ".TXT";
    dir.write(name, job.content);
    applyDefaults(s);
    job.adjust(s);
    refreshMetrics(s);
    kvl.list(name);
  }
  kvl.quit();
  return kvl.targets.disk;
}

std::string shellOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  const int status = pclose(pipe);
  if (status != 0) out += "\n[exit status " + std::to_string(status) + "]";
  return out;
}

bool haveGhostscript() { return std::system("gs --version >/dev/null 2>&1") == 0; }

std::string ghostscriptErrors(const std::string& document) {
  ScopedTempDir dir;
  dir.write("doc.ps", document);
  const int status = std::system(
      "gs -q -dNOEPS -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage doc.ps >gs.log 2>&1 </dev/null");
  if (status == 0) return "";
  const std::string log = dir.read("gs.log");
  return log.empty() ? "gs failed without a message" : log;
}

}  // namespace kvl::testing
