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

}  // namespace kvl::testing
