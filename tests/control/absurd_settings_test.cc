// Settings no page can hold, from the command line: every run ends either
// with a whole document (exit code 0) or at the margin check, before the
// document is started (exit code 3), and every whole document still prints.
#include <gtest/gtest.h>

#include "support/harness.h"

namespace kvl::testing {
namespace {

// A little of everything the listing treats specially: a TAB, a bold
// passage, leading blanks, a line longer than a page is wide, a form feed.
const std::string Fixture = crlf(std::vector<std::string>{
    "Name\tValue", "Total: \x1bG" "42\x1bH items", "        indented",
    std::string(130, 'w'), "\f", "last"});

const char* const AbsurdOptions[] = {"-0=0", "-0=-5", "-0=32767", "-1=0", "-1=-12", "-3=0",
                                     "-3=99", "-4=-1", "-L=32767", "-R=-32768", "-7=32767", "-8=-32768"};
const std::vector<std::vector<std::string>> Companions = {{}, {"-9"}, {"-P"}, {"-9", "-P"}};

// Line widths of 0 or less that negative margins let past the margin check:
// every piece must still take at least one character, so the listing ends.
const std::vector<std::vector<std::string>> NoWidthLeft = {
    {"-0=-5", "-L=-300"}, {"-0=32767", "-L=-5"}, {"-0=32767", "-R=-1", "-3=3"}, {"-0=-5", "-R=-32768", "-9"}};

std::vector<std::vector<std::string>> allCases() {
  std::vector<std::vector<std::string>> cases;
  for (const char* option : AbsurdOptions) {
    for (const auto& companions : Companions) {
      cases.push_back({option});
      cases.back().insert(cases.back().end(), companions.begin(), companions.end());
    }
  }
  cases.insert(cases.end(), NoWidthLeft.begin(), NoWidthLeft.end());
  return cases;
}

std::string describe(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += (text.empty() ? "" : " ") + a;
  return text;
}

// The lines every document of these runs shares: the document header and
// the fixed lines of the listing prolog.
const std::string FixedPrologStart = crlf({"save mark", "/m {moveto} def", "/s {show} def"});
const std::string FixedPrologMiddle = crlf({"/#copies 1 def", "clippath pathbbox", "0.98 0.98 scale"});

// The document without the lines every run shares, which the record would
// otherwise repeat in every case.
std::string withoutSharedLines(const std::string& doc) {
  EXPECT_TRUE(doc.starts_with(documentHeader()));
  std::string rest = doc.substr(std::min(doc.size(), documentHeader().size()));
  for (const std::string& fixed : {FixedPrologStart, FixedPrologMiddle}) {
    const std::size_t at = rest.find(fixed);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) rest.erase(at, fixed.size());
  }
  return rest;
}

// One record per run, all in one golden file: the arguments, how the run
// ended, then the document it left, less the lines every run shares.
TEST(AbsurdSettings, EndWithAWholeDocumentOrAtTheMarginCheck) {
  std::string record = "Every document starts with the document header and its listing prolog with\n" + FixedPrologStart +
                       "and, after the lines of the two fonts,\n" + FixedPrologMiddle + "which are left out below.\n";
  std::vector<std::pair<std::string, std::string>> whole;
  for (const std::vector<std::string>& args : allCases()) {
    {
      ScopedTempDir dir;
      dir.write("NOTES.TXT", Fixture);
      Kvl kvl;
      std::vector<std::string> run = args;
      run.insert(run.end(), {"-G", "NOTES.TXT"});
      const ProgramExit end = kvl.run(run);
      const std::string& doc = kvl.targets.disk;
      const bool stopped = end.code == exitcode::NoRoom && end.message == "ERROR...Illegal margin size";
      const bool complete = end.code == 0 && doc.ends_with("%%EndDocument\r\n\x04\r\n");
      EXPECT_TRUE(stopped || complete) << describe(args) << ": " << end.code << " " << end.message;
      if (stopped) {
        EXPECT_EQ(kvl.targets.diskOpens, 0) << describe(args);
      } else {
        whole.emplace_back(describe(args), doc);
      }
      record += "=== kvl " + describe(args) + " -G NOTES.TXT: exit " + std::to_string(end.code) +
                (stopped ? ", ERROR...Illegal margin size\n" : ", done\n" + withoutSharedLines(doc));
    }
  }
  expectGolden("absurd_settings.txt", record);
  if (!haveGhostscript()) GTEST_SKIP() << "Ghostscript not installed: documents not rendered";
  for (const auto& [args, doc] : whole) EXPECT_EQ(ghostscriptErrors(doc), "") << args;
}

}  // namespace
}  // namespace kvl::testing
