// kvl(1): renders without any groff warning (-ww) and documents every
// option of the help screen, every environment variable and every exit code.
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

#include "control/command_line.h"
#include "os/program_exit.h"
#include "support/harness.h"

namespace kvl::testing {
namespace {

const std::string ManPage = std::string(KVL_TEST_DATA) + "/../doc/kvl.1";

struct Rendered {
  int status = -1;
  std::string text;
  std::string warnings;
};

Rendered renderManPage() {
  ScopedTempDir dir;
  const std::string command = "MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings=w -l '" + ManPage + "' 2>'" + dir.path() + "/err'";
  Rendered r;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.text.append(buffer, n);
    r.status = pclose(pipe);
  }
  r.warnings = dir.read("err");
  return r;
}

// The rendered lines that start an indented list item with tag.
bool hasItem(const std::string& text, const std::string& tag) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("       " + tag) && !line.starts_with("        ")) return true;
  }
  return false;
}

class ManPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/man", X_OK) != 0) GTEST_SKIP() << "man (man-db) is not installed";
  }
};

TEST_F(ManPageTest, RendersWithoutWarnings) {
  const Rendered r = renderManPage();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.warnings, "");
  // The README sends its readers to the sections past OPTIONS by name.
  for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "MENU KEYS", "TERMINAL", "INPUT",
                              "INPUT ENCODINGS", "OUTPUT", "PAGE LAYOUT", "PDF", "PRINTING", "FONTS", "FILES", "ENVIRONMENT",
                              "EXIT STATUS", "DIAGNOSTICS", "SIGNALS", "EXAMPLES", "NOTES"})
    EXPECT_NE(r.text.find(std::string("\n") + section + "\n"), std::string::npos) << section;
}

// Every option of the help screen has an item of its own; "-5=2" and
// "-foobar", which do nothing as written, are named where their item says so.
TEST_F(ManPageTest, ListsEveryHelpScreenOption) {
  const Rendered r = renderManPage();
  // A line may name several options, a blank apart, before its text.
  for (std::size_t i = 4; i < HelpLines.size(); ++i) {
    std::istringstream words(std::string(HelpLines[i].substr(5, HelpLines[i].find("  ", 5) - 5)));
    for (std::string word; words >> word;) {
      const std::size_t equals = word.find('=');
      const std::string tag = word == "-5=2" ? "-5" : word == "-foobar" ? "file" : word.substr(0, equals + 1);
      EXPECT_TRUE(hasItem(r.text, tag)) << word;
      if (tag != word.substr(0, equals + 1)) {
        EXPECT_NE(r.text.find(word), std::string::npos) << word;
      }
    }
  }
  for (const char* env : {"SOURCE_DATE_EPOCH", "PRINTER", "CUPS_SERVER", "KVL_PRINT_COMMAND", "TMPDIR", "TERM", "LC_ALL",
                          "KVL_INPUT_ENCODING", "KVL_COMPAT", "KVL_PDF_THREADS"})
    EXPECT_TRUE(hasItem(r.text, env)) << env;
  for (int code : {exitcode::Ok, exitcode::NotListable, exitcode::NoRoom, exitcode::ReadFailure,
                   exitcode::WriteFailure, exitcode::OpenFailure, exitcode::EndOfInput, exitcode::BadSetting,
                   exitcode::DumbTerminal,
                   exitcode::PrinterFailure})
    EXPECT_TRUE(hasItem(r.text, std::to_string(code) + " ")) << code;
}

}  // namespace
}  // namespace kvl::testing
