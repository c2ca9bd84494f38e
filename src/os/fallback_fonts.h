// Fonts on the system for the characters the listing's own fonts lack:
// found with fontconfig by the characters they cover, read with FreeType
// (TrueType outlines, which a PDF embeds as CIDFontType 2 and PostScript
// as Type 42). Without fontconfig or FreeType in the build there are none.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fonts/listing_glyphs.h"

namespace kvl {

// What a PDF's font descriptor and the layout take from a face, lengths in
// 1/1000 of the font size.
struct FallbackFaceInfo {
  std::string postScriptName;
  std::string path;     // the font file
  int index = 0;        // the face in a collection (.ttc)
  InkBox boundingBox;   // of every glyph
  int ascent = 0;
  int descent = 0;      // below the baseline: negative
  int capHeight = 0;
  double italicAngle = 0;
  bool fixedPitch = false;
  bool serif = false;
};

// A glyph of a fallback face: its id in the font program, its advance and
// its ink, in 1/1000 of the font size.
struct FallbackGlyph {
  std::uint16_t id = 0;
  int width = 0;
  InkBox ink;
  friend bool operator==(const FallbackGlyph&, const FallbackGlyph&) = default;
};

class FallbackFace {
 public:
  virtual ~FallbackFace() = default;
  virtual const FallbackFaceInfo& info() const = 0;
  // The glyph the face draws c with; nullopt when its cmap has none.
  virtual std::optional<FallbackGlyph> glyph(char32_t c) = 0;
  // The advance and ink of a glyph id (a composite's component, say).
  virtual std::optional<FallbackGlyph> glyphById(std::uint16_t id) = 0;
  // The whole font file, for the subset a document carries; empty when it
  // can no longer be read.
  virtual std::string program() = 0;
};

class FallbackFonts {
 public:
  virtual ~FallbackFonts() = default;
  // Whether fonts can be looked for at all (the build has fontconfig and
  // FreeType, and fontconfig starts).
  virtual bool available() = 0;
  // The face that draws c nearest to a listing font of that style, opened
  // once and kept (the same object for later characters it draws); null
  // when no usable face on the system has c.
  virtual FallbackFace* faceFor(char32_t c, const FaceStyle& style) = 0;
};

// fontconfig's faces in the order it ranks them for the style (a serif,
// sans-serif or monospace family, weight, slant), the first whose
// character set has c and whose outlines are TrueType.
std::unique_ptr<FallbackFonts> systemFallbackFonts();

// A font file read with FreeType; null when it does not open, has no
// TrueType outlines, or FreeType is not in the build.
std::unique_ptr<FallbackFace> openFallbackFace(const std::string& path, int index = 0);

}  // namespace kvl
