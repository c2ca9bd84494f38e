#include "postscript/type42_pages.h"

#include <algorithm>

#include "fonts/truetype_subset.h"

namespace kvl {


void Type42Pages::addTo(InkSyntax& ink, const std::string& size) {
  if (fallback_ == nullptr) return;
  ink.fallback.pages = &fallback_->pages();
  ink.fallback.fontBefore = "fallbackfont";
  ink.fallback.fontAfter = "\r\n";
  ink.fallback.setUp = [this, size](ByteChannel& out, int page) { setUp(out, page, size); };
}

void Type42Pages::defineAhead(ByteChannel& out) {
  if (fallback_ == nullptr) return;
  // What a later listing brings goes on new pages, defined on the pages
  // that draw them, rather than growing these, which every later page
  // drawing with them would then define again.
  fallback_->sealPages();
  const FallbackPages& pages = fallback_->pages();
  ahead_.assign(static_cast<std::size_t>(pages.pageCount()), -1);
  for (int k = 0; k < pages.pageCount(); ++k) {
    const int page = FallbackPages::firstPage() + k;
    const Made& font = made(page);
    out.write(font.text);
    ahead_[static_cast<std::size_t>(k)] = font.filled;
  }
}

void Type42Pages::setUp(ByteChannel& out, int page, const std::string& size) {
  const Made& font = made(page);
  // A page that grew since it was defined ahead is defined again, inside
  // the page that draws with it.
  const auto at = static_cast<std::size_t>(page - FallbackPages::firstPage());
  if (at >= ahead_.size() || ahead_[at] != font.filled) out.write(font.text);
  const std::string procedure = "fallbackfont" + std::to_string(page);
  if (font.name.empty())
    out.write("/" + procedure + " {normalfont} def\r\n");  // a face that could not be cut draws nothing of its own
  else
    out.write("/" + procedure + " {/" + font.name + " findfont " + size + " scalefont setfont} def\r\n");
}

const Type42Pages::Made& Type42Pages::made(int page) {
  const FallbackPage& glyphs = *fallback_->pages().page(page);
  const auto at = static_cast<std::size_t>(page - FallbackPages::firstPage());
  if (made_.size() <= at) made_.resize(at + 1);
  Made& font = made_[at];
  if (font.filled == glyphs.filled) return font;
  font = Made{glyphs.filled, "", ""};
  FallbackFace& face = fallback_->face(glyphs.face);
  const std::optional<TrueTypeSubset> subset = fallback_->subsetOf(page);
  if (!subset) return font;
  std::vector<char32_t> characters(subset->oldIds.size(), 0);
  std::array<std::uint16_t, 256> encoding{};
  for (std::size_t code = 0; code < 256; ++code) {
    if (glyphs.characters[code] == 0) continue;
    encoding[code] = subset->newId(glyphs.glyphs[code]);
    if (characters[encoding[code]] == 0) characters[encoding[code]] = glyphs.characters[code];
  }
  // A page that may still grow is named for what it holds: one name, one font.
  std::string name = fallbackFontName(face.info().postScriptName) + "-Page" + std::to_string(page);
  if (!glyphs.sealed && glyphs.filled < FallbackPages::CodesAPage) name += "-" + std::to_string(glyphs.filled);
  const std::vector<std::string> names = type42GlyphNames(*subset, characters);
  const std::optional<std::string> text = type42Font(*subset, name, names, encoding, characters);
  if (!text) return font;
  font.name = name;
  font.text = "%%BeginResource: font " + name + "\r\n" + *text + "%%EndResource\r\n";
  if (std::find(supplied_.begin(), supplied_.end(), name) == supplied_.end()) supplied_.push_back(name);
  return font;
}

}  // namespace kvl
