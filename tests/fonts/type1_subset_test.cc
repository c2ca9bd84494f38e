// Cutting a Type 1 program down to the glyphs drawn: the cipher both ways,
// the accents a glyph is built of, a program that keeps its layout, and
// programs read from either form of file and written as PostScript
// carries them.
#include "fonts/type1_subset.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "support/harness.h"

namespace kvl::testing {
namespace {

// Runs the Type 1 code on small strings built here and on an installed font, P052-Roman. The
// cipher and seac tests need no files, while the two font tests skip when the font is absent. One
// of those cuts the program to a few glyphs, puts the result back between the original clear text
// and closing, and compares pages. The other takes the program apart, packs it as PFB, reads it
// again, then renames it and decodes the hex written for PostScript.
TEST(Type1Subset, TheCipherBothWays) {
  const std::string plain = "dup /Private 8 dict dup begin\n/RD {string currentfile exch readstring pop} def";
  for (const std::uint16_t key : {std::uint16_t{55665}, std::uint16_t{4330}}) {
    const std::string cipher = eexecEncrypt(plain, key);
    EXPECT_NE(cipher, plain);
    EXPECT_EQ(eexecDecrypt(cipher, key), plain);
  }
  // Zero bytes must survive too, and the explicit length keeps them in the string, where a literal
  // would end at the first.
  EXPECT_EQ(eexecDecrypt(eexecEncrypt(std::string(4, '\0'), 55665), 55665), std::string(4, '\0'));
}

// Numbers in the charstring encoding, then an operator.
std::string charstring(const std::vector<int>& numbers, std::string op) {
  std::string text;
  for (const int n : numbers) {
    if (n >= -107 && n <= 107) {
      // One byte covers -107 to 107, as 32 to 246.
      text += static_cast<char>(n + 139);
    } else if (n >= 108 && n <= 1131) {
      // The first byte, 247 to 250, counts whole 256s above 108 and the second holds the rest: 722
      // leaves 614, giving 249 and 102.
      text += static_cast<char>((n - 108) / 256 + 247);
      text += static_cast<char>((n - 108) % 256);
    } else {
      // Anything else takes 255 and four bytes, highest first, so 70000 becomes FF 00 01 11 70.
      // Numbers from -108 down come here as well.
      text += '\xFF';
      for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>((n >> shift) & 0xFF);
    }
  }
  return text + op;
}

TEST(Type1Subset, TheGlyphsASeacBuildsOn) {
  // Aacute: the sidebearing and width, then seac of A (65) and acute (194).
  const std::string aacute = charstring({20, 722}, "\x0D") + charstring({0, 190, 200, 65, 194}, "\x0C\x06");
  // The two codes are the last operands before seac; the sidebearing and accent offsets ahead of
  // them must not be taken for codes.
  EXPECT_EQ(seacCodes(aacute), (std::pair<int, int>(65, 194)));
  EXPECT_EQ(seacCodes(charstring({20, 722}, "\x0D") + charstring({100, 200}, "\x15") + "\x0E"), std::nullopt);
  // Five-byte numbers have to be stepped over whole, and a charstring without seac yields no pair.
  EXPECT_EQ(seacCodes(charstring({-5000, 70000}, "\x0D")), std::nullopt);
  EXPECT_EQ(seacCodes("\xF7"), std::nullopt);  // cut short
}

TEST(Type1Subset, AProgramKeepsItsLayoutAndDrawsTheSame) {
  const std::string path = std::string(UrwType1Folder) + "/P052-Roman.t1";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "fonts-urw-base35 is not installed";
  const std::string t1 = readFile(path);
  // The search for zeros runs backwards from cleartomark, so it lands on the last full row of
  // them.
  const std::size_t clear = t1.find("eexec\r") + 6, closing = t1.rfind(std::string(64, '0'), t1.rfind("cleartomark"));
  // Walking back over zeros and line ends from there reaches the last encrypted byte.
  const std::size_t end = t1.find_last_not_of("0\r\n", closing) + 1;
  const std::string encrypted = t1.substr(clear, end - clear);
  // Only the codes a seac for Aacute refers to need names here.
  std::array<std::string_view, 256> standard{};
  standard.fill(".notdef");
  standard[65] = "A";
  standard[194] = "acute";
  const auto subset = subsetType1(encrypted, [](std::string_view g) { return g == "A" || g == "b" || g == "Aacute"; },
                                  standard);
  ASSERT_TRUE(subset);
  EXPECT_LT(subset->encrypted.size(), encrypted.size() / 10);
  // .notdef is expected although the predicate never asks for it.
  for (const char* glyph : {".notdef", "A", "b", "Aacute"})
    EXPECT_NE(std::find(subset->glyphs.begin(), subset->glyphs.end(), glyph), subset->glyphs.end()) << glyph;
  const std::string plain = eexecDecrypt(subset->encrypted, 55665);
  // These four bytes precede the program text and are to come through the cut unchanged.
  EXPECT_EQ(plain.substr(0, 4), eexecDecrypt(encrypted, 55665).substr(0, 4));
  // The dictionary's declared size has to agree with the glyphs kept.
  EXPECT_NE(plain.find("/CharStrings " + std::to_string(subset->glyphs.size()) + " dict dup begin"), std::string::npos);
  EXPECT_NE(plain.find("/Subrs "), std::string::npos);
  EXPECT_EQ(plain.find("/Zcaron "), std::string::npos);
  EXPECT_EQ(subsetTag(subset->glyphs), subsetTag(subset->glyphs));
  EXPECT_EQ(subsetTag(subset->glyphs).size(), 6u);
  EXPECT_NE(subsetTag(subset->glyphs), subsetTag({"A"}));
  // Ghostscript draws the cut program as it draws the whole one.
  if (!haveGhostscript()) return;
  ScopedTempDir dir;
  dir.write("cut.t1", t1.substr(0, clear) + subset->encrypted + t1.substr(end));
  // The string uses only glyphs that were kept, so both programs can draw it.
  const std::string show = "/P052-Roman findfont 40 scalefont setfont 50 50 moveto (AbA) show showpage";
  dir.write("whole.ps", t1 + "\n" + show + "\n");
  dir.write("cut.ps", readFile(dir.path() + "/cut.t1") + "\n" + show + "\n");
  const RenderedPages whole = renderImages(readFile(dir.path() + "/whole.ps"));
  const RenderedPages cut = renderImages(readFile(dir.path() + "/cut.ps"));
  EXPECT_EQ(cut.errors, "");
  // Without a page here, two empty results would compare equal.
  ASSERT_EQ(whole.pages.size(), 1u);
  EXPECT_EQ(cut.pages, whole.pages);
}

// A program read from a .t1 file and from the same in PFB segments, made
// another font and written as a PostScript document carries it.
TEST(Type1Subset, AProgramReadFromEitherFormAndWrittenAsPfa) {
  const std::string path = std::string(UrwType1Folder) + "/P052-Roman.t1";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "fonts-urw-base35 is not installed";
  const std::string t1 = readFile(path);
  const std::optional<Type1Program> program = type1Program(t1);
  ASSERT_TRUE(program);
  EXPECT_TRUE(program->clear.starts_with("%!PS-AdobeFont-1.0: P052-Roman"));
  EXPECT_TRUE(program->clear.ends_with("eexec\r")) << program->clear.substr(program->clear.size() - 20);
  EXPECT_EQ(eexecDecrypt(program->encrypted, 55665).substr(4, 4), "dup ");
  EXPECT_TRUE(program->closing.starts_with("0000") && program->closing.find("cleartomark") != std::string::npos);
  std::string pfb;
  for (const auto& [type, part] : {std::pair{1, &program->clear}, {2, &program->encrypted}, {1, &program->closing}}) {
    pfb += "\x80" + std::string(1, static_cast<char>(type));
    // Segment lengths go lowest byte first: 300 is written 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) pfb += static_cast<char>(part->size() >> shift & 0xFF);
    pfb += *part;
  }
  const std::optional<Type1Program> segments = type1Program(pfb + "\x80\x03");
  ASSERT_TRUE(segments);
  EXPECT_EQ(segments->clear, program->clear);
  EXPECT_EQ(segments->encrypted, program->encrypted);
  EXPECT_FALSE(type1Program(pfb));           // no end segment
  EXPECT_FALSE(type1Program("no program"));  // neither form

  std::array<std::string_view, 256> encoding{};
  encoding.fill(".notdef");
  encoding[33] = "Aacute";
  encoding[200] = "b";
  // The closing is left empty because type1Pfa writes the zeros and cleartomark itself, as checked
  // below.
  const Type1Program cut{renamedClearText(program->clear, "P052-Roman-Page2", encoding), program->encrypted, ""};
  EXPECT_TRUE(cut.clear.starts_with("%!PS-AdobeFont-1.0: P052-Roman-Page2\r\n")) << cut.clear;
  EXPECT_NE(cut.clear.find("\r\n/FontName /P052-Roman-Page2 def\r\n"), std::string::npos);
  // The loop fills every code with .notdef, so just the two codes named otherwise get an entry.
  EXPECT_NE(cut.clear.find("\r\n/Encoding 256 array\r\n0 1 255 {1 index exch /.notdef put} for\r\n"
                           "dup 33 /Aacute put dup 200 /b put\r\nreadonly def\r\n"),
            std::string::npos)
      << cut.clear;
  EXPECT_EQ(cut.clear.find("StandardEncoding"), std::string::npos);
  // In a document that carries the font, such lines would read as its own structuring comments.
  EXPECT_EQ(cut.clear.find("%%"), std::string::npos);
  EXPECT_TRUE(cut.clear.ends_with("currentfile eexec\r\n"));
  const std::string pfa = type1Pfa(cut);
  // Lines in CR LF, well below 255 characters; the encrypted part in hex,
  // then 512 zeros and cleartomark.
  std::string hex;
  std::size_t lines = 0;
  for (std::size_t at = 0; at < pfa.size(); ++lines) {
    const std::size_t end = pfa.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = pfa.substr(at, end - at);
    EXPECT_LT(line.size(), 200u);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    // The rows of zeros pass as hex and are collected too, while cleartomark has other letters and
    // is not.
    if (at >= cut.clear.size() && line.find_first_not_of("0123456789abcdef") == std::string::npos) hex += line;
    at = end + 2;
  }
  EXPECT_TRUE(pfa.ends_with("\r\n" + std::string(64, '0') + "\r\ncleartomark\r\n"));
  // Two digits for each byte plus the 512 zeros; stopping on a mismatch also keeps the subtraction
  // below from wrapping.
  ASSERT_EQ(hex.size(), 2 * program->encrypted.size() + 512);
  EXPECT_EQ(hex.substr(hex.size() - 512), std::string(512, '0'));
  std::string bytes;
  // The bound ends the decoding just before the zeros.
  for (std::size_t i = 0; i + 512 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  EXPECT_EQ(bytes, program->encrypted);
}

}  // namespace
}  // namespace kvl::testing
