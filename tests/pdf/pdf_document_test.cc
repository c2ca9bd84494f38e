// PDF documents: whole files as goldens, the same ink as the PostScript
// listing over generated listings, and files that qpdf and poppler take,
// the same bytes run to run and whatever the number of threads.
#include <algorithm>
#include <gtest/gtest.h>

#include <random>

#include "pdf/pdf_text.h"
#include "support/harness.h"
#include "support/listings.h"
#include "support/pdf.h"

namespace kvl::testing {
namespace {

const std::string WorkedExample = "Hello, world\r\nTotal (net): 42\r\n";
constexpr PdfOptions Readable{.threads = 0, .compress = false};

std::string numberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

bool havePdfTools() { return haveTools({"qpdf", "pdfinfo", "pdftoppm", "pdftotext"}); }

// The page count as pdfinfo reports it.
std::string pagesLine(int pages) { return "Pages:           " + std::to_string(pages) + "\n"; }

// The PDF of the worked example, its streams as they are: a file a person
// reads; written compressed it is the same once inflated.
TEST(PdfDocument, WorkedExampleGolden) {
  const std::string readable = pdfListing(WorkedExample, {}, "NOTES.TXT", Readable);
  expectGolden("pdf/worked_example.pdf", readable);
  const std::string compressed = pdfListing(WorkedExample);
  EXPECT_NE(compressed, readable);
  EXPECT_EQ(readablePdf(compressed), readablePdf(readable));
  EXPECT_NE(compressed.find("/Filter /FlateDecode"), std::string::npos);
}

// A menu session: a listing in portrait, one in landscape, Z (which
// finishes that PDF and starts the next), one more listing, Q. Both files
// are whole PDFs.
TEST(PdfDocument, MenuSessionWithTwoListingsGolden) {
  ScopedTempDir dir;
  dir.write("a.txt", "first file\r\n\fits second page\r\n");
  dir.write("b.txt", numberedLines(45));
  dir.write("c.txt", "after Z\r\n");
  Kvl kvl;
  kvl.app.document.usePdfOptions(Readable);
  kvl.keys.press("F").type("a.txt").press("G");
  kvl.keys.press("F").type("b.txt").press("P").press("G");
  kvl.keys.press("Z").press("F").type("c.txt").press("G").press("Q");
  ASSERT_EQ(kvl.run({"--pdf"}).code, 0);
  EXPECT_EQ(kvl.targets.diskName, "output.pdf");
  ASSERT_EQ(kvl.targets.emptiedDisks.size(), 1u);
  expectGolden("pdf/menu_session.pdf", kvl.targets.emptiedDisks.at(0));
  const std::string& last = kvl.targets.disk;
  EXPECT_TRUE(last.starts_with("%PDF-1.7\r\n"));
  EXPECT_NE(last.find("/Title (c.txt)"), std::string::npos);
  EXPECT_EQ(contentStreams(last).size(), 1u);
  if (!havePdfTools()) GTEST_SKIP() << "qpdf or poppler-utils missing";
  for (const std::string& pdf : {kvl.targets.emptiedDisks.at(0), last}) {
    const ShellRun check = onPdfFile("qpdf --check", pdf);
    EXPECT_EQ(check.status, 0) << check.output;
  }
  EXPECT_NE(onPdfFile("pdfinfo", kvl.targets.emptiedDisks.at(0)).output.find(pagesLine(4)), std::string::npos);
}

// The drawing of a PDF in the PostScript listing's words: every piece,
// font switch and page end ("x y m (text) s ", "normalfont", " showpage").
std::vector<std::string> pdfInkInPostScript(const std::string& pdf) {
  std::vector<std::string> ink;
  for (const std::string& stream : contentStreams(pdf)) {
    for (std::size_t at = 0; at < stream.size();) {
      std::size_t end = stream.find("\r\n", at);
      if (end == std::string::npos) end = stream.size();
      const std::string line = stream.substr(at, end - at);
      at = end + 2;
      if (line.starts_with("/F1 ") && line.ends_with(" Tf")) ink.emplace_back("normalfont");
      else if (line.starts_with("/F2 ") && line.ends_with(" Tf")) ink.emplace_back("boldfont");
      else if (line == "ET") ink.emplace_back(" showpage");
      else if (line.starts_with("(") && line.ends_with(") Tj")) ink.push_back(line.substr(0, line.size() - 2) + "s ");
      else if (line.starts_with("1 0 0 1 ") && line.ends_with(") Tj")) {
        const std::size_t move = line.find(" Tm (");
        ink.push_back(line.substr(8, move - 8) + " m (" + line.substr(move + 5, line.size() - move - 9) + ") s ");
      }
    }
  }
  return ink;
}

// Runs of one to three listings of generated texts with varied settings:
// the PDF draws exactly what the PostScript document draws, piece for
// piece, at the same positions, in the same fonts, page for page, however
// it is compressed.
TEST(PdfDocument, SameInkAsPostScriptOnGeneratedListings) {
  std::mt19937 random(20261226);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const RunOfListings run = randomRun(random);
    Kvl postScript, pdf;
    pdf.app.document.usePdfOptions({.threads = static_cast<int>(random() % 3), .compress = random() % 2 == 0});
    const std::string document = listRun(run, postScript);
    const std::string pdfDocument = listRun(run, pdf, [](ListingSettings& s) { s.outputFormat = OutputFormat::Pdf; });
    ASSERT_EQ(inkLines(document), pdfInkInPostScript(pdfDocument));
  }
}

// Whole lines: a line of 313 characters goes on in pieces, and the text
// pdftotext reads back from the PDF holds every one of its characters, in
// order, in each font family and on both papers; the classic rules keep
// its first 127 characters.
TEST(PdfDocument, ALineOf313CharactersComesBackWhole) {
  if (!havePdfTools()) GTEST_SKIP() << "qpdf or poppler-utils missing";
  std::string line;
  for (int word = 0; line.size() < 313; ++word) line += "word" + std::to_string(word) + (word % 7 == 6 ? "," : "") + " ";
  line.resize(313);
  line.back() = '!';
  const auto printed = [](const std::string& text) {
    std::string out;
    for (char ch : text)
      if (ch != ' ' && ch != '\n' && ch != '\r' && ch != '\f') out += ch;
    return out;
  };
  for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
           {"-5"}, {"-5", "-3=3"}, {"-5", "-3=2", "--paper=a4"}, {"-5", "-P", "-0=7"}, {"-5", "-9", "-3=29"}}) {
    SCOPED_TRACE(::testing::PrintToString(options));
    const std::string pdf = pdfListing(line + "\r\n", options);
    const ShellRun text = onPdfFile("sh -c 'pdftotext -layout \"$0\" -'", pdf);
    EXPECT_EQ(printed(text.output), printed(line)) << text.output;
  }
  const std::string classic = listing(line + "\r\n", {"-5"}, "NOTES.TXT", DocumentFrame::Classic);
  EXPECT_NE(classic.find(line.substr(93, 127 - 93) + ") s "), std::string::npos);
  EXPECT_EQ(classic.find(line.substr(127, 10)), std::string::npos);
}

// Files of every kind qpdf finds no fault in: compressed or not, one page
// or thousands (a page tree of three levels), landscape, a page too long
// for one stream, no listing at all.
TEST(PdfDocument, QpdfFindsNoFault) {
  if (!havePdfTools()) GTEST_SKIP() << "qpdf or poppler-utils missing";
  std::string manyPages;
  for (int i = 0; i < 4200; ++i) manyPages += "\f\r\n";
  std::string longPage;
  for (int i = 0; i < 6000; ++i) longPage += "a long page's line " + std::to_string(i) + " (\\)\r\n";
  const struct {
    const char* what;
    std::string content;
    std::vector<std::string> options;
    PdfOptions pdf;
    int pages;
  } cases[] = {
      {"the worked example", WorkedExample, {}, {}, 1},
      {"uncompressed", WorkedExample, {}, Readable, 1},
      {"landscape, Courier", numberedLines(100), {"-P", "-3=3"}, {.threads = 2}, 3},
      {"4200 pages", manyPages, {}, {.threads = 3}, 4200},
      {"one page of 6000 lines, all at its top", longPage, {"-2", "-1=0"}, {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string pdf = pdfListing(c.content, c.options, "NOTES.TXT", c.pdf);
    const ShellRun check = onPdfFile("qpdf --check", pdf);
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find("No syntax or stream encoding errors"), std::string::npos) << check.output;
    EXPECT_NE(onPdfFile("pdfinfo", pdf).output.find(pagesLine(c.pages)), std::string::npos);
    // A page of more than 128 KB of drawing comes in several streams.
    EXPECT_EQ(pdf.find("/Contents [") != std::string::npos, c.content == longPage);
  }
  // A document started and finished without a listing: a PDF without pages.
  Kvl kvl;
  kvl.start([](ListingSettings& s) { s.outputFormat = OutputFormat::Pdf; });
  ASSERT_EQ(kvl.quit().code, 0);
  const ShellRun check = onPdfFile("qpdf --check", kvl.targets.disk);
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_NE(kvl.targets.disk.find("/Title (kvl document without listings)"), std::string::npos);
}

// pdfinfo reads the page count, the first listed file's name as the title,
// kvl as the creator and the creation date from the clock, which is also
// the date of the last change.
TEST(PdfDocument, PdfinfoShowsWhatTheFileSays) {
  if (!havePdfTools()) GTEST_SKIP() << "qpdf or poppler-utils missing";
  ScopedTempDir dir;
  dir.write("r\xc3\xa9sum\xc3\xa9 (2).txt", numberedLines(70));
  dir.write("b.txt", numberedLines(10));
  Kvl kvl;
  ASSERT_EQ(kvl.run({"--pdf", "-G", "r\xc3\xa9sum\xc3\xa9 (2).txt", "b.txt"}).code, 0);
  const std::string info = onPdfFile("pdfinfo -isodates", kvl.targets.disk).output;
  EXPECT_NE(info.find("Title:           r\xc3\xa9sum\xc3\xa9 (2).txt\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Creator:         kvl 2.13\n"), std::string::npos) << info;
  EXPECT_NE(info.find("CreationDate:    1990-03-12T09:05:30Z\n"), std::string::npos) << info;
  EXPECT_NE(info.find("ModDate:         1990-03-12T09:05:30Z\n"), std::string::npos) << info;
  EXPECT_NE(info.find(pagesLine(3)), std::string::npos) << info;
  EXPECT_NE(info.find("Page size:       612 x 792 pts (letter)\n"), std::string::npos) << info;
}

// pdffonts lists the fonts that drew and no other: a bold font no text
// selected is not in the file, in either listing of a document; one that
// drew is.
TEST(PdfDocument, OnlyTheFontsThatDrewAreListed) {
  if (!haveTools({"pdffonts"})) GTEST_SKIP() << "poppler-utils missing";
  ScopedTempDir dir;
  dir.write("plain.txt", "no bold here\r\n");
  dir.write("bold.txt", "some \x1bGbold\x1bH text\r\n");
  // Fonts with a program in fonts-urw-base35 are embedded under its name,
  // else named by their own.
  const struct {
    std::vector<std::string> args;
    std::size_t fonts;
    std::vector<std::string> absent;
  } cases[] = {
      {{"-P", "-3=21", "-4=22", "plain.txt"}, 1, {"Bold"}},
      {{"-3=21", "-4=22", "bold.txt"}, 2, {}},
      {{"-4=30", "plain.txt", "plain.txt"}, 1, {"Palatino", "P052"}},
      {{"-4=30", "plain.txt", "bold.txt"}, 2, {"Palatino-Roman", "P052-Roman"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    Kvl kvl;
    std::vector<std::string> args = {"--pdf", "-G"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_EQ(kvl.run(args).code, 0);
    const std::string fonts = onPdfFile("pdffonts", kvl.targets.disk).output;
    // Two heading lines, then a line a font.
    EXPECT_EQ(static_cast<std::size_t>(std::count(fonts.begin(), fonts.end(), '\n')), 2 + c.fonts) << fonts;
    for (const std::string& name : c.absent) EXPECT_EQ(fonts.find(name), std::string::npos) << name << "\n" << fonts;
    if (haveTools({"qpdf"})) {
      EXPECT_EQ(onPdfFile("qpdf --check", kvl.targets.disk).status, 0);
    }
  }
}

// The bytes depend on the text, the settings and the clock alone: not on
// the run, nor on how many threads compress.
TEST(PdfDocument, SameBytesWhateverTheThreads) {
  std::string text;
  for (int i = 0; i < 40000; ++i) text += "line " + std::to_string(i * 7919 % 100003) + "\t(text) \x1bGbold\x1bH\r\n";
  const std::string one = pdfListing(text, {}, "NOTES.TXT", {.threads = 0});
  EXPECT_GT(contentStreams(one).size(), 700u);
  for (const int threads : {1, 2, 5, 16}) {
    SCOPED_TRACE(threads);
    EXPECT_TRUE(pdfListing(text, {}, "NOTES.TXT", {.threads = threads}) == one);
  }
}

TEST(PdfDocument, SameEpochSameBytesFromTheProgram) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", numberedLines(200));
  std::string runs[2];
  for (std::string& run : runs) {
    const BinaryRun r = runBinary({"--pdf", "-G", "NOTES.TXT"}, dir.path(), {FixedEpoch});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    run = dir.read("output.pdf");
  }
  EXPECT_TRUE(runs[0] == runs[1]);
  EXPECT_NE(runs[0].find("/CreationDate (D:19900312090530Z)"), std::string::npos);
  const BinaryRun other = runBinary({"--pdf", "-G", "NOTES.TXT"}, dir.path(), {"SOURCE_DATE_EPOCH=637232731"});
  ASSERT_EQ(other.exitCode, 0);
  EXPECT_NE(dir.read("output.pdf"), runs[0]);
}

TEST(PdfText, StringsAndDates) {
  EXPECT_EQ(pdfLiteral("a(b)c\\d"), "(a\\(b\\)c\\\\d)");
  EXPECT_EQ(pdfLiteral("tab\there\xe9"), "(tab\\011here\\351)");
  EXPECT_EQ(pdfTextString("NOTES.TXT"), "(NOTES.TXT)");
  EXPECT_EQ(pdfTextString("r\xc3\xa9sum\xc3\xa9"), "<FEFF007200E900730075006D00E9>");
  EXPECT_EQ(pdfTextString("\xf0\x9f\x98\x80!"), "<FEFFD83DDE000021>");  // beyond the basic plane: a surrogate pair
  EXPECT_EQ(pdfTextString("caf\xe9"), "<FEFF00630061006600E9>");        // not UTF-8: the byte as Latin-1
  DateTime t{1990, 3, 12, 1, 9, 5, 30};
  EXPECT_EQ(pdfDate(t), "D:19900312090530Z");
  t.utcOffsetMinutes = 90;
  EXPECT_EQ(pdfDate(t), "D:19900312090530+01'30'");
  t.utcOffsetMinutes = -300;
  EXPECT_EQ(pdfDate(t), "D:19900312090530-05'00'");
}

}  // namespace
}  // namespace kvl::testing
