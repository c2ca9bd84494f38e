#include "layout/wrap.h"

#include <algorithm>

#include "layout/render.h"

namespace kvl {

namespace {
// The characters of text after its leading blanks that the next piece
// takes; lead is the count of those blanks (proportional fonts only).
std::int16_t pieceLength(const ListingSettings& set, std::int16_t charsPerLine, bool monospaced, std::int16_t lead) {
  if (monospaced) {
    const std::int16_t length = wrap16(charsPerLine - set.leftMargin - set.rightMargin);
    return length < 1 ? 1 : length;  // the margin check makes 0 or less unreachable in a listing
  }
  const std::int16_t charged = wrap16(lead + set.leftMargin + set.rightMargin);
  const std::int16_t length = wrap16(charsPerLine - truncatedWidth(charged, set.normalFont));
  // Absurd sizes and margins could restart the text where it stood; take
  // at least one character after the blanks instead.
  return lead + length < 1 ? 1 : length;
}
}  // namespace

std::int64_t truncatedWidth(int count, int normalFont) {
  const FontEntry& font = fontEntry(normalFont);
  // The factor is numerator / 2^shift, so the product is exact in 64 bits;
  // the shift of the magnitude truncates toward zero as required.
  const std::int64_t product = static_cast<std::int64_t>(count) * font.widthNumerator;
  return product >= 0 ? product >> font.widthShift : -((-product) >> font.widthShift);
}

std::size_t onePieceLimit(const ListingSettings& set, std::int16_t charsPerLine) {
  if (!set.rightPad.empty()) return 0;
  // Where a longer lead gives a longer piece, as with sane settings, this is
  // the bound of no lead; the least over all leads holds for any settings.
  const bool monospaced = isMonospaced(set.normalFont);
  long long limit = static_cast<long long>(ListedCharacters);
  for (std::int16_t lead = 0; lead <= static_cast<std::int16_t>(ListedCharacters); ++lead) {
    const std::int16_t length = pieceLength(set, charsPerLine, monospaced, monospaced ? 0 : lead);
    limit = std::min(limit, length > 0 ? (monospaced ? 0 : lead) + static_cast<long long>(length) : 0);
  }
  return static_cast<std::size_t>(std::max(limit, 0LL));
}

PieceBounds pieceBounds(const ListingSettings& set, std::int16_t charsPerLine, std::string_view text) {
  const bool monospaced = isMonospaced(set.normalFont);
  if (monospaced) {
    const auto length = static_cast<std::size_t>(pieceLength(set, charsPerLine, true, 0));
    return {std::min(length, text.size()), length};
  }
  // The piece keeps its leading blanks whatever its length; a length of 0
  // or less leaves the blanks alone, and the next piece starts inside them.
  const std::int16_t lead = countLeadingSpaces(text);
  const std::int16_t length = pieceLength(set, charsPerLine, false, lead);
  const auto shown = static_cast<std::size_t>(lead + std::max<std::int16_t>(length, 0));
  return {std::min(shown, text.size()), static_cast<std::size_t>(lead + length)};
}

PieceBounds wordBreak(std::string_view text, PieceBounds bounds) {
  // Absurd settings that take other than what is shown are left alone.
  if (bounds.taken != bounds.shown || bounds.shown == 0 || bounds.shown >= text.size()) return bounds;
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t end = bounds.shown;
  if (blank(text[end])) {
    while (end < text.size() && blank(text[end])) ++end;
    return {bounds.shown, end};
  }
  std::size_t first = 0;  // the piece's first character that is no blank
  while (first < bounds.shown && blank(text[first])) ++first;
  for (std::size_t i = bounds.shown - 1; i > first; --i) {
    if (blank(text[i])) return {i + 1, i + 1};
  }
  return bounds;
}

void buildPiece(const ListingSettings& set, std::string_view shown, std::string& piece) {
  piece.assign(shown);
  piece.append(set.rightPad);
  if (piece.size() > TextCapacity) piece.resize(std::max(TextCapacity, shown.size()));
}

ListingSettings centredSettings(const ListingSettings& set, std::size_t longestLine) {
  ListingSettings centred = set;
  centred.leftMargin = wrap16((metricsOf(set).charsPerLine - static_cast<long long>(longestLine)) / 2);
  if (centred.leftMargin < 0) centred.leftMargin = 0;
  centred.rightMargin = 0;
  centred.rightPad.clear();
  return centred;
}

}  // namespace kvl
