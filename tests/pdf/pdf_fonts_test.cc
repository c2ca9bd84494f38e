// A PDF's fonts: the standard ones named with their widths, the others
// embedded from a Type 1 file (raw or in PFB segments) or an OpenType one,
// or named and said to be missing; the re-encoding as differences.
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

#include "os/font_files.h"
#include "fonts/type1_subset.h"
#include "support/harness.h"
#include "support/pdf.h"

namespace kvl::testing {
namespace {

const std::string UrwType1 = std::string(UrwType1Folder) + "/";
const std::string UrwOpenType = "/usr/share/fonts/opentype/urw-base35/";

// Font programs where a test puts them; counts what was looked for.
class ListedFontFiles : public FontFiles {
 public:
  std::map<std::string, FontProgram> programs;
  std::map<std::string, int> asked;
  std::optional<FontProgram> find(std::string_view name) override {
    ++asked[std::string(name)];
    const auto found = programs.find(std::string(name));
    return found == programs.end() ? std::nullopt : std::optional<FontProgram>(found->second);
  }
};

struct Made {
  std::string pdf;
  std::vector<std::string> notes;
};

// "kvl --pdf OPTIONS -G NOTES.TXT" with the font programs files has.
Made pdfWithFonts(FontFiles& files, std::vector<std::string> options, const std::string& text = "Palatino (text)\r\n") {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", text);
  Kvl kvl;
  kvl.app.document.useFontFiles(files);
  kvl.app.document.usePdfOptions({.compress = false});
  options.insert(options.begin(), "--pdf");
  options.insert(options.end(), {"-G", "NOTES.TXT"});
  EXPECT_EQ(kvl.run(options).code, 0);
  return {kvl.targets.disk, kvl.diagnostics.lines};
}

// The value of /Key in the first dictionary holding it after at.
long long entry(const std::string& pdf, const std::string& key, std::size_t at = 0) {
  const std::size_t found = pdf.find("/" + key + " ", at);
  return found == std::string::npos ? -1 : std::stoll(pdf.substr(found + key.size() + 2));
}

bool haveUrwFonts() { return std::filesystem::exists(UrwType1 + "P052-Roman.t1"); }

TEST(PdfFonts, StandardFontsAreNamedWithTheWidthsTheListingMeasures) {
  ListedFontFiles none;
  const Made made = pdfWithFonts(none, {"-3=2", "-4=11"}, "Times (text) \x1bGand bold\x1bH\r\n");
  EXPECT_NE(made.pdf.find("/BaseFont /Times-Roman /FirstChar 0 /LastChar 255 /Widths [250 250"), std::string::npos);
  EXPECT_NE(made.pdf.find("/BaseFont /Times-BoldItalic "), std::string::npos);
  EXPECT_EQ(made.pdf.find("/FontDescriptor"), std::string::npos);
  EXPECT_EQ(made.pdf.find("/Encoding"), std::string::npos);  // bytes mode: the fonts' own
  EXPECT_TRUE(none.asked.empty());
  EXPECT_TRUE(made.notes.empty());
}

// A .t1 file embedded with the glyphs drawn: its clear text up to
// "eexec", the encrypted part cut down to those glyphs, and the 512 zeros
// and cleartomark, each length in its entry; the name tagged as a subset's.
TEST(PdfFonts, Type1ProgramsAreEmbeddedWithTheGlyphsDrawn) {
  if (!haveUrwFonts()) GTEST_SKIP() << "fonts-urw-base35 is not installed";
  ListedFontFiles files;
  files.programs["P052-Roman"] = {UrwType1 + "P052-Roman.t1", false};
  files.programs["P052-Bold"] = {UrwType1 + "P052-Bold.t1", false};
  const Made made = pdfWithFonts(files, {"-3=29", "-4=30"});
  EXPECT_TRUE(made.notes.empty());
  const std::string program = readFile(UrwType1 + "P052-Roman.t1");
  const std::size_t stream = made.pdf.find("/Length1 ");
  ASSERT_NE(stream, std::string::npos);
  const long long length = entry(made.pdf, "Length", stream - 40), one = entry(made.pdf, "Length1", stream),
                  two = entry(made.pdf, "Length2", stream), three = entry(made.pdf, "Length3", stream);
  EXPECT_EQ(one + two + three, length);
  EXPECT_LT(length, static_cast<long long>(program.size()) / 10);
  const std::size_t data = made.pdf.find("stream\r\n", stream) + 8;
  const std::string embedded = made.pdf.substr(data, static_cast<std::size_t>(length));
  EXPECT_EQ(embedded.substr(0, static_cast<std::size_t>(one)), program.substr(0, static_cast<std::size_t>(one)));
  EXPECT_TRUE(embedded.substr(0, static_cast<std::size_t>(one)).ends_with("eexec\r"));
  EXPECT_TRUE(embedded.ends_with("cleartomark\n"));
  EXPECT_EQ(embedded.substr(static_cast<std::size_t>(one + two), 64), std::string(64, '0'));
  const std::string plain = eexecDecrypt(embedded.substr(static_cast<std::size_t>(one), static_cast<std::size_t>(two)), 55665);
  for (const char* glyph : {"/P ", "/a ", "/parenleft ", "/.notdef "}) EXPECT_NE(plain.find(glyph), std::string::npos) << glyph;
  EXPECT_EQ(plain.find("/Zcaron "), std::string::npos);
  const std::size_t name = made.pdf.find("/BaseFont /", made.pdf.find("/Type /Font ")) + 11;
  EXPECT_EQ(made.pdf.substr(name + 6, 12), "+P052-Roman ");
  EXPECT_NE(made.pdf.find("/FontName /" + made.pdf.substr(name, 17) + " /Flags 34 /FontBBox [-166 -283 1080 1109] /ItalicAngle 0"),
            std::string::npos);
  EXPECT_NE(made.pdf.find("/FontFile "), std::string::npos);
  EXPECT_EQ(files.asked["P052-Roman"], 1);
}

// The same font from a PFB file (its segment heads left out) and from an
// OpenType file (as /FontFile3) shows the same page.
TEST(PdfFonts, PfbAndOpenTypeProgramsShowTheSamePage) {
  if (!haveUrwFonts() || !haveTools({"pdftoppm", "qpdf"})) GTEST_SKIP() << "fonts-urw-base35 or poppler missing";
  ScopedTempDir dir;
  // A PFB of the .t1 file: clear text, encrypted part, the closing zeros.
  const std::string t1 = readFile(UrwType1 + "P052-Italic.t1");
  const std::size_t clear = t1.find("eexec\r") + 6, zeros = t1.rfind(std::string(64, '0'), t1.rfind("cleartomark"));
  const std::size_t closing = t1.find_last_not_of("0\r\n", zeros) + 1;
  auto segment = [](int type, const std::string& bytes) {
    std::string head = {'\x80', static_cast<char>(type)};
    for (int shift = 0; shift < 32; shift += 8) head += static_cast<char>((bytes.size() >> shift) & 0xFF);
    return head + bytes;
  };
  dir.write("P052-Italic.pfb", segment(1, t1.substr(0, clear)) + segment(2, t1.substr(clear, closing - clear)) +
                                   segment(1, t1.substr(closing)) + "\x80\x03");
  std::vector<std::string> pdfs;
  for (const FontProgram& program : {FontProgram{UrwType1 + "P052-Italic.t1", false},
                                     FontProgram{dir.path() + "/P052-Italic.pfb", false},
                                     FontProgram{UrwOpenType + "P052-Italic.otf", true}}) {
    SCOPED_TRACE(program.path);
    if (!std::filesystem::exists(program.path)) continue;
    ListedFontFiles files;
    files.programs["P052-Italic"] = program;
    const Made made = pdfWithFonts(files, {"-3=31", "-4=31"}, "Italic text, (and) more of it\r\n");
    EXPECT_TRUE(made.notes.empty());
    EXPECT_NE(made.pdf.find(program.openType ? "/FontFile3 " : "/FontFile "), std::string::npos);
    if (program.openType) {
      EXPECT_NE(made.pdf.find("/Subtype /OpenType"), std::string::npos);
    }
    const ShellRun check = onPdfFile("qpdf --check", made.pdf);
    EXPECT_EQ(check.status, 0) << check.output;
    pdfs.push_back(made.pdf);
  }
  ASSERT_GE(pdfs.size(), 2u);
  const std::vector<GreyImage> first = renderPdf(pdfs[0], 40);
  ASSERT_EQ(first.size(), 1u);
  for (std::size_t i = 1; i < pdfs.size(); ++i) {
    const std::vector<GreyImage> other = renderPdf(pdfs[i], 40);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_LE(differingShare(first[0], other[0]), 0.001);
  }
}

// Without the program a font is named, described and said once in the run
// to be substituted by viewers.
TEST(PdfFonts, AMissingProgramIsNamedAndSaidOnce) {
  ScopedTempDir dir;
  dir.write("a.txt", "Palatino\r\n");
  Kvl kvl;
  ListedFontFiles none;
  kvl.app.document.useFontFiles(none);
  kvl.keys.press("G").press("Z").press("G").press("Q");
  ASSERT_EQ(kvl.run({"--pdf", "-3=29", "-4=29", "a.txt"}).code, 0);
  EXPECT_EQ(kvl.diagnostics.lines,
            (std::vector<std::string>{"Palatino-Roman: no font program found (P052-Roman, in fonts-urw-base35); PDF "
                                      "viewers will substitute a font for it",
                                      "output.pdf: 1 listing, 1 page"}));  // where the session's listings went
  for (const std::string& pdf : {kvl.targets.emptiedDisks.at(0), kvl.targets.disk}) {
    EXPECT_NE(pdf.find("/BaseFont /Palatino-Roman "), std::string::npos);
    EXPECT_NE(pdf.find("/FontDescriptor /FontName /Palatino-Roman /Flags 34"), std::string::npos);
    EXPECT_EQ(pdf.find("/FontFile"), std::string::npos);
    if (haveTools({"qpdf"})) {
      EXPECT_EQ(onPdfFile("qpdf --check", pdf).status, 0);
    }
  }
}

// A glyph page viewers' own fonts lack (Cyrillic here) is embedded, a
// standard font's too, as a subset that encodes the page's glyphs itself,
// flagged symbolic; where its program is missing it is named, as the
// page of Latin Extended always is, and kvl says so.
TEST(PdfFonts, CarriedPagesAreEmbeddedWhereTheProgramIsFound) {
  const std::string text = "\xC5\x81\xC3\xB3" "d\xC5\xBA \xD0\x96\xD1\x83\xD0\xBA\r\n";  // Łódź Жук
  ListedFontFiles none;
  const Made named = pdfWithFonts(none, {"--encoding=utf-8", "-3=2"}, text);
  EXPECT_EQ(none.asked, (std::map<std::string, int>{{"NimbusRoman-Regular", 1}}));
  EXPECT_EQ(named.pdf.find("/FontDescriptor"), std::string::npos);
  // Said: a viewer's Times has no Cyrillic.
  ASSERT_EQ(named.notes.size(), 1u) << ::testing::PrintToString(named.notes);
  EXPECT_NE(named.notes[0].find("no font program found for its Greek, Cyrillic"), std::string::npos) << named.notes[0];
  if (!std::filesystem::exists(UrwType1 + "NimbusRoman-Regular.t1")) GTEST_SKIP() << "fonts-urw-base35 is not installed";
  ListedFontFiles files;
  files.programs["NimbusRoman-Regular"] = {UrwType1 + "NimbusRoman-Regular.t1", false};
  const Made made = pdfWithFonts(files, {"--encoding=utf-8", "-3=2"}, text);
  // The font and the page of Latin Extended named, the Cyrillic one embedded.
  std::size_t namedFonts = 0;
  for (std::size_t at = made.pdf.find("/BaseFont /Times-Roman /FirstChar"); at != std::string::npos;
       at = made.pdf.find("/BaseFont /Times-Roman /FirstChar", at + 1))
    ++namedFonts;
  EXPECT_EQ(namedFonts, 2u);
  const std::size_t font = made.pdf.find("+NimbusRoman-Regular /FirstChar");
  ASSERT_NE(font, std::string::npos);
  EXPECT_EQ(made.pdf.find("+NimbusRoman-Regular /FirstChar", font + 1), std::string::npos);
  EXPECT_NE(made.pdf.find("+NimbusRoman-Regular /Flags 6 "), std::string::npos);  // serif, symbolic
  const std::size_t program = made.pdf.find("/Length1 ");
  ASSERT_NE(program, std::string::npos);
  const std::string clear = made.pdf.substr(made.pdf.find("stream\r\n", program) + 8, static_cast<std::size_t>(entry(made.pdf, "Length1", program)));
  EXPECT_TRUE(clear.ends_with("eexec\r")) << clear;  // one end of line before the binary part
  EXPECT_NE(clear.find("/afii10024 put"), std::string::npos) << clear;
  EXPECT_EQ(clear.find("StandardEncoding"), std::string::npos);
  if (haveTools({"qpdf", "pdftotext"})) {
    EXPECT_EQ(onPdfFile("qpdf --check", made.pdf).status, 0);
    const ScopedTempDir dir;
    dir.write("text.pdf", made.pdf);
    const ShellRun back = runShell("cd '" + dir.path() + "' && pdftotext -q text.pdf - 2>&1");
    EXPECT_NE(back.output.find("Łódź Жук"), std::string::npos) << back.output;
  }
}

// Helvetica-Condensed is drawn with Helvetica-Narrow's program, embedded
// once for both.
TEST(PdfFonts, OneProgramForTheFacesItDraws) {
  ListedFontFiles none;
  const Made made = pdfWithFonts(none, {"-3=34", "-4=21"}, "Condensed \x1bGand narrow\x1bH\r\n");
  EXPECT_EQ(none.asked, (std::map<std::string, int>{{"NimbusSansNarrow-Regular", 1}}));
  const std::size_t first = made.pdf.find("/Type /Font ");
  EXPECT_EQ(made.pdf.find("/Type /Font ", first + 1), std::string::npos);
  const long long font = entry(made.pdf, "F1", made.pdf.find("/Font << "));
  EXPECT_NE(made.pdf.find("/F1 " + std::to_string(font) + " 0 R /F2 " + std::to_string(font) + " 0 R"), std::string::npos);
}

// The decoding modes draw bytes 128 to 255 and the typographic ones with
// the PostScript re-encoding's glyphs: differences from the standard
// encoding, one object for every font.
TEST(PdfFonts, TheReEncodingAsDifferences) {
  ListedFontFiles none;
  const Made made = pdfWithFonts(none, {"--encoding=cp1252", "-4=2"}, "\x93quoted\x94 \x1b\x47\xe9t\xe9\x1bH\r\n");
  const std::size_t differences = made.pdf.find("/Differences [");
  ASSERT_NE(differences, std::string::npos);
  const std::string list = made.pdf.substr(differences, made.pdf.find(']', differences) - differences);
  for (const char* glyph : {"/hyphen", "/Euro", "/quotedblleft", "/quotedblright", "/eacute", "/Ydieresis"})
    EXPECT_NE(list.find(glyph), std::string::npos) << glyph;
  EXPECT_EQ(list.find("/A "), std::string::npos);  // what the standard encoding has stays out
  const long long encoding = entry(made.pdf, "Encoding");
  EXPECT_NE(made.pdf.find("/BaseFont /Helvetica /FirstChar"), std::string::npos);
  EXPECT_NE(made.pdf.find("/Encoding " + std::to_string(encoding) + " 0 R", made.pdf.find("/Times-Roman")),
            std::string::npos);
}

// Every font, named or embedded, in either mode, says what its codes stand
// for: pdftotext gives back the quotes, dashes, accents and ligature-free
// text that was listed, each line as it was.
TEST(PdfFonts, EveryFontHasAToUnicodeMapAndTheTextComesBack) {
  const std::string utf8 =
      "\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x93 caf\xC3\xA9 \xE2\x82\xAC" "5 it\xE2\x80\x99s `tick' fi\r\n"
      "\x1bGStra\xC3\x9F" "e \xC2\xBD\x1bH \xC5\x93uvre \xE2\x80\xA6\r\n";
  const struct {
    const char* what;
    std::vector<std::string> options;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"UTF-8, standard fonts", {"--encoding=utf-8", "-4=2"}, utf8,
       {"\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x93 caf\xC3\xA9 \xE2\x82\xAC" "5 it\xE2\x80\x99s `tick' fi",
        "Stra\xC3\x9F" "e \xC2\xBD \xC5\x93uvre \xE2\x80\xA6"}},
      {"UTF-8, an embedded font", {"--encoding=utf-8", "-3=25"}, utf8,
       {"\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x93 caf\xC3\xA9 \xE2\x82\xAC" "5 it\xE2\x80\x99s `tick' fi",
        "Stra\xC3\x9F" "e \xC2\xBD \xC5\x93uvre \xE2\x80\xA6"}},
      // The standard encoding draws ' and ` as the curly quotes.
      {"bytes", {"--encoding=bytes", "-4=2"}, "it's `tick' \xB1\r\n", {"it\xE2\x80\x99s \xE2\x80\x98tick\xE2\x80\x99 \xE2\x80\x93"}},
  };
  SystemFontFiles system;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Made made = pdfWithFonts(system, c.options, c.text);
    std::size_t fonts = 0;
    for (std::size_t at = made.pdf.find("/Type /Font /Subtype /Type1"); at != std::string::npos;
         at = made.pdf.find("/Type /Font /Subtype /Type1", at + 1)) {
      ++fonts;
      const std::size_t end = made.pdf.find("endobj", at);
      EXPECT_NE(made.pdf.substr(at, end - at).find("/ToUnicode "), std::string::npos);
    }
    EXPECT_GE(fonts, 1u);
    if (!haveTools({"qpdf", "pdftotext"})) continue;
    ScopedTempDir dir;
    dir.write("text.pdf", made.pdf);
    EXPECT_EQ(runShell("cd '" + dir.path() + "' && qpdf --check text.pdf >/dev/null 2>&1").status, 0);
    const ShellRun text = runShell("cd '" + dir.path() + "' && pdftotext -q -layout text.pdf - 2>&1");
    std::vector<std::string> lines;
    std::string line;
    for (const char ch : text.output + "\n") {
      if (ch != '\n' && ch != '\f') {
        if (ch != ' ' || (!line.empty() && line.back() != ' ')) line += ch;
        continue;
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      if (!line.empty() && line.find("Page") == std::string::npos) lines.push_back(line);
      line.clear();
    }
    EXPECT_EQ(lines, c.lines);
  }
}

}  // namespace
}  // namespace kvl::testing
