/*
 * Finds glyph names by binary search and reads their measures from flat tables, in which each
 * face's entries follow those of the face before. The per-byte table is built from the same
 * lookups, its extremes gathered in one pass.
 */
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
  // The end test comes first, as there is no name to compare there. The second search is not
  // checked, so the table must hold .notdef.
  if (at == names.end() || *at != glyph) at = std::lower_bound(names.begin(), names.end(), NoGlyph);
  return static_cast<std::size_t>(at - names.begin());
}
}  // namespace

int glyphWidth(int fontNumber, std::string_view glyph) {
  const std::size_t face = FontMetrics.faceOfFont[static_cast<std::size_t>(effectiveFont(fontNumber) - 1)];
  // With 300 glyph names, glyph 5 of face 2 is entry 2 * 300 + 5 = 605.
  return FontMetrics.widths[face * FontMetrics.glyphNames.size() + glyphIndex(glyph)];
}

ByteWidths byteWidths(int fontNumber, const std::array<std::string_view, 256>& glyphs) {
  ByteWidths table;
  const std::size_t face = FontMetrics.faceOfFont[static_cast<std::size_t>(effectiveFont(fontNumber) - 1)];
  bool anyInk = false;
  for (std::size_t byte = 0; byte < 256; ++byte) {
    table.width[byte] = static_cast<std::uint32_t>(glyphWidth(fontNumber, glyphs[byte]));
    const std::size_t index = glyphIndex(glyphs[byte]);
    const std::string_view drawn = FontMetrics.glyphNames[index];
    // Judged by the glyph found, not the name asked for, so a name the table lacks counts as
    // blank.
    table.inked[byte] = drawn != "space" && drawn != NoGlyph;
    table.widest = std::max(table.widest, static_cast<int>(table.width[byte]));
    if (!table.inked[byte]) continue;
    const GlyphBox& box = FontMetrics.boxes[face * FontMetrics.glyphNames.size() + index];
    // An advance of 600 with ink to 620 gives 20; ink to 580 gives -20, which leaves mostOverhang
    // alone.
    table.overhang[byte] = box.right - static_cast<std::int32_t>(table.width[byte]);
    table.mostOverhang = std::max(table.mostOverhang, static_cast<int>(table.overhang[byte]));
    // The first inked box starts the union; a zero box would pull the origin into it.
    if (!anyInk) table.ink = box;
    anyInk = true;
    table.ink = {std::min(table.ink.left, box.left), std::min(table.ink.bottom, box.bottom),
                 std::max(table.ink.right, box.right), std::max(table.ink.top, box.top)};
  }
  return table;
}

}  // namespace kvl
