// Cutting input lines into printed pieces, and the automatic margins.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace kvl {

class InputFile;

// Trunc(count * widthFactor of the normal font), exactly.
std::int64_t truncatedWidth(int count, int normalFont);

// Whether the listed text goes out as it is: one piece and no pads.
bool isOnePiece(const ListingSettings& set, std::string_view listed);

// The length up to which every listed text is one piece, whatever blanks it
// starts with (0 when pads or the margins leave none).
std::size_t onePieceLimit(const ListingSettings& set);

// The next piece of text: its first `shown` characters are printed (the
// right pad goes after them), `taken` of them are used up, always at least
// one. A piece is the start of the text it is cut from, its leading blanks
// kept. REQUIRES: text is not empty.
struct PieceBounds {
  std::size_t shown;
  std::size_t taken;
};
PieceBounds pieceBounds(const ListingSettings& set, std::string_view text);

// Builds the next piece of text (the right pad included, cut to 255) into
// piece; returns how many characters of text it took.
// REQUIRES: text is not empty.
std::size_t cutPiece(const ListingSettings& set, std::string_view text, std::string& piece);

// Cuts line (only its first 127 characters are listed) into pieces and
// hands each to emit as a std::string_view before it cuts the next. Pieces
// without a right pad are views of the line; others are built in buffer.
// An empty line is handed on once.
template <typename Emit>
void wrapLine(const ListingSettings& set, std::string_view line, std::string& buffer, Emit&& emit) {
  const std::string_view listed = line.substr(0, std::min(line.size(), ListedCharacters));
  if (listed.empty() || isOnePiece(set, listed)) {
    emit(listed);
    return;
  }
  for (std::size_t pos = 0; pos < listed.size();) {
    if (set.rightPad.empty()) {
      const PieceBounds bounds = pieceBounds(set, listed.substr(pos));
      emit(listed.substr(pos, bounds.shown));
      pos += bounds.taken;
    } else {
      pos += cutPiece(set, listed.substr(pos), buffer);
      emit(std::string_view(buffer));
    }
  }
}

// The settings of a listing with automatic margins: input is read until
// its longest line is known or reaches charsPerLine (the margin is 0 from
// there on), and that line centred; no right margin and no right pad.
ListingSettings scanAutoMargins(const ListingSettings& set, InputFile& input);

}  // namespace kvl
