// Where the bytes that matter to a listing lie in a stretch of text: one
// pass over it marks them, one bit per byte, so that the lines, their codes
// and the characters to escape are found without reading the text again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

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

  static constexpr std::size_t WindowLength = 57;  // whole bits in every window
  static constexpr std::uint64_t WindowBits = (std::uint64_t{1} << WindowLength) - 1;

 private:
  const unsigned char* bytesOf(ByteKind kind) const { return bits_.data() + static_cast<int>(kind) * stride_; }

  ScanMethod method_;
  std::size_t stride_;  // bytes of bits of each kind, with room for a window past the end
  std::vector<unsigned char> bits_;
};

}  // namespace kvl

namespace kvl {

// Whether data[0, n) holds a byte above 127.
bool holdsHighByte(const char* data, std::size_t n);

// The index of the first of data[from, to) that is a, b or c; to if none
// is. For texts without marks: reads nothing outside [from, to).
std::size_t findFirstOf3(const char* data, std::size_t from, std::size_t to, char a, char b, char c);

}  // namespace kvl
