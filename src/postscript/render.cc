#include "postscript/render.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/byte_scan.h"
#include "postscript/output_channel.h"
#include "postscript/page_state.h"

namespace kvl {

namespace {
constexpr char Tab = '\t';
constexpr char FormFeed = '\f';
constexpr std::string_view BoldOn = "\x1bG";
constexpr std::string_view BoldOff = "\x1bH";
constexpr long double LeftOffset = 18.0L;  // points, only while automatic margins are Off

long double pointsPerChar(const ListingSettings& s) {
  return static_cast<long double>(s.fontSize) * fontEntry(s.normalFont).widthFactor();
}

// Copies text to p with a backslash before every \\, ( and ); returns the
// end. p has room for twice the text.
char* copyEscaped(char* p, std::string_view text) {
  std::size_t from = 0;
  for (;;) {
    const std::size_t special = findFirstOf3(text.data(), from, text.size(), '\\', '(', ')');
    std::memcpy(p, text.data() + from, special - from);
    p += special - from;
    if (special == text.size()) return p;
    *p++ = '\\';
    *p++ = text[special];
    from = special + 1;
  }
}

long double roundTo40BitsSlowly(long double x) {
  if (x == 0 || !std::isfinite(x)) return x;
  int exponent = 0;
  const long double mantissa = std::frexp(x, &exponent);  // in [0.5, 1)
  return std::ldexp(std::round(std::ldexp(mantissa, 40)), exponent - 40);
}

long double segmentStartX(const ListingSettings& set, std::int16_t column) {
  const long double unit = pointsPerChar(set);
  long double x = roundTo40Bits(static_cast<long double>(column - 1) * unit + LeftOffset);
  x = roundTo40Bits(x + set.leftMargin * unit);
  if (set.autoMargins == Toggle::On) x = roundTo40Bits(x - LeftOffset);
  return x;
}

long double afterTabX(const ListingSettings& set, std::int16_t stop, std::int16_t lead) {
  const long double unit = pointsPerChar(set);
  long double x = roundTo40Bits(stop * unit + LeftOffset);
  if (set.autoMargins == Toggle::On) x = roundTo40Bits(x - LeftOffset);
  if (!isMonospaced(set.normalFont)) x = roundTo40Bits(x + lead * unit / 2);
  return roundTo40Bits(x + set.leftMargin * unit);
}

const PenX& workOut(PenX& pen, long double x) {
  pen.x = x;
  pen.length = static_cast<std::uint8_t>(formatPenX(pen.text, x));
  return pen;
}
}  // namespace

std::uint64_t PenPositions::keyOf(const ListingSettings& set) {
  auto bits = [](std::int16_t v) { return static_cast<std::uint64_t>(static_cast<std::uint16_t>(v)); };
  return bits(set.fontSize) | bits(set.normalFont) << 16 | bits(set.leftMargin) << 32 |
         bits(static_cast<std::int16_t>(set.autoMargins)) << 48;
}

void PenPositions::follow(const ListingSettings& set) {
  const std::uint64_t key = keyOf(set);
  if (keyed_ && key == key_) return;
  for (PenX& pen : starts_) pen.length = 0;
  for (PenX& pen : tabs_) pen.length = 0;
  key_ = key;
  keyed_ = true;
}

const PenX& PenPositions::segmentStart(const ListingSettings& set, std::int16_t column, PenX& scratch) {
  if (column < 1 || column > Columns) return workOut(scratch, segmentStartX(set, column));
  PenX& pen = starts_[column - 1];
  return pen.length != 0 ? pen : workOut(pen, segmentStartX(set, column));
}

const PenX& PenPositions::afterTab(const ListingSettings& set, std::int16_t stop, std::int16_t lead, PenX& scratch) {
  const int index = stop / 8 - 1;
  if (stop % 8 != 0 || index < 0 || index >= TabStops || lead < 0 || lead >= Leads)
    return workOut(scratch, afterTabX(set, stop, lead));
  PenX& pen = tabs_[index * Leads + lead];
  return pen.length != 0 ? pen : workOut(pen, afterTabX(set, stop, lead));
}

long double roundTo40Bits(long double x) {
#if defined(__x86_64__) || defined(__i386__)
  // Every pen step rounds, and libm's frexp, round and ldexp on the 80-bit
  // format cost more than the rest of a line: round the 64-bit significand
  // in place instead. Zeros, subnormals, infinities, NaNs and a carry out of
  // the significand take the slow road.
  static_assert(std::numeric_limits<long double>::digits == 64);
  std::uint64_t significand;
  std::uint16_t signAndExponent;
  unsigned char bytes[sizeof x];
  std::memcpy(bytes, &x, sizeof x);
  std::memcpy(&significand, bytes, sizeof significand);
  std::memcpy(&signAndExponent, bytes + 8, sizeof signAndExponent);
  const unsigned exponent = signAndExponent & 0x7FFFu;
  constexpr std::uint64_t Dropped = (std::uint64_t{1} << 24) - 1;  // the low 24 of 64 bits
  const std::uint64_t rounded = significand + (std::uint64_t{1} << 23);
  if (exponent != 0 && exponent != 0x7FFF && (significand >> 63) != 0 && rounded > significand) {
    // Add the change as a small integer times the last bit's weight (a
    // power of two, exact in a double while it is a normal one): no
    // reload of the 80-bit bytes.
    const int weightExponent = static_cast<int>(exponent) - 16383 - 63;
    if (weightExponent > -1022 && weightExponent < 1023) {
      const std::int64_t change = static_cast<std::int64_t>(rounded & ~Dropped) - static_cast<std::int64_t>(significand);
      const std::uint64_t weightBits = static_cast<std::uint64_t>(weightExponent + 1023) << 52;
      double weight;
      std::memcpy(&weight, &weightBits, sizeof weight);
      const long double step = static_cast<long double>(change) * weight;
      return (signAndExponent & 0x8000u) != 0 ? x - step : x + step;
    }
  }
#endif
  return roundTo40BitsSlowly(x);
}

std::size_t formatPenX(char (&text)[PenXCapacity], long double x) {
  // x has a 40-bit significand, so x * 10 is exact in the 64-bit one.
  long long tenths = std::llround(x * 10.0L);
  const bool negative = tenths < 0;
  if (negative) tenths = -tenths;
  char digits[PenXCapacity];
  char* end = digits + sizeof digits;
  char* p = end;
  *--p = static_cast<char>('0' + tenths % 10);
  *--p = '.';
  long long whole = tenths / 10;
  do {
    *--p = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  if (negative) *--p = '-';
  const std::size_t length = static_cast<std::size_t>(end - p);
  const std::size_t pad = length < 5 ? 5 - length : 0;
  std::memset(text, ' ', pad);
  std::memcpy(text + pad, p, length);
  return pad + length;
}

std::string formatFixed1(long double x) {
  char text[PenXCapacity];
  return std::string(text, formatPenX(text, x));
}

std::int16_t countLeadingSpaces(std::string_view text) {
  const std::size_t limit = std::min<std::size_t>(text.size(), 127);
  std::size_t n = 0;
  while (n < limit && text[n] == ' ') ++n;
  return static_cast<std::int16_t>(n);
}

void LineRenderer::setYText(std::int16_t slot, LineDrawState& state) const {
  const std::int16_t y = wrap16(pageHeight(set_.pageFormat) - static_cast<long long>(set_.lineSpacing) * slot);
  // Decimal y, of which the first 4 characters are kept. Its up to 6
  // characters end at digits + 8, so that 4 bytes can be copied from any
  // start.
  char digits[12];
  char* end = digits + 8;
  char* p = end;
  int magnitude = y < 0 ? -y : y;
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (y < 0) *--p = '-';
  state.yLength = std::min<std::size_t>(static_cast<std::size_t>(end - p), 4);
  std::memcpy(state.yText, p, 4);
}

void LineRenderer::drawPiece(std::string_view piece, LineDrawState& state) {
  // The whole command is built in the channel's buffer: at most the pen
  // position, every character escaped, and the frame.
  char* const start = out_.room(PenXCapacity + 8 + 2 * piece.size() + 8);
  char* p = start;
  if (state.needsMoveTo) {
    // Sixteen bytes as one move when the text fits them (the room allows).
    if (state.pen->length <= 16) std::memcpy(p, state.pen->text, 16);
    else std::memcpy(p, state.pen->text, state.pen->length);
    p += state.pen->length;
    *p++ = ' ';
    std::memcpy(p, state.yText, 4);  // at most 4, and the room allows 4
    p += state.yLength;
    std::memcpy(p, " m ", 3);
    p += 3;
  }
  // The escaped piece goes out whole: a command longer than the 255-character
  // text bound would otherwise lose its closing parenthesis and break the
  // PostScript string.
  *p++ = '(';
  p = copyEscaped(p, piece);
  std::memcpy(p, ") s ", 4);
  p += 4;
  out_.advance(static_cast<std::size_t>(p - start));
  out_.endLine();
  state.needsMoveTo = false;
}

void LineRenderer::drawSegment(std::string_view text, LineDrawState& state) {
  state.pen = &pens_.segmentStart(set_, state.column, state.scratch);
  for (std::size_t k; state.mayHoldTabs && (k = text.find(Tab)) != std::string_view::npos;) {
    if (k > 0) drawPiece(text.substr(0, k), state);
    state.needsMoveTo = true;
    const std::int16_t tabColumn = wrap16(state.column + static_cast<long long>(k));
    const std::int16_t stop = wrap16(((tabColumn - 1) / 8 + 1) * 8);
    state.column = wrap16(stop + 1);
    text.remove_prefix(k + 1);
    const std::int16_t leadingSpaces = isMonospaced(set_.normalFont) ? 0 : countLeadingSpaces(text);
    state.pen = &pens_.afterTab(set_, stop, leadingSpaces, state.scratch);
  }
  if (!text.empty()) drawPiece(text, state);
}

LineDrawn LineRenderer::renderLine(std::string_view line, std::int16_t slot) {
  // One pass tells most lines, which hold no form feed, ESC or tab, from
  // the rest.
  const std::size_t code = findFirstOf3(line.data(), 0, line.size(), FormFeed, '\x1b', Tab);
  const bool plain = code == line.size();
  if (!plain && line.find(FormFeed, code) != std::string_view::npos) return LineDrawn::PageBreak;
  if (line.empty()) return LineDrawn::Drawn;  // draws nothing, as every empty segment
  LineDrawState state;
  state.mayHoldTabs = !plain;
  setYText(slot, state);
  std::string_view rest = line;
  long long splitOff = 0;
  auto columnOfRest = [&] { return wrap16(1 + static_cast<long long>(line.size() - rest.size()) - splitOff); };
  auto splitAt = [&](std::size_t k, int font) {
    const std::string_view segment = rest.substr(0, k);
    state.column = columnOfRest();
    rest.remove_prefix(k + 2);
    drawSegment(segment, state);
    splitOff += 2;
    writeFontSwitch(out_, set_, font);
  };
  if (!plain && line.find('\x1b', code) != std::string_view::npos) {
    for (;;) {
      std::size_t g = rest.find(BoldOn);
      if (g == std::string_view::npos && rest.find(BoldOff) == std::string_view::npos) break;
      if (g != std::string_view::npos) splitAt(g, set_.boldFont);
      if (std::size_t h = rest.find(BoldOff); h != std::string_view::npos) splitAt(h, set_.normalFont);
    }
  }
  state.column = columnOfRest();
  drawSegment(rest, state);
  return LineDrawn::Drawn;
}

}  // namespace kvl
