// TrueType subsets: the glyphs kept whole and renumbered, the program well
// formed, and what Ghostscript (Type 42), qpdf, poppler and pdftotext
// (CIDFontType 2 with a ToUnicode map) make of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "fonts/to_unicode.h"
#include "fonts/truetype_subset.h"
#include "os/fallback_fonts.h"
#include "support/harness.h"
#include "support/pdf.h"

namespace kvl {
namespace {

const std::string DejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string DroidFallback = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

std::uint32_t be(std::string_view d, std::size_t at, int size) {
  std::uint32_t v = 0;
  for (int i = 0; i < size; ++i) v = v << 8 | static_cast<unsigned char>(d.at(at + static_cast<std::size_t>(i)));
  return v;
}

// A TrueType program read back: its tables, checked against their sums.
struct Sfnt {
  std::map<std::string, std::string_view> tables;
  std::uint32_t wholeSum = 0;
  bool sumsMatch = true;

  explicit Sfnt(std::string_view font) {
    const auto sum = [](std::string_view t) {
      std::uint32_t s = 0;
      for (std::size_t i = 0; i < t.size(); i += 4)
        for (std::size_t k = 0; k < 4; ++k) s += (i + k < t.size() ? static_cast<unsigned char>(t[i + k]) : 0u) << (24 - 8 * k);
      return s;
    };
    const std::uint32_t n = be(font, 4, 2);
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t r = 12 + 16 * i;
      const std::string_view data = font.substr(be(font, r + 8, 4), be(font, r + 12, 4));
      const std::string tag(font.substr(r, 4));
      tables[tag] = data;
      if (tag != "head" && sum(data) != be(font, r + 4, 4)) sumsMatch = false;
    }
    wholeSum = sum(font);
  }
  std::uint16_t glyphCount() const { return static_cast<std::uint16_t>(be(tables.at("maxp"), 4, 2)); }
  std::string_view glyph(std::uint16_t id) const {
    const bool longLoca = be(tables.at("head"), 50, 2) != 0;
    const std::string_view loca = tables.at("loca");
    const std::uint32_t from = longLoca ? be(loca, 4u * id, 4) : 2 * be(loca, 2u * id, 2);
    const std::uint32_t to = longLoca ? be(loca, 4u * id + 4, 4) : 2 * be(loca, 2u * id + 2, 2);
    return tables.at("glyf").substr(from, to - from);
  }
  std::uint16_t advance(std::uint16_t id) const {
    const std::uint32_t metrics = be(tables.at("hhea"), 34, 2);
    return static_cast<std::uint16_t>(be(tables.at("hmtx"), 4 * std::min<std::uint32_t>(id, metrics - 1), 2));
  }
};

// The glyph ids of the characters in a font, by FreeType's reading of its cmap.
std::vector<std::uint16_t> idsOf(const std::string& path, const std::u32string& text) {
  std::vector<std::uint16_t> ids;
  const std::unique_ptr<FallbackFace> face = openFallbackFace(path);
  if (!face) return ids;
  for (char32_t c : text) ids.push_back(face->glyph(c).value_or(FallbackGlyph{}).id);
  return ids;
}

// Skips unless the font and FreeType's reading of it are there.
#define NEED_FONT(path)                                                                     \
  if (!std::filesystem::is_regular_file(path)) GTEST_SKIP() << path << " not installed";   \
  if (!openFallbackFace(path)) GTEST_SKIP() << "built without FreeType"

TEST(TrueTypeSubset, KeepsTheGlyphsAskedForTheirComponentsAndNotdef) {
  NEED_FONT(DejaVuSans);
  const std::string font = testing::readFile(DejaVuSans);
  // é and Ǻ are composites in DejaVu Sans: their parts come along.
  const std::vector<std::uint16_t> ids = idsOf(DejaVuSans, U"A✓éǺ");
  const std::optional<TrueTypeSubset> subset = subsetTrueType(font, ids);
  ASSERT_TRUE(subset);
  const Sfnt original(font), cut(subset->program);
  EXPECT_TRUE(cut.sumsMatch);
  EXPECT_EQ(cut.wholeSum, 0xB1B0AFBAu);
  EXPECT_EQ(cut.glyphCount(), subset->oldIds.size());
  ASSERT_GE(subset->oldIds.size(), 7u);  // .notdef, the four, at least e and acute
  EXPECT_EQ(subset->oldIds[0], 0);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(subset->oldIds[i + 1], ids[i]);
    EXPECT_EQ(subset->newId(ids[i]), i + 1);
  }
  EXPECT_EQ(subset->newId(static_cast<std::uint16_t>(ids[0] + 1)), 0) << "a glyph left out";
  for (const std::string tag : {"head", "hhea", "maxp", "loca", "glyf", "hmtx", "post", "OS/2", "prep", "fpgm", "cvt "})
    EXPECT_TRUE(cut.tables.contains(tag)) << tag;
  EXPECT_FALSE(cut.tables.contains("cmap"));
  EXPECT_EQ(be(cut.tables.at("post"), 0, 4), 0x00030000u);
  bool sawComposite = false;
  for (std::uint16_t id = 0; id < cut.glyphCount(); ++id) {
    const std::uint16_t old = subset->oldIds[id];
    EXPECT_EQ(cut.advance(id), original.advance(old));
    const std::string_view mine = cut.glyph(id), theirs = original.glyph(old);
    ASSERT_EQ(mine.size(), theirs.size()) << id;
    if (theirs.size() < 2 || static_cast<std::int16_t>(be(theirs, 0, 2)) >= 0) {
      EXPECT_EQ(mine, theirs) << id;
      continue;
    }
    // A composite: its components are glyphs of the subset, the same ones.
    sawComposite = true;
    for (std::size_t at = 10;;) {
      const std::uint32_t flags = be(theirs, at, 2);
      const auto component = static_cast<std::uint16_t>(be(mine, at + 2, 2));
      ASSERT_LT(component, cut.glyphCount());
      EXPECT_EQ(subset->oldIds[component], be(theirs, at + 2, 2));
      at += 4 + ((flags & 1) ? 4 : 2) + ((flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0);
      if (!(flags & 0x20)) break;
    }
  }
  EXPECT_TRUE(sawComposite);
  // The subset read again, every glyph kept: the same program.
  std::vector<std::uint16_t> every;
  for (std::uint16_t id = 1; id < cut.glyphCount(); ++id) every.push_back(id);
  EXPECT_EQ(subsetTrueType(subset->program, every)->program, subset->program);
  // Repeats and ids past the last glyph count as none.
  std::vector<std::uint16_t> noisy = ids;
  noisy.insert(noisy.end(), {ids[0], 60000, ids[1]});
  EXPECT_EQ(subsetTrueType(font, noisy)->oldIds, subset->oldIds);
}

TEST(TrueTypeSubset, PiecesForTheSfntsArrayEndAtTablesAndGlyphs) {
  NEED_FONT(DejaVuSans);
  const std::string font = testing::readFile(DejaVuSans);
  std::vector<std::uint16_t> ids;
  for (std::uint16_t id = 1; id < 400; ++id) ids.push_back(id);
  const std::optional<TrueTypeSubset> subset = subsetTrueType(font, ids);
  ASSERT_TRUE(subset);
  for (std::size_t limit : {std::size_t{65532}, std::size_t{4000}}) {
    const std::optional<std::vector<std::string_view>> pieces = sfntsPieces(*subset, limit);
    ASSERT_TRUE(pieces);
    std::string joined;
    for (std::string_view piece : *pieces) {
      EXPECT_LE(piece.size(), limit);
      EXPECT_EQ(piece.size() % 2, 0u);
      EXPECT_TRUE(std::binary_search(subset->boundaries.begin(), subset->boundaries.end(), joined.size()));
      joined += piece;
    }
    EXPECT_EQ(joined, subset->program);
    if (limit == 4000) {
      EXPECT_GT(pieces->size(), 5u);
    }
  }
  // The prep table alone is longer than 1000 bytes, and cannot be cut.
  EXPECT_FALSE(sfntsPieces(*subset, 1000));
}

TEST(TrueTypeSubset, Type42GlyphNamesSayTheirCharacters) {
  TrueTypeSubset subset;
  subset.oldIds = {0, 7, 8, 9, 10, 11, 12};
  const std::vector<char32_t> characters = {U'x', U'A', U'漢', 0, U'A', U'\x1F600', U'\xD800'};
  const std::vector<std::string> expected = {".notdef", "uni0041", "uni6F22", "g3", "g4", "u1F600", "g6"};
  EXPECT_EQ(type42GlyphNames(subset, characters), expected);
  EXPECT_EQ(type42GlyphNames(subset, {}).back(), "g6");
  // Names that do not fit the subset, or an encoding past its glyphs: none.
  std::array<std::uint16_t, 256> encoding{};
  subset.program = std::string(12, '\0');
  subset.boundaries = {0, 12};
  EXPECT_TRUE(type42Font(subset, "F", expected, encoding));
  EXPECT_FALSE(type42Font(subset, "F", std::vector<std::string>(3, "g"), encoding));
  encoding[65] = 7;
  EXPECT_FALSE(type42Font(subset, "F", expected, encoding));
}

TEST(TrueTypeSubset, RefusesWhatIsNoTrueTypeProgram) {
  NEED_FONT(DejaVuSans);
  const std::string font = testing::readFile(DejaVuSans);
  const std::vector<std::uint16_t> ids = idsOf(DejaVuSans, U"Aé");
  EXPECT_FALSE(subsetTrueType("", ids));
  EXPECT_FALSE(subsetTrueType("OTTO and then nothing", ids));
  EXPECT_FALSE(subsetTrueType(font, ids, 1)) << "no collection, no second face";
  // é a composite whose component is past the last glyph.
  {
    std::string broken = font;
    const Sfnt sfnt(font);
    const std::string_view e = sfnt.glyph(ids[1]);
    ASSERT_LT(static_cast<std::int16_t>(be(e, 0, 2)), 0);
    const std::size_t at = static_cast<std::size_t>(e.data() - font.data()) + 12;
    broken[at] = '\xFF';
    broken[at + 1] = '\xF0';
    EXPECT_FALSE(subsetTrueType(broken, ids));
  }
  // Cut short anywhere in its tables' directory or its first tables: never
  // a subset read past the end.
  for (std::size_t size = 0; size < 4096; size += 61) EXPECT_FALSE(subsetTrueType(std::string_view(font).substr(0, size), ids));
  // A collection of one: its face 0.
  std::string collection = std::string("ttcf") + std::string("\0\1\0\0\0\0\0\1\0\0\0\20", 12);
  std::string shifted = font;
  // Table offsets count from the collection's start: 16 bytes on.
  for (std::size_t i = 0, n = be(font, 4, 2); i < n; ++i) {
    const std::size_t at = 12 + 16 * i + 8;
    const std::uint32_t offset = be(font, at, 4) + 16;
    for (int k = 0; k < 4; ++k) shifted[at + static_cast<std::size_t>(k)] = static_cast<char>(offset >> (24 - 8 * k));
  }
  collection += shifted;
  const std::optional<TrueTypeSubset> fromCollection = subsetTrueType(collection, ids, 0);
  ASSERT_TRUE(fromCollection);
  EXPECT_EQ(fromCollection->program, subsetTrueType(font, ids)->program);
  EXPECT_FALSE(subsetTrueType(collection, ids, 1));
}

// Where each glyph of a test page goes: one after another, 60 points
// apart, so that no advance moves the next.
constexpr int GlyphStep = 60;

// A page that shows glyphs (subset ids) in a Type 42 font made from
// subset, the glyphs of text named for its characters.
std::string type42Page(const TrueTypeSubset& subset, const std::vector<std::uint16_t>& newIds, const std::u32string& text) {
  std::vector<char32_t> characters(subset.oldIds.size());
  for (std::size_t i = 0; i < newIds.size(); ++i) characters[newIds[i]] = text[i];
  std::array<std::uint16_t, 256> encoding{};
  std::string shows;
  for (std::size_t i = 0; i < newIds.size(); ++i) {
    encoding[33 + i] = newIds[i];
    shows += std::to_string(10 + GlyphStep * static_cast<int>(i)) + " 60 moveto (" + static_cast<char>(33 + i) + ") show\r\n";
  }
  const std::optional<std::string> font = type42Font(subset, "KvlTest", type42GlyphNames(subset, characters), encoding);
  if (!font) return "";
  return "%!PS-Adobe-3.0\r\n<< /PageSize [400 150] >> setpagedevice\r\n" + *font +
         "/KvlTest findfont 48 scalefont setfont\r\n" + shows + "showpage\r\n";
}

// A PDF of one page that shows the glyphs cids, as the page above, in a
// Type 0 font whose CIDFontType 2 descendant is program (glyph ids as
// CIDs), with a ToUnicode map and the widths W.
std::string cidFontPdf(const std::string& program, const std::vector<std::uint16_t>& cids, const std::u32string& text,
                       const std::string& widths) {
  std::vector<std::pair<std::uint16_t, char32_t>> unicode;
  std::string shows;
  for (std::size_t i = 0; i < cids.size(); ++i) {
    unicode.emplace_back(cids[i], text[i]);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", cids[i]);
    shows += "1 0 0 1 " + std::to_string(10 + GlyphStep * static_cast<int>(i)) + " 60 Tm <" + hex + "> Tj ";
  }
  const std::string cmap = cidFontToUnicode(unicode);
  const std::string content = "BT /F1 48 Tf " + shows + "ET";
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 150] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+KvlTest /Encoding /Identity-H /DescendantFonts [6 0 R]"
      " /ToUnicode 9 0 R >>",
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+KvlTest /CIDSystemInfo << /Registry (Adobe)"
      " /Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /CIDToGIDMap /Identity /W " + widths + " >>",
      "<< /Type /FontDescriptor /FontName /ABCDEF+KvlTest /Flags 4 /FontBBox [-1000 -300 2000 1000]"
      " /ItalicAngle 0 /Ascent 900 /Descent -250 /CapHeight 700 /StemV 80 /FontFile2 8 0 R >>",
      "<< /Length " + std::to_string(program.size()) + " /Length1 " + std::to_string(program.size()) +
          " >>\nstream\n" + program + "\nendstream",
      "<< /Length " + std::to_string(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream",
  };
  return testing::assembledPdf(objects);
}

// A page as a command renders it into page.pgm (the file in it named
// FILE); an empty image and what it said when it failed.
struct Pixels {
  std::string image;
  std::string said;
};
Pixels rendered(const std::string& command, const std::string& file, const std::string& document) {
  const testing::ScopedTempDir dir;
  dir.write(file, document);
  const testing::ShellRun run = testing::runShell(command + " 2>&1");
  if (run.status != 0 || !run.output.empty()) return {"", run.output + " [status " + std::to_string(run.status) + "]"};
  return {dir.read("page.pgm"), ""};
}
const std::string Ghostscript = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pgmraw -r36 -sOutputFile=page.pgm ";

// The share of pixels that differ between two images of one size.
double differing(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return 1;
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return static_cast<double>(n) / static_cast<double>(a.size());
}

struct Sample {
  std::string path;
  std::u32string text;
  std::string utf8;
  std::uint16_t padding = 0;  // glyphs kept before the text's, so that the text's lie in a later sfnts string
};
const Sample Samples[] = {{DejaVuSans, U"Aé✓Ǻ→", "Aé✓Ǻ→"},
                          {DroidFallback, U"漢字とかな", "漢字とかな"},
                          {DroidFallback, U"漢字とかな", "漢字とかな", 3000}};

// The subset of a sample's glyphs, with the PDFs that draw them from it
// and from the whole font.
struct SampleDocuments {
  TrueTypeSubset subset;
  std::vector<std::uint16_t> ids, newIds;
  std::string subsetPdf, wholePdf;
};
std::optional<SampleDocuments> documentsOf(const Sample& sample) {
  const std::unique_ptr<FallbackFace> face = openFallbackFace(sample.path);
  if (!face) return std::nullopt;
  const std::string font = testing::readFile(sample.path);
  SampleDocuments d;
  d.ids = idsOf(sample.path, sample.text);
  std::vector<std::uint16_t> kept;
  for (std::uint16_t id = 1; id <= sample.padding; ++id) kept.push_back(static_cast<std::uint16_t>(1000 + id));
  kept.insert(kept.end(), d.ids.begin(), d.ids.end());
  std::optional<TrueTypeSubset> subset = subsetTrueType(font, kept);
  if (!subset) return std::nullopt;
  d.subset = std::move(*subset);
  for (std::uint16_t id : d.ids) d.newIds.push_back(d.subset.newId(id));
  std::vector<int> widths;
  for (std::uint16_t old : d.subset.oldIds) widths.push_back(face->glyphById(old)->width);
  d.subsetPdf = cidFontPdf(d.subset.program, d.newIds, sample.text, pdfCidWidths(widths));
  std::string wholeWidths = "[";
  for (std::uint16_t id : d.ids) wholeWidths += std::to_string(id) + " [" + std::to_string(face->glyphById(id)->width) + "] ";
  d.wholePdf = cidFontPdf(font, d.ids, sample.text, wholeWidths + "]");
  return d;
}

TEST(TrueTypeSubset, GhostscriptDrawsTheType42SubsetAsTheWholeFont) {
  if (!testing::haveGhostscript()) GTEST_SKIP() << "gs not installed";
  for (const Sample& sample : Samples) {
    if (!std::filesystem::is_regular_file(sample.path)) continue;
    SCOPED_TRACE(sample.path);
    const std::optional<SampleDocuments> d = documentsOf(sample);
    if (!d) GTEST_SKIP() << "built without FreeType";
    const std::string page = type42Page(d->subset, d->newIds, sample.text);
    ASSERT_FALSE(page.empty());
    std::size_t longest = 0, start = 0;
    for (std::size_t i = 0; i < page.size(); ++i)
      if (page[i] == '\n') longest = std::max(longest, i - start), start = i + 1;
    EXPECT_LT(longest, 255u);
    std::size_t strings = 0;
    for (std::size_t at = 0; (at = page.find("00>\r\n", at)) != std::string::npos; ++at) ++strings;
    EXPECT_EQ(strings > 1, sample.padding > 0) << strings;
    // The reference: the whole font, as Ghostscript draws it from a PDF.
    const Pixels type42 = rendered(Ghostscript + "page.ps", "page.ps", page);
    const Pixels whole = rendered(Ghostscript + "page.pdf", "page.pdf", d->wholePdf);
    const Pixels blank = rendered(Ghostscript + "page.ps", "page.ps",
                                  "%!PS-Adobe-3.0\r\n<< /PageSize [400 150] >> setpagedevice showpage\r\n");
    ASSERT_EQ(type42.said, "");
    ASSERT_EQ(whole.said, "");
    EXPECT_LT(differing(type42.image, whole.image), 0.002);
    EXPECT_GT(differing(type42.image, blank.image), 0.02) << "ink on the page";
    // Glyphs named for their characters: ps2pdf's PDF gives the text back.
    if (testing::haveTools({"ps2pdf", "pdftotext"})) {
      const testing::ScopedTempDir dir;
      dir.write("page.ps", page);
      const testing::ShellRun text = testing::runShell("ps2pdf page.ps page.pdf 2>&1 && pdftotext -q page.pdf - 2>&1");
      std::string words = text.output.substr(0, text.output.find_first_of("\n\f"));
      std::erase(words, ' ');
      EXPECT_EQ(words, sample.utf8);
    }
  }
}

TEST(TrueTypeSubset, APdfWithTheCidFontChecksRendersAndGivesItsTextBack) {
  if (!testing::haveTools({"qpdf", "pdftotext", "pdffonts", "pdftoppm"})) GTEST_SKIP() << "qpdf or poppler missing";
  for (const Sample& sample : Samples) {
    if (!std::filesystem::is_regular_file(sample.path)) continue;
    SCOPED_TRACE(sample.path);
    const std::optional<SampleDocuments> d = documentsOf(sample);
    if (!d) GTEST_SKIP() << "built without FreeType";
    const testing::ScopedTempDir dir;
    dir.write("cid.pdf", d->subsetPdf);
    const testing::ShellRun check = testing::runShell("qpdf --check cid.pdf 2>&1");
    EXPECT_EQ(check.status, 0) << check.output;
    const testing::ShellRun fonts = testing::runShell("pdffonts cid.pdf 2>&1");
    EXPECT_NE(fonts.output.find("CID TrueType"), std::string::npos) << fonts.output;
    EXPECT_NE(fonts.output.find("yes yes yes"), std::string::npos) << fonts.output;  // embedded, subset, ToUnicode
    const testing::ShellRun text = testing::runShell("pdftotext -q cid.pdf - 2>&1");
    std::string words = text.output.substr(0, text.output.find_first_of("\n\f"));
    std::erase(words, ' ');
    EXPECT_EQ(words, sample.utf8);
    // poppler draws the subset as it draws the whole font.
    const std::string poppler = "pdftoppm -r 36 -gray -singlefile page.pdf page";
    const Pixels cut = rendered(poppler, "page.pdf", d->subsetPdf);
    const Pixels whole = rendered(poppler, "page.pdf", d->wholePdf);
    ASSERT_EQ(cut.said, "");
    ASSERT_EQ(whole.said, "");
    EXPECT_EQ(cut.image, whole.image);
  }
}

}  // namespace
}  // namespace kvl
