/*
 * Finds and measures TrueType faces for single characters, with fontconfig ranking the candidates
 * and FreeType reading them. A lookup sorts the system's fonts once for a style, walks that list
 * until a face both claims the character and yields a glyph, and remembers the answer, a miss
 * included. The finder owns the faces it opens, so the pointers it hands out are valid only while
 * it lives. Without the build flag, the same two factory functions give a finder and an opener
 * that return nothing.
 */
#include "os/fallback_fonts.h"

#include <map>
#include <unordered_map>
#include <utility>

#include "os/font_files.h"

#ifdef KVL_HAVE_FALLBACK_FONTS
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#endif

namespace kvl {

#ifdef KVL_HAVE_FALLBACK_FONTS
namespace {
// A length in font units as 1/1000 of the font size, rounded half away
// from zero.
int perMille(long units, int unitsPerEm) {
  // Half the divisor is added before the truncating division: with 2048 units per em, 1023 gives
  // (1023000 + 1024) / 2048 = 500, where plain truncation gives 499. Negatives are mirrored first,
  // so -1023 gives -500. unitsPerEm must not be 0.
  const long scaled = units * 1000;
  const long half = unitsPerEm / 2;
  return static_cast<int>(scaled >= 0 ? (scaled + half) / unitsPerEm : -((-scaled + half) / unitsPerEm));
}

class FreeTypeFace : public FallbackFace {
 public:
  ~FreeTypeFace() override {
    // The face goes first: it belongs to the library, and FT_Done_FreeType would take it along.
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }

  // False when the file is no TrueType font with a Unicode cmap.
  bool open(const std::string& path, int index) {
    if (FT_Init_FreeType(&library_) != 0) {
      library_ = nullptr;
      return false;
    }
    if (FT_New_Face(library_, path.c_str(), index, &face_) != 0) {
      face_ = nullptr;
      return false;
    }
    FT_ULong glyf = 0;
    // With no buffer and a length of 0, FreeType only reports the table's size, so a font without
    // glyf outlines, such as one with CFF outlines, is turned away cheaply.
    if (!FT_IS_SFNT(face_) || FT_Load_Sfnt_Table(face_, TTAG_glyf, 0, nullptr, &glyf) != 0 || glyf == 0) return false;
    // The selected charmap lets glyph() look up code points directly, and units_per_EM divides
    // every length below, so 0 must be refused here.
    if (FT_Select_Charmap(face_, FT_ENCODING_UNICODE) != 0 || face_->units_per_EM == 0) return false;
    const int em = face_->units_per_EM;
    info_.path = path;
    info_.index = index;
    const char* name = FT_Get_Postscript_Name(face_);
    info_.postScriptName = name ? name : "";
    info_.boundingBox = {perMille(face_->bbox.xMin, em), perMille(face_->bbox.yMin, em), perMille(face_->bbox.xMax, em),
                         perMille(face_->bbox.yMax, em)};
    info_.ascent = perMille(face_->ascender, em);
    info_.descent = perMille(face_->descender, em);
    // Seven tenths of the ascent stands unless the OS/2 table is of version 2 or later, where
    // sCapHeight exists, and holds a positive value: an ascent of 900 gives 630.
    info_.capHeight = info_.ascent * 7 / 10;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2))) {
      if (os2->version >= 2 && os2->sCapHeight > 0) info_.capHeight = perMille(os2->sCapHeight, em);
      // PANOSE: Latin text with one of the serif styles (11 to 13 are sans).
      info_.serif = os2->panose[0] == 2 && os2->panose[1] >= 2 && os2->panose[1] <= 10;
    }
    // The angle is 16.16 fixed point: -786432 / 65536 is -12 degrees.
    if (const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face_, FT_SFNT_POST)))
      info_.italicAngle = static_cast<double>(post->italicAngle) / 65536.0;
    info_.fixedPitch = FT_IS_FIXED_WIDTH(face_);
    return true;
  }

  const FallbackFaceInfo& info() const override { return info_; }

  std::optional<FallbackGlyph> glyph(char32_t c) override {
    const FT_UInt id = FT_Get_Char_Index(face_, c);
    // Index 0 is the missing glyph, and a larger id than 0xFFFF would be cut by the 16-bit id.
    if (id == 0 || id > 0xFFFF) return std::nullopt;
    return glyphById(static_cast<std::uint16_t>(id));
  }

  std::optional<FallbackGlyph> glyphById(std::uint16_t id) override {
    // FT_LOAD_NO_SCALE leaves the metrics in font units, which perMille expects.
    if (id >= face_->num_glyphs || FT_Load_Glyph(face_, id, FT_LOAD_NO_SCALE) != 0) return std::nullopt;
    const FT_Glyph_Metrics& m = face_->glyph->metrics;
    const int em = face_->units_per_EM;
    FallbackGlyph g;
    g.id = id;
    g.width = perMille(m.horiAdvance, em);
    // A glyph without extent, such as a space, keeps the default ink box. horiBearingY is the top
    // edge, so the bottom is that less the height: 1400 - 1800 = -400 units.
    if (m.width > 0 && m.height > 0)
      g.ink = {perMille(m.horiBearingX, em), perMille(m.horiBearingY - m.height, em),
               perMille(m.horiBearingX + m.width, em), perMille(m.horiBearingY, em)};
    return g;
  }

  std::string program() override {
    ReadOnlyFile file;
    if (file.open(info_.path) != 0) return "";
    std::string bytes(file.size(), '\0');
    if (!file.readAt(0, bytes.data(), bytes.size())) return "";
    return bytes;
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  FallbackFaceInfo info_;
};

class FontconfigFallbackFonts : public FallbackFonts {
 public:
  ~FontconfigFallbackFonts() override {
    // A sort that failed is stored as null, hence the test; the sets go before the configuration
    // they came from.
    for (auto& [style, set] : sorted_)
      if (set) FcFontSetDestroy(set);
    if (config_) FcConfigDestroy(config_);
  }

  bool available() override {
    // tried_ is kept apart from config_ so that a failed start is not repeated at each lookup.
    if (!tried_) {
      tried_ = true;
      config_ = FcInitLoadConfigAndFonts();
    }
    return config_ != nullptr;
  }

  FallbackFace* faceFor(char32_t c, const FaceStyle& style) override {
    // Each character is looked for once a style; a listing asks again and again.
    const std::uint64_t key = static_cast<std::uint64_t>(styleKey(style)) << 32 | c;
    // A stored null is an answer too: a character no face has is not searched for again.
    if (const auto at = found_.find(key); at != found_.end()) return at->second;
    return found_[key] = search(c, style);
  }

 private:
  // Bold and italic take the two low bits and the kind the bits above, so bold italic is four
  // times the kind plus 3 and no two styles share a key.
  static int styleKey(const FaceStyle& style) { return static_cast<int>(style.kind) * 4 + style.bold * 2 + style.italic; }

  FallbackFace* search(char32_t c, const FaceStyle& style) {
    FcFontSet* set = available() ? sortedFor(style) : nullptr;
    if (!set) return nullptr;
    for (int i = 0; i < set->nfont; ++i) {
      FcPattern* font = set->fonts[i];
      FcCharSet* charset = nullptr;
      FcChar8* format = nullptr;
      FcChar8* file = nullptr;
      int index = 0;
      // The pattern's own data is tested first, so a font file is opened only when it claims c and
      // is TrueType.
      if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch || !FcCharSetHasChar(charset, c)) continue;
      if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch ||
          std::string_view(reinterpret_cast<const char*>(format)) != "TrueType")
        continue;
      if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
      // A pattern without an index leaves the 0 set above, the file's first face.
      FcPatternGetInteger(font, FC_INDEX, 0, &index);
      FallbackFace* face = opened(reinterpret_cast<const char*>(file), index);
      // The face may fail to open or lack a glyph for c despite fontconfig's character set; the
      // walk then goes on to the next candidate.
      if (face && face->glyph(c)) return face;
    }
    return nullptr;
  }

  // The system's faces as fontconfig ranks them for the style.
  FcFontSet* sortedFor(const FaceStyle& style) {
    const int key = styleKey(style);
    if (auto at = sorted_.find(key); at != sorted_.end()) return at->second;
    const char* family = style.kind == LetterKind::Mono ? "monospace" : style.kind == LetterKind::Serif ? "serif" : "sans-serif";
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, style.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, style.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // FcFontSort expects a pattern already completed by the configuration's rules and the
    // defaults, in this order.
    FcConfigSubstitute(config_, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // Trimming is off (FcFalse), so fonts that add no characters to those ranked before them stay
    // listed. The search needs them, as it may skip an earlier font that covers c but is not
    // TrueType.
    FcFontSet* set = FcFontSort(config_, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    sorted_[key] = set;
    return set;
  }

  FallbackFace* opened(const std::string& path, int index) {
    // Only a new path and index pair opens the file; a failure stays in the map as null and is not
    // retried. Map growth does not move the face itself, so pointers given out earlier stay valid.
    auto [at, fresh] = faces_.try_emplace({path, index});
    if (fresh) at->second = openFallbackFace(path, index);
    return at->second.get();
  }

  bool tried_ = false;
  FcConfig* config_ = nullptr;
  std::map<int, FcFontSet*> sorted_;
  std::map<std::pair<std::string, int>, std::unique_ptr<FallbackFace>> faces_;  // null: not usable
  std::unordered_map<std::uint64_t, FallbackFace*> found_;  // by style and character; null: none has it
};
}  // namespace

std::unique_ptr<FallbackFonts> systemFallbackFonts() { return std::make_unique<FontconfigFallbackFonts>(); }

std::unique_ptr<FallbackFace> openFallbackFace(const std::string& path, int index) {
  auto face = std::make_unique<FreeTypeFace>();
  // Returning null destroys the face, whose destructor releases whatever open() had acquired
  // before it failed.
  if (!face->open(path, index)) return nullptr;
  return face;
}

#else

namespace {
// Callers get a working finder here too and need no build check of their own: it just has no face
// for any character.
class NoFallbackFonts : public FallbackFonts {
 public:
  bool available() override { return false; }
  FallbackFace* faceFor(char32_t, const FaceStyle&) override { return nullptr; }
};
}  // namespace

std::unique_ptr<FallbackFonts> systemFallbackFonts() { return std::make_unique<NoFallbackFonts>(); }
std::unique_ptr<FallbackFace> openFallbackFace(const std::string&, int) { return nullptr; }

#endif

}  // namespace kvl
