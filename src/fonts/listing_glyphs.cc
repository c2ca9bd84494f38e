/*
 * Answers questions about the listing fonts from the ListingGlyphs tables: the glyph and metrics
 * of a character in a font, and the way back from a glyph name to a character. Both start with a
 * binary search, so the character table must stay sorted by code point and the names by their
 * bytes.
 */
#include "fonts/listing_glyphs.h"

#include <algorithm>

namespace kvl {

namespace {
constexpr std::size_t MetricsPerGlyph = 5;

// Metrics lie face after face, five values a glyph: the width, then four for the ink. With 1000
// names, glyph 3 of face 2 starts at (2 * 1000 + 3) * 5 = 10015.
ListingGlyph glyphAt(std::size_t face, std::size_t glyph) {
  const std::size_t at = (face * ListingGlyphs.names.size() + glyph) * MetricsPerGlyph;
  const std::span<const std::int16_t> m = ListingGlyphs.metrics.subspan(at, MetricsPerGlyph);
  return {.name = ListingGlyphs.names[glyph],
          .width = m[0],
          .ink = {m[1], m[2], m[3], m[4]},
          .resident = ListingGlyphs.resident[glyph] == '1'};
}
}  // namespace

std::optional<ListingGlyph> listingGlyph(int fontNumber, char32_t codePoint) {
  const std::span<const CharacterGlyph> characters = ListingGlyphs.characters;
  const auto at = std::lower_bound(characters.begin(), characters.end(), codePoint,
                                   [](const CharacterGlyph& c, char32_t cp) { return c.codePoint < cp; });
  // Decided before the font is looked at: a character missing here is missing for every font
  // number.
  if (at == characters.end() || at->codePoint != codePoint) return std::nullopt;
  const std::size_t face = ListingGlyphs.faceOfFont[static_cast<std::size_t>(effectiveFont(fontNumber) - 1)];
  return glyphAt(face, at->glyph);
}

FaceStyle faceStyle(int fontNumber) {
  const std::string_view name = fontEntry(fontNumber).name;
  const auto has = [&](std::string_view part) { return name.find(part) != std::string_view::npos; };
  FaceStyle style;
  // Helvetica and AvantGarde match neither branch and keep the default kind of FaceStyle.
  if (has("Courier")) style.kind = LetterKind::Mono;
  else if (!has("Helvetica") && !has("AvantGarde")) style.kind = LetterKind::Serif;
  style.bold = has("Bold") || has("Demi");
  style.italic = has("Obl") || has("Italic");
  return style;
}

std::optional<char32_t> characterOfGlyph(std::string_view name) {
  const std::span<const std::string_view> names = ListingGlyphs.names;
  const auto at = std::lower_bound(names.begin(), names.end(), name);
  if (at == names.end() || *at != name) return std::nullopt;
  const auto glyph = static_cast<std::uint16_t>(at - names.begin());
  // Where several characters share a glyph, the lowest code point wins, as the table is in that
  // order.
  for (const CharacterGlyph& c : ListingGlyphs.characters)
    if (c.glyph == glyph) return c.codePoint;
  return std::nullopt;
}

std::array<char32_t, 256> encodingCharacters(std::span<const std::string_view, 256> glyphs) {
  std::array<char32_t, 256> characters{};
  for (std::size_t code = 0; code < 256; ++code) characters[code] = characterOfGlyph(glyphs[code]).value_or(0);
  return characters;
}

}  // namespace kvl
