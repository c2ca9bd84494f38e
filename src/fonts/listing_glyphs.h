// The characters the listing's own fonts can draw, far beyond the 256 of
// their re-encoding: each URW base35 face holds Latin Extended, Greek,
// Cyrillic, box drawing and many signs, with the widths and ink of its
// glyphs. Pure tables and lookups, for the layout and both writers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "settings/settings.h"

namespace kvl {

// A glyph's ink: the box around its marks, from its origin, in 1/1000 of
// the font size (all 0 for a blank glyph).
struct InkBox {
  int left = 0;
  int bottom = 0;
  int right = 0;
  int top = 0;
  bool empty() const { return left == right || bottom == top; }
  friend bool operator==(const InkBox&, const InkBox&) = default;
};

// A character and the place of its glyph in ListingGlyphData::names.
struct CharacterGlyph {
  char32_t codePoint;
  std::uint16_t glyph;
};

// The tables tools/make-listing-glyphs generates (listing_glyphs_data.cc)
// from the URW base35 AFM files and the Adobe Glyph List. Every face holds
// the same glyphs.
struct ListingGlyphData {
  std::span<const std::string_view> names;       // the glyphs that stand for a character, sorted
  std::string_view resident;                     // per name, '1' when printers' fonts hold it
  std::span<const CharacterGlyph> characters;    // by code point
  std::span<const std::int16_t> metrics;         // per face, per name: width, left, bottom, right, top
  std::span<const std::uint8_t, FontCount> faceOfFont;
};
extern const ListingGlyphData ListingGlyphs;

// A character as one of the listing's fonts draws it.
struct ListingGlyph {
  std::string_view name;  // the glyph's PostScript name
  int width = 0;          // the advance, in 1/1000 of the font size
  InkBox ink;
  // Whether the printer's own font holds it too (the Latin glyphs of
  // PostScript 3 printers): a further re-encoding of the resident font
  // draws it; any other glyph the document must carry.
  bool resident = false;
};

// The glyph that draws codePoint in font fontNumber (numbers outside 1..37
// as font 1); nullopt when the font has none for it (controls and
// private-use characters never have one).
std::optional<ListingGlyph> listingGlyph(int fontNumber, char32_t codePoint);

// What a fallback font should look like beside a listing font: of the same
// kind of letters, weight and slant.
enum class LetterKind { Serif, Sans, Mono };
struct FaceStyle {
  LetterKind kind = LetterKind::Sans;
  bool bold = false;
  bool italic = false;
  friend bool operator==(const FaceStyle&, const FaceStyle&) = default;
};
FaceStyle faceStyle(int fontNumber);

// The character a glyph name stands for in the listing's fonts; nullopt
// for a name they do not hold or that stands for no character.
std::optional<char32_t> characterOfGlyph(std::string_view name);

// The characters an encoding of the listing's fonts draws, code by code
// (0 for .notdef and glyphs that stand for none): the ToUnicode map of a
// font drawn with it, today's re-encoding among them.
std::array<char32_t, 256> encodingCharacters(std::span<const std::string_view, 256> glyphs);

}  // namespace kvl
