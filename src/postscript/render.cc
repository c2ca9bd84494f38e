#include "postscript/render.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "text/vector_instructions.h"
#ifdef KVL_SSE2
#include <emmintrin.h>
#endif

#include "text/byte_scan.h"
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

// How writeEscaped writes a byte that needs escaping: a backslash before
// it; returns the end.
struct BackslashBefore {
  char* operator()(char* p, char c) const {
    *p++ = '\\';
    *p++ = c;
    return p;
  }
};

// The same, and a byte below 32 as its string escape: \n, \r, \t, \b, \f
// or three octal digits, which stands for the same byte.
struct ControlsEscaped {
  char* operator()(char* p, char c) const {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32) return BackslashBefore{}(p, c);
    *p++ = '\\';
    switch (byte) {
      case '\n': *p++ = 'n'; return p;
      case '\r': *p++ = 'r'; return p;
      case '\t': *p++ = 't'; return p;
      case '\b': *p++ = 'b'; return p;
      case '\f': *p++ = 'f'; return p;
      default: break;
    }
    *p++ = static_cast<char>('0' + (byte >> 6));
    *p++ = static_cast<char>('0' + ((byte >> 3) & 7));
    *p++ = static_cast<char>('0' + (byte & 7));
    return p;
  }
};

// The one escaper of PostScript strings: copies text[from, to) to p with
// every byte that nextSpecial finds written by escape, and returns the end.
// nextSpecial(a, b) finds the first byte to escape in [a, b) (b when none
// is): \\, ( and ), and for ControlsEscaped the bytes below 32 too;
// copyRun(p, from, n) copies a run without them and returns its end. p has
// room for twice the text, four times with ControlsEscaped.
template <typename NextSpecial, typename CopyRun, typename Escape = BackslashBefore>
char* writeEscaped(char* p, const char* text, std::size_t from, std::size_t to, NextSpecial nextSpecial,
                   CopyRun copyRun, Escape escape = {}) {
  for (;;) {
    const std::size_t special = nextSpecial(from, to);
    p = copyRun(p, text + from, special - from);
    if (special == to) return p;
    p = escape(p, text[special]);
    from = special + 1;
  }
}

char* copyPlainRun(char* to, const char* from, std::size_t n) {
  std::memcpy(to, from, n);
  return to + n;
}

char* copyEscaped(char* p, std::string_view text) {
  return writeEscaped(
      p, text.data(), 0, text.size(),
      [&](std::size_t from, std::size_t to) { return findFirstOf3(text.data(), from, to, '\\', '(', ')'); },
      copyPlainRun);
}

// copyEscaped with every byte below 32 escaped as well: text that is drawn
// as it is, line ends and codes included. p has room for four times the
// text.
char* copyEscapedLiteral(char* p, std::string_view text) {
  return writeEscaped(
      p, text.data(), 0, text.size(),
      [&](std::size_t from, std::size_t to) {
        while (from < to && static_cast<unsigned char>(text[from]) >= 32 && text[from] != '\\' && text[from] != '(' &&
               text[from] != ')')
          ++from;
        return from;
      },
      copyPlainRun,
      ControlsEscaped{});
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

const PenX& PenPositions::workOutStart(std::int16_t column, PenX& scratch) {
  if (column < 1 || column > Columns) return workOut(scratch, segmentStartX(set_, column));
  return workOut(starts_[column - 1], segmentStartX(set_, column));
}

const PenX& PenPositions::workOutTab(std::int16_t stop, std::int16_t lead, PenX& scratch) {
  const int index = stop / 8 - 1;
  if (stop % 8 != 0 || index < 0 || index >= TabStops || lead < 0 || lead >= Leads)
    return workOut(scratch, afterTabX(set_, stop, lead));
  return workOut(tabs_[index * Leads + lead], afterTabX(set_, stop, lead));
}

long double roundTo40Bits(long double x) {
#if !defined(KVL_PORTABLE) && (defined(__x86_64__) || defined(__i386__))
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

LineRenderer::LineRenderer(const ListingSettings& set, OutputChannel& out, const InkSyntax& ink)
    : set_(set), pens_(set), out_(out), ink_(ink), monospaced_(isMonospaced(set.normalFont)) {}

void LineRenderer::workOutSlot(std::int16_t slot, SlotText& text) {
  const std::int16_t y = wrap16(pageHeight(set_.pageFormat) - static_cast<long long>(set_.lineSpacing) * slot);
  // Decimal y, of which the first 4 characters are kept.
  char digits[8];
  char* const end = digits + sizeof digits;
  char* p = end;
  int magnitude = y < 0 ? -y : y;
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (y < 0) *--p = '-';
  text.yLength = static_cast<std::uint8_t>(std::min<std::ptrdiff_t>(end - p, 4));
  std::memcpy(text.y, p, text.yLength);
  const PenX& pen = pens_.segmentStart(1, scratch_);
  const std::string_view before = ink_.moveBefore.view(), after = ink_.moveAfter.view();
  const std::size_t startLength = before.size() + pen.length + 1u + text.yLength + after.size();
  text.startLength = 0;
  if (startLength <= LineStartCapacity) {
    char* q = text.start;
    std::memcpy(q, before.data(), before.size());
    q += before.size();
    std::memcpy(q, pen.text, pen.length);
    q += pen.length;
    *q++ = ' ';
    std::memcpy(q, text.y, text.yLength);
    q += text.yLength;
    std::memcpy(q, after.data(), after.size());
    text.startLength = static_cast<std::uint8_t>(startLength);
  }
}

const LineRenderer::SlotText& LineRenderer::slotText(std::int16_t slot) {
  if (slot >= 0 && slot < KeptSlots) {
    SlotText& text = slots_[static_cast<std::size_t>(slot)];
    if (text.yLength == 0) workOutSlot(slot, text);
    return text;
  }
  workOutSlot(slot, farSlot_);
  return farSlot_;
}

namespace {
// Copies n bytes in steps of 16, and runs up to 64 bytes long, most runs of
// most lines, in four steps whatever their length, which spares a guess at
// where the copy ends: up to 63 bytes past the end of both are read and
// written. REQUIRES: both have that room.
char* copyInSteps(char* to, const char* from, std::size_t n) {
#ifdef KVL_SSE2
  auto step = [&](std::size_t i) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
  };
  if (n <= 64) {
    step(0), step(16), step(32), step(48);
    return to + n;
  }
  for (std::size_t i = 0; i < n; i += 16) step(i);
#else
  std::memcpy(to, from, n);
#endif
  return to + n;
}
}  // namespace

// Copies base[from, to) to p escaped, base[i] being the byte of mark i;
// returns the end.
char* LineRenderer::copyMarked(char* p, const char* base, const ByteMarks& marks, std::size_t from, std::size_t to) const {
  return writeEscaped(
      p, base, from, to, [&](std::size_t a, std::size_t b) { return marks.next(ByteKind::Special, a, b); },
      copyInSteps);
}

// "x y m (" for a piece that starts with a move to pen; y has 4 bytes
// readable. REQUIRES: room for MoveRoom bytes at p.
char* LineRenderer::writeMove(char* p, const PenX& pen, const char* y, std::size_t yLength) const {
  p = ink_.moveBefore.copyTo(p);
  std::memcpy(p, pen.text, PenXCapacity);
  p += pen.length;
  *p = ' ';
  std::memcpy(p + 1, y, 4);
  p += 1 + yLength;
  return ink_.moveAfter.copyTo(p);
}

bool LineRenderer::renderMarkedLine(std::string_view text, const ByteMarks& marks, std::size_t offset, std::int16_t slot) {
  const std::size_t end = offset + text.size();
  const char* const base = text.data() - offset;  // byte of mark 0
  std::size_t tabs = 0;
  for (std::size_t at = marks.next(ByteKind::Control, offset, end); at < end; at = marks.next(ByteKind::Control, at + 1, end)) {
    if (base[at] == FormFeed || base[at] == '\x1b') return false;
    tabs += base[at] == Tab;
  }
  const SlotText& slotStart = slotText(slot);
  if (slotStart.startLength == 0) return false;
  // Each piece: a move, every character escaped, the frame; the first
  // piece's start in one copy; the steps' overrun.
  char* const start = out_.room(2 * text.size() + (tabs + 1) * (MoveRoom + ShowEndRoom) + LineStartCapacity + 64);
  char* p = start;
  if (tabs == 0) {
    // Most lines: one piece from the line's start.
    std::memcpy(p, slotStart.start, LineStartCapacity);
    p = copyMarked(p + slotStart.startLength, base, marks, offset, end);
    p = ink_.showEnd.copyTo(p);
    out_.advance(static_cast<std::size_t>(p - start));
    out_.flushWhenFull();
    return true;
  }
  // Pieces between tabs; the first starts the line, each after a tab moves
  // to the stop.
  std::int16_t column = 1;
  std::int16_t stop = 0;  // of the last tab
  bool afterTab = false;
  for (std::size_t from = offset;;) {
    std::size_t tab = marks.next(ByteKind::Control, from, end);
    while (tab < end && base[tab] != Tab) tab = marks.next(ByteKind::Control, tab + 1, end);
    if (tab > from) {
      if (!afterTab) {
        std::memcpy(p, slotStart.start, LineStartCapacity);
        p += slotStart.startLength;
      } else {
        const std::string_view rest(base + from, end - from);
        const std::int16_t lead = monospaced_ || rest[0] != ' ' ? 0 : countLeadingSpaces(rest);
        p = writeMove(p, pens_.afterTab(stop, lead, scratch_), slotStart.y, slotStart.yLength);
      }
      p = copyMarked(p, base, marks, from, tab);
      p = ink_.showEnd.copyTo(p);
    }
    if (tab == end) break;
    stop = tabStop(wrap16(column + static_cast<long long>(tab - from)));
    column = wrap16(stop + 1);
    afterTab = true;
    from = tab + 1;
  }
  out_.advance(static_cast<std::size_t>(p - start));
  out_.flushWhenFull();
  return true;
}

void LineRenderer::drawPiece(std::string_view piece, LineDrawState& state, bool literal) {
  // The whole command is built in the channel's buffer: at most the pen
  // position, every character escaped, and the frame.
  char* const start = out_.room(MoveRoom + (literal ? 4 : 2) * piece.size() + ShowEndRoom);
  char* p = start;
  if (state.needsMoveTo) p = writeMove(p, *state.pen, state.yText, state.yLength);
  else *p++ = '(';
  // The escaped piece goes out whole: a command longer than the 255-character
  // text bound would otherwise lose its closing parenthesis and break the
  // PostScript string.
  p = literal ? copyEscapedLiteral(p, piece) : copyEscaped(p, piece);
  p = ink_.showEnd.copyTo(p);
  out_.advance(static_cast<std::size_t>(p - start));
  out_.flushWhenFull();
  state.needsMoveTo = false;
}

void LineRenderer::drawSegment(std::string_view text, LineDrawState& state) {
  state.pen = &pens_.segmentStart(state.column, scratch_);
  for (std::size_t k; state.mayHoldTabs && (k = text.find(Tab)) != std::string_view::npos;) {
    if (k > 0) drawPiece(text.substr(0, k), state);
    state.needsMoveTo = true;
    const std::int16_t stop = tabStop(wrap16(state.column + static_cast<long long>(k)));
    state.column = wrap16(stop + 1);
    text.remove_prefix(k + 1);
    const std::int16_t leadingSpaces = monospaced_ || text.empty() || text[0] != ' ' ? 0 : countLeadingSpaces(text);
    state.pen = &pens_.afterTab(stop, leadingSpaces, scratch_);
  }
  if (!text.empty()) drawPiece(text, state);
}

void LineRenderer::renderLiteralLine(std::string_view line, std::int16_t slot) {
  if (line.empty()) return;
  LineDrawState state;
  const SlotText& slotStart = slotText(slot);
  state.yText = slotStart.y;
  state.yLength = slotStart.yLength;
  state.pen = &pens_.segmentStart(1, scratch_);
  drawPiece(line, state, true);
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
  const SlotText& slotStart = slotText(slot);
  state.yText = slotStart.y;
  state.yLength = slotStart.yLength;
  std::string_view rest = line;
  long long splitOff = 0;
  auto columnOfRest = [&] { return wrap16(1 + static_cast<long long>(line.size() - rest.size()) - splitOff); };
  auto splitAt = [&](std::size_t k, int font) {
    const std::string_view segment = rest.substr(0, k);
    state.column = columnOfRest();
    rest.remove_prefix(k + 2);
    drawSegment(segment, state);
    splitOff += 2;
    out_.write(ink_.fontSwitch(set_, font));
    out_.flushWhenFull();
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
