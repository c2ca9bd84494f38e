// The paper a run lists on, as the environment, the system's paper file
// and the locale say, and --paper= over them: the built program in a table
// of environments.
#include <clocale>
#include <filesystem>
#include <gtest/gtest.h>

#include "os/program_exit.h"
#include "os/system_paper.h"
#include "support/harness.h"

namespace kvl::testing {
namespace {

// Checks which paper a listing takes as PAPERSIZE, a paper file, the locale and --paper= agree,
// differ or are absent. One test runs the built program over a table of environments and looks for
// the paper's line in output.ps or the complaint on standard error. The other changes this
// process's own environment, calls systemPaperSources and compares what it gathered. Both ask
// first whether a locale is installed; asking sets LC_PAPER back to C, which the last assertion of
// the second test relies on.
bool localeInstalled(const char* name) {
  const bool installed = std::setlocale(LC_PAPER, name) != nullptr;
  std::setlocale(LC_PAPER, "C");
  return installed;
}

// German rows expect A4 and American ones Letter. As Letter is also the fallback, it is the German
// rows that show whether the locale was consulted at all.
constexpr const char* German = "de_DE.ISO-8859-1";
constexpr const char* American = "en_US.UTF-8";

TEST(PaperChoice, TheEnvironmentTheFileTheLocaleThenLetter) {
  ScopedTempDir dir;
  dir.write("A.TXT", "text\r\n");
  // The first name in a paper file counts: the comment, the blank line, the blanks around b5 and
  // the remark after it are passed over, and letter further down has no effect, so the listing is
  // 499 by 709 points.
  dir.write("b5", "# this machine's paper\n\n   b5   # ISO B5\nletter\n");
  dir.write("a4", "a4\n");
  dir.write("empty", "# nothing here\n");
  dir.write("typo", "a4paper\n");
  // No file called none is written, so it stands for a missing paper file, while empty exists but
  // names no paper. Both must fall through to the locale.
  const std::string b5 = "PAPERCONF=" + dir.path() + "/b5", a4 = "PAPERCONF=" + dir.path() + "/a4",
                    empty = "PAPERCONF=" + dir.path() + "/empty", typo = "PAPERCONF=" + dir.path() + "/typo",
                    none = "PAPERCONF=" + dir.path() + "/none";
  const std::string refusal = "is not a paper size; use one libpaper knows (paperconf -a lists them), such as letter, "
                              "a4, legal, a3 or a5\n";
  const struct {
    const char* what;
    std::vector<std::string> env, args;
    const char* locale;  // that the case needs installed, or nullptr
    // With exitCode 0 this is looked for in output.ps, otherwise it must equal the whole of
    // standard error. In the KVL_COMPAT=2.13 rows only --paper= moves the box off 612 by 792.
    std::string media;   // the header's line, the classic trailer's box, or the complaint
    int exitCode = 0;
  } cases[] = {
      {"PAPERSIZE", {"PAPERSIZE=letter"}, {}, nullptr, "%%DocumentMedia: Letter 612 792 0 () ()"},
      {"PAPERSIZE, any case", {"PAPERSIZE=A4"}, {}, nullptr, "%%DocumentMedia: A4 595 842 0 () ()"},
      {"PAPERSIZE, another paper", {"PAPERSIZE=a5"}, {}, nullptr, "%%DocumentMedia: A5 420 595 0 () ()"},
      {"--paper= wins", {"PAPERSIZE=a4"}, {"--paper=legal"}, nullptr, "%%DocumentMedia: Legal 612 1008 0 () ()"},
      {"PAPERCONF's file", {b5}, {}, nullptr, "%%DocumentMedia: B5 499 709 0 () ()"},
      {"PAPERSIZE before the file", {b5, "PAPERSIZE=executive"}, {}, nullptr,
       "%%DocumentMedia: Executive 522 756 0 () ()"},
      {"a PAPERSIZE naming a file is passed over", {a4, "PAPERSIZE=/etc/papersize"}, {}, nullptr,
       "%%DocumentMedia: A4 595 842 0 () ()"},
      {"the file before the locale", {a4, std::string("LC_ALL=") + American}, {}, American,
       "%%DocumentMedia: A4 595 842 0 () ()"},
      {"no file: a German locale", {none, std::string("LC_ALL=") + German}, {}, German,
       "%%DocumentMedia: A4 595 842 0 () ()"},
      {"a file naming nothing: LC_PAPER", {empty, std::string("LC_PAPER=") + German, "LANG=C"}, {}, German,
       "%%DocumentMedia: A4 595 842 0 () ()"},
      {"no file: a US locale", {none, std::string("LANG=") + American}, {}, American,
       "%%DocumentMedia: Letter 612 792 0 () ()"},
      {"no file, the C locale: Letter", {none, "LC_ALL=C"}, {}, nullptr, "%%DocumentMedia: Letter 612 792 0 () ()"},
      {"kvl 2.13 stays on Letter", {"PAPERSIZE=a4", "KVL_COMPAT=2.13"}, {}, nullptr, "%%BoundingBox: 0 0 612 792"},
      {"kvl 2.13, --paper=", {"PAPERSIZE=letter", "KVL_COMPAT=2.13"}, {"--paper=a4"}, nullptr,
       "%%BoundingBox: 0 0 595 842"},
      {"kvl 2.13 reads no paper", {"PAPERSIZE=a4paper", "KVL_COMPAT=2.13"}, {}, nullptr, "%%BoundingBox: 0 0 612 792"},
      {"an unknown PAPERSIZE", {"PAPERSIZE=a4paper"}, {}, nullptr, "kvl: PAPERSIZE: \"a4paper\" " + refusal,
       exitcode::BadSetting},
      {"an unknown name in the file", {typo}, {}, nullptr, "kvl: " + dir.path() + "/typo: \"a4paper\" " + refusal,
       exitcode::BadSetting},
      {"--paper= spares the unknown", {"PAPERSIZE=a4paper"}, {"--paper=a3"}, nullptr,
       "%%DocumentMedia: A3 842 1191 0 () ()"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.locale != nullptr && !localeInstalled(c.locale)) {
      std::cout << "skipped \"" << c.what << "\": the locale " << c.locale << " is not installed\n";
      continue;
    }
    // The rows share one directory, so a listing left by an earlier row would spoil the check
    // below that a refused run writes none.
    std::filesystem::remove(dir.path() + "/output.ps");
    std::vector<std::string> args = c.args, env = c.env;
    args.insert(args.end(), {"-G", "A.TXT"});
    env.push_back(FixedEpoch);
    const BinaryRun run = runBinary(args, dir.path(), env);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    if (c.exitCode != 0) {
      EXPECT_EQ(run.err, c.media);
      EXPECT_FALSE(std::filesystem::exists(dir.path() + "/output.ps"));
      continue;
    }
    EXPECT_EQ(run.err, "");
    // The added line end makes the match reach the end of the header line, so a longer line with
    // the same beginning does not pass.
    EXPECT_NE(dir.read("output.ps").find(c.media + "\r\n"), std::string::npos) << dir.read("output.ps").substr(0, 300);
  }
  // The help screen and the version need no paper.
  for (const char* request : {"--help", "--version"}) {
    // This PAPERSIZE ends a listing with BadSetting in the table above, so exit code 0 shows that
    // it is not judged for these requests.
    const BinaryRun run = runBinary({request}, dir.path(), {"PAPERSIZE=a4paper"});
    EXPECT_EQ(run.exitCode, 0) << request << run.err;
  }
}

// What main reads: PAPERSIZE unless it is empty or names a file, the file
// PAPERCONF names (one with a "/") or else the system's file, its text, and
// the locale's paper only when neither names one.
TEST(PaperChoice, WhatTheSystemHolds) {
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  };
  std::vector<Saved> saved;
  for (const char* name : {"PAPERSIZE", "PAPERCONF", "LC_ALL", "LC_PAPER", "LANG"}) {
    const char* value = std::getenv(name);
    // The value is copied at once, since a later setenv or unsetenv may invalidate the pointer
    // from getenv. An unset variable becomes nullopt, distinct from an empty one.
    saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
  }
  // The destructor also runs if the test is left early, and it removes a variable that was unset
  // before instead of leaving it empty. Being declared after saved, it is destroyed first, while
  // its reference still holds.
  struct Restore {
    std::vector<Saved>& saved;
    ~Restore() {
      for (const Saved& s : saved) s.value ? setenv(s.name, s.value->c_str(), 1) : unsetenv(s.name);
    }
  } restore{saved};
  ScopedTempDir dir;
  dir.write("papersize", "# the system's\na4\n");
  dir.write("mine", "legal\n");
  const std::string system = dir.path() + "/papersize", mine = dir.path() + "/mine";
  const struct {
    std::vector<std::pair<const char*, std::string>> env;
    const char* systemFile;
    std::optional<std::string> variable;
    // Expected even when PAPERSIZE has settled the paper or the file does not exist; fileText is
    // then nullopt.
    std::string fileName;
    std::optional<std::string> fileText;
    bool locale;
  } cases[] = {
      {{{"PAPERSIZE", "a5"}}, system.c_str(), "a5", system, std::nullopt, false},
      {{{"PAPERSIZE", ""}}, system.c_str(), std::nullopt, system, "# the system's\na4\n", false},
      {{{"PAPERSIZE", "/etc/papersize"}, {"PAPERCONF", mine}}, system.c_str(), std::nullopt, mine, "legal\n", false},
      {{{"PAPERCONF", "mine"}}, system.c_str(), std::nullopt, system, "# the system's\na4\n", false},
      {{{"LC_ALL", German}}, "/nonexistent/papersize", std::nullopt, "/nonexistent/papersize", std::nullopt,
       localeInstalled(German)},
      {{{"LC_ALL", "C"}}, "/nonexistent/papersize", std::nullopt, "/nonexistent/papersize", std::nullopt, false},
  };
  for (const auto& c : cases) {
    // Clearing all five names keeps both the caller's environment and the previous row out of this
    // one.
    for (const Saved& s : saved) unsetenv(s.name);
    for (const auto& [name, value] : c.env) setenv(name, value.c_str(), 1);
    SCOPED_TRACE(c.fileName + (c.variable ? " " + *c.variable : ""));
    const PaperSources sources = systemPaperSources(c.systemFile);
    EXPECT_EQ(sources.variable, c.variable);
    EXPECT_EQ(sources.fileName, c.fileName);
    EXPECT_EQ(sources.fileText, c.fileText);
    EXPECT_EQ(sources.localeMillimetres.has_value(), c.locale);
    if (c.locale) {
      // A4 as width and height in millimetres, where the listing's header gives points, 595 by
      // 842.
      EXPECT_EQ(sources.localeMillimetres, (std::pair<int, int>{210, 297}));
    }
  }
  // The process's own locale is left as it was.
  EXPECT_STREQ(std::setlocale(LC_PAPER, nullptr), "C");
}

}  // namespace
}  // namespace kvl::testing
