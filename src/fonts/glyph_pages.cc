#include "fonts/glyph_pages.h"

#include <vector>

#include "fonts/listing_glyphs.h"

namespace kvl {

namespace {
// The codes a page fills: the printable ASCII ones but the space, which
// every page holds as the fonts' encoding does, then 128..255; never a
// control, so that the marks of a line read a page's codes as characters.
bool isPageCode(unsigned code) { return (code > 32 && code < 127) || code >= 128; }

struct Pages {
  std::vector<GlyphPage> pages;
  std::vector<PagedCharacter> characters;
};

const Pages& pagesMade() {
  static const Pages made = [] {
    Pages p;
    unsigned code = 256;
    for (const CharacterGlyph& c : ListingGlyphs.characters) {
      // What the fonts' encoding prints already stays there.
      if (listedByteOf(c.codePoint) != '?' || c.codePoint == '?') continue;
      while (code >= 256 || !isPageCode(code)) {
        if (code >= 256) {
          p.pages.emplace_back();
          p.pages.back().glyphs.fill(".notdef");
          // The space too, so that the blanks between words of a page draw
          // in its run.
          p.pages.back().glyphs[' '] = "space";
          p.pages.back().characters[' '] = ' ';
          code = 0;
        } else {
          ++code;
        }
      }
      GlyphPage& page = p.pages.back();
      page.glyphs[code] = ListingGlyphs.names[c.glyph];
      page.characters[code] = c.codePoint;
      p.characters.push_back(
          {c.codePoint, static_cast<std::uint8_t>(p.pages.size()), static_cast<std::uint8_t>(code)});
      ++code;
    }
    return p;
  }();
  return made;
}
}  // namespace

std::span<const GlyphPage> glyphPages() { return pagesMade().pages; }

std::span<const PagedCharacter> pagedCharacters() { return pagesMade().characters; }

const std::uint16_t* pagedTable() {
  static const std::vector<std::uint16_t> table = [] {
    std::vector<std::uint16_t> t(PagedTableSize, 0);
    for (const PagedCharacter& c : pagesMade().characters)
      if (c.character < PagedTableSize) t[c.character] = static_cast<std::uint16_t>(c.page << 8 | c.code);
    return t;
  }();
  return table.data();
}

}  // namespace kvl
