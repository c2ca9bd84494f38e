// The advance widths and ink boxes of the listing fonts' glyphs, and those
// of the bytes of a listing in the encoding its fonts draw them with.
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

// Where a glyph's ink lies from its origin on the baseline, in 1/1000 of the
// font size, as its AFM file's B field says.
struct GlyphBox {
  std::int16_t left, bottom, right, top;
};

// The tables tools/make-font-metrics generates (font_metrics_data.cc) from
// the URW base35 AFM files, which match the standard printer fonts' widths.
struct FontMetricsData {
  std::array<std::string_view, FontCount> fontNames;  // as the font table names them
  std::span<const std::string_view> glyphNames;        // in byte order
  std::span<const std::uint16_t> widths;               // per face, one for each of glyphNames
  std::span<const GlyphBox> boxes;                     // per face, one for each of glyphNames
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
// 1/1000 of the font size, whether it puts ink on the paper (blanks and
// bytes without a glyph do not), and how far its ink reaches past its
// advance (negative: it stops short of it).
struct ByteWidths {
  std::array<std::uint32_t, 256> width{};  // 32 bits: sums add them in one step
  std::array<bool, 256> inked{};
  std::array<std::int32_t, 256> overhang{};
  int widest = 0;  // the largest width
  // Of the bytes with ink: the ink box that holds all of their glyphs drawn
  // at one origin, and the largest overhang (0 when none reaches past its
  // advance).
  GlyphBox ink{};
  int mostOverhang = 0;
};

// The glyphs of each byte: glyphs[byte] is the name of the glyph it draws.
ByteWidths byteWidths(int fontNumber, const std::array<std::string_view, 256>& glyphs);

}  // namespace kvl
