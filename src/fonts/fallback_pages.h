// The characters the listing's own fonts lack, drawn by fallback faces:
// placed as the text is read in further 256-code pages, numbered on from
// the fonts' glyph pages, each page of one face. The places a page has
// given never change, so that what was drawn with them stays right while
// the page fills.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace kvl {

struct FallbackPage {
  int face = 0;  // which face draws it, as the placer numbers them
  // Code 32 is the face's space, as on the glyph pages; the other codes
  // are those glyph pages fill, in order, never a control.
  std::array<char32_t, 256> characters{};  // 0 where none
  std::array<std::uint16_t, 256> glyphs{};  // the glyph ids in the face's program
  std::array<std::uint32_t, 256> widths{};  // advances, in 1/1000 of the font size
  std::array<bool, 256> inked{};
  int filled = 0;  // characters placed, the space aside
  bool sealed = false;  // takes no more characters
};

// A font name made of a face's PostScript name: its letters, digits and
// "-" ("Fallback" where none is left), safe in a PostScript or PDF name.
std::string fallbackFontName(std::string_view postScriptName);

class FallbackPages {
 public:
  // The number of the first fallback page: the one after the glyph pages.
  static int firstPage();
  // The most pages a place can name (its page is 8 bits).
  static constexpr int LastPage = 255;
  // The characters a page holds at most, the space aside: codes 33..126 and 128..255.
  static constexpr int CodesAPage = 94 + 128;

  // Places c, which glyph of face draws with that advance, in the face's
  // last page or a new one whose space is space; page << 8 | code, 0 when
  // every page is taken.
  std::uint16_t place(int face, char32_t c, std::uint16_t glyph, std::uint32_t width, bool inked,
                      std::uint16_t spaceGlyph, std::uint32_t spaceWidth);

  // The page of that number; null for one that is no fallback page.
  const FallbackPage* page(int number) const {
    const int at = number - firstPage();
    return at >= 0 && at < static_cast<int>(pages_.size()) ? &pages_[static_cast<std::size_t>(at)] : nullptr;
  }
  int pageCount() const { return static_cast<int>(pages_.size()); }
  // The pages so far take no more characters: what is defined of them
  // once stays whole, and later characters go on pages of their own.
  void seal() {
    for (FallbackPage& page : pages_) page.sealed = true;
  }

 private:
  std::deque<FallbackPage> pages_;  // a page stays where it is while others are added
};

}  // namespace kvl
