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

// Every option of the help screen has an item of its own, with each
// spelling the line shows; "foobar" is the file item's, "-5=2" the -5 item's.
TEST_F(ManPageTest, ListsEveryHelpScreenOption) {
  const Rendered r = renderManPage();
  const std::vector<std::string_view>& lines = helpLines(CommandLineRules::Strict);
  for (std::size_t i = 4; i < lines.size(); ++i) {
    const std::string words(lines[i].substr(5, lines[i].find("  ", 5) - 5));
    const std::string first = words.substr(0, words.find_first_of(", "));
    const std::size_t equals = first.find('=');
    const std::string tag = first == "foobar" ? "file" : first == "-h" ? "?" : first == "-5=2" ? "-5"
                            : equals == std::string::npos ? first : first.substr(0, equals + 1);
    EXPECT_TRUE(hasItem(r.text, tag)) << words;
    if (equals == std::string::npos) {
      EXPECT_NE(r.text.find(first), std::string::npos) << words;
    }
  }
  // No word runs into the next (a closing mark set as ".BR X );").
  EXPECT_EQ(r.text.find(");fonts"), std::string::npos);
  EXPECT_EQ(r.text.find("(in a PDF, see PDF);"), std::string::npos);
  for (const char* env : {"SOURCE_DATE_EPOCH", "PRINTER", "CUPS_SERVER", "KVL_PRINT_COMMAND", "TMPDIR", "TERM", "LC_ALL",
                          "KVL_INPUT_ENCODING", "KVL_COMPAT", "KVL_PDF_THREADS", "PAPERSIZE", "PAPERCONF"})
    EXPECT_TRUE(hasItem(r.text, env)) << env;
  // A print command of one's own through lp keeps the job's title.
  int ownLp = 0;
  for (std::size_t at = 0; (at = r.text.find("KVL_PRINT_COMMAND='lp ", at)) != std::string::npos; ++ownLp) {
    at += 22;
    const std::string command = r.text.substr(at, r.text.find('\'', at) - at);
    std::string joined;  // lines the rendering broke, joined again
    std::istringstream words(command);
    for (std::string word; words >> word;) {
      // A word hyphenated at the end of a line is one word.
      if (const bool broken = joined.ends_with("\u2010"); broken) joined.resize(joined.size() - 3), joined += word;
      else joined += (joined.empty() ? "" : " ") + word;
    }
    EXPECT_TRUE(joined.ends_with("-t \"$KVL_TITLE\"")) << joined;
  }
  EXPECT_GE(ownLp, 3);
  for (int code : {exitcode::Ok, exitcode::NotListable, exitcode::NoRoom, exitcode::ReadFailure,
                   exitcode::WriteFailure, exitcode::OpenFailure, exitcode::EndOfInput, exitcode::BadSetting,
                   exitcode::DumbTerminal,
                   exitcode::PrinterFailure})
    EXPECT_TRUE(hasItem(r.text, std::to_string(code) + " ")) << code;
}

}  // namespace
}  // namespace kvl::testing
