// The built kvl chooses the input encoding as the user's system says:
// --encoding beats KVL_INPUT_ENCODING, which beats the locale's charset; the
// C locale and every charset without a text encoding list bytes.
#include <clocale>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "os/program_exit.h"
#include "support/harness.h"

namespace kvl::testing {
namespace {

// Whether the C library has the locale, as kvl would take it.
bool haveLocale(const std::string& name) {
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  const bool have = std::setlocale(LC_ALL, name.c_str()) != nullptr;
  std::setlocale(LC_ALL, previous.c_str());
  return have;
}

// A UTF-8 é and a Windows-1252 opening quote: each mode lists them its way.
constexpr const char* Text = "caf\xC3\xA9 \x93q\r\n";
// The drawn line of each mode, and whether its fonts are re-encoded.
struct Mode {
  const char* name;
  std::string line;
  bool reencoded;
};
const Mode Bytes{"bytes", " 18.0 744 m (caf\xC3\xA9 \x93q) s ", false};
const Mode Utf8{"utf-8", " 18.0 744 m (caf\xE9 \x93q) s ", true};
const Mode Latin1{"latin1", " 18.0 744 m (caf\xC3\xA9 ?q) s ", true};
const Mode Cp1252{"cp1252", " 18.0 744 m (caf\xC3\xA9 \x93q) s ", true};

TEST(InputEncodingChoice, CommandLineThenVariableThenLocale) {
  const struct {
    std::vector<std::string> env;
    std::vector<std::string> options;
    const Mode& mode;
  } cases[] = {
      {{}, {}, Bytes},  // the tests' C locale
      {{"LC_ALL=C"}, {}, Bytes},
      {{"LC_ALL=POSIX"}, {}, Bytes},
      {{"LC_ALL=C.UTF-8"}, {}, Utf8},
      {{"LANG=C.UTF-8"}, {}, Utf8},
      {{"LC_CTYPE=C.UTF-8"}, {}, Utf8},
      {{"LANG=C.UTF-8", "LC_ALL=C"}, {}, Bytes},  // LC_ALL first, as the C library reads them
      {{"LC_ALL=en_US.UTF-8"}, {}, Utf8},
      {{"LC_ALL=de_DE.ISO-8859-1"}, {}, Latin1},
      {{"LC_ALL=de_DE.ISO-8859-15"}, {}, Latin1},
      {{"LC_ALL=en_US.CP1252"}, {}, Cp1252},
      {{"LC_ALL=xx_YY.UTF-8"}, {}, Bytes},  // a locale the system lacks is the C locale
      {{"LC_ALL=C.UTF-8", "KVL_INPUT_ENCODING=bytes"}, {}, Bytes},
      {{"LC_ALL=C.UTF-8", "KVL_INPUT_ENCODING="}, {}, Utf8},  // empty: not set
      {{"KVL_INPUT_ENCODING=latin1"}, {}, Latin1},
      {{"KVL_INPUT_ENCODING=latin1"}, {"--encoding=CP1252"}, Cp1252},
      {{"LC_ALL=C.UTF-8"}, {"--ENCODING=bytes"}, Bytes},
      {{"KVL_INPUT_ENCODING=latin2"}, {"--encoding=utf8"}, Utf8},  // the variable is not looked at
      {{}, {"--encoding=latin1", "--encoding=utf-8"}, Utf8},      // the last one counts
  };
  std::string missing;
  for (const auto& c : cases) {
    std::string what;
    for (const std::string& e : c.env) what += e + " ";
    for (const std::string& o : c.options) what += o + " ";
    SCOPED_TRACE(what);
    const std::string locale = c.env.empty() || !c.env[0].starts_with("LC_ALL=") ? "" : c.env[0].substr(7);
    if (!locale.empty() && locale != "xx_YY.UTF-8" && !haveLocale(locale)) {
      missing += " " + locale;
      continue;
    }
    ScopedTempDir dir;
    dir.write("CAFE.TXT", Text);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-G", "CAFE.TXT"});
    std::vector<std::string> env = c.env;
    env.push_back(FixedEpoch);
    const BinaryRun r = runBinary(args, dir.path(), env);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string document = dir.read("output.ps");
    EXPECT_NE(document.find(c.mode.line + "\r\n"), std::string::npos) << c.mode.name;
    EXPECT_EQ(document.find("latin1font") != std::string::npos, c.mode.reencoded) << c.mode.name;
  }
  if (!missing.empty()) GTEST_SKIP() << "not installed, their rows skipped (CI makes them):" << missing;
}

TEST(InputEncodingChoice, ANameThatIsNoEncodingIsRefusedBeforeAnythingIsWritten) {
  const std::string rule = " is not an input encoding; use bytes, UTF-8, latin1 or cp1252\n";
  const std::string wanted = ": wants an input encoding: bytes, utf-8, latin1 or cp1252; see kvl --help\n";
  // The command line's mistakes are its own (exit status 2), the variable's a setting's.
  const struct {
    std::vector<std::string> env;
    std::vector<std::string> options;
    std::string err;
    int code;
  } cases[] = {
      {{}, {"--encoding=latin2"}, "kvl: --encoding=latin2" + wanted, exitcode::BadCommandLine},
      {{}, {"--encoding="}, "kvl: --encoding=" + wanted, exitcode::BadCommandLine},
      {{}, {"--encoding", "-G"}, "kvl: --encoding -G" + wanted, exitcode::BadCommandLine},
      {{"KVL_INPUT_ENCODING=utf8"}, {"--encoding=\x1b[2J"}, "kvl: --encoding=^[[2J" + wanted, exitcode::BadCommandLine},
      {{"KVL_INPUT_ENCODING=latin2"}, {}, "kvl: KVL_INPUT_ENCODING: \"latin2\"" + rule, exitcode::BadSetting},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    ScopedTempDir dir;
    dir.write("CAFE.TXT", Text);
    dir.write("output.ps", "the last document");
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-G", "CAFE.TXT"});
    const BinaryRun r = runBinary(args, dir.path(), c.env);
    EXPECT_EQ(r.exitCode, c.code);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.read("output.ps"), "the last document");
    // The menu refuses it the same way, before it draws anything.
    const BinaryRun menu = runBinary(c.options, dir.path(), c.env);
    EXPECT_EQ(menu.exitCode, c.code);
    EXPECT_EQ(menu.out, "");
  }
}

}  // namespace
}  // namespace kvl::testing
