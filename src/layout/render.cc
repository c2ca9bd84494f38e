#include "layout/render.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "fonts/glyph_pages.h"
#include "fonts/listing_glyphs.h"
#include "text/vector_instructions.h"
#ifdef KVL_SSE2
#include <emmintrin.h>
#endif

#include "layout/glyph_encodings.h"
#include "text/byte_scan.h"
#include "text/string_escape.h"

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

long double roundTo40BitsSlowly(long double x) {
  if (x == 0 || !std::isfinite(x)) return x;
  int exponent = 0;
  const long double mantissa = std::frexp(x, &exponent);  // in [0.5, 1)
  return std::ldexp(std::round(std::ldexp(mantissa, 40)), exponent - 40);
}

// shift: the line start's move right, which keeps the ink inside the
// printable area (0 for most settings).
long double segmentStartX(const ListingSettings& set, std::int16_t column, long double shift) {
  const long double unit = pointsPerChar(set);
  long double x = roundTo40Bits(static_cast<long double>(column - 1) * unit + LeftOffset);
  x = roundTo40Bits(x + set.leftMargin * unit);
  if (set.autoMargins == Toggle::On) x = roundTo40Bits(x - LeftOffset);
  if (shift != 0) x = roundTo40Bits(x + shift);
  return x;
}

long double afterTabX(const ListingSettings& set, std::int16_t stop, std::int16_t lead, long double shift) {
  const long double unit = pointsPerChar(set);
  long double x = roundTo40Bits(stop * unit + LeftOffset);
  if (set.autoMargins == Toggle::On) x = roundTo40Bits(x - LeftOffset);
  if (!isMonospaced(set.normalFont)) x = roundTo40Bits(x + lead * unit / 2);
  x = roundTo40Bits(x + set.leftMargin * unit);
  if (shift != 0) x = roundTo40Bits(x + shift);
  return x;
}

const PenX& workOut(PenX& pen, long double x, const ListingSettings& set) {
  pen.x = x;
  pen.length = static_cast<std::uint8_t>(formatPenX(pen.text, x));
  pen.startUnits = pen.stopUnits = 0;
  if (set.fontSize > 0) {
    const long double units = x * 1000.0L / set.fontSize;
    pen.startUnits = static_cast<std::int64_t>(std::ceil(units));
    pen.stopUnits = static_cast<std::int64_t>(std::floor(units));
  }
  return pen;
}

// The widths of both fonts in the encoding the listing draws with; without
// inkBoxes the advances alone are fitted, as if no ink passed them.
std::array<ByteWidths, 2> fontWidths(const ListingSettings& set, bool latin1, bool inkBoxes) {
  const std::array<std::string_view, 256> glyphs = listingGlyphs(latin1);
  std::array<ByteWidths, 2> widths{byteWidths(set.normalFont, glyphs), byteWidths(set.boldFont, glyphs)};
  if (!inkBoxes) {
    for (ByteWidths& font : widths) {
      font.overhang.fill(0);
      font.mostOverhang = 0;
    }
  }
  return widths;
}

// The steps that keep every width of both fonts within a byte.
std::int64_t weightScaleOf(const std::array<ByteWidths, 2>& widths) {
  return std::max<std::int64_t>(1, (std::max(widths[0].widest, widths[1].widest) + 254) / 255);
}

ByteWeights weightsOf(const ByteWidths& widths, std::int64_t scale) {
  std::array<std::uint8_t, 256> weights;
  for (std::size_t b = 0; b < 256; ++b) weights[b] = static_cast<std::uint8_t>((widths.width[b] + scale - 1) / scale);
  return ByteWeights(weights);
}
}  // namespace

const PenX& PenPositions::workOutStart(std::int16_t column, PenX& scratch) {
  if (column < 1 || column > Columns) return workOut(scratch, segmentStartX(set_, column, shift_), set_);
  return workOut(starts_[column - 1], segmentStartX(set_, column, shift_), set_);
}

const PenX& PenPositions::workOutTab(std::int16_t stop, std::int16_t lead, PenX& scratch) {
  const int index = stop / 8 - 1;
  if (stop % 8 != 0 || index < 0 || index >= TabStops || lead < 0 || lead >= Leads)
    return workOut(scratch, afterTabX(set_, stop, lead, shift_), set_);
  return workOut(tabs_[index * Leads + lead], afterTabX(set_, stop, lead, shift_), set_);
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

LineRenderer::LineRenderer(const ListingSettings& set, const PageGeometry& page, ByteChannel& out, bool latin1,
                           const InkSyntax& ink)
    : set_(set), page_(page), pens_(set, page.startShift), out_(out), ink_(ink), monospaced_(isMonospaced(set.normalFont)),
      widths_(fontWidths(set, latin1, page.inkInside)), measured_(set.fontSize > 0),
      penClears_(page.rules == LayoutRules::Sound), trimsPads_(page.inkInside && !set.rightPad.empty()),
      weightScale_(weightScaleOf(widths_)),
      weights_{weightsOf(widths_[0], weightScale_), weightsOf(widths_[1], weightScale_)} {
  const auto digitWidth = widths_[0].width['0'];
  digitWidth_ = std::all_of(widths_[0].width.begin() + '0', widths_[0].width.begin() + '9' + 1,
                            [&](auto w) { return w == digitWidth; })
                    ? static_cast<std::int64_t>(digitWidth)
                    : -1;
  if (!measured_) return;
  inkEdge_ = static_cast<std::int64_t>(std::floor(page.inkRight * 1000.0L / set.fontSize));
  rightEdge_ = inkEdge_ - std::max(widths_[0].mostOverhang, widths_[1].mostOverhang);
  lineStartUnits_ = pens_.segmentStart(1, scratch_).startUnits;
  lineRoom_ = rightEdge_ - lineStartUnits_;
  widest_ = std::max(widths_[0].widest, widths_[1].widest);
  quickFit_ = lineRoom_ > 0 && widest_ > 0 ? static_cast<std::size_t>(lineRoom_ / widest_) : 0;
  limitTable_[0] = rightEdge_;
  // The sound rules' pen must end a blank short of the stop.
  const std::int64_t blank = penClears_ ? std::max(widths_[0].width[' '], widths_[1].width[' ']) : 0;
  for (int i = 1; i < KeptStops; ++i) {
    stopTable_[i] = pens_.afterTab(static_cast<std::int16_t>(8 * i), 0, stopScratch_).stopUnits;
    limitTable_[i] = std::min(rightEdge_, stopTable_[i] - blank);
  }
}

std::int64_t LineRenderer::farStopUnits(std::int16_t stop) { return pens_.afterTab(stop, 0, stopScratch_).stopUnits; }

std::int64_t LineRenderer::normalUnits(std::string_view text) const {
  return normalUnits(text, pagedText_ != nullptr ? pagesOf(text) : nullptr);
}

std::int64_t LineRenderer::normalUnits(std::string_view text, const std::uint8_t* pages) const {
  if (!measured_) return 0;
  if (pages == nullptr) return unitsOf(text, false);
  std::int64_t units = 0;
  for (std::size_t i = 0; i < text.size(); ++i) units += pageWidth(false, pages[i], text[i]);
  return units;
}

std::size_t LineRenderer::withoutBlanksPastEdge(std::string_view piece) const {
  if (!measured_ || piece.empty() || piece.back() != ' ' ||
      findFirstOf3(piece.data(), 0, piece.size(), Tab, '\x1b', FormFeed) != piece.size())
    return piece.size();
  const std::int64_t blank = widths_[bold_].width[' '];
  std::int64_t units = lineStartUnits_;
  if (const std::uint8_t* pages = pagesOf(piece)) [[unlikely]] {
    for (std::size_t i = 0; i < piece.size(); ++i)
      units += pageWidth(bold_, pages[i], piece[i]);
  } else {
    units += unitsOf(piece, bold_);
  }
  std::size_t kept = piece.size();
  while (kept > 0 && piece[kept - 1] == ' ' && units - blank > inkEdge_) {
    units -= blank;
    --kept;
  }
  return kept;
}

std::int16_t LineRenderer::stopBeyond(std::int64_t units, bool bold, std::int16_t stop) {
  const std::int64_t clear = units + widths_[bold].width[' '];
  while (stopUnits(stop) < clear && stop <= std::numeric_limits<std::int16_t>::max() - 8) stop = wrap16(stop + 8);
  return stop;
}

void LineRenderer::workOutSlot(std::int16_t slot, SlotText& text) {
  const std::int16_t y = page_.slotY(slot);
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

// The pen only moves on, and no glyph's ink reaches further past its end
// than the fonts' largest overhang: while the pen stays within rightEdge_
// (the ink's edge less that overhang) no glyph passes, which is followed
// eight glyphs a step, then four; from there each glyph is looked at.
std::size_t LineRenderer::pastEdge(std::string_view text, std::int64_t startUnits, bool bold) const {
  const ByteWidths& w = widths_[bold];
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::int64_t units = startUnits;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const std::int64_t next = units + ((w.width[p[i]] + w.width[p[i + 1]]) + (w.width[p[i + 2]] + w.width[p[i + 3]])) +
                              ((w.width[p[i + 4]] + w.width[p[i + 5]]) + (w.width[p[i + 6]] + w.width[p[i + 7]]));
    if (next > rightEdge_) break;
    units = next;
  }
  for (; i + 4 <= n; i += 4) {
    const std::int64_t next = units + w.width[p[i]] + w.width[p[i + 1]] + w.width[p[i + 2]] + w.width[p[i + 3]];
    if (next > rightEdge_) break;
    units = next;
  }
  for (; i < n; ++i) {
    const auto c = p[i];
    units += w.width[c];
    if (w.inked[c] && units + w.overhang[c] > inkEdge_) return i;
  }
  return std::string_view::npos;
}

std::int64_t LineRenderer::inkOf(std::string_view text, bool bold, std::int64_t units, bool* inked) const {
  const ByteWidths& w = widths_[bold];
  std::size_t last = text.size();
  while (last > 0 && !w.inked[static_cast<unsigned char>(text[last - 1])])
    units -= w.width[static_cast<unsigned char>(text[--last])];
  if (inked != nullptr) *inked = last > 0;
  return units;
}

std::size_t LineRenderer::renderMarkedLine(std::string_view text, const ByteMarks& marks, std::size_t offset,
                                           std::int16_t slot, bool mayCut) {
  const std::size_t end = offset + text.size();
  const char* const base = text.data() - offset;  // byte of mark 0
  std::size_t tabs = 0;
  for (std::size_t at = marks.next(ByteKind::Control, offset, end); at < end; at = marks.next(ByteKind::Control, at + 1, end)) {
    if (base[at] == FormFeed || base[at] == '\x1b') return 0;
    if (base[at] == Tab) tabAt_[tabs++] = static_cast<std::uint8_t>(at - offset);
  }
  const SlotText& slotStart = slotText(slot);
  if (slotStart.startLength == 0) return 0;
  if (tabs > 0) return renderTabbedLine(text, marks, offset, slotStart, mayCut, tabs);
  // Most lines: one piece from the line's start, shorter than any line
  // that could pass the right edge, or measured.
  std::size_t drawn = text.size();
  if (measured_ && text.size() > quickFit_ && (drawn = plainLength(text, true)) < text.size() && !mayCut)
    return 0;
  // The piece's start in one copy, every character escaped, the frame; the
  // steps' overrun.
  char* const start = out_.room(2 * text.size() + LineStartCapacity + ShowEndRoom + 64);
  std::memcpy(start, slotStart.start, LineStartCapacity);
  char* p = copyMarked(start + slotStart.startLength, base, marks, offset, offset + drawn);
  p = ink_.showEnd.copyTo(p);
  out_.advance(static_cast<std::size_t>(p - start));
  out_.flushWhenFull();
  return drawn;
}

const std::uint16_t* LineRenderer::addUpTo(const ByteMarks& marks, const char* base, std::size_t from, std::size_t end) {
  RunningWeights& running = running_[bold_];
  if (running.serial != marks.serial() || running.text != base) {
    running.serial = marks.serial();
    running.text = base;
    running.from = running.to = 0;
    running.lastEnd = SIZE_MAX;
    if (running.sums.size() < marks.size() + 64) running.sums.resize(marks.size() + 64);
  }
  // The sums go on where they ended when this line follows (past a line
  // end), as far ahead again as they reach back, up to 4 KB, for the lines
  // that follow; they start at a line that follows the last one asking,
  // for it alone. A line apart gets none: its pieces are weighed one by one.
  const bool follows = from >= running.lastEnd && from <= running.lastEnd + 2;
  running.lastEnd = end;
  std::size_t ahead = 0;
  if (running.to > running.from && from >= running.from && from <= running.to + 2) {
    ahead = std::min<std::size_t>(running.to - running.from, 4096);
  } else if (follows) {
    running.from = running.to = from;
    running.sums[from] = 0;
  } else {
    return nullptr;
  }
  const std::size_t to = std::min(marks.size(), std::max(end, running.to + ahead));
  weights_[bold_].addUp(base + running.to, to - running.to, running.sums[running.to], running.sums.data() + running.to + 1);
  running.to = to;
  return running.sums.data();
}

std::size_t LineRenderer::plainLength(std::string_view text, bool weighable) {
  if (text.size() <= quickFit_) return text.size();
  // Where lines pass the edge one after another (and the rest of each after
  // its cut) the bound settles none: after one that passed, the next is
  // followed straight away, until one fits.
  if (weighable && !lastPassed_ && text.size() <= ByteWeights::MaxWeighed &&
      static_cast<std::int64_t>(weights_[bold_].weigh(text.data(), text.size())) * weightScale_ <= lineRoom_)
    return text.size();
  // Past the bound: where the ink passes the edge, when it does.
  const std::size_t past = pastEdge(text, lineStartUnits_, bold_);
  lastPassed_ = past != std::string_view::npos;
  return past == std::string_view::npos ? text.size() : std::max<std::size_t>(past, 1);
}

std::size_t LineRenderer::piecePlace(std::string_view piece, std::int64_t startUnits, std::int64_t limit,
                                     std::int16_t nextStop, bool weighFirst) {
  if (weighFirst && piece.size() <= ByteWeights::MaxWeighed &&
      startUnits + static_cast<std::int64_t>(weights_[bold_].weigh(piece.data(), piece.size())) * weightScale_ <= limit)
    return piece.size();
  const std::int64_t units = startUnits + unitsOf(piece, bold_);
  if (units <= limit) return piece.size();
  // The text after the tab would start over this piece's ink: left to
  // renderLine, which moves it on.
  if (nextStop != 0 && (penClears_ ? units + widths_[bold_].width[' '] > stopUnits(nextStop)
                                   : inkOf(piece, bold_, units) > stopUnits(nextStop)))
    return std::string_view::npos;
  const std::size_t past = pastEdge(piece, startUnits, bold_);
  return past == std::string_view::npos ? piece.size() : past;
}

std::size_t LineRenderer::renderTabbedLine(std::string_view text, const ByteMarks& marks, std::size_t offset,
                                           const SlotText& slotStart, bool mayCut, std::size_t tabs) {
  const std::size_t end = offset + text.size();
  const char* const base = text.data() - offset;
  char* const start = out_.room(2 * text.size() + (tabs + 1) * (MoveRoom + ShowEndRoom) + 64);
  char* p = start;
  // Pieces between tabs; the first starts the line, each after a tab moves
  // to the stop. Measured, each piece must end before the next stop and
  // within the page: the bound of its bytes' weights settles most (in a
  // line apart from other tabbed lines, its length times the widest glyph,
  // then its weight). Running sums pay for themselves from three tabs on;
  // the pieces of a line with fewer, most indented code, are weighed alone.
  const std::uint16_t* const before = measured_ && tabs >= 3 && text.size() <= ByteWeights::MaxLength
                                          ? weightsBefore(marks, base, offset, end)
                                          : nullptr;
  std::int16_t column = 1;
  std::int16_t stop = 0;  // of the last tab
  std::size_t drawnTo = end;
  for (std::size_t k = 0, from = offset;; ++k) {
    const std::size_t tab = k < tabs ? offset + tabAt_[k] : end;
    const std::int16_t nextStop = tab < end ? tabStop(wrap16(column + static_cast<long long>(tab - from))) : 0;
    if (tab > from) {
      const PenX* pen = nullptr;
      std::int64_t startUnits = lineStartUnits_;
      if (k > 0) {
        const std::string_view rest(base + from, end - from);
        pen = &penAfterTab(stop, rest);
        startUnits = pen->startUnits;
      }
      std::size_t pieceEnd = tab;
      if (measured_) {
        // The end of a line's last piece is the right edge (limitTable_[0]).
        const auto stopIndex = static_cast<std::uint16_t>(nextStop);
        const std::int64_t limit = stopIndex < KeptStops * 8 ? limitTable_[stopIndex / 8u]
                                                             : std::min(rightEdge_, farStopUnits(nextStop) - (penClears_ ? widths_[bold_].width[' '] : 0));
        if (startUnits + (before != nullptr ? static_cast<std::uint16_t>(before[tab] - before[from]) * weightScale_
                                            : static_cast<std::int64_t>(tab - from) * widest_) > limit) {
          const std::size_t kept = piecePlace(std::string_view(base + from, tab - from), startUnits, limit,
                                              tab < end ? nextStop : std::int16_t{0}, before == nullptr);
          if (kept == std::string_view::npos) return 0;
          if (kept < tab - from) {
            if (!mayCut) return 0;
            pieceEnd = std::max(from + kept, offset + 1);
            drawnTo = pieceEnd;
          }
        }
      }
      if (pieceEnd > from) {
        if (pen == nullptr) {
          std::memcpy(p, slotStart.start, LineStartCapacity);
          p += slotStart.startLength;
        } else {
          p = writeMove(p, *pen, slotStart.y, slotStart.yLength);
        }
        p = copyMarked(p, base, marks, from, pieceEnd);
        p = ink_.showEnd.copyTo(p);
      }
      if (drawnTo < end) break;
    }
    if (tab == end) break;
    stop = nextStop;
    column = wrap16(stop + 1);
    from = tab + 1;
  }
  out_.advance(static_cast<std::size_t>(p - start));
  out_.flushWhenFull();
  return drawnTo - offset;
}

LineRenderer::PageTables LineRenderer::buildPageTables(bool bold, std::uint8_t page) const {
  PageTables& tables = pageTables_[bold][page];
  if (page == 0) {
    tables = {widths_[bold].width.data(), widths_[bold].inked.data()};
    return tables;
  }
  if (page >= FallbackPages::firstPage()) {
    // A fallback face draws for both fonts.
    const FallbackPage* fallback = ink_.fallback.pages != nullptr ? ink_.fallback.pages->page(page) : nullptr;
    if (fallback == nullptr) {
      static const ByteWidths none{};
      return {none.width.data(), none.inked.data()};  // no such page: nothing is drawn with it
    }
    tables = {fallback->widths.data(), fallback->inked.data()};
    return tables;
  }
  std::vector<ByteWidths>& widths = pageWidths_[bold];
  if (widths.empty()) {
    const std::span<const GlyphPage> pages = glyphPages();
    const int font = bold ? set_.boldFont : set_.normalFont;
    widths.resize(pages.size());
    for (std::size_t k = 0; k < pages.size(); ++k) {
      for (std::size_t code = 0; code < 256; ++code) {
        const char32_t c = pages[k].characters[code];
        const std::optional<ListingGlyph> glyph = c != 0 ? listingGlyph(font, c) : std::nullopt;
        widths[k].width[code] = glyph ? static_cast<std::uint32_t>(std::max(glyph->width, 0)) : 0;
        widths[k].inked[code] = glyph && !glyph->ink.empty();
        widths[k].widest = std::max(widths[k].widest, static_cast<int>(widths[k].width[code]));
      }
    }
  }
  const ByteWidths& w = widths.at(static_cast<std::size_t>(page - 1));
  tables = {w.width.data(), w.inked.data()};
  return tables;
}

template <Walk mode>
void LineRenderer::drawPagedPiece(std::string_view piece, const std::uint8_t* pages, LineDrawState& state,
                                  bool literal) {
  // A space goes with the run of a page it stands in, which holds it too.
  const auto pageAt = [&](std::size_t i, std::uint8_t run) {
    return pages[i] == 0 && piece[i] == ' ' && run != 0 ? run : pages[i];
  };
  // The blanks at its end that would start past the edge are not drawn.
  std::size_t shown = piece.size();
  if (state.follow && trimsPads_) {
    std::int64_t units = state.needsMoveTo ? state.pen->startUnits : state.penUnits;
    for (std::size_t i = 0; i < piece.size(); ++i)
      units += pageWidth(state.bold, pages[i], piece[i]);
    const std::int64_t blank = widths_[state.bold].width[' '];
    while (shown > 0 && piece[shown - 1] == ' ' && units - blank > inkEdge_) {
      units -= blank;
      --shown;
    }
  }
  // The page selected in the output (0: the font in force), switched only
  // where a run needs another, and back to the font in force at the end.
  std::uint8_t selected = 0;
  const int firstFallback = FallbackPages::firstPage();
  for (std::size_t from = 0; from < piece.size();) {
    const std::uint8_t page = pages[from];
    std::size_t to = from + 1;
    while (to < piece.size() && pageAt(to, page) == page) ++to;
    const std::string_view run = piece.substr(from, to - from);
    const PageTables w = pageTables(state.bold, page);
    if (state.follow) {
      const std::int64_t start = state.needsMoveTo ? state.pen->startUnits : state.penUnits;
      std::int64_t end = start;
      for (const char c : run) end += w.width[static_cast<unsigned char>(c)];
      std::size_t last = run.size();
      std::int64_t ink = end;
      while (last > 0 && !w.inked[static_cast<unsigned char>(run[last - 1])])
        ink -= w.width[static_cast<unsigned char>(run[--last])];
      if (mode == Walk::Measure && last > 0 && ink > rightEdge_) {
        std::int64_t units = start;
        std::size_t past = 0;
        for (; past < run.size(); ++past) {
          units += w.width[static_cast<unsigned char>(run[past])];
          if (w.inked[static_cast<unsigned char>(run[past])] && units > rightEdge_) break;
        }
        state.overflow = static_cast<std::size_t>(run.data() - state.line) + past;
        return;
      }
      state.penUnits = end;
      state.drawnAny = true;
      if (last > 0) state.inkUnits = ink;
    }
    // Blanks past the edge are passed, not drawn.
    if (mode == Walk::Draw && from < shown) {
      const std::string_view drawn = piece.substr(from, std::min(to, shown) - from);
      const bool fallback = page >= firstFallback;
      if (page != selected) selectPage(page, state.bold);
      selected = page;
      if (fallback && ink_.fallback.hex) writeHexShow(drawn, state);
      else writeShow(drawn, state, literal);
      out_.flushWhenFull();
    }
    state.needsMoveTo = false;
    from = to;
  }
  // Back in the font in force, which the rest of the line expects.
  if (selected != 0) out_.write(state.bold ? ink_.boldFont : ink_.normalFont);
}

void LineRenderer::selectPage(std::uint8_t page, bool bold) {
  if (page == 0) {
    out_.write(bold ? ink_.boldFont : ink_.normalFont);
  } else if (page >= FallbackPages::firstPage()) {
    // As a glyph page, a fallback page is set up on each page that draws with it.
    if (!fallbackSetUp_[page] && ink_.fallback.setUp) ink_.fallback.setUp(out_, page);
    fallbackSetUp_.set(page);
    char digits[4];
    const auto end = std::to_chars(digits, digits + sizeof digits, page).ptr;
    out_.write(ink_.fallback.fontBefore);
    out_.write(std::string_view(digits, static_cast<std::size_t>(end - digits)));
    out_.write(ink_.fallback.fontAfter);
  } else {
    // A page is set up once on each page of the document that draws with
    // it, so that every page stands alone.
    const std::size_t index = 2 * static_cast<std::size_t>(page - 1) + bold;
    if (!(pagesSetUp_ >> index & 1)) {
      if (ink_.setUpPage) ink_.setUpPage(out_, index);
      else if (index < ink_.pageFontSetups.size()) out_.write(ink_.pageFontSetups[index]);
    }
    pagesSetUp_ |= std::uint64_t{1} << index;
    pagesUsed_ |= std::uint64_t{1} << index;
    out_.write(ink_.pageFonts.at(index));
  }
}

void LineRenderer::writeShow(std::string_view text, const LineDrawState& state, bool literal) {
  // The whole command is built in the channel's buffer: at most the pen
  // position, every character escaped, and the frame. The escaped text goes
  // out whole: a command longer than the 255-character text bound would
  // otherwise lose its closing parenthesis and break the string.
  char* const start = out_.room(MoveRoom + (literal ? 4 : 2) * text.size() + ShowEndRoom);
  char* p = start;
  if (state.needsMoveTo) p = writeMove(p, *state.pen, state.yText, state.yLength);
  else *p++ = '(';
  p = copyEscaped(p, text, literal ? Escaping::Controls : Escaping::Specials);
  p = ink_.showEnd.copyTo(p);
  out_.advance(static_cast<std::size_t>(p - start));
}

void LineRenderer::writeHexShow(std::string_view text, const LineDrawState& state) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  char* const start = out_.room(MoveRoom + 4 * text.size() + ShowEndRoom);
  char* p = start;
  // The move opens a literal string: a hex one is opened in its place.
  if (state.needsMoveTo) {
    p = writeMove(p, *state.pen, state.yText, state.yLength);
    p[-1] = '<';
  } else {
    *p++ = '<';
  }
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    *p++ = '0';
    *p++ = '0';
    *p++ = Hex[code >> 4];
    *p++ = Hex[code & 15];
  }
  char* const end = ink_.showEnd.copyTo(p);
  *p = '>';  // and closed as one
  out_.advance(static_cast<std::size_t>(end - start));
}

template <Walk mode>
void LineRenderer::drawPiece(std::string_view piece, LineDrawState& state, bool literal) {
  if (pagedText_ != nullptr) [[unlikely]] {
    if (const std::uint8_t* pages = pagesOf(piece)) {
      drawPagedPiece<mode>(piece, pages, state, literal);
      return;
    }
  }
  std::string_view shown = piece;
  if (state.follow) {
    const std::int64_t start = state.needsMoveTo ? state.pen->startUnits : state.penUnits;
    const std::int64_t end = start + unitsOf(piece, state.bold);
    if (trimsPads_) {
      // The blanks at its end that would start past the edge are left out.
      const std::int64_t blank = widths_[state.bold].width[' '];
      std::int64_t units = end;
      while (!shown.empty() && shown.back() == ' ' && units - blank > inkEdge_) {
        units -= blank;
        shown.remove_suffix(1);
      }
    }
    // The ink ends where the last glyph with ink does: before the blanks
    // the piece may end with.
    bool inked = false;
    const std::int64_t ink = inkOf(piece, state.bold, end, &inked);
    if (mode == Walk::Measure && inked && ink > rightEdge_) {
      if (const std::size_t past = pastEdge(piece, start, state.bold); past != std::string_view::npos) {
        state.overflow = static_cast<std::size_t>(piece.data() - state.line) + past;
        return;
      }
    }
    state.penUnits = end;
    state.drawnAny = true;
    if (inked) state.inkUnits = ink;
  }
  if constexpr (mode == Walk::Draw) {
    if (shown.empty() && !piece.empty()) return;  // blanks past the edge, and only more after them
    writeShow(shown, state, literal);
    out_.flushWhenFull();
  }
  state.needsMoveTo = false;
}

template <Walk mode>
void LineRenderer::drawSegment(std::string_view text, LineDrawState& state) {
  state.pen = &pens_.segmentStart(state.column, scratch_);
  if (state.follow && state.needsMoveTo && !text.empty() && text[0] != Tab && mustClear(state, state.pen->stopUnits)) {
    // A tab ended the segment before, so this one starts with a move to its
    // counted column; where that is left of the ink drawn, it goes to a tab
    // stop clear of it, as text after a tab does.
    const std::int16_t stop = stopBeyond(clearOf(state), state.bold, tabStop(state.column));
    state.column = wrap16(stop + 1);
    state.pen = &penAfterTab(stop, text);
  }
  for (std::size_t k; state.mayHoldTabs && (k = text.find(Tab)) != std::string_view::npos;) {
    if (k > 0) {
      drawPiece<mode>(text.substr(0, k), state);
      if (mode == Walk::Measure && state.overflow != std::string_view::npos) return;
    }
    state.needsMoveTo = true;
    std::int16_t stop = tabStop(wrap16(state.column + static_cast<long long>(k)));
    // Text after a tab starts at the next stop, or, when the ink of the
    // text before has passed that, at the first stop a blank beyond it.
    if (state.follow && mustClear(state, stopUnits(stop))) stop = stopBeyond(clearOf(state), state.bold, stop);
    state.column = wrap16(stop + 1);
    text.remove_prefix(k + 1);
    state.pen = &penAfterTab(stop, text);
  }
  if (!text.empty()) drawPiece<mode>(text, state);
}

template <Walk mode>
void LineRenderer::switchFont(int font, LineDrawState& state) {
  state.bold = font != set_.normalFont;
  if constexpr (mode == Walk::Draw) {
    out_.write(ink_.fontSwitch(set_, font));
    out_.flushWhenFull();
    bold_ = state.bold;
  }
}

template <Walk mode>
void LineRenderer::walkLine(std::string_view line, bool codes, LineDrawState& state) {
  std::string_view rest = line;
  long long splitOff = 0;
  auto columnOfRest = [&] { return wrap16(1 + static_cast<long long>(line.size() - rest.size()) - splitOff); };
  auto splitAt = [&](std::size_t k, int font) {
    const std::string_view segment = rest.substr(0, k);
    state.column = columnOfRest();
    rest.remove_prefix(k + 2);
    drawSegment<mode>(segment, state);
    splitOff += 2;
    switchFont<mode>(font, state);
  };
  auto measured = [&] { return mode == Walk::Measure && state.overflow != std::string_view::npos; };
  if (codes) {
    for (;;) {
      std::size_t g = rest.find(BoldOn);
      if (g == std::string_view::npos && rest.find(BoldOff) == std::string_view::npos) break;
      if (g != std::string_view::npos) splitAt(g, set_.boldFont);
      if (measured()) return;
      if (std::size_t h = rest.find(BoldOff); h != std::string_view::npos) splitAt(h, set_.normalFont);
      if (measured()) return;
    }
  }
  state.column = columnOfRest();
  drawSegment<mode>(rest, state);
}

void LineRenderer::renderRightAligned(std::string_view text, std::int16_t slot, std::int16_t endColumn) {
  const bool boldInForce = bold_;
  // Numbers of a few digits keep the same width for long runs: their pen is
  // worked out again only when it changes. The fonts' digits are mostly
  // one width, which their count then gives.
  const std::int64_t units = digitWidth_ >= 0 ? digitWidth_ * static_cast<std::int64_t>(text.size()) : unitsOf(text, false);
  if (units != alignedUnits_ || endColumn != alignedEnd_) {
    alignedUnits_ = units;
    alignedEnd_ = endColumn;
    const long double end = pens_.segmentStart(endColumn, scratch_).x;
    workOut(alignedPen_, roundTo40Bits(end - static_cast<long double>(units) * set_.fontSize / 1000.0L), set_);
  }
  const SlotText& slotStart = slotText(slot);
  char* const start = out_.room(ink_.normalFont.size() + ink_.boldFont.size() + MoveRoom + 2 * text.size() + ShowEndRoom);
  char* p = start;
  if (boldInForce) p = copyPlainRun(p, ink_.normalFont.data(), ink_.normalFont.size());
  p = writeMove(p, alignedPen_, slotStart.y, slotStart.yLength);
  p = copyPlainRun(p, text.data(), text.size());  // digits: nothing to escape
  p = ink_.showEnd.copyTo(p);
  if (boldInForce) p = copyPlainRun(p, ink_.boldFont.data(), ink_.boldFont.size());
  out_.advance(static_cast<std::size_t>(p - start));
  out_.flushWhenFull();
}

void LineRenderer::renderLiteralLine(std::string_view line, std::int16_t slot) {
  if (line.empty()) return;
  LineDrawState state;
  const SlotText& slotStart = slotText(slot);
  state.yText = slotStart.y;
  state.yLength = slotStart.yLength;
  state.pen = &pens_.segmentStart(1, scratch_);
  drawPiece<Walk::Draw>(line, state, true);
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
  // Only a tab or a code can make the real pen matter.
  state.follow = measured_ && !plain;
  state.bold = bold_;
  const SlotText& slotStart = slotText(slot);
  state.yText = slotStart.y;
  state.yLength = slotStart.yLength;
  walkLine<Walk::Draw>(line, !plain && line.find('\x1b', code) != std::string_view::npos, state);
  return LineDrawn::Drawn;
}

std::size_t LineRenderer::overflowOf(std::string_view text) {
  const std::size_t code = findFirstOf3(text.data(), 0, text.size(), FormFeed, '\x1b', Tab);
  const bool plain = code == text.size();
  // A page break draws nothing.
  if (!plain && text.find(FormFeed, code) != std::string_view::npos) return std::string_view::npos;
  LineDrawState state;
  state.mayHoldTabs = !plain;
  state.follow = true;
  state.bold = bold_;
  state.line = text.data();
  walkLine<Walk::Measure>(text, !plain && text.find('\x1b', code) != std::string_view::npos, state);
  return state.overflow;
}

std::size_t LineRenderer::fittingLength(std::string_view text) {
  if (!measured_ || text.empty()) return text.size();
  if (pagedText_ != nullptr) [[unlikely]] {
    // A piece of pages without tabs or codes whose advance ends within the
    // page fits: its ink ends no later.
    const std::uint8_t* pages = pagesOf(text);
    if (pages != nullptr && findFirstOf3(text.data(), 0, text.size(), Tab, '\x1b', FormFeed) == text.size()) {
      std::int64_t units = lineStartUnits_;
      for (std::size_t i = 0; i < text.size(); ++i)
        units += pageWidth(bold_, pages[i], text[i]);
      if (units <= rightEdge_) return text.size();
    }
  }
  if (findFirstOf3(text.data(), 0, text.size(), Tab, '\x1b', FormFeed) == text.size() && pagesOf(text) == nullptr) {
    // One piece from the line's start in the font in force, as the fast
    // way fits it (with no bytes known readable after it to weigh).
    return plainLength(text, false);
  }
  const bool codes = std::memchr(text.data(), '\x1b', text.size()) != nullptr;
  for (std::size_t n = text.size();;) {
    const std::size_t over = overflowOf(text.substr(0, n));
    if (over == std::string_view::npos) return n;
    if (over <= 1) return 1;
    // With codes, what is left can mean something else (an ESC H is a code
    // only where no ESC G follows it): it is measured again.
    if (!codes) return over;
    n = over;
  }
}

}  // namespace kvl
