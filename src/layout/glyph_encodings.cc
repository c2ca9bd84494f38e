/*
 * Builds byte-to-glyph tables in layers, each written over the last: a base encoding, then for
 * decoded text the single-byte changes and the typographic block.
 */
#include "layout/glyph_encodings.h"

#include <algorithm>
#include <array>

#include "text/text_encoding.h"
#include "layout/font_metrics.h"
#include "settings/settings.h"

namespace kvl {

std::array<const char*, TypographicByteCount> typographicGlyphs() {
  std::array<const char*, TypographicByteCount> glyphs;
  glyphs.fill(".notdef");
  // Indexed from the block's start: byte 130 fills place 2.
  for (const TypographicCharacter& t : TypographicCharacters) glyphs[t.byte - FirstTypographicByte] = t.glyph;
  return glyphs;
}

std::array<std::string_view, 256> listingGlyphs(bool latin1) {
  std::array<std::string_view, 256> glyphs;
  const auto base = latin1 ? FontMetrics.isoLatin1Encoding : FontMetrics.standardEncoding;
  std::copy(base.begin(), base.end(), glyphs.begin());
  if (!latin1) return glyphs;
  for (const EncodingChange& change : Latin1Changes) glyphs[change.byte] = change.glyph;
  const std::array<const char*, TypographicByteCount> typographic = typographicGlyphs();
  // The whole block is replaced, so its unused bytes become .notdef whatever the base encoding
  // gave them.
  std::copy(typographic.begin(), typographic.end(), glyphs.begin() + FirstTypographicByte);
  return glyphs;
}

}  // namespace kvl
