#include "fonts/glyph_pages.h"

#include <algorithm>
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

// The codes a page has for characters: 222.
constexpr std::size_t PageRoom = 94 + 128;

// The script a character is of, as far as the pages keep them together:
// Latin, Greek, Cyrillic, the letters of Latin Extended Additional, the
// signs, the ligatures.
int scriptOf(char32_t c) {
  if (c < 0x370) return 0;
  if (c < 0x400) return 1;
  if (c < 0x530) return 2;
  if (c < 0x2000) return 3;
  if (c < 0xFB00) return 4;
  return 5;
}

// Places the characters on pages of one kind, in code point order; a
// script that no longer fits in the page's room left starts a page, so
// that the text of one script draws from one page.
void placeOnPages(Pages& p, const std::vector<const CharacterGlyph*>& characters, bool carried) {
  std::size_t room = 0;  // codes left on the last page
  unsigned code = 256;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const char32_t c = characters[i]->codePoint;
    if (i == 0 || scriptOf(c) != scriptOf(characters[i - 1]->codePoint)) {
      std::size_t script = 0;
      while (i + script < characters.size() && scriptOf(characters[i + script]->codePoint) == scriptOf(c)) ++script;
      if (script > room && script <= PageRoom) code = 256;
    }
    while (code >= 256 || !isPageCode(code)) {
      if (code >= 256) {
        p.pages.emplace_back();
        p.pages.back().glyphs.fill(".notdef");
        p.pages.back().carried = carried;
        // The space too, so that the blanks between words of a page draw
        // in its run.
        p.pages.back().glyphs[' '] = "space";
        p.pages.back().characters[' '] = ' ';
        code = 0;
        room = PageRoom;
      } else {
        ++code;
      }
    }
    GlyphPage& page = p.pages.back();
    page.glyphs[code] = ListingGlyphs.names[characters[i]->glyph];
    page.characters[code] = c;
    p.characters.push_back({c, static_cast<std::uint8_t>(p.pages.size()), static_cast<std::uint8_t>(code)});
    ++code;
    --room;
  }
}

const Pages& pagesMade() {
  static const Pages made = [] {
    // What the fonts' encoding prints already stays there; printers' fonts
    // hold the glyph or not alike in every face.
    std::vector<const CharacterGlyph*> kinds[2];  // resident, carried
    for (const CharacterGlyph& c : ListingGlyphs.characters)
      if (listedByteOf(c.codePoint) == '?' && c.codePoint != '?')
        kinds[ListingGlyphs.resident[c.glyph] != '1'].push_back(&c);
    Pages p;
    placeOnPages(p, kinds[0], false);
    placeOnPages(p, kinds[1], true);
    std::sort(p.characters.begin(), p.characters.end(),
              [](const PagedCharacter& a, const PagedCharacter& b) { return a.character < b.character; });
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
    // What draws nothing is marked where the decoder looks anyway.
    for (char32_t c = 0x80; c < PagedTableSize; ++c)
      if (isDefaultIgnorable(c)) t[c] = IgnoredPlace;
    return t;
  }();
  return table.data();
}

}  // namespace kvl
