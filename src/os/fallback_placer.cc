/*
 * Assigns places on shared fallback pages to characters that the starting table lacks. A placer
 * answers from what it has recorded; otherwise it asks for a face, places the glyph and records
 * the result, failures included. Faces are numbered in the order they are first placed with, and
 * subsetOf goes from a page to its face number and from there to the font file it cuts.
 */
#include "os/fallback_placer.h"

#include <algorithm>

#include "fonts/glyph_pages.h"

namespace kvl {

namespace {
// Marks drawn over the character before them: they take no room of their
// own, whatever advance the face gives them.
bool isCombining(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

constexpr char32_t ReplacementCharacter = 0xFFFD;
}  // namespace

class FallbackPlacers::StylePlacer final : public CharacterPlacer {
 public:
  // The table is a copy of pagedTable() that this placer fills in further. Weight and slant stay
  // regular, so one placer serves every font of its kind.
  StylePlacer(FallbackPlacers& owner, LetterKind kind)
      : owner_(owner), style_{kind, false, false}, table_(pagedTable(), pagedTable() + PagedTableSize),
        tried_(PagedTableSize, false) {}

  const std::uint16_t* table() const override { return table_.data(); }

  CharacterPlace place(char32_t c) override {
    if (c < PagedTableSize) {
      if (table_[c] != 0) return {table_[c], false};
      // A 0 in the table may just mean not looked for yet; tried_ marks a known miss.
      if (tried_[c]) return standIn();
    } else if (const auto at = beyond_.find(c); at != beyond_.end()) {
      return at->second != 0 ? CharacterPlace{at->second, false} : standIn();
    }
    const std::uint16_t place = placeNew(c);
    if (c < PagedTableSize) {
      table_[c] = place;
      tried_[c] = true;
    } else {
      beyond_[c] = place;
    }
    return place != 0 ? CharacterPlace{place, false} : standIn();
  }

 private:
  std::uint16_t placeNew(char32_t c) {
    if (owner_.fonts_ == nullptr) return 0;
    FallbackFace* face = owner_.fonts_->faceFor(c, style_);
    if (face == nullptr) return 0;
    const std::optional<FallbackGlyph> glyph = face->glyph(c);
    if (!glyph) return 0;
    const std::optional<FallbackGlyph> space = face->glyph(' ');
    // A negative advance is raised to 0 before the cast, which would turn -1 into 4294967295.
    const auto width = static_cast<std::uint32_t>(isCombining(c) ? 0 : std::max(glyph->width, 0));
    return owner_.pages_.place(owner_.faceIndex(*face), c, glyph->id, width, !glyph->ink.empty(),
                               space ? space->id : 0, space ? static_cast<std::uint32_t>(std::max(space->width, 0)) : 0);
  }

  // What stands in for a character no face has: U+FFFD where a face has
  // it, else the "?" of the fonts' encoding (no place).
  CharacterPlace standIn() {
    if (!standInKnown_) {
      // Set before place() runs, because place() itself ends in standIn() when no face has U+FFFD.
      // That inner call then returns with standIn_ still 0 instead of recursing without end.
      standInKnown_ = true;
      standIn_ = place(ReplacementCharacter).place;
    }
    return {standIn_, true};
  }

  FallbackPlacers& owner_;
  const FaceStyle style_;
  std::vector<std::uint16_t> table_;
  std::vector<bool> tried_;  // looked for, whatever was found
  std::unordered_map<char32_t, std::uint16_t> beyond_;  // beyond the table: the places, 0 for none
  bool standInKnown_ = false;
  std::uint16_t standIn_ = 0;
};

FallbackPlacers::FallbackPlacers(FallbackFonts* fonts) : fonts_(fonts) {}
FallbackPlacers::~FallbackPlacers() = default;

CharacterPlacer& FallbackPlacers::placerFor(int fontNumber) {
  const LetterKind kind = faceStyle(fontNumber).kind;
  std::unique_ptr<StylePlacer>& placer = placers_.at(static_cast<std::size_t>(kind));
  if (!placer) placer = std::make_unique<StylePlacer>(*this, kind);
  return *placer;
}

std::optional<TrueTypeSubset> FallbackPlacers::subsetOf(int page) {
  const FallbackPage& glyphs = *pages_.page(page);
  FallbackFace& drawing = face(glyphs.face);
  auto program = programs_.find(glyphs.face);
  if (program == programs_.end()) program = programs_.emplace(glyphs.face, drawing.program()).first;
  std::vector<std::uint16_t> ids;
  // Codes with character 0 are unused, so the subset covers only what the page holds at the time
  // of the call.
  for (std::size_t code = 0; code < 256; ++code)
    if (glyphs.characters[code] != 0) ids.push_back(glyphs.glyphs[code]);
  return subsetTrueType(program->second, ids, drawing.info().index);
}

int FallbackPlacers::faceIndex(FallbackFace& face) {
  // Faces are told apart by address, which relies on faceFor returning the same object for the
  // same face. Numbers stay valid because entries are only appended.
  const auto at = std::find(faces_.begin(), faces_.end(), &face);
  if (at != faces_.end()) return static_cast<int>(at - faces_.begin());
  faces_.push_back(&face);
  return static_cast<int>(faces_.size() - 1);
}

}  // namespace kvl
