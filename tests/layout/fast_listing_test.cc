// The fast listing (lines drawn straight from marked input blocks, UTF-8
// decoded a block at a time) against a plain one: the lines split and
// decoded byte by byte, listed the general way. Many generated texts,
// every encoding, several option sets, block boundaries at every offset.
#include <gtest/gtest.h>

#include "os/input_file.h"
#include "control/document.h"
#include "control/prepared_listing.h"
#include "os/fallback_placer.h"
#include "support/fallback_fakes.h"
#include "support/harness.h"
#include "support/listings.h"
#include "support/scan_methods.h"

namespace kvl::testing {
namespace {

constexpr InputEncoding Encodings[] = {InputEncoding::Bytes, InputEncoding::Utf8, InputEncoding::Latin1,
                                       InputEncoding::Cp1252};

// The settings a listing may have, each changing what the fast way skips.
using Adjust = void (*)(ListingSettings&);
const struct {
  const char* name;
  Adjust adjust;
} OptionSets[] = {
    {"defaults", [](ListingSettings&) {}},
    {"Courier", [](ListingSettings& s) { s.normalFont = 3; }},
    {"automatic margins", [](ListingSettings& s) { s.autoMargins = Toggle::On; }},
    {"page feed off", [](ListingSettings& s) { s.pageFeed = Toggle::Off; }},
    {"no header, no top lines", [](ListingSettings& s) { s.headerLine = Toggle::Off; s.topBlankLines = 0; }},
    {"margins and a right pad", [](ListingSettings& s) { s.leftMargin = 5; s.rightMargin = 3; s.rightPad = spaces(3); }},
    {"36 points", [](ListingSettings& s) { s.fontSize = 36; }},
    {"landscape, spacing 7", [](ListingSettings& s) { s.pageFormat = PageFormat::Landscape; s.lineSpacing = 7; }},
    {"Bookman both", [](ListingSettings& s) { s.normalFont = 19; s.boldFont = 19; }},
    {"negative margin, 50 bottom lines", [](ListingSettings& s) { s.leftMargin = -5; s.bottomBlankLines = 50; }},
    {"absurd: size 1000, margin -200", [](ListingSettings& s) { s.fontSize = 1000; s.leftMargin = -200; }},
    {"A4 landscape, Bookman 14", [](ListingSettings& s) {
       s.paper = PaperSize::A4; s.pageFormat = PageFormat::Landscape; s.normalFont = 19; s.boldFont = 17; s.fontSize = 14;
     }},
    {"ZapfChancery 15, bold Helvetica, page feed off", [](ListingSettings& s) {
       s.normalFont = 33; s.boldFont = 7; s.fontSize = 15; s.pageFeed = Toggle::Off;
     }},
    {"page feed off, spacing 200", [](ListingSettings& s) { s.pageFeed = Toggle::Off; s.lineSpacing = 200; }},
    {"Narrow 20, automatic margins, A4", [](ListingSettings& s) {
       s.normalFont = 21; s.fontSize = 20; s.lineSpacing = 20; s.autoMargins = Toggle::On; s.paper = PaperSize::A4;
     }},
};

using Listed = ListedDocument;

// The document of one listing of path, as a "-G" run makes it, in memory.
Listed listFile(const std::string& path, InputEncoding encoding, Adjust adjust, ListingPaths paths,
                std::size_t blockSize = InputFile::BlockSize, ScanMethod method = ScanMethod::Widest,
                DocumentFrame frame = DocumentFrame::Dsc, bool glyphPages = true) {
  ListingSettings set;
  adjust(set);
  set.fileName = path;
  set.inputEncoding = encoding;
  return listAlone(set, paths, {blockSize, method, glyphPages}, frame);
}

// The plain listing of content: its plain lines, whole, each ended by LF, listed
// the general way; decoded text is read back as Windows-1252, which leaves
// every character the decoders make as it is and writes the same prolog.
Listed plainListing(const ScopedTempDir& dir, const std::string& content, InputEncoding encoding, Adjust adjust) {
  std::string lines;
  for (const std::string& line : plainLines(content, encoding, std::string::npos)) lines += line + "\n";
  dir.write("in.txt", lines);
  const InputEncoding readBack = encoding == InputEncoding::Bytes ? InputEncoding::Bytes : InputEncoding::Cp1252;
  return listFile("in.txt", readBack, adjust, ListingPaths::Plain, InputFile::BlockSize, ScanMethod::Portable);
}

TEST(FastListing, MatchesThePlainListingOnGeneratedTexts) {
  ScopedTempDir dir;
  std::mt19937 random(20261222);
  const std::size_t blockSizes[] = {1, 2, 3, 5, 7, 13, 16, 17, 31, 64, 66, 100, 130, 257, 4096, InputFile::BlockSize};
  for (int round = 0; round < 500; ++round) {
    const std::string content = generatedText(random, random() % 3000);
    const InputEncoding encoding = Encodings[random() % std::size(Encodings)];
    const auto& options = OptionSets[random() % std::size(OptionSets)];
    const std::size_t blockSize = blockSizes[random() % std::size(blockSizes)];
    // Each round one method, the plain one where the drawn one cannot run
    // (the per-method tests report those as skipped).
    ScanMethod method = ScanMethods[random() % std::size(ScanMethods)];
    if (!canScanWith(method)) method = ScanMethod::Portable;
    SCOPED_TRACE("round " + std::to_string(round) + ", encoding " + std::to_string(static_cast<int>(encoding)) + ", " +
                 options.name + ", block " + std::to_string(blockSize) + ", method " +
                 scanMethodName(method));
    const Listed expected = plainListing(dir, content, encoding, options.adjust);
    dir.write("in.txt", content);
    // The plain reading knows no glyph pages, whose lines go the general way.
    const Listed fast =
        listFile("in.txt", encoding, options.adjust, ListingPaths::Fast, blockSize, method, DocumentFrame::Dsc, false);
    ASSERT_EQ(fast.document, expected.document) << ::testing::PrintToString(content);
    ASSERT_EQ(fast.cutLines, expected.cutLines);
  }
}

// With fallback faces for nearly every character the listing fonts lack:
// read in blocks of every size and drawn the fast way, the document is the
// one the general way draws from whole blocks, PostScript and PDF.
TEST(FastListing, WithFallbackFontsMatchesTheGeneralWay) {
  ScopedTempDir dir;
  std::mt19937 random(20270104);
  const std::size_t blockSizes[] = {1, 2, 3, 5, 17, 64, 130, 4096, InputFile::BlockSize};
  for (int round = 0; round < 400; ++round) {
    const std::string content = generatedText(random, random() % 3000);
    const auto& options = OptionSets[random() % std::size(OptionSets)];
    const std::size_t blockSize = blockSizes[random() % std::size(blockSizes)];
    const bool pdf = round % 3 == 0;
    SCOPED_TRACE("round " + std::to_string(round) + ", " + options.name + ", block " + std::to_string(blockSize) +
                 (pdf ? ", PDF" : ""));
    dir.write("in.txt", content);
    const auto listed = [&](ListingPaths paths, std::size_t block) {
      ListingSettings set;
      options.adjust(set);
      set.fileName = dir.path() + "/in.txt";
      set.inputEncoding = InputEncoding::Utf8;
      if (pdf) set.outputFormat = OutputFormat::Pdf;
      EveryCharacterFonts fonts;
      FallbackPlacers placers(&fonts);
      return listAlone(set, paths, {.blockSize = block, .fallback = &placers}, DocumentFrame::Dsc, std::nullopt, &placers)
          .document;
    };
    ASSERT_EQ(listed(ListingPaths::Fast, blockSize), listed(ListingPaths::Plain, InputFile::BlockSize))
        << ::testing::PrintToString(content);
  }
}

TEST(FastListing, MatchesThePlainListingAroundWholeBlocks) {
  // The reader's own block size: line ends, long lines, codes and UTF-8
  // characters cut at the 64 KB boundaries, shifted byte by byte.
  ScopedTempDir dir;
  std::mt19937 random(7);
  const std::size_t block = InputFile::BlockSize;
  for (int shift = 0; shift < 24; ++shift) {
    std::string content = generatedText(random, block - 12 + static_cast<std::size_t>(shift));
    content.resize(block - 12 + static_cast<std::size_t>(shift));
    content += "\r\n\xC3\xA9\t\x1bG(\xE2\x80\x9C)\r";
    content += generatedText(random, block);
    const InputEncoding encoding = Encodings[static_cast<std::size_t>(shift) % std::size(Encodings)];
    const auto& options = OptionSets[static_cast<std::size_t>(shift) % std::size(OptionSets)];
    SCOPED_TRACE("shift " + std::to_string(shift) + ", " + options.name);
    const Listed expected = plainListing(dir, content, encoding, options.adjust);
    dir.write("in.txt", content);
    const Listed fast = listFile("in.txt", encoding, options.adjust, ListingPaths::Fast, InputFile::BlockSize,
                                 ScanMethod::Widest, DocumentFrame::Dsc, false);
    ASSERT_EQ(fast.document, expected.document);
    ASSERT_EQ(fast.cutLines, expected.cutLines);
  }
}

TEST(FastListing, BlockBoundariesInAwkwardPlacesGolden) {
  // With blocks of 16 bytes: a CR ends a block and its LF starts the next;
  // a line longer than a block; an ESC G whose G is in the next block; a
  // UTF-8 character and a tab stop across a boundary; a form feed at a
  // block's end.
  const std::string text =
      "fifteen bytes.\r\n"         // CR LF split: the CR is byte 15
      "a line much longer than one block of sixteen bytes, with (parens) and a \\ too\n"
      "bold at the end \x1b" "G" "of a block\x1bH\n"
      "caf\xC3\xA9 cr\xC3\xA8me \xE2\x80\x9Cquoted\xE2\x80\x9D\t\ttabbed\n"
      "0123456789abcd\f\n"
      "after the form feed\rlast line";
  ScopedTempDir dir;
  dir.write("EDGES.TXT", text);
  const Adjust defaults = [](ListingSettings&) {};
  const Listed small = listFile("EDGES.TXT", InputEncoding::Utf8, defaults, ListingPaths::Fast, 16);
  EXPECT_EQ(small.document, listFile("EDGES.TXT", InputEncoding::Utf8, defaults, ListingPaths::Plain).document);
  for (std::size_t block : {1u, 2u, 3u, 15u, 17u}) {
    SCOPED_TRACE(block);
    EXPECT_EQ(listFile("EDGES.TXT", InputEncoding::Utf8, defaults, ListingPaths::Fast, block).document, small.document);
  }
  expectFrameGoldens("block_boundaries.ps", [&](DocumentFrame frame) {
    return listFile("EDGES.TXT", InputEncoding::Utf8, defaults, ListingPaths::Fast, 16, ScanMethod::Widest, frame).document;
  });
}

}  // namespace
}  // namespace kvl::testing
