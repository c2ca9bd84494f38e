// Settings no page can hold, from kvl 2.13's command line: every run ends either
// with a whole document (exit code 0) or at the margin check, before the
// document is started (exit code 3), and every whole document still prints.
#include <gtest/gtest.h>
#include <map>

#include "support/harness.h"
#include "support/listings.h"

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

// The lines every classic document of these runs shares: the document
// header and the fixed lines of the listing prolog.
const std::string FixedPrologStart = crlf({"save mark", "/m {moveto} def", "/s {show} def"});
const std::string FixedPrologMiddle = crlf({"/#copies 1 def", "clippath pathbbox", "0.98 0.98 scale"});

// The document without the lines every run shares, which the record would
// otherwise repeat in every case: in the Dsc frame, the header, the prolog
// and the setup's request for the paper.
std::string withoutSharedLines(const std::string& doc, DocumentFrame frame) {
  std::string header = frame == DocumentFrame::Classic ? classicHeader() : dscHeader();
  const std::string paper = "} stopped cleartomark\r\n";
  if (frame == DocumentFrame::Dsc) header.resize(header.find(paper) + paper.size());
  EXPECT_TRUE(doc.starts_with(header));
  std::string rest = doc.substr(std::min(doc.size(), header.size()));
  if (frame == DocumentFrame::Dsc) return rest;
  for (const std::string& fixed : {FixedPrologStart, FixedPrologMiddle}) {
    const std::size_t at = rest.find(fixed);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) rest.erase(at, fixed.size());
  }
  return rest;
}

std::string recordStart(DocumentFrame frame) {
  if (frame == DocumentFrame::Dsc)
    return "Every document starts with the document header, its prolog and the paper's request in its setup, left out "
           "below.\n";
  return "Every document starts with the document header and its listing prolog with\n" + FixedPrologStart +
         "and, after the lines of the two fonts,\n" + FixedPrologMiddle + "which are left out below.\n";
}

// One record per run and frame, all in one golden file for each frame: the
// arguments, how the run ended, then the document it left, less the lines
// every run shares. The frames draw the same by the same layout rules.
TEST(AbsurdSettings, EndWithAWholeDocumentOrAtTheMarginCheck) {
  std::vector<std::pair<std::string, std::string>> whole;
  std::map<std::string, std::string> classicDocuments;  // by arguments
  for (const DocumentFrame frame : {DocumentFrame::Classic, DocumentFrame::Dsc}) {
    const bool classic = frame == DocumentFrame::Classic;
    std::string record = recordStart(frame);
    for (const std::vector<std::string>& args : allCases()) {
      ScopedTempDir dir;
      dir.write("NOTES.TXT", Fixture);
      Kvl kvl(frame);
      // The strict command line refuses these values; the menu can still
      // set them, and kvl 2.13's rules reach them in both frames.
      kvl.app.commandLineRules = CommandLineRules::Classic;
      std::vector<std::string> run = args;
      run.insert(run.end(), {"-G", "NOTES.TXT"});
      const ProgramExit end = kvl.run(run);
      const std::string& doc = kvl.targets.disk;
      const bool stopped = end.code == exitcode::NoRoom && end.message == "ERROR...Illegal margin size";
      const bool complete = end.code == 0 && doc.ends_with(classic ? "%%EndDocument\r\n\x04\r\n" : "\r\n%%EOF\r\n");
      EXPECT_TRUE(stopped || complete) << describe(args) << ": " << end.code << " " << end.message;
      if (stopped) {
        EXPECT_EQ(kvl.targets.diskOpens, 0) << describe(args);
      } else {
        if (classic) {
          classicDocuments[describe(args)] = doc;
        } else {
          // The standard frame laid out by the classic rules draws as the classic frame.
          Kvl same(frame, LayoutRules::Classic);
          same.app.commandLineRules = CommandLineRules::Classic;
          EXPECT_EQ(same.run(run).code, end.code) << describe(args);
          EXPECT_EQ(inkLines(same.targets.disk), inkLines(classicDocuments[describe(args)])) << describe(args);
        }
        whole.emplace_back(describe(args) + (classic ? " (classic frame)" : ""), doc);
      }
      record += "=== kvl " + describe(args) + " -G NOTES.TXT: exit " + std::to_string(end.code) +
                (stopped ? ", ERROR...Illegal margin size\n" : ", done\n" + withoutSharedLines(doc, frame));
    }
    expectGolden(classic ? "absurd_settings.txt" : "dsc/absurd_settings.txt", record);
  }
  if (!haveGhostscript()) GTEST_SKIP() << "Ghostscript not installed: documents not rendered";
  for (const auto& [args, doc] : whole) EXPECT_EQ(ghostscriptErrors(doc), "") << args;
}

}  // namespace
}  // namespace kvl::testing
