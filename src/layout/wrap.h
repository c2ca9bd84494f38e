// Cutting input lines into printed pieces, and the automatic margins.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace kvl {

// Trunc(count * widthFactor of the normal font), exactly.
std::int64_t truncatedWidth(int count, int normalFont);

// charsPerLine below: metricsOf(set).charsPerLine, worked out once per
// listing.

// The length up to which every listed text is one piece, whatever blanks it
// starts with (0 when pads or the margins leave none).
std::size_t onePieceLimit(const ListingSettings& set, std::int16_t charsPerLine);

// The next piece of text: its first `shown` characters are printed (the
// right pad goes after them), `taken` of them are used up, always at least
// one. A piece is the start of the text it is cut from, its leading blanks
// kept. REQUIRES: text is not empty.
struct PieceBounds {
  std::size_t shown;
  std::size_t taken;
};
PieceBounds pieceBounds(const ListingSettings& set, std::int16_t charsPerLine, std::string_view text);

// Where --wrap=words ends a piece of text that does not take the rest of
// it: after the piece's last blank (space or tab) that follows other text
// of it, or, where the blanks after the piece end a word, there, those
// blanks taken as the break. A piece with no such blank, a word longer
// than a line, is cut where bounds say.
PieceBounds wordBreak(std::string_view text, PieceBounds bounds);

// The piece's text and the right pad, the pad cut so that the piece holds
// at most 255 characters (a longer text is kept whole), into piece.
void buildPiece(const ListingSettings& set, std::string_view shown, std::string& piece);

// Cuts line (the part of an input line that is listed) into pieces and
// hands each to emit as a std::string_view before it cuts the next. Pieces
// are cut by count (pieceBounds) and also where the text would pass the
// page's right edge: fit(text), asked once for each piece right before it
// is emitted, tells how many characters of the start of text, at least one,
// draw without that (LineRenderer::fittingLength, with the font in force
// when the piece is drawn); with --wrap=words a piece then ends at a blank
// (wordBreak). Pieces without a right pad
// are views of the line; others are built in buffer. An empty line is
// handed on once.
template <typename Fit, typename Emit>
void wrapLine(const ListingSettings& set, std::int16_t charsPerLine, std::string_view line, std::string& buffer, Fit&& fit,
              Emit&& emit) {
  const std::string_view listed = line;
  if (listed.empty()) {
    emit(listed);
    return;
  }
  for (std::size_t pos = 0; pos < listed.size();) {
    const std::string_view text = listed.substr(pos);
    PieceBounds bounds = pieceBounds(set, charsPerLine, text);
    if (const std::size_t fitting = fit(text.substr(0, bounds.shown)); fitting < bounds.shown) {
      bounds = {fitting, std::min(bounds.taken, fitting)};
    }
    if (set.wrap == WrapMode::Words && bounds.taken < text.size()) bounds = wordBreak(text, bounds);
    if (set.rightPad.empty()) {
      emit(text.substr(0, bounds.shown));
    } else {
      buildPiece(set, text.substr(0, bounds.shown), buffer);
      emit(std::string_view(buffer));
    }
    pos += bounds.taken;
  }
}

// The characters the number column takes: the digits and a blank; 0
// without line numbers.
inline int numberColumn(const ListingSettings& set) { return set.numberDigits > 0 ? set.numberDigits + 1 : 0; }

// set with a line of longestLine characters centred.
ListingSettings centredSettings(const ListingSettings& set, std::size_t longestLine);

// The settings of a listing with automatic margins: longestLine(capacity,
// enough) reads the input until its longest line is known or reaches
// enough characters (the margin is 0 from there on) and gives its length;
// that line is centred, with no right margin and no right pad.
template <typename LongestLine>
ListingSettings scanAutoMargins(const ListingSettings& set, LongestLine&& longestLine) {
  // charsPerLine 0 or less gives margin 0 whatever the lines are.
  const std::size_t enough = static_cast<std::size_t>(std::max<long long>(metricsOf(set).charsPerLine, 0));
  // The number column is centred with the line.
  return centredSettings(set, enough > 0 ? longestLine(TextCapacity, enough) + numberColumn(set) : 0);
}

}  // namespace kvl
