// How a page's drawing is spelled: the few fixed texts the line renderer
// puts around the pen positions and strings it works out. PostScript and a
// PDF content stream take the same structure (a move, a string, a show that
// advances the pen, font switches between), so one renderer writes both.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace kvl {

// A text of at most 8 bytes, kept in 8 so that it is copied in one step.
struct InkText {
  char text[8] = {};
  std::uint8_t length = 0;

  InkText() = default;
  explicit InkText(std::string_view from) : length(static_cast<std::uint8_t>(from.size() < 8 ? from.size() : 8)) {
    std::memcpy(text, from.data(), length);
  }
  std::string_view view() const { return {text, length}; }
  // Copies the text to p and returns its end. REQUIRES: 8 bytes of room.
  char* copyTo(char* p) const {
    std::memcpy(p, text, sizeof text);
    return p + length;
  }
};

// A piece with a move is moveBefore, the pen x, " ", y, moveAfter (which
// opens the string), the escaped piece and showEnd; a piece without a move
// "(", the escaped piece and showEnd. A font switch is a whole line.
struct InkSyntax {
  InkText moveBefore;
  InkText moveAfter;
  InkText showEnd;
  std::string normalFont;  // selects the normal font, a line
  std::string boldFont;    // selects the bold font, a line

  // The line that selects font (the normal font's number: the normal font;
  // any other: the bold one).
  std::string_view fontSwitch(const ListingSettings& set, int font) const {
    return font == set.normalFont ? normalFont : boldFont;
  }
};

// " 18.0 744 m (text) s ", with the prolog's procedures.
inline InkSyntax postScriptInk() {
  return {InkText(""), InkText(" m ("), InkText(") s \r\n"), "normalfont\r\n", "boldfont\r\n"};
}

}  // namespace kvl
