#include "postscript/wrap.h"

#include <algorithm>

#include "control/command_line.h"
#include "control/session.h"
#include "postscript/render.h"

namespace kvl {

namespace {
constexpr std::size_t ListedCharacters = 127;

void appendBlanks(std::string& text, int n) {
  if (n > 0) text.append(std::min<std::size_t>(static_cast<std::size_t>(n), TextCapacity), ' ');
}

void appendFrom(std::string& text, std::string_view source, long long start0, long long count) {
  if (count <= 0 || start0 >= static_cast<long long>(source.size())) return;
  text.append(source.substr(static_cast<std::size_t>(start0), static_cast<std::size_t>(count)));
}
}  // namespace

std::int64_t truncatedWidth(int count, int normalFont) {
  const FontEntry& font = fontEntry(normalFont);
  // The factor is numerator / 2^shift, so the product is exact in 64 bits;
  // the shift of the magnitude truncates toward zero as required.
  const std::int64_t product = static_cast<std::int64_t>(count) * font.widthNumerator;
  return product >= 0 ? product >> font.widthShift : -((-product) >> font.widthShift);
}

namespace {
// The characters of rest after its leading blanks that the next piece
// takes; lead is the count of those blanks (proportional fonts only).
std::int16_t pieceLength(const ListingSettings& set, bool monospaced, std::int16_t lead) {
  if (monospaced) {
    const std::int16_t length = wrap16(set.charsPerLine - set.leftMargin - set.rightMargin);
    return length < 1 ? 1 : length;  // the margin check makes 0 or less unreachable in a listing
  }
  const std::int16_t charged = wrap16(lead + set.leftMargin + set.rightMargin);
  const std::int16_t length = wrap16(set.charsPerLine - truncatedWidth(charged, set.normalFont));
  // Absurd sizes and margins could restart the text where it stood; take
  // at least one character after the blanks instead.
  return lead + length < 1 ? 1 : length;
}
}  // namespace

void wrapLine(Session& s, const EmitLine& emit) {
  const ListingSettings& set = s.settings;
  if (s.currentLine.empty()) {
    emit(s);
    return;
  }
  const std::size_t listed = std::min(s.currentLine.size(), ListedCharacters);
  const bool monospaced = isMonospaced(set.normalFont);
  // Most lines are one piece without pads: they go as they are, uncopied.
  if (set.leftPad.empty() && set.rightPad.empty()) {
    const std::string_view text = std::string_view(s.currentLine).substr(0, listed);
    const std::int16_t lead = monospaced ? 0 : countLeadingSpaces(text);
    const std::int16_t length = pieceLength(set, monospaced, lead);
    if (length > 0 && lead + static_cast<long long>(length) >= static_cast<long long>(listed)) {
      s.currentLine.resize(listed);
      emit(s);
      return;
    }
  }
  std::string& remaining = s.remainingText;
  remaining.assign(s.currentLine, 0, listed);
  std::size_t pos = 0;  // start of the text not yet emitted
  while (pos < remaining.size()) {
    const std::string_view rest = std::string_view(remaining).substr(pos);
    const std::int16_t lead = countLeadingSpaces(rest);
    const std::int16_t length = pieceLength(set, monospaced, lead);
    std::string& piece = s.currentLine;
    piece.assign(set.leftPad);
    long long taken;
    if (monospaced) {
      appendFrom(piece, rest, 0, length);
      taken = length;
    } else {
      appendBlanks(piece, lead);
      appendFrom(piece, rest, lead, length);
      taken = lead + length;
    }
    piece.append(set.rightPad);
    if (piece.size() > TextCapacity) piece.resize(TextCapacity);
    pos += static_cast<std::size_t>(taken);
    emit(s);
  }
}

void scanAutoMargins(Session& s) {
  ListingSettings& set = s.settings;
  InputFile input = checkInputFile(s, set.fileName);
  s.savedLeftMargin = set.leftMargin;
  s.savedRightMargin = set.rightMargin;
  std::size_t longestLine = 0;
  do {
    longestLine = std::max(longestLine, input.skipLine(TextCapacity));
  } while (!input.atEnd());
  input.close();
  set.leftMargin = wrap16((set.charsPerLine - static_cast<long long>(longestLine)) / 2);
  if (set.leftMargin < 0) set.leftMargin = 0;
  set.rightMargin = 0;
  set.rightPad.clear();
}

void restoreMargins(Session& s) {
  ListingSettings& set = s.settings;
  set.leftMargin = s.savedLeftMargin;
  set.leftPad = spaces(set.leftMargin);
  set.rightMargin = s.savedRightMargin;
  set.rightPad = spaces(set.rightMargin);
}

}  // namespace kvl
