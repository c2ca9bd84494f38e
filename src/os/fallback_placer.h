// The characters of a run's text that the listing's own fonts lack, placed
// on fallback pages as they are read, drawn by the faces fontconfig finds
// for them: one placer for each kind of listing font (a serif, sans or
// monospaced fallback to match it), all placing on the same pages.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "fonts/fallback_pages.h"
#include "fonts/listing_glyphs.h"
#include "fonts/truetype_subset.h"
#include "os/fallback_fonts.h"
#include "text/text_encoding.h"

namespace kvl {

class FallbackPlacers {
 public:
  // fonts: null for none, as a build without fontconfig.
  explicit FallbackPlacers(FallbackFonts* fonts);
  ~FallbackPlacers();
  FallbackPlacers(const FallbackPlacers&) = delete;
  FallbackPlacers& operator=(const FallbackPlacers&) = delete;

  // The placer for listings in the font's style. The same object for the
  // same kind of letters.
  CharacterPlacer& placerFor(int fontNumber);

  const FallbackPages& pages() const { return pages_; }
  // See FallbackPages::seal.
  void sealPages() { pages_.seal(); }
  // The face a page is drawn with. REQUIRES: the page's face number.
  FallbackFace& face(int index) const { return *faces_.at(static_cast<std::size_t>(index)); }
  // The subset of its face's TrueType program holding the glyphs of the
  // characters a page holds now (the face's file read once in the run);
  // nullopt where the program cannot be cut. REQUIRES: a fallback page.
  std::optional<TrueTypeSubset> subsetOf(int page);

 private:
  class StylePlacer;
  friend class StylePlacer;
  // The number of face among those placed with, added at its first use.
  int faceIndex(FallbackFace& face);

  FallbackFonts* fonts_;
  FallbackPages pages_;
  std::vector<FallbackFace*> faces_;
  std::map<int, std::string> programs_;  // each face's font file, by its number, read at its first use
  std::array<std::unique_ptr<StylePlacer>, 3> placers_;  // by LetterKind
};

}  // namespace kvl
