// ToUnicode CMaps: what tells a PDF reader the characters a font's codes
// stand for, so that text extraction, search and copy give them back.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace kvl {

// The CMap of a simple font: characters[code] is what the one-byte code
// stands for, 0 for a code that stands for none.
std::string simpleFontToUnicode(std::span<const char32_t, 256> characters);

// The CMap of a CID font drawn with Identity-H: each two-byte glyph id (the
// CID) and the character it stands for; any order, a glyph once.
std::string cidFontToUnicode(std::span<const std::pair<std::uint16_t, char32_t>> glyphs);

}  // namespace kvl
