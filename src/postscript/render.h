// Drawing one line of listing text as PostScript show commands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvl {

struct Session;

// Shared by the steps of one renderLine call.
struct LineDrawState {
  bool needsMoveTo = true;   // the next piece is preceded by "x y m"
  std::int16_t column = 1;   // 1-based character column of the text being drawn
  long double penX = 0;      // points; held to a 40-bit significand after every step
  char yText[5] = {};        // y of the line in decimal, at most 4 characters
  std::size_t yLength = 0;
  std::int16_t leadingSpaces = 0;  // spaces after a TAB
};

// Draws s.currentLine in slot s.page.lineOnPage; a line holding a form feed
// breaks the page instead and draws nothing.
void renderLine(Session& s);
void drawSegment(Session& s, std::string_view segment, LineDrawState& state);
void drawPiece(Session& s, std::string_view piece, LineDrawState& state);

// Puts a backslash before every c in text (the 255-character bound aside:
// see drawPiece).
void escapeChar(std::string& text, char c);

// Spaces (32 only) at the start of text, counted within its first 127 characters.
std::int16_t countLeadingSpaces(std::string_view text);

// x in points, one decimal, halves away from zero, right-aligned in 5, a
// longer form whole. Returns the length written into text.
constexpr std::size_t PenXCapacity = 32;
std::size_t formatPenX(char (&text)[PenXCapacity], long double x);
std::string formatFixed1(long double x);

// Rounds to a 40-bit significand, halves away from zero: how penX is stored.
long double roundTo40Bits(long double x);

}  // namespace kvl
