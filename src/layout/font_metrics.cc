#include "layout/font_metrics.h"

#include <algorithm>

namespace kvl {

namespace {
constexpr std::string_view NoGlyph = ".notdef";

// The place of glyph in the table's names; that of .notdef for a glyph the
// table lacks.
std::size_t glyphIndex(std::string_view glyph) {
  const std::span<const std::string_view> names = FontMetrics.glyphNames;
  auto at = std::lower_bound(names.begin(), names.end(), glyph);
  if (at == names.end() || *at != glyph) at = std::lower_bound(names.begin(), names.end(), NoGlyph);
  return static_cast<std::size_t>(at - names.begin());
}
}  // namespace

int glyphWidth(int fontNumber, std::string_view glyph) {
  const std::size_t face = FontMetrics.faceOfFont[static_cast<std::size_t>(effectiveFont(fontNumber) - 1)];
  return FontMetrics.widths[face * FontMetrics.glyphNames.size() + glyphIndex(glyph)];
}

ByteWidths byteWidths(int fontNumber, const std::array<std::string_view, 256>& glyphs) {
  ByteWidths table;
  for (std::size_t byte = 0; byte < 256; ++byte) {
    table.width[byte] = static_cast<std::uint32_t>(glyphWidth(fontNumber, glyphs[byte]));
    const std::string_view drawn = FontMetrics.glyphNames[glyphIndex(glyphs[byte])];
    table.inked[byte] = drawn != "space" && drawn != NoGlyph;
    table.widest = std::max(table.widest, static_cast<int>(table.width[byte]));
  }
  return table;
}

}  // namespace kvl
