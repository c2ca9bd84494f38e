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
  // The factor is numerator / 2^shift, so the product is exact in 64 bits
  // and integer division truncates toward zero as required.
  return static_cast<std::int64_t>(count) * font.widthNumerator / (std::int64_t{1} << font.widthShift);
}

void wrapLine(Session& s, const EmitLine& emit) {
  const ListingSettings& set = s.settings;
  if (s.currentLine.empty()) {
    emit(s);
    return;
  }
  std::string& remaining = s.remainingText;
  remaining.assign(s.currentLine, 0, std::min(s.currentLine.size(), ListedCharacters));
  const bool monospaced = isMonospaced(set.normalFont);
  std::size_t pos = 0;  // start of the text not yet emitted
  while (pos < remaining.size()) {
    const std::string_view rest = std::string_view(remaining).substr(pos);
    const std::int16_t lead = countLeadingSpaces(rest);
    std::string& piece = s.currentLine;
    piece.assign(set.leftPad);
    long long taken;
    if (monospaced) {
      std::int16_t pieceLength = wrap16(set.charsPerLine - set.leftMargin - set.rightMargin);
      if (pieceLength < 1) pieceLength = 1;  // the margin check makes this unreachable in a listing
      appendFrom(piece, rest, 0, pieceLength);
      taken = pieceLength;
    } else {
      const std::int16_t charged = wrap16(lead + set.leftMargin + set.rightMargin);
      std::int16_t pieceLength = wrap16(set.charsPerLine - truncatedWidth(charged, set.normalFont));
      // Absurd sizes and margins could restart the text where it stood; take
      // at least one character after the blanks instead.
      if (lead + pieceLength < 1) pieceLength = 1;
      appendBlanks(piece, lead);
      appendFrom(piece, rest, lead, pieceLength);
      taken = lead + pieceLength;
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
