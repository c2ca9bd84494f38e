// Listings of UTF-8 input: characters, not bytes, shape the page, and the
// Latin-1 fonts print them.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "platform/text_encoding.h"
#include "support/harness.h"

namespace kvl {
namespace {

using testing::BinaryRun;
using testing::FixedEpoch;
using testing::Kvl;
using testing::ScopedTempDir;

// SOURCE_DATE_EPOCH of the fixed clock, Mon 12 Mar 1990 09:05:30 UTC.

std::string sampleText() { return testing::readFile(std::string(KVL_TEST_DATA) + "/../samples/UTF8.TXT"); }

// Runs one listing inside the test process and returns what reached the in-memory disk. The
// encoding is set directly on the session, not through KVL_INPUT_ENCODING. A failing exit code is
// recorded but does not stop the test, so the caller still compares whatever was written.
std::string listingIn(InputEncoding encoding, const std::string& content, std::vector<std::string> options = {}) {
  ScopedTempDir dir;
  dir.write("UTF8.TXT", content);
  Kvl kvl;
  kvl.session.inputEncoding = encoding;
  options.insert(options.end(), {"-G", "UTF8.TXT"});
  const ProgramExit end = kvl.run(options);
  EXPECT_EQ(end.code, 0) << end.message;
  return kvl.targets.disk;
}

// The pattern must not be empty: an empty string is found at every position, and the loop would
// not end.
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  // The search resumes behind the inserted text, so a replacement is not searched again. For "ee"
  // and a two-byte replacement, at goes 0, 2, 4.
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

TEST(Utf8Listing, SampleDocumentsInBothModes) {
  testing::expectGolden("utf8_sample_utf8.ps", listingIn(InputEncoding::Utf8, sampleText()));
  testing::expectGolden("utf8_sample_bytes.ps", listingIn(InputEncoding::Bytes, sampleText()));
}

// Fonts 3 and 9 differ and get one copy each. 2 and 2 share a copy, and so do 99 and 1, which both
// end up as Helvetica.
TEST(Utf8Listing, PrologDefinesOneLatin1CopyPerFont) {
  const struct {
    std::vector<std::string> options;
    std::vector<std::string> prologLines;
  } cases[] = {
      {{"-3=3", "-4=9"},
       {"/Courier-ISOLatin1 /Courier latin1font", "/Courier-Bold-ISOLatin1 /Courier-Bold latin1font",
        "/normalfont {/Courier-ISOLatin1 findfont 12  scalefont setfont} def",
        "/boldfont {/Courier-Bold-ISOLatin1 findfont 12  scalefont setfont} def"}},
      {{"-3=2", "-4=2"},
       {"/Times-Roman-ISOLatin1 /Times-Roman latin1font",
        "/normalfont {/Times-Roman-ISOLatin1 findfont 12  scalefont setfont} def",
        "/boldfont {/Times-Roman-ISOLatin1 findfont 12  scalefont setfont} def"}},
      {{"-3=99", "-4=1"},  // out of range: Helvetica, as everywhere
       {"/Helvetica-ISOLatin1 /Helvetica latin1font",
        "/normalfont {/Helvetica-ISOLatin1 findfont 12  scalefont setfont} def",
        "/boldfont {/Helvetica-ISOLatin1 findfont 12  scalefont setfont} def"}},
  };
  for (const auto& c : cases) {
    const std::string doc = listingIn(InputEncoding::Utf8, "x\r\n", c.options);
    // The slice runs from just behind this line up to /#copies and is compared whole, so an extra
    // or reordered line fails as surely as a missing one.
    const std::string start = "/s {show} def\r\n";
    const std::size_t from = doc.find(start) + start.size();
    const std::size_t to = doc.find("/#copies");
    // These two lines come first whatever the fonts are. ISOLatin1Encoding has the minus glyph at
    // code 45, so the copied array puts the hyphen there. The font copy leaves out FID, which
    // definefont sets anew.
    std::vector<std::string> expected = {
        "/latin1encoding ISOLatin1Encoding 256 array copy dup 45 /hyphen put def",
        "/latin1font {findfont dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} forall "
        "/Encoding latin1encoding def currentdict end definefont pop} def"};
    expected.insert(expected.end(), c.prologLines.begin(), c.prologLines.end());
    EXPECT_EQ(doc.substr(from, to - from), testing::crlf(expected)) << c.options[0];
  }
}

// The same text with accented letters and in plain ASCII gives the same
// pages: wrapping, tab stops, automatic margins and the 127-character bound
// count characters.
TEST(Utf8Listing, AccentedTextLaysOutLikeAscii) {
  // The runs of 150 and 300 letters are longer than a printed line, and tabs and escape sequences
  // stand between letters, so counting bytes would move a line break or a tab stop.
  const std::string longLines = testing::crlf(std::vector<std::string>{
      std::string(150, 'e') + " end",
      "    " + std::string(100, 'e') + " indented",
      "ee\tx\te\x1bGeee\x1bH" "e",
      std::string(300, 'e'),
      "short e"});
  // Automatic margins centre only lines shorter than a printed line.
  const std::string shortLines = testing::crlf(std::vector<std::string>{std::string(40, 'e'), "e\te"});
  const std::vector<std::string> optionSets[] = {{}, {"-9"}, {"-3=3"}, {"-L=5", "-R=3"}, {"-P", "-0=7"}};
  for (const std::string& ascii : {longLines, shortLines}) {
    // Each e becomes two bytes, so the run of 150 letters takes 300 bytes but is still 150
    // characters.
    const std::string accented = replaceAll(ascii, "e", "\xC3\xA9");
    for (const auto& options : optionSets) {
      const std::string plain = listingIn(InputEncoding::Utf8, ascii, options);
      const std::string decoded = listingIn(InputEncoding::Utf8, accented, options);
      // The listing holds an accented letter as the single byte E9. With that turned back into e,
      // only a difference in layout can remain.
      EXPECT_EQ(replaceAll(decoded, "\xE9", "e"), plain) << (options.empty() ? "defaults" : options[0]);
    }
  }
}

TEST(Utf8Listing, InvalidBytesPassAsLatin1) {
  // E9 and EF lack their continuation bytes, FF never occurs in UTF-8, C3 is followed by a space,
  // and E2 82 stops one byte short. Each byte must come out unchanged.
  const std::string doc = listingIn(InputEncoding::Utf8, "caf\xE9 na\xEFve \xFF\xC3 \xE2\x82\r\n");
  EXPECT_NE(doc.find(" 18.0 744 m (caf\xE9 na\xEFve \xFF\xC3 \xE2\x82) s \r\n"), std::string::npos);
}

// Runs the built program as a process of its own, so the encoding has to arrive through the
// environment. Its documents are compared with the same golden files as the in-process listings.
class Utf8Binary : public ::testing::Test {
 protected:
  void SetUp() override { dir_.write("UTF8.TXT", sampleText()); }
  BinaryRun run(const std::vector<std::string>& env) {
    // One test may run the program several times in this directory. Without the removal, a run
    // that wrote nothing would be judged by the document of the run before.
    std::filesystem::remove(dir_.path() + "/output.ps");
    std::vector<std::string> all = {FixedEpoch};
    all.insert(all.end(), env.begin(), env.end());
    return testing::runBinary({"-G", "UTF8.TXT"}, dir_.path(), all);
  }
  ScopedTempDir dir_;
};

TEST_F(Utf8Binary, DefaultValuesKeepTheBytesDocument) {
  const std::string expected = testing::readFile(testing::goldenPath("utf8_sample_bytes.ps"));
  for (const std::vector<std::string>& env :
       {std::vector<std::string>{}, {"KVL_INPUT_ENCODING="}, {"KVL_INPUT_ENCODING=bytes"}}) {
    const BinaryRun r = run(env);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(dir_.read("output.ps"), expected) << (env.empty() ? "unset" : env[0]);
  }
  const BinaryRun r = run({"KVL_INPUT_ENCODING=utf8"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(dir_.read("output.ps"), testing::readFile(testing::goldenPath("utf8_sample_utf8.ps")));
}

TEST_F(Utf8Binary, BadValueEndsBeforeAnythingIsWritten) {
  const BinaryRun r = run({"KVL_INPUT_ENCODING=latin1"});
  EXPECT_EQ(r.exitCode, exitcode::BadSetting);
  EXPECT_EQ(r.err, "kvl: KVL_INPUT_ENCODING: \"latin1\" is not an input encoding; use bytes or UTF-8\n");
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/output.ps"));
}

// Ghostscript prints the document; its text device gives back what was
// printed, in UTF-8.
TEST_F(Utf8Binary, GhostscriptPrintsTheLetters) {
  if (!testing::haveGhostscript()) GTEST_SKIP() << "Ghostscript is not installed";
  const BinaryRun r = run({"KVL_INPUT_ENCODING=UTF-8"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The cd makes the relative file names land in the temporary directory. What Ghostscript itself
  // says goes to gs.log, which is shown if the command fails.
  const std::string command = "cd '" + dir_.path() +
                              "' && gs -q -dNOEPS -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite "
                              "-sOutputFile=printed.txt output.ps >gs.log 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << dir_.read("gs.log");
  // A character that Latin-1 lacks is expected as a question mark, as in the emoji line.
  const std::string printed = dir_.read("printed.txt");
  // The printers' quote glyph at "'" is the right quote, in both modes.
  for (const char* line : {
           "Français : « Ça coûte cher », dit la mère à l’élève naïf.",
           "Deutsch: Grüße aus München - Straße, Öl, Ärger, Übermut.",
           "Nordisk: Ærø, Åsa, Øyvind og smørrebrød på færgen.",
           "Español: ¿Qué tal, señor Muñoz? ¡Olé!",
           "Quotes: \"double\" and ’single’ - em dash · bullet",
           "Emoji: ? is not Latin-1.",
       })
    EXPECT_NE(printed.find(line), std::string::npos) << line << "\nin:\n" << printed;
}

}  // namespace
}  // namespace kvl
