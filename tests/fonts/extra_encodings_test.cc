// Characters beyond the listing's re-encoding placed in further encodings
// of the same font, and the ToUnicode maps that give them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "fonts/extra_encodings.h"
#include "fonts/listing_glyphs.h"
#include "fonts/to_unicode.h"
#include "support/harness.h"
#include "support/pdf.h"

namespace kvl {
namespace {

// Checks how characters are spread over further encodings of a font and how ToUnicode maps turn
// the codes back into text. The assignment is first compared with the glyph table, then written
// out as a PostScript array and as PDF Differences. Ghostscript, ps2pdf, qpdf and pdftotext, where
// installed, judge the result from outside: sample lines are split into runs of one encoding,
// drawn by their codes, extracted again and compared with the original text. The last tests
// compare the generated maps with expected text directly.
std::vector<char32_t> everyCharacter() {
  std::vector<char32_t> all;
  for (const CharacterGlyph& c : ListingGlyphs.characters) all.push_back(c.codePoint);
  return all;
}

// The text mixes glyphs the font has resident, glyphs that must be carried along and one character
// without a glyph. The first two kinds never share an encoding, hence two encodings, and the third
// is reported in missing and gets no slot.
TEST(ExtraEncodings, ResidentAndCarriedGlyphsGetEncodingsOfTheirOwn) {
  const std::u32string text = U"Łódź Győr İstanbul Καλημέρα Съешь ≤≠ ─│ 漢";
  const std::vector<char32_t> chars(text.begin(), text.end());
  const ExtraEncodings e = assignExtraEncodings(1, chars);
  ASSERT_EQ(e.encodings.size(), 2u);
  EXPECT_TRUE(e.encodings[0].resident);
  EXPECT_FALSE(e.encodings[1].resident);
  EXPECT_EQ(e.missing, std::vector<char32_t>{U'漢'});
  struct Case {
    char32_t c;
    std::uint16_t encoding;
  };
  for (const Case& c : {Case{U'Ł', 0}, Case{U'ő', 0}, Case{U'İ', 0}, Case{U'≤', 0}, Case{U'≠', 0}, Case{U'a', 0},
                        Case{U'Κ', 1}, Case{U'С', 1}, Case{U'─', 1}}) {
    const std::optional<EncodingSlot> slot = e.find(c.c);
    ASSERT_TRUE(slot) << static_cast<int>(c.c);
    EXPECT_EQ(slot->encoding, c.encoding) << static_cast<int>(c.c);
    const ExtraEncoding& enc = e.encodings[slot->encoding];
    // The slot is followed back both ways: the glyph name must be the one the table gives for the
    // character, and the character itself must be recorded under the same code.
    EXPECT_EQ(enc.glyphs[slot->code], listingGlyph(1, c.c)->name);
    EXPECT_EQ(enc.characters[slot->code], c.c);
  }
  // In code point order, from the first slot on: the space, G, a.
  EXPECT_EQ(e.find(U' '), (EncodingSlot{0, 33}));
  // Places follow the code points and not the text, where the first letter is Ł. The space is
  // U+0020, G is U+0047 and a is U+0061, and no other resident character of the text lies between
  // them, so they take 33, 34 and 35.
  EXPECT_EQ(e.find(U'G'), (EncodingSlot{0, 34}));
  EXPECT_EQ(e.find(U'a'), (EncodingSlot{0, 35}));
  EXPECT_FALSE(e.find(U'漢'));
}

TEST(ExtraEncodings, EveryGlyphOfAFontFindsAPlaceOnce) {
  std::vector<char32_t> all = everyCharacter();
  // The fixed seed repeats the same shuffle from run to run, so a failure can be reproduced.
  std::shuffle(all.begin(), all.end(), std::mt19937(7));
  all.insert(all.end(), all.begin(), all.begin() + 50);  // repeats count once
  const ExtraEncodings e = assignExtraEncodings(3, all);
  EXPECT_TRUE(e.missing.empty());
  std::size_t resident = 0;
  for (const CharacterGlyph& c : ListingGlyphs.characters) resident += ListingGlyphs.resident[c.glyph] == '1';
  const std::size_t slots = extraEncodingSlots().size();
  const std::size_t carried = ListingGlyphs.characters.size() - resident;
  // Each kind is rounded up by itself, because an encoding holds one kind only. With 200 slots,
  // for example, 401 resident glyphs would need (401 + 199) / 200 = 3 encodings, the last of them
  // nearly empty.
  EXPECT_EQ(e.encodings.size(), (resident + slots - 1) / slots + (carried + slots - 1) / slots);
  EXPECT_EQ(e.slots.size(), ListingGlyphs.characters.size());
  std::set<std::pair<int, int>> taken;
  for (const auto& [c, slot] : e.slots) {
    // The insertion fails if another character already has this encoding and code, so two
    // characters sharing a slot are caught here.
    EXPECT_TRUE(taken.insert({slot.encoding, slot.code}).second);
    // Besides code 0 and the space, these are the parentheses and the backslash, which have a
    // meaning of their own inside a PostScript or PDF literal string.
    for (int never : {0, 32, 40, 41, 92}) EXPECT_NE(slot.code, never);
    const std::optional<ListingGlyph> g = listingGlyph(3, c);
    EXPECT_EQ(e.encodings[slot.encoding].glyphs[slot.code], g->name);
    EXPECT_EQ(e.encodings[slot.encoding].resident, g->resident);
  }
  // The same characters in another order: the same places.
  std::sort(all.begin(), all.end());
  // The list is now sorted and still holds its repeats, so equal slots show that neither order nor
  // repetition affects the assignment.
  const ExtraEncodings again = assignExtraEncodings(3, all);
  EXPECT_EQ(again.slots, e.slots);
}

TEST(ExtraEncodings, PostScriptArrayAndPdfDifferences) {
  const std::vector<char32_t> chars = {U'Ł', U'ł', U'Ş', U'≤'};
  const ExtraEncodings e = assignExtraEncodings(1, chars);
  ASSERT_EQ(e.encodings.size(), 1u);
  // One start code is enough for names in consecutive slots: the four characters take 33 to 36 in
  // code point order, and Differences counts on from 33.
  EXPECT_EQ(pdfDifferences(e.encodings[0]), "[33 /Lslash /lslash /Scedilla /lessequal]");
  const std::string array = postScriptEncodingArray(e.encodings[0]);
  EXPECT_TRUE(array.starts_with("[/.notdef /.notdef")) << array;
  std::string spaced = array;
  // Line breaks become blanks so that names can be searched for across them. The check for double
  // blanks below then shows that a break replaces the separating blank and does not come on top of
  // it.
  for (std::size_t at; (at = spaced.find("\r\n")) != std::string::npos;) spaced.replace(at, 2, " ");
  EXPECT_NE(spaced.find(" /.notdef /Lslash /lslash /Scedilla /lessequal /.notdef"), std::string::npos) << array;
  EXPECT_EQ(spaced.find("  "), std::string::npos);
  std::size_t names = 0, line = 0, longest = 0;
  // Each name begins with a slash, so counting slashes counts the entries, 256 for a full
  // encoding. The variable line holds the index where the current line starts; the line feed
  // itself is not counted in longest.
  for (std::size_t i = 0; i < array.size(); ++i) {
    names += array[i] == '/';
    if (array[i] == '\n') line = i + 1;
    longest = std::max(longest, i + 1 - line);
  }
  EXPECT_EQ(names, 256u);
  EXPECT_LT(longest, 200u);
}

// Ghostscript's URW Helvetica re-encoded with each further encoding of
// every glyph: each slot draws its glyph at the table's width.
TEST(ExtraEncodings, GhostscriptDrawsEachSlotAtItsWidth) {
  if (!testing::haveGhostscript()) GTEST_SKIP() << "gs not installed";
  const ExtraEncodings e = assignExtraEncodings(1, everyCharacter());
  // The procedure takes a name and an encoding array from the stack, copies Helvetica without its
  // FID entry, puts the array in as Encoding and defines the copy. At scale 1000 stringwidth gives
  // thousandths of the font size, the unit of the glyph table's widths.
  std::string ps =
      "/reencoded {/Helvetica findfont dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} forall\r\n"
      "/Encoding exch def currentdict end definefont 1000 scalefont setfont} def\r\n";
  std::string expected;
  for (std::size_t i = 0; i < e.encodings.size(); ++i) {
    ps += "/F" + std::to_string(i) + " " + postScriptEncodingArray(e.encodings[i]) + " reencoded\r\n";
    // A sample of codes stands for the whole encoding: the first two slots, one in the upper half
    // and the last code. A code without a character is left out of both the program and the
    // expected output.
    for (int code : {33, 34, 200, 255})
      if (e.encodings[i].characters[code] != 0) {
        // The code is written as a three-digit octal escape: 200 gives 200 / 64 = 3, 25 % 8 = 1
        // and 200 % 8 = 0, hence \310.
        ps += "(\\" + std::to_string(code / 64) + std::to_string(code / 8 % 8) + std::to_string(code % 8) +
              ") stringwidth pop round cvi =\r\n";
        expected += std::to_string(listingGlyph(1, e.encodings[i].characters[code])->width) + "\n";
      }
  }
  const testing::ScopedTempDir dir;
  dir.write("enc.ps", ps);
  const testing::ShellRun run = testing::runShell("gs -q -dNODISPLAY -dSAFER -dBATCH -dNOPAUSE enc.ps 2>&1");
  EXPECT_EQ(run.status, 0) << run.output;
  // Standard error is merged into the output, so a warning from Ghostscript fails the comparison
  // as well as a wrong width.
  EXPECT_EQ(run.output, expected);
}

// Lines of several scripts, every character of them in the listing's fonts.
const std::vector<std::u32string> ScriptLines = {
    U"Łódź, Kraków, Győr, İstanbul", U"Καλημέρα κόσμε", U"Съешь же ещё этих мягких французских булок",
    U"┌──┐ │ok│ └──┘ → ≤ ≠ ∑ ∞"};

// Handles one to three bytes, enough for ScriptLines, which stays below U+10000; a longer form
// would be needed beyond that. Ł, U+0141, becomes C5 81, and →, U+2192, becomes E2 86 92.
std::string utf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Text as pdftotext gives it, each line's blanks made single spaces.
std::vector<std::string> textLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  // The added line feed flushes a last line that has none of its own. A form feed ends a line too,
  // since pdftotext puts one after each page.
  for (char c : text + "\n") {
    if (c == '\n' || c == '\f') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else if (c == ' ') {
      // A blank is kept only after a character that is not one, so leading blanks vanish and a
      // line of blanks stays empty and is dropped.
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += c;
    }
  }
  for (std::string& l : lines)
    while (!l.empty() && l.back() == ' ') l.pop_back();
  return lines;
}

std::vector<std::string> expectedLines() {
  std::vector<std::string> lines;
  for (const std::u32string& l : ScriptLines) lines.push_back(utf8(l));
  return lines;
}

std::vector<char32_t> scriptCharacters() {
  std::vector<char32_t> all;
  for (const std::u32string& l : ScriptLines) all.insert(all.end(), l.begin(), l.end());
  return all;
}

// Each line as runs of one encoding: the encoding and the codes.
std::vector<std::vector<std::pair<std::uint16_t, std::string>>> runsOf(const ExtraEncodings& e) {
  std::vector<std::vector<std::pair<std::uint16_t, std::string>>> lines;
  for (const std::u32string& l : ScriptLines) {
    auto& runs = lines.emplace_back();
    for (char32_t c : l) {
      // Throws if a character has no slot, so the caller must have passed every character of
      // ScriptLines to assignExtraEncodings.
      const EncodingSlot slot = e.find(c).value();
      // A new run starts where the encoding changes. A space from the resident encoding between
      // two carried letters therefore makes three runs.
      if (runs.empty() || runs.back().first != slot.encoding) runs.emplace_back(slot.encoding, "");
      runs.back().second += static_cast<char>(slot.code);
    }
  }
  return lines;
}

std::string hex(const std::string& bytes) {
  std::string text;
  char digits[3];
  // Taken as unsigned because codes reach 255: with a signed char, 200 would be widened to a
  // negative number and print as FF instead of C8.
  for (unsigned char b : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", b);
    text += digits;
  }
  return text;
}

// Helvetica in each further encoding, as simple fonts with Differences,
// widths and a ToUnicode map: the text comes back out of the PDF. With
// glyph names that say nothing, it comes back by the ToUnicode map alone.
TEST(ExtraEncodings, APdfOfSimpleFontsWithDifferencesGivesTheTextBack) {
  if (!testing::haveTools({"qpdf", "pdftotext"})) GTEST_SKIP() << "qpdf or poppler missing";
  const ExtraEncodings e = assignExtraEncodings(1, scriptCharacters());
  // Both passes use the same encodings and differ only in the glyph names in Differences. Names
  // like /x33 tell a reader nothing, so in the second pass a faulty ToUnicode map cannot be
  // covered up by them.
  for (const bool namesSayNothing : {false, true}) {
    SCOPED_TRACE(namesSayNothing ? "names that say nothing" : "glyph names");
    ASSERT_TRUE(e.missing.empty());
    ASSERT_EQ(e.encodings.size(), 2u);
    std::string content;
    int y = 750;
    for (const auto& runs : runsOf(e)) {
      content += "BT 40 " + std::to_string(y) + " Td";
      // Only the start of the line is positioned; each Tj goes on where the one before it ended,
      // so the runs join up by the widths given below.
      for (const auto& [encoding, codes] : runs) content += " /F" + std::to_string(encoding) + " 12 Tf <" + hex(codes) + "> Tj";
      content += " ET\n";
      y -= 20;
    }
    // References count from 1 in the order of this list. The third entry, the page, stays empty
    // until the numbers of the fonts are known.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "",
                                        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream"};
    std::string fonts;
    for (std::size_t i = 0; i < e.encodings.size(); ++i) {
      const ExtraEncoding& enc = e.encodings[i];
      std::string widths = "[";
      for (std::size_t code = 0; code < 256; ++code) {
        // An unused code gets width 0, which keeps the array at the 256 entries that FirstChar 0
        // and LastChar 255 call for.
        const std::optional<ListingGlyph> g = enc.characters[code] ? listingGlyph(1, enc.characters[code]) : std::nullopt;
        widths += (code % 32 == 0 ? "\n" : " ") + std::to_string(g ? g->width : 0);
      }
      const std::string cmap = simpleFontToUnicode(enc.characters);
      std::string differences = pdfDifferences(enc);
      if (namesSayNothing) {
        differences = "[";
        for (std::size_t code = 0; code < 256; ++code)
          if (enc.characters[code]) differences += " " + std::to_string(code) + " /x" + std::to_string(code);
        differences += "]";
      }
      // Taken before the font is appended, and its map must follow directly: the first font is
      // object 5 with its map in 6, the second 7 with 8.
      const std::size_t font = objects.size() + 1;
      objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 0 /LastChar 255 /Widths " + widths +
                        "] /Encoding << /Type /Encoding /Differences " + differences + " >> /ToUnicode " +
                        std::to_string(font + 1) + " 0 R >>");
      objects.push_back("<< /Length " + std::to_string(cmap.size()) + " >>\nstream\n" + cmap + "endstream");
      fonts += " /F" + std::to_string(i) + " " + std::to_string(font) + " 0 R";
    }
    objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font <<" + fonts +
                 " >> >> /Contents 4 0 R >>";
    const std::string pdf = testing::assembledPdf(objects);
    const testing::ScopedTempDir dir;
    dir.write("text.pdf", pdf);
    const testing::ShellRun check = testing::runShell("qpdf --check text.pdf 2>&1");
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(textLines(testing::runShell("pdftotext -q text.pdf - 2>&1").output), expectedLines());
  }
}

// The same through PostScript: Ghostscript's Helvetica re-encoded once for
// each further encoding draws the lines, and ps2pdf's PDF gives them back.
TEST(ExtraEncodings, PostScriptReencodingsComeBackThroughPs2pdf) {
  if (!testing::haveTools({"ps2pdf", "pdftotext"})) GTEST_SKIP() << "ps2pdf or pdftotext missing";
  const ExtraEncodings e = assignExtraEncodings(1, scriptCharacters());
  // Unlike the procedure in the width test, this one drops the font after defining it; the lines
  // below fetch it by name and scale it to 12.
  std::string ps =
      "%!PS-Adobe-3.0\r\n/reencoded {/Helvetica findfont dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} "
      "forall\r\n/Encoding exch def currentdict end definefont pop} def\r\n";
  for (std::size_t i = 0; i < e.encodings.size(); ++i)
    ps += "/Helvetica-Extra" + std::to_string(i) + " " + postScriptEncodingArray(e.encodings[i]) + " reencoded\r\n";
  int y = 750;
  for (const auto& runs : runsOf(e)) {
    ps += "40 " + std::to_string(y) + " moveto";
    for (const auto& [encoding, codes] : runs)
      ps += " /Helvetica-Extra" + std::to_string(encoding) + " findfont 12 scalefont setfont <" + hex(codes) + "> show";
    ps += "\r\n";
    y -= 20;
  }
  ps += "showpage\r\n";
  const testing::ScopedTempDir dir;
  dir.write("text.ps", ps);
  // The && keeps pdftotext from running after a failed conversion, so the status checked next
  // covers both tools.
  const testing::ShellRun run = testing::runShell("ps2pdf text.ps text.pdf 2>&1 && pdftotext -q text.pdf - 2>&1");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(textLines(run.output), expectedLines());
}

TEST(ToUnicode, SimpleFontMapsCodesAsSinglesAndRanges) {
  // A zero entry means that the code has no character, and such codes must not appear in the map.
  std::array<char32_t, 256> chars{};
  for (int code = 65; code <= 70; ++code) chars[code] = U'Α' + static_cast<char32_t>(code - 65);  // a run
  chars[33] = U'Ł';
  // 0x1F600 - 0x10000 = 0xF600. Its upper ten bits, 0x3D, give D83D and its lower ten, 0x200, give
  // DE00, the pair expected for code C8.
  chars[200] = U'\x1F600';  // beyond the BMP: a surrogate pair
  const std::string expected =
      "/CIDInit /ProcSet findresource begin\r\n12 dict begin\r\nbegincmap\r\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\r\n"
      "/CMapName /Adobe-Identity-UCS def\r\n/CMapType 2 def\r\n"
      "1 begincodespacerange\r\n<00> <FF>\r\nendcodespacerange\r\n"
      "2 beginbfchar\r\n<21> <0141>\r\n<C8> <D83DDE00>\r\nendbfchar\r\n"
      "1 beginbfrange\r\n<41> <46> <0391>\r\nendbfrange\r\n"
      "endcmap\r\nCMapName currentdict /CMap defineresource pop\r\nend\r\nend\r\n";
  EXPECT_EQ(simpleFontToUnicode(chars), expected);
}

TEST(ToUnicode, CidFontRangesKeepToOneLowByteAndBlocksToAHundred) {
  std::vector<std::pair<std::uint16_t, char32_t>> glyphs;
  // 0x01FE..0x0202 -> U+4E00..: the run breaks where the glyph id's high
  // byte changes.
  for (std::uint16_t g = 0x1FE; g <= 0x202; ++g) glyphs.emplace_back(g, U'\x4E00' + (g - 0x1FE));
  // 150 glyphs standing for unrelated characters: two blocks of singles.
  for (std::uint16_t g = 0; g < 150; ++g) glyphs.emplace_back(static_cast<std::uint16_t>(0x1000 + 2 * g), U'A' + g % 20);
  // Reversed, the input no longer comes in glyph order, yet the map must list <1000> first and
  // still find the ranges.
  std::reverse(glyphs.begin(), glyphs.end());
  const std::string cmap = cidFontToUnicode(glyphs);
  EXPECT_NE(cmap.find("<0000> <FFFF>\r\nendcodespacerange"), std::string::npos);
  // The glyph ids go up by two, so no two are neighbours and none can join a range. The 150
  // singles are split into a block of 100, the most a CMap block may hold, and one of 50.
  EXPECT_NE(cmap.find("100 beginbfchar\r\n<1000> <0041>\r\n"), std::string::npos) << cmap;
  EXPECT_NE(cmap.find("50 beginbfchar\r\n"), std::string::npos);
  // The five characters run on without a gap, but the range is cut between 01FF and 0200; the
  // second part starts two characters later, at 4E02.
  EXPECT_NE(cmap.find("2 beginbfrange\r\n<01FE> <01FF> <4E00>\r\n<0200> <0202> <4E02>\r\nendbfrange"), std::string::npos)
      << cmap;
}

}  // namespace
}  // namespace kvl
