// The characters the listing's own fonts draw beyond the fonts' encoding
// (Latin Extended, Greek, Cyrillic and the signs of the URW base35 faces),
// each placed in one of a few further 256-code encodings of the same font,
// the glyph pages. The places are the same for every font and listing, so
// that the decoder knows them before any text is read, and a page is
// defined in a document only where its glyphs are drawn. A page holds
// either only glyphs printers' own fonts hold (resident: a re-encoding of
// the resident font draws it) or only glyphs they lack (carried: the
// document carries a subset of the font's program for it).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "text/text_encoding.h"

namespace kvl {

// Code 32 of every page is the space, as in the fonts' encoding.
struct GlyphPage {
  std::array<std::string_view, 256> glyphs;  // ".notdef" where none
  std::array<char32_t, 256> characters{};    // 0 where none
  bool carried = false;
};

// Page k (1-based, as PagedCharacter numbers them) is glyphPages()[k - 1].
std::span<const GlyphPage> glyphPages();

// Every character of the pages with its place, by code point.
std::span<const PagedCharacter> pagedCharacters();

// The same places as the decoder looks them up: PagedTableSize entries,
// page << 8 | code for a character of a page, IgnoredPlace for one that
// draws nothing, else 0.
const std::uint16_t* pagedTable();

}  // namespace kvl
