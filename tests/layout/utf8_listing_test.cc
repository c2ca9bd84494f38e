// Listings of decoded input (UTF-8, ISO 8859-1, Windows-1252): characters,
// not bytes, shape the page, and the re-encoded fonts print them.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "text/text_encoding.h"
#include "support/harness.h"

namespace kvl {
namespace {

using testing::BinaryRun;
using testing::FixedEpoch;
using testing::Kvl;
using testing::ScopedTempDir;

// SOURCE_DATE_EPOCH of the fixed clock, Mon 12 Mar 1990 09:05:30 UTC.

std::string sampleText(const std::string& name = "UTF8.TXT") {
  return testing::readFile(std::string(KVL_TEST_DATA) + "/../samples/" + name);
}

// The Windows-1252 sample in UTF-8; its unassigned bytes are C1 controls.
const std::string Cp1252SampleInUtf8 = testing::crlf({
    "Windows-1252 sample – list it with KVL_INPUT_ENCODING=cp1252",
    "",
    "Quotes: “double”, ‘single’, „low“ and ‚low‘, «guillemets» and ‹angles›.",
    "Dashes: en – and em — … an ellipsis, • a bullet, † and ‡ daggers.",
    "Signs: 5 € or ƒ 3, 2 ‰, Trade™, ˆ and ˜ alone.",
    "Names: Œuvre and œuf, Šárka and Škoda, Žižka and žal, Ÿvette.",
    "Latin-1 as well: Ça coûte cher, Grüße, smørrebrød, ¿Qué tal?",
    "Unassigned bytes print as ?: [\u0081] [\u008D] [\u008F] [\u0090] [\u009D]",
});

// ISO 8859-1 text in UTF-8: every byte is the character of its value.
std::string utf8FromLatin1(std::string_view latin1) {
  std::string utf8;
  for (const char c : latin1) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      utf8.push_back(c);
    } else {
      utf8.push_back(static_cast<char>(0xC0 | (b >> 6)));
      utf8.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return utf8;
}

std::string listingIn(InputEncoding encoding, const std::string& content, std::vector<std::string> options = {},
                      const std::string& name = "UTF8.TXT", DocumentFrame frame = DocumentFrame::Dsc) {
  ScopedTempDir dir;
  dir.write(name, content);
  Kvl kvl(frame);
  kvl.app.encodings.locale = encoding;
  kvl.app.commandLineRules = CommandLineRules::Classic;  // every setting the menu can set, as listing() does
  options.insert(options.end(), {"-G", name});
  const ProgramExit end = kvl.run(options);
  EXPECT_EQ(end.code, 0) << end.message;
  return kvl.targets.disk;
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

TEST(Utf8Listing, SampleDocumentsInBothModes) {
  for (const InputEncoding encoding : {InputEncoding::Utf8, InputEncoding::Bytes}) {
    testing::expectFrameGoldens(encoding == InputEncoding::Utf8 ? "utf8_sample_utf8.ps" : "utf8_sample_bytes.ps",
                                [&](DocumentFrame frame) { return listingIn(encoding, sampleText(), {}, "UTF8.TXT", frame); });
  }
}

// One small file in each single-byte encoding; the same characters in
// UTF-8, with a byte order mark or without, give the same document.
TEST(EncodingListing, SampleDocumentsAndTheirUtf8Twins) {
  const std::string bom(Utf8ByteOrderMark);
  const struct {
    const char* golden;
    const char* name;
    InputEncoding encoding;
    std::string utf8Twin;
  } cases[] = {
      {"cp1252_sample.ps", "CP1252.TXT", InputEncoding::Cp1252, Cp1252SampleInUtf8},
      {"latin1_sample.ps", "LATIN1.TXT", InputEncoding::Latin1, utf8FromLatin1(sampleText("LATIN1.TXT"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string doc = listingIn(c.encoding, sampleText(c.name), {}, c.name);
    testing::expectFrameGoldens(
        c.golden, [&](DocumentFrame frame) { return listingIn(c.encoding, sampleText(c.name), {}, c.name, frame); });
    EXPECT_EQ(listingIn(InputEncoding::Utf8, c.utf8Twin, {}, c.name), doc);
    EXPECT_EQ(listingIn(InputEncoding::Utf8, bom + c.utf8Twin, {}, c.name), doc);
  }
}

// Both encodings print every byte alike but for 128..159, where Latin-1 has
// only C1 controls and Windows-1252 its typographic characters.
TEST(EncodingListing, Latin1AndWindows1252DifferOnlyIn128To159) {
  std::string every;  // 32 to 255 in lines of 32
  for (int b = 32; b < 256; ++b) every += std::string(1, static_cast<char>(b)) + (b % 32 == 31 ? "\r\n" : "");
  const std::string latin1 = listingIn(InputEncoding::Latin1, every);
  const std::string cp1252 = listingIn(InputEncoding::Cp1252, every);
  ASSERT_EQ(latin1.size(), cp1252.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < latin1.size(); ++i) {
    if (latin1[i] == cp1252[i]) continue;
    ++differing;
    EXPECT_EQ(latin1[i], '?') << i;
    EXPECT_GE(static_cast<unsigned char>(cp1252[i]), 128) << i;
    EXPECT_LE(static_cast<unsigned char>(cp1252[i]), 159) << i;
  }
  EXPECT_EQ(differing, std::size(TypographicCharacters));
}

// The header line prints the file name decoded, and lays it out by its
// characters: a name with the same number of plain letters gives the same
// page. In bytes mode the name stays as typed.
TEST(EncodingListing, HeaderLineFileNameIsDecoded) {
  const std::string utf8Name = "M\xC3\xBCller \xE2\x80\x93 \xE2\x82\xAC.TXT";  // "Müller – €.TXT"
  const std::string plainName = "Muller x y.TXT";
  const std::string content = "text\r\n";
  for (InputEncoding encoding : {InputEncoding::Utf8, InputEncoding::Latin1, InputEncoding::Cp1252}) {
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"-3=3"}}) {
      const std::string decoded = listingIn(encoding, content, options, utf8Name);
      EXPECT_NE(decoded.find("File: M\xFCller \x96 \x80.TXT"), std::string::npos);
      const std::string plain = listingIn(encoding, content, options, plainName);
      // The document's title is the name as typed.
      const std::string titled = replaceAll(decoded, "%%Title: " + utf8Name, "%%Title: " + plainName);
      EXPECT_EQ(replaceAll(replaceAll(replaceAll(titled, "\xFC", "u"), "\x96", "x"), "\x80", "y"), plain);
    }
  }
  const std::string bytes = listingIn(InputEncoding::Bytes, content, {}, utf8Name);
  EXPECT_NE(bytes.find("File: " + utf8Name), std::string::npos);

  // The header shows the first 45 characters of a longer name, not bytes.
  std::string longName;
  for (int i = 0; i < 50; ++i) longName += "\xC3\xA9";
  EXPECT_NE(listingIn(InputEncoding::Utf8, content, {}, longName).find("File: " + std::string(45, '\xE9') + " "),
            std::string::npos);
  EXPECT_NE(listingIn(InputEncoding::Bytes, content, {}, longName).find("File: " + longName.substr(0, 45) + " "),
            std::string::npos);
}

// Every decoding mode writes the same re-encoding; bytes mode writes none of
// it. The classic frame writes it in each listing's prolog; the standard
// frame defines the procedures once, in the document's prolog, and the
// first listing's re-encoded fonts in the document's setup.
TEST(EncodingListing, PrologDefinesOneReencodedCopyPerFont) {
  const struct {
    std::vector<std::string> options;
    std::vector<std::string> fontLines;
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
  const std::vector<std::string> procedures = {
      "/latin1encoding ISOLatin1Encoding 256 array copy dup 45 /hyphen put dup 39 /quotesingle put dup 96 /grave "
      "put def",
      "latin1encoding 128 [/Euro /.notdef /quotesinglbase /florin /quotedblbase /ellipsis /dagger /daggerdbl "
      "/circumflex /perthousand /Scaron /guilsinglleft /OE /.notdef /Zcaron /.notdef",
      "/.notdef /quoteleft /quoteright /quotedblleft /quotedblright /bullet /endash /emdash /tilde /trademark "
      "/scaron /guilsinglright /oe /.notdef /zcaron /Ydieresis] putinterval",
      "/latin1font {findfont dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} forall "
      "/Encoding latin1encoding def currentdict end definefont pop} def"};
  auto between = [](const std::string& doc, const std::string& start, const std::string& end) {
    const std::size_t from = doc.find(start) + start.size();
    return doc.substr(from, doc.find(end, from) - from);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options[0]);
    std::vector<std::string> classicProlog = procedures;
    classicProlog.insert(classicProlog.end(), c.fontLines.begin(), c.fontLines.end());
    for (InputEncoding encoding : {InputEncoding::Utf8, InputEncoding::Latin1, InputEncoding::Cp1252}) {
      const std::string classic = listingIn(encoding, "x\r\n", c.options, "UTF8.TXT", DocumentFrame::Classic);
      EXPECT_EQ(between(classic, "/s {show} def\r\n", "/#copies"), testing::crlf(classicProlog));
      const std::string dsc = listingIn(encoding, "x\r\n", c.options);
      EXPECT_EQ(between(dsc, "/s {show} def\r\n", "%%EndProlog\r\n"), testing::crlf(procedures));
      EXPECT_EQ(between(dsc, "} stopped cleartomark\r\n", "/#copies"), testing::crlf(c.fontLines));
      EXPECT_EQ(between(dsc, "/pagesave save def\r\n", "%%EndPageSetup"), "0.98 0.98 scale\r\nnormalfont\r\n");
    }
    for (const DocumentFrame frame : {DocumentFrame::Classic, DocumentFrame::Dsc})
      EXPECT_EQ(listingIn(InputEncoding::Bytes, "x\r\n", c.options, "UTF8.TXT", frame).find("latin1"), std::string::npos);
  }
}

// The same text with other characters as wide as "e" in the fonts used
// and in plain ASCII gives the same pages: wrapping, tab stops, automatic
// margins and the 127-character bound count characters, in every encoding;
// a byte order mark takes no room.
TEST(EncodingListing, TextLaysOutLikeAsciiOfTheSameLength) {
  const std::string longLines = testing::crlf(std::vector<std::string>{
      std::string(150, 'e') + " end",
      "    " + std::string(100, 'e') + " indented",
      "ee\tx\te\x1bGeee\x1bH" "e",
      std::string(300, 'e'),
      "short e"});
  // Automatic margins centre only lines shorter than a printed line.
  const std::string shortLines = testing::crlf(std::vector<std::string>{std::string(40, 'e'), "e\te"});
  const struct {
    const char* what;
    InputEncoding encoding;
    std::string_view e;        // what stands for each "e" in the file
    std::string_view printed;  // and what the document shows for it
    std::string_view start;    // before the text
  } cases[] = {
      {"UTF-8 e acute", InputEncoding::Utf8, "\xC3\xA9", "\xE9", ""},
      {"UTF-8 dagger", InputEncoding::Utf8, "\xE2\x80\xA0", "\x86", ""},
      {"UTF-8 euro after a byte order mark", InputEncoding::Utf8, "\xE2\x82\xAC", "\x80", Utf8ByteOrderMark},
      {"UTF-8 emoji", InputEncoding::Utf8, "\xF0\x9F\x98\x80", "?", ""},
      {"Latin-1 e acute", InputEncoding::Latin1, "\xE9", "\xE9", ""},
      {"Windows-1252 en dash", InputEncoding::Cp1252, "\x96", "\x96", ""},
  };
  const std::vector<std::string> optionSets[] = {{}, {"-9"}, {"-3=3"}, {"-L=5", "-R=3"}, {"-P", "-0=7"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& ascii : {longLines, shortLines}) {
      const std::string text = std::string(c.start) + replaceAll(ascii, "e", c.e);
      for (const auto& options : optionSets) {
        const std::string plain = listingIn(InputEncoding::Utf8, ascii, options);
        const std::string decoded = listingIn(c.encoding, text, options);
        EXPECT_EQ(replaceAll(decoded, c.printed, "e"), plain) << (options.empty() ? "defaults" : options[0]);
      }
    }
  }
}

// A Latin-1 or Windows-1252 file listed as UTF-8 keeps its accents and its
// typographic quotes.
TEST(Utf8Listing, InvalidBytesPassAsWindows1252) {
  const std::string doc = listingIn(InputEncoding::Utf8, "caf\xE9 na\xEFve \xFF\xC3 \xE2\x82 \x93q\x94 \x81\r\n");
  EXPECT_NE(doc.find(" 18.0 744 m (caf\xE9 na\xEFve \xFF\xC3 \xE2\x82 \x93q\x94 ?) s \r\n"), std::string::npos);
}

// The built kvl, which reads the variable, on the three samples.
class EncodingBinary : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"UTF8.TXT", "CP1252.TXT", "LATIN1.TXT"}) dir_.write(name, sampleText(name));
    dir_.write("TWIN.TXT", Cp1252SampleInUtf8);
  }
  BinaryRun run(const std::vector<std::string>& env, const std::string& name = "UTF8.TXT") {
    std::filesystem::remove(dir_.path() + "/output.ps");
    std::vector<std::string> all = {FixedEpoch};
    all.insert(all.end(), env.begin(), env.end());
    return testing::runBinary({"-G", name}, dir_.path(), all);
  }
  // What Ghostscript's text device gives back of output.ps, in UTF-8.
  std::string printedText() {
    const std::string command = "cd '" + dir_.path() +
                                "' && gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite "
                                "-sOutputFile=printed.txt output.ps >gs.log 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << dir_.read("gs.log");
    return dir_.read("printed.txt");
  }
  ScopedTempDir dir_;
};

TEST_F(EncodingBinary, EachValueGivesItsDocument) {
  const struct {
    std::string env;
    const char* name;
    const char* golden;
    const char* classicGolden = nullptr;  // when KVL_COMPAT=2.13 lists another
  } cases[] = {
      {"", "UTF8.TXT", "utf8_sample_bytes.ps"},  // unset: the tests' bytes
      // Empty is unset: the C locale reads UTF-8, kvl 2.13 the bytes.
      {"KVL_INPUT_ENCODING=", "UTF8.TXT", "utf8_sample_utf8.ps", "utf8_sample_bytes.ps"},
      {"KVL_INPUT_ENCODING=bytes", "UTF8.TXT", "utf8_sample_bytes.ps"},
      {"KVL_INPUT_ENCODING=utf8", "UTF8.TXT", "utf8_sample_utf8.ps"},
      {"KVL_INPUT_ENCODING=Windows-1252", "CP1252.TXT", "cp1252_sample.ps"},
      {"KVL_INPUT_ENCODING=CP1252", "CP1252.TXT", "cp1252_sample.ps"},
      {"KVL_INPUT_ENCODING=iso-8859-1", "LATIN1.TXT", "latin1_sample.ps"},
      {"KVL_INPUT_ENCODING=Latin1", "LATIN1.TXT", "latin1_sample.ps"},
  };
  for (const auto& c : cases) {
    for (const bool classic : {false, true}) {
      SCOPED_TRACE((c.env.empty() ? "unset" : c.env) + (classic ? ", classic frame" : ""));
      std::vector<std::string> env = c.env.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.env};
      if (classic) env.push_back("KVL_COMPAT=2.13");
      const BinaryRun r = run(env, c.name);
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(dir_.read("output.ps"), testing::readFile(testing::goldenPath((classic ? "" : "dsc/") + std::string(classic && c.classicGolden ? c.classicGolden : c.golden))));
    }
  }
}

TEST_F(EncodingBinary, BadValueEndsBeforeAnythingIsWritten) {
  const BinaryRun r = run({"KVL_INPUT_ENCODING=latin2"});
  EXPECT_EQ(r.exitCode, exitcode::BadSetting);
  EXPECT_EQ(r.err,
            "kvl: KVL_INPUT_ENCODING: \"latin2\" is not an input encoding; use bytes, UTF-8, latin1 or cp1252\n");
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/output.ps"));
}

// Ghostscript prints each document; its text device gives back what was
// printed, in UTF-8.
TEST_F(EncodingBinary, GhostscriptPrintsTheCharacters) {
  if (!testing::haveGhostscript()) GTEST_SKIP() << "Ghostscript is not installed";
  const std::vector<std::string> typography = {
      "Quotes: “double”, ‘single’, „low“ and ‚low‘, «guillemets» and ‹angles›.",
      "Dashes: en – and em — … an ellipsis, • a bullet, † and ‡ daggers.",
      "Signs: 5 € or ƒ 3, 2 ‰, Trade™, ˆ and ˜ alone.",
      "Names: Œuvre and œuf, Šárka and Škoda, Žižka and žal, Ÿvette.",
      "Latin-1 as well: Ça coûte cher, Grüße, smørrebrød, ¿Qué tal?",
      "Unassigned bytes print as ?: [?] [?] [?] [?] [?]",
  };
  const struct {
    const char* encoding;
    const char* name;
    std::vector<std::string> lines;
  } cases[] = {
      // UTF8.TXT writes a right quote, LATIN1.TXT the ASCII apostrophe.
      {"UTF-8", "UTF8.TXT",
       {"Français : « Ça coûte cher », dit la mère à l’élève naïf.",
        "Deutsch: Grüße aus München – Straße, Öl, Ärger, Übermut.",
        "Nordisk: Ærø, Åsa, Øyvind og smørrebrød på færgen.", "Español: ¿Qué tal, señor Muñoz? ¡Olé!",
        "Quotes: “double” and ‘single’ — em dash • bullet", "Emoji: ? is not Latin-1."}},
      {"UTF-8", "TWIN.TXT", typography},
      {"cp1252", "CP1252.TXT", typography},
      {"latin1", "LATIN1.TXT",
       {"Français : « Ça coûte cher », dit la mère à l'élève naïf.", "Deutsch: Grüße aus München, Öl, Ärger, Übermut.",
        "Signs: 10¢, 5 £, 7 ¥, § 3, © ®, 20°C ± ½, 3 × 4 ÷ 2, µm, ¶.", "C1 controls print as ?: [?] [?] [?] [?]"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BinaryRun r = run({std::string("KVL_INPUT_ENCODING=") + c.encoding}, c.name);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string printed = printedText();
    for (const std::string& line : c.lines)
      EXPECT_NE(printed.find(line), std::string::npos) << line << "\nin:\n" << printed;
  }
}

// The ASCII apostrophe and grave accent print as themselves in every text
// encoding; the bytes as they are print in the fonts' standard encoding,
// which has the curly quotes there.
TEST_F(EncodingBinary, AsciiQuotesPrintAsThemselvesInTheTextEncodings) {
  if (!testing::haveGhostscript()) GTEST_SKIP() << "Ghostscript is not installed";
  dir_.write("QUOTES.TXT", "it's `code' and \"this\"\n");
  const struct {
    const char* encoding;
    const char* printed;
  } cases[] = {
      {"UTF-8", "it's `code' and \"this\""},
      {"latin1", "it's `code' and \"this\""},
      {"cp1252", "it's `code' and \"this\""},
      {"bytes", "it’s ‘code’ and \"this\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    const BinaryRun r = run({std::string("KVL_INPUT_ENCODING=") + c.encoding}, "QUOTES.TXT");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string printed = printedText();
    EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
  }
}

// In a UTF-8 locale, with nothing else said, a UTF-8 file prints its
// characters, and so does a Latin-1 file: its bytes are no UTF-8, and each
// is read as Windows-1252 reads it.
TEST_F(EncodingBinary, AUtf8LocaleListsUtf8AndStrayLatin1) {
  if (!testing::haveGhostscript()) GTEST_SKIP() << "Ghostscript is not installed";
  const struct {
    const char* name;
    std::vector<std::string> lines;
  } cases[] = {
      {"UTF8.TXT",
       {"Français : « Ça coûte cher », dit la mère à l’élève naïf.", "Quotes: “double” and ‘single’ — em dash • bullet"}},
      {"LATIN1.TXT",
       {"Français : « Ça coûte cher », dit la mère à l'élève naïf.", "Deutsch: Grüße aus München, Öl, Ärger, Übermut.",
        "Signs: 10¢, 5 £, 7 ¥, § 3, © ®, 20°C ± ½, 3 × 4 ÷ 2, µm, ¶."}},
      {"CP1252.TXT",
       {"Quotes: “double”, ‘single’, „low“ and ‚low‘, «guillemets» and ‹angles›.",
        "Dashes: en – and em — … an ellipsis, • a bullet, † and ‡ daggers."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BinaryRun r = run({"LC_ALL=C.UTF-8"}, c.name);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string printed = printedText();
    for (const std::string& line : c.lines)
      EXPECT_NE(printed.find(line), std::string::npos) << line << "\nin:\n" << printed;
  }
}

}  // namespace
}  // namespace kvl
