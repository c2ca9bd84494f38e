// Fallback fonts in memory: faces with the glyphs a test gives them, found
// as fontconfig would, a face of the listing font's kind first.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "os/fallback_fonts.h"

namespace kvl::testing {

class MemoryFace : public FallbackFace {
 public:
  MemoryFace(FallbackFaceInfo info, LetterKind kind, std::map<char32_t, FallbackGlyph> glyphs, std::string program = "")
      : info_(std::move(info)), kind_(kind), glyphs_(std::move(glyphs)), program_(std::move(program)) {}
  const FallbackFaceInfo& info() const override { return info_; }
  std::optional<FallbackGlyph> glyph(char32_t c) override {
    const auto at = glyphs_.find(c);
    if (at == glyphs_.end()) return std::nullopt;
    return at->second;
  }
  std::optional<FallbackGlyph> glyphById(std::uint16_t id) override {
    for (const auto& [c, g] : glyphs_)
      if (g.id == id) return g;
    return std::nullopt;
  }
  std::string program() override { return program_; }
  LetterKind kind() const { return kind_; }

 private:
  FallbackFaceInfo info_;
  LetterKind kind_;
  std::map<char32_t, FallbackGlyph> glyphs_;
  std::string program_;
};

class MemoryFallbackFonts : public FallbackFonts {
 public:
  bool isAvailable = true;  // false: as a build without fontconfig
  std::vector<std::unique_ptr<MemoryFace>> faces;
  int lookups = 0;  // faceFor calls

  MemoryFace& add(std::unique_ptr<MemoryFace> face) {
    faces.push_back(std::move(face));
    return *faces.back();
  }
  bool available() override { return isAvailable; }
  FallbackFace* faceFor(char32_t c, const FaceStyle& style) override {
    ++lookups;
    if (!isAvailable) return nullptr;
    for (const bool sameKind : {true, false})
      for (const auto& face : faces)
        if ((face->kind() == style.kind) == sameKind && face->glyph(c)) return face.get();
    return nullptr;
  }
};

// Fonts with one face that draws every character from U+0370 on but the
// private use ones, each glyph id and width made of its code point (some
// widths 0, some wider than an em), so that a listing of any text meets
// many fallback pages.
class EveryCharacterFonts : public FallbackFonts {
 public:
  class Face : public FallbackFace {
   public:
    const FallbackFaceInfo& info() const override { return info_; }
    std::optional<FallbackGlyph> glyph(char32_t c) override {
      if (c == U' ') return FallbackGlyph{1, 333, {}};
      if (c < 0x370 || (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000) return std::nullopt;
      return glyphById(static_cast<std::uint16_t>(2 + c % 60000));
    }
    std::optional<FallbackGlyph> glyphById(std::uint16_t id) override {
      const int width = id % 7 == 0 ? 0 : static_cast<int>(id * 37 % 1500);
      return FallbackGlyph{id, width, id % 5 == 0 ? InkBox{} : InkBox{-50, -200, width + 80, 800}};
    }
    std::string program() override { return ""; }  // cut by no subsetter: named, not carried

   private:
    FallbackFaceInfo info_{"Every", "", 0, {-100, -250, 1600, 950}, 900, -250, 700, 0, false, false};
  };
  bool available() override { return true; }
  FallbackFace* faceFor(char32_t c, const FaceStyle&) override { return face_.glyph(c) ? &face_ : nullptr; }

 private:
  Face face_;
};

}  // namespace kvl::testing
