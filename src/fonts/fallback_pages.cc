#include "fonts/fallback_pages.h"

#include "fonts/glyph_pages.h"

namespace kvl {

namespace {
// A page fills its codes as the glyph pages do theirs: the printable ASCII
// ones but the space (33..126), then 128..255.
constexpr int FirstCode = 33;
}  // namespace

std::string fallbackFontName(std::string_view postScriptName) {
  std::string name;
  for (const char c : postScriptName)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') name += c;
  return name.empty() ? "Fallback" : name;
}

int FallbackPages::firstPage() { return static_cast<int>(glyphPages().size()) + 1; }

std::uint16_t FallbackPages::place(int face, char32_t c, std::uint16_t glyph, std::uint32_t width, bool inked,
                                   std::uint16_t spaceGlyph, std::uint32_t spaceWidth) {
  // The face's open page: its last one, while it has a free code.
  std::size_t index = pages_.size();
  for (std::size_t k = pages_.size(); k-- > 0;) {
    if (pages_[k].face != face) continue;
    if (pages_[k].filled < FallbackPages::CodesAPage && !pages_[k].sealed) index = k;
    break;
  }
  if (index == pages_.size()) {
    if (firstPage() + static_cast<int>(pages_.size()) > LastPage) return 0;
    pages_.emplace_back();
  }
  FallbackPage* const open = &pages_[index];
  if (open->filled == 0) {
    open->face = face;
    open->characters[' '] = ' ';
    open->glyphs[' '] = spaceGlyph;
    open->widths[' '] = spaceWidth;
  }
  const int code = open->filled < 94 ? FirstCode + open->filled : 128 + (open->filled - 94);
  open->characters[static_cast<std::size_t>(code)] = c;
  open->glyphs[static_cast<std::size_t>(code)] = glyph;
  open->widths[static_cast<std::size_t>(code)] = width;
  open->inked[static_cast<std::size_t>(code)] = inked;
  ++open->filled;
  const int number = firstPage() + static_cast<int>(index);
  return static_cast<std::uint16_t>(number << 8 | code);
}

}  // namespace kvl
