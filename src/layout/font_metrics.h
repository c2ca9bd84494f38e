// The advance widths of the listing fonts' glyphs, and the widths of the
// bytes of a listing in the encoding its fonts draw them with.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "settings/settings.h"

namespace kvl {

// A face as its URW program and its AFM file give it, for a PDF's font
// descriptor; lengths in 1/1000 of the font size.
struct FaceData {
  std::string_view program;        // the program's PostScript name
  std::array<int, 4> boundingBox;  // of every glyph: left, bottom, right, top
  double italicAngle;              // degrees counterclockwise from the vertical
  int capHeight;
  bool fixedPitch;
  bool bold;                       // a bold or demi weight
};

// The tables tools/make-font-metrics generates (font_metrics_data.cc) from
// the URW base35 AFM files, which match the standard printer fonts' widths.
struct FontMetricsData {
  std::array<std::string_view, FontCount> fontNames;  // as the font table names them
  std::span<const std::string_view> glyphNames;        // in byte order
  std::span<const std::uint16_t> widths;               // per face, one for each of glyphNames
  std::span<const std::uint8_t, FontCount> faceOfFont;
  std::span<const FaceData> faces;                    // by the face numbers of faceOfFont
  std::span<const std::string_view, 256> standardEncoding;
  std::span<const std::string_view, 256> isoLatin1Encoding;
};
extern const FontMetricsData FontMetrics;

// The advance width of a glyph of a font (numbers outside 1..37 as font 1),
// in 1/1000 of the font size. A glyph the table lacks is drawn as .notdef,
// which advances as much as the font's .notdef does.
int glyphWidth(int fontNumber, std::string_view glyph);

// What each byte of a listing draws in one of its fonts: its advance in
// 1/1000 of the font size, and whether it puts ink on the paper (blanks and
// bytes without a glyph do not).
struct ByteWidths {
  std::array<std::uint32_t, 256> width{};  // 32 bits: sums add them in one step
  std::array<bool, 256> inked{};
  int widest = 0;  // the largest width
};

// The glyphs of each byte: glyphs[byte] is the name of the glyph it draws.
ByteWidths byteWidths(int fontNumber, const std::array<std::string_view, 256>& glyphs);

}  // namespace kvl
