// Where the bytes that matter to a listing lie in a stretch of text: one
// pass over it marks them, one bit per byte, so that the lines, their codes
// and the characters to escape are found without reading the text again.
#pragma once

#include <array>
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "text/vector_instructions.h"
#ifdef KVL_SSE2
#include <emmintrin.h>
#endif

namespace kvl {

enum class ByteKind {
  LineEnd,  // CR, LF, Ctrl-Z
  Control,  // any byte below 32: line ends, TAB, form feed, ESC and the rest
  Special,  // \ ( ), escaped in a PostScript string
};
constexpr int ByteKindCount = 3;

// The instructions that scans of the text may use, each giving the same
// results; Widest is the best this processor has.
enum class ScanMethod { Portable, Sse2, Ssse3, Avx2, Widest };

// Whether this processor and build can run method.
bool canScanWith(ScanMethod method);

// method, or for Widest the best this processor has.
ScanMethod resolvedMethod(ScanMethod method);

// Bytes readable after the end of any text handed to ByteMarks::mark, and
// after every line of text the listing copies in steps of 16 bytes.
constexpr std::size_t ScanSlack = 64;

// The marks of one stretch of text of at most a fixed capacity.
class ByteMarks {
 public:
  explicit ByteMarks(std::size_t capacity, ScanMethod method = ScanMethod::Widest);

  // Marks data[0, n). REQUIRES: n <= capacity; data[n, n + ScanSlack) is
  // readable (its bytes are not marked).
  void mark(const char* data, std::size_t n);

  // Bits of kind for the bytes from pos on: bit i is byte pos + i, for i
  // below 57; bits at or past the end are 0. REQUIRES: pos <= the marked size.
  std::uint64_t window(ByteKind kind, std::size_t pos) const {
    std::uint64_t bits;
    std::memcpy(&bits, bytesOf(kind) + (pos >> 3), sizeof bits);
    return bits >> (pos & 7);
  }

  // The first position in [from, to) of a byte of kind; to when none is.
  std::size_t next(ByteKind kind, std::size_t from, std::size_t to) const {
    while (from < to) {
      if (const std::uint64_t bits = window(kind, from) & WindowBits) {
        const std::size_t at = from + static_cast<std::size_t>(__builtin_ctzll(bits));
        return at < to ? at : to;
      }
      from += WindowLength;
    }
    return to;
  }

  // Whether [from, to) holds a byte of kind.
  bool any(ByteKind kind, std::size_t from, std::size_t to) const { return next(kind, from, to) < to; }

  // The size marked last, and a number that no other marking of any
  // ByteMarks has had (0: never marked), for what is worked out from the
  // text marked to know when it is that text no more.
  std::size_t size() const { return size_; }
  std::uint64_t serial() const { return serial_; }

  static constexpr std::size_t WindowLength = 57;  // whole bits in every window
  static constexpr std::uint64_t WindowBits = (std::uint64_t{1} << WindowLength) - 1;

 private:
  const unsigned char* bytesOf(ByteKind kind) const { return bits_.data() + static_cast<int>(kind) * stride_; }

  ScanMethod method_;
  std::size_t stride_;  // bytes of bits of each kind, with room for a window past the end
  std::vector<unsigned char> bits_;
  std::size_t size_ = 0;
  std::uint64_t serial_ = 0;
};

}  // namespace kvl

namespace kvl {

// Small weights of the byte values, added up along a text 16 to 64 bytes a
// step. A weight is exact for the bytes 32 to 127, the printable ASCII ones,
// and every other byte weighs as the heaviest of the others: a bound that a
// text of those bytes rarely needs to go beyond.
class ByteWeights {
 public:
  // The longest stretch whose weight two running sums tell exactly, and the
  // longest text weighed at once.
  static constexpr std::size_t MaxLength = 256;
  static constexpr std::size_t MaxWeighed = 128;

  // The instructions used, each giving the same sums; Widest: the best this
  // processor has. Avx512 is AVX-512 with byte permutes (VBMI).
  enum class Method { Portable, Ssse3, Avx2, Avx512, Widest };
  static bool canUse(Method method);

  explicit ByteWeights(const std::array<std::uint8_t, 256>& weights, Method method = Method::Widest);

  // The running sums along text[0, n): sums[i] is start plus the weight of
  // text[0, i], in 16 bits, so that the weight of a stretch of at most
  // MaxLength bytes is the 16-bit difference of the sums at its two ends.
  // Returns the last sum, start when n is 0.
  // REQUIRES: text[n, n + 64) readable (ScanSlack); sums has room for
  // n + 63 (the steps' overrun).
  std::uint16_t addUp(const char* text, std::size_t n, std::uint16_t start, std::uint16_t* sums) const;

  // The weight of text[0, n), at one go. REQUIRES: n <= MaxWeighed;
  // text[n, n + 64) readable.
  std::uint32_t weigh(const char* text, std::size_t n) const;

 private:
  // The weights as the sums count them: of the bytes 0..127, then in rows
  // of 16 from byte 32 on.
  alignas(64) std::uint8_t low_[128] = {};
  alignas(16) std::uint8_t rows_[6][16] = {};
  std::uint8_t other_ = 0;  // the heaviest byte outside 32..127
  Method method_;
};

// Whether data[0, n) holds a byte above 127.
bool holdsHighByte(const char* data, std::size_t n);

// What ends the lines of a text read piece by piece in order (countLineEnds
// on each): line ends as a listing reads them (CR LF, LF, a lone CR), up to
// the first Ctrl-Z.
struct LineEndCount {
  std::int64_t ends = 0;
  bool textAfter = false;  // characters follow the last line end
  bool afterCr = false;    // the last piece ended in a CR, whose LF may start the next
  bool stopped = false;    // a Ctrl-Z was reached
  bool begun = false;        // a piece with bytes was counted
  bool startsWithLf = false; // the first of them is an LF (a CR before it, in another count, makes it no line end)
  // The lines a listing reads: one more where text follows the last line
  // end, and at least one, an empty text's.
  std::int64_t lines() const { return std::max<std::int64_t>(1, ends + (textAfter ? 1 : 0)); }
};
void countLineEnds(const char* data, std::size_t n, LineEndCount& count);

// The index of the first of data[from, to) that is a, b or c; to if none
// is. For texts without marks: reads nothing outside [from, to).
std::size_t findFirstOf3(const char* data, std::size_t from, std::size_t to, char a, char b, char c);

// Whether the start of a file looks like no text: it holds a NUL byte, or
// most of its bytes are controls other than those a listing obeys (TAB,
// the line ends, form feed, ESC, Ctrl-Z).
bool looksBinary(std::string_view start);

}  // namespace kvl
