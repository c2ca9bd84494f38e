// A TrueType program cut down to the glyphs a document draws, for a PDF's
// CIDFontType 2 (FontFile2) and a PostScript Type 42 font: pure, bytes in,
// bytes out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvl {

struct TrueTypeSubset {
  // The program: head, hhea, maxp, loca, glyf, hmtx, and the hinting
  // tables, OS/2 and post (without glyph names) where the font has them; no
  // cmap, since both uses name glyphs by their ids.
  std::string program;
  // oldIds[newId]: the glyph of the original font each glyph of the subset
  // is. 0 stays 0 (.notdef); the glyphs asked for follow in their order,
  // then the components of composite glyphs.
  std::vector<std::uint16_t> oldIds;
  // Where in program a piece may start: its start, each table, and each
  // glyph within glyf, ascending, ending with the program's size.
  std::vector<std::uint32_t> boundaries;
  int unitsPerEm = 1000;
  std::array<int, 4> boundingBox{};  // xMin, yMin, xMax, yMax in font units

  // The subset's id of an original glyph; 0 for one it does not hold.
  std::uint16_t newId(std::uint16_t oldId) const;

  std::vector<std::pair<std::uint16_t, std::uint16_t>> byOldId;  // (old, new) ids, by the old
};

// The subset of the face at faceIndex of font (a .ttf, or a .ttc
// collection) holding glyphs (ids of the original; repeats and ids past
// its last glyph count as none). nullopt when font is no TrueType program
// laid out as the format says.
std::optional<TrueTypeSubset> subsetTrueType(std::string_view font, std::span<const std::uint16_t> glyphs,
                                             int faceIndex = 0);

// The program cut into pieces of at most limit bytes (even), at table and
// glyph boundaries, as a Type 42 font's sfnts strings must be; nullopt
// when a table other than glyf alone is longer.
std::optional<std::vector<std::string_view>> sfntsPieces(const TrueTypeSubset& subset, std::size_t limit = 65532);

// The names a Type 42 font gives the glyphs of a subset, by subset id:
// .notdef for 0, uniXXXX (uXXXXX beyond the BMP) for a glyph that stands
// for a character (characters[id], 0 for none), so that a PDF made of the
// PostScript knows the text again; gN for the others and a character's
// second glyph.
std::vector<std::string> type42GlyphNames(const TrueTypeSubset& subset, std::span<const char32_t> characters);

// The lines of a Type 42 font resource (CR LF, none longer than 255
// characters) that defines name as the subset, its glyphs named by
// glyphNames (one for each subset id), drawn by the codes of encoding
// (subset ids, 0 for none); each sfnts string a hex string with its pad
// byte. nullopt as sfntsPieces, or when the names do not fit the subset.
// characters, where given (by subset id, 0 for none), go in its FontInfo's
// GlyphNames2Unicode, so that a PDF made of the PostScript knows the text.
std::optional<std::string> type42Font(const TrueTypeSubset& subset, std::string_view name,
                                      std::span<const std::string> glyphNames,
                                      const std::array<std::uint16_t, 256>& encoding,
                                      std::span<const char32_t> characters = {});

// A CIDFont's /W array for CIDs 0 to widths.size() - 1 (widths in 1/1000
// of the font size), in lines well below 255 characters.
std::string pdfCidWidths(std::span<const int> widths);

}  // namespace kvl
