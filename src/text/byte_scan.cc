/*
 * Scans and weighs text bytes in bulk, with portable routines and, on x86, wider vector ones for
 * the same results. A ByteMarks or ByteWeights object settles its method when it is built, and its
 * later calls switch on that. mark turns text into one row of bits per byte kind; addUp and weigh
 * turn it into running sums or a total of byte weights. Their vector routines work in whole steps,
 * so they read, and in addUp also write, past n: the buffers need that room. The free functions at
 * the end stay within the range they are given.
 */
#include "text/byte_scan.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "text/vector_instructions.h"
#ifdef KVL_X86_VECTORS
#include <immintrin.h>
#endif

namespace kvl {

namespace {
constexpr char CtrlZ = 26;

// The kinds of one byte, as bits 1 << ByteKind.
constexpr unsigned kindsOf(unsigned char b) {
  // The kinds overlap: CR, LF and Ctrl-Z are below 32 and so count as Control as well as LineEnd.
  unsigned kinds = 0;
  if (b == '\r' || b == '\n' || b == CtrlZ) kinds |= 1u << static_cast<int>(ByteKind::LineEnd);
  if (b < 32) kinds |= 1u << static_cast<int>(ByteKind::Control);
  if (b == '\\' || b == '(' || b == ')') kinds |= 1u << static_cast<int>(ByteKind::Special);
  return kinds;
}

// Eight bytes at a time, one bit byte of each kind: for processors without a
// vector unit kvl knows.
void markPortable(const char* data, std::size_t n, unsigned char* bits, std::size_t stride) {
  for (std::size_t i = 0; i < n; i += 8) {
    unsigned char out[ByteKindCount] = {};
    for (std::size_t j = 0; j < 8; ++j) {
      // Positions from n on give no bits and are not read here, unlike in the vector versions.
      const unsigned kinds = i + j < n ? kindsOf(static_cast<unsigned char>(data[i + j])) : 0;
      // Bit j of the byte stands for text position i + j, the order a vector movemask gives: the
      // text a, CR, ( sets bit 1 of LineEnd and bit 2 of Special.
      for (int k = 0; k < ByteKindCount; ++k) out[k] = static_cast<unsigned char>(out[k] | ((kinds >> k) & 1u) << j);
    }
    for (int k = 0; k < ByteKindCount; ++k) bits[k * stride + i / 8] = out[k];
  }
}

#ifdef KVL_X86_VECTORS
// Sixteen bytes a step. Control is "at most 31" as an unsigned minimum, and
// ( and ) are one compare after setting the low bit (0x28 | 1 == 0x29).
void markSse2(const char* data, std::size_t n, unsigned char* bits, std::size_t stride) {
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), ctrlZ = _mm_set1_epi8(CtrlZ);
  const __m128i below32 = _mm_set1_epi8(31), one = _mm_set1_epi8(1), paren = _mm_set1_epi8(')');
  const __m128i backslash = _mm_set1_epi8('\\');
  // The last step reads up to 15 bytes past n, so data must be readable that far; mark clears the
  // bits they leave.
  for (std::size_t i = 0; i < n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i lineEnd = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)), _mm_cmpeq_epi8(v, ctrlZ));
    // A signed byte compare would put 128 to 255 below 32; a minimum that leaves the byte
    // unchanged does not.
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, below32), v);
    const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(v, one), paren), _mm_cmpeq_epi8(v, backslash));
    const std::uint16_t masks[ByteKindCount] = {
        static_cast<std::uint16_t>(_mm_movemask_epi8(lineEnd)), static_cast<std::uint16_t>(_mm_movemask_epi8(control)),
        static_cast<std::uint16_t>(_mm_movemask_epi8(special))};
    // Copied as bytes because the place need not be aligned. Little-endian order puts positions i
    // to i + 7 in the first byte, which matches markPortable.
    for (int k = 0; k < ByteKindCount; ++k) std::memcpy(bits + k * stride + i / 8, &masks[k], 2);
  }
}

// The same, thirty-two bytes a step.
__attribute__((target("avx2"))) void markAvx2(const char* data, std::size_t n, unsigned char* bits, std::size_t stride) {
  const __m256i cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n'), ctrlZ = _mm256_set1_epi8(CtrlZ);
  const __m256i below32 = _mm256_set1_epi8(31), one = _mm256_set1_epi8(1), paren = _mm256_set1_epi8(')');
  const __m256i backslash = _mm256_set1_epi8('\\');
  // Here the last step reads up to 31 bytes past n.
  for (std::size_t i = 0; i < n; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
    const __m256i lineEnd =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, cr), _mm256_cmpeq_epi8(v, lf)), _mm256_cmpeq_epi8(v, ctrlZ));
    const __m256i control = _mm256_cmpeq_epi8(_mm256_min_epu8(v, below32), v);
    const __m256i special = _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_or_si256(v, one), paren), _mm256_cmpeq_epi8(v, backslash));
    const std::uint32_t masks[ByteKindCount] = {
        static_cast<std::uint32_t>(_mm256_movemask_epi8(lineEnd)), static_cast<std::uint32_t>(_mm256_movemask_epi8(control)),
        static_cast<std::uint32_t>(_mm256_movemask_epi8(special))};
    for (int k = 0; k < ByteKindCount; ++k) std::memcpy(bits + k * stride + i / 8, &masks[k], 4);
  }
}
#endif

}  // namespace

// Only Widest is checked against the processor, from the widest method down. A method named
// outright comes back as it is, so it must be one that canScanWith accepts.
ScanMethod resolvedMethod(ScanMethod method) {
  if (method != ScanMethod::Widest) return method;
  for (ScanMethod best : {ScanMethod::Avx2, ScanMethod::Ssse3, ScanMethod::Sse2})
    if (canScanWith(best)) return best;
  return ScanMethod::Portable;
}

bool canScanWith(ScanMethod method) {
  switch (method) {
    case ScanMethod::Portable:
    case ScanMethod::Widest:
      return true;
#ifdef KVL_X86_VECTORS
    case ScanMethod::Sse2:
      return __builtin_cpu_supports("sse2");
    case ScanMethod::Ssse3:
      return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
    case ScanMethod::Avx2:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#else
    default:
      return false;
#endif
  }
  return false;
}

// Each kind gets one bit per position, and the 16 spare bytes take the last whole vector mask and
// the 8 zero bytes that mark writes after the text. mark does not check n against this capacity,
// so the caller must.
ByteMarks::ByteMarks(std::size_t capacity, ScanMethod method)
    : method_(resolvedMethod(method)), stride_((capacity + ScanSlack) / 8 + 16), bits_(ByteKindCount * stride_) {}

void ByteMarks::mark(const char* data, std::size_t n) {
  static std::atomic<std::uint64_t> markings{0};
  size_ = n;
  // The counter is shared by all ByteMarks objects and is atomic, so no two markings get the same
  // serial, even on different threads.
  serial_ = ++markings;
  unsigned char* bits = bits_.data();
  switch (method_) {
#ifdef KVL_X86_VECTORS
    case ScanMethod::Avx2:
      markAvx2(data, n, bits, stride_);
      break;
    case ScanMethod::Sse2:
    // Both 16-byte methods mark alike, since markSse2 needs nothing beyond SSE2.
    case ScanMethod::Ssse3:
      markSse2(data, n, bits, stride_);
      break;
#endif
    default:
      markPortable(data, n, bits, stride_);
      break;
  }
  // The bytes past n were read but are no text: their bits go, as far as a
  // window from any position up to n reaches.
  const std::size_t last = n / 8;
  for (int k = 0; k < ByteKindCount; ++k) {
    unsigned char* kind = bits + k * stride_;
    // For n = 20, last is 2 and the mask 0x0F keeps positions 16 to 19. For n = 24 the mask is 0
    // and clears a byte that may still hold bits of an earlier, longer text.
    kind[last] = static_cast<unsigned char>(kind[last] & ((1u << (n % 8)) - 1));
    std::memset(kind + last + 1, 0, 8);
  }
}

namespace {
#ifdef KVL_X86_VECTORS
// The weights of 16 bytes: the high half of each byte picks its row of 16
// weights, the low half the weight in the row; bytes outside the rows weigh
// other.
__attribute__((target("ssse3"))) inline __m128i weights16(__m128i v, const std::uint8_t (&rows)[6][16], __m128i other) {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i lo = _mm_and_si128(v, nibble);
  // The shift works on 16-bit units and drags in bits of the neighbouring byte, which the mask
  // removes.
  const __m128i hi = _mm_and_si128(_mm_srli_epi16(v, 4), nibble);
  __m128i weights = _mm_setzero_si128();
  for (int r = 0; r < 6; ++r) {
    const __m128i row = _mm_load_si128(reinterpret_cast<const __m128i*>(rows[r]));
    // hi equals at most one row's number, so the OR merely collects the picks: 'A' is 0x41 and
    // takes entry 1 of rows[2].
    weights = _mm_or_si128(weights, _mm_and_si128(_mm_shuffle_epi8(row, lo), _mm_cmpeq_epi8(hi, _mm_set1_epi8(static_cast<char>(r + 2)))));
  }
  // All ones where clamping hi to 2..7 leaves it as it was, that is for bytes 32 to 127.
  const __m128i inRows = _mm_cmpeq_epi8(_mm_min_epu8(_mm_max_epu8(hi, _mm_set1_epi8(2)), _mm_set1_epi8(7)), hi);
  return _mm_or_si128(weights, _mm_andnot_si128(inRows, other));
}

// The 8 words of x added up from the first: word i the sum of words 0..i.
__attribute__((target("ssse3"))) inline __m128i runningSums8(__m128i x) {
  // Each step doubles the span that is summed: eight ones become 1,2,2,2,2,2,2,2, then
  // 1,2,3,4,4,4,4,4, then 1 to 8.
  x = _mm_add_epi16(x, _mm_slli_si128(x, 2));
  x = _mm_add_epi16(x, _mm_slli_si128(x, 4));
  return _mm_add_epi16(x, _mm_slli_si128(x, 8));
}

// Works in whole steps of 16, so sums needs room for n rounded up to 16, and its entries from n on
// mean nothing. The 16-bit sums wrap around.
__attribute__((target("ssse3"))) void addUpSsse3(const char* text, std::size_t n, const std::uint8_t (&rows)[6][16],
                                                 std::uint8_t otherWeight, std::uint16_t start, std::uint16_t* sums) {
  const __m128i other = _mm_set1_epi8(static_cast<char>(otherWeight));
  // Byte indices 14 and 15 in each word: a shuffle with it spreads the last word of a vector over
  // all eight.
  const __m128i lastWord = _mm_set1_epi16(0x0F0E);
  __m128i carry = _mm_set1_epi16(static_cast<short>(start));
  for (std::size_t i = 0; i < n; i += 16) {
    const __m128i w = weights16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)), rows, other);
    const __m128i low = _mm_add_epi16(runningSums8(_mm_unpacklo_epi8(w, _mm_setzero_si128())), carry);
    // The upper eight bytes go on from the last sum of the lower eight, not from carry.
    const __m128i high = _mm_add_epi16(runningSums8(_mm_unpackhi_epi8(w, _mm_setzero_si128())), _mm_shuffle_epi8(low, lastWord));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i + 8), high);
    carry = _mm_shuffle_epi8(high, lastWord);
  }
}

// The places below n - i of a step of 16 at i, as bytes of all ones.
__attribute__((target("ssse3"))) inline __m128i placesBelow16(std::size_t n, std::size_t i) {
  const __m128i lane = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  // The minimum keeps the count within a signed byte, where 200 would turn into -56 and drop the
  // whole step. With n = 20 and i = 16, places 0 to 3 are kept.
  return _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(std::min<std::size_t>(n - i, 16))), lane);
}

__attribute__((target("ssse3"))) std::uint32_t weighSsse3(const char* text, std::size_t n, const std::uint8_t (&rows)[6][16],
                                                          std::uint8_t otherWeight) {
  const __m128i other = _mm_set1_epi8(static_cast<char>(otherWeight));
  __m128i total = _mm_setzero_si128();
  for (std::size_t i = 0; i < n; i += 16) {
    const __m128i w = weights16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)), rows, other);
    // Bytes past n are zeroed first; the sum of absolute differences from zero then adds each
    // group of eight bytes into a 64-bit half.
    total = _mm_add_epi64(total, _mm_sad_epu8(_mm_and_si128(w, placesBelow16(n, i)), _mm_setzero_si128()));
  }
  // Only the low 16 bits of the upper half are taken, so that half must stay below 65536. For 128
  // bytes it reaches at most 8 steps of 8 * 255, which is 16320.
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(total) + _mm_extract_epi16(total, 4));
}

// The same, 32 bytes; the rows side by side in both halves.
__attribute__((target("avx2"))) inline __m256i weights32(__m256i v, const __m256i (&rows)[6], __m256i other) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i lo = _mm256_and_si256(v, nibble);
  const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
  // Two chains of three rows each.
  __m256i a = _mm256_and_si256(_mm256_shuffle_epi8(rows[0], lo), _mm256_cmpeq_epi8(hi, _mm256_set1_epi8(2)));
  __m256i b = _mm256_and_si256(_mm256_shuffle_epi8(rows[1], lo), _mm256_cmpeq_epi8(hi, _mm256_set1_epi8(3)));
  a = _mm256_or_si256(a, _mm256_and_si256(_mm256_shuffle_epi8(rows[2], lo), _mm256_cmpeq_epi8(hi, _mm256_set1_epi8(4))));
  b = _mm256_or_si256(b, _mm256_and_si256(_mm256_shuffle_epi8(rows[3], lo), _mm256_cmpeq_epi8(hi, _mm256_set1_epi8(5))));
  a = _mm256_or_si256(a, _mm256_and_si256(_mm256_shuffle_epi8(rows[4], lo), _mm256_cmpeq_epi8(hi, _mm256_set1_epi8(6))));
  b = _mm256_or_si256(b, _mm256_and_si256(_mm256_shuffle_epi8(rows[5], lo), _mm256_cmpeq_epi8(hi, _mm256_set1_epi8(7))));
  const __m256i inRows = _mm256_cmpeq_epi8(_mm256_min_epu8(_mm256_max_epu8(hi, _mm256_set1_epi8(2)), _mm256_set1_epi8(7)), hi);
  return _mm256_or_si256(_mm256_or_si256(a, b), _mm256_andnot_si256(inRows, other));
}

// The 16 words of x added up from the first: word i the sum of words 0..i.
__attribute__((target("avx2"))) inline __m256i runningSums16(__m256i x) {
  // These shifts stay within a 16-byte lane, so after three steps each lane holds running sums of
  // its own.
  x = _mm256_add_epi16(x, _mm256_bslli_epi128(x, 2));
  x = _mm256_add_epi16(x, _mm256_bslli_epi128(x, 4));
  x = _mm256_add_epi16(x, _mm256_bslli_epi128(x, 8));
  // The low lane's total carried into the high lane.
  const __m256i lowTotal = _mm256_shuffle_epi8(x, _mm256_set1_epi16(0x0F0E));
  // The control 0x08 zeroes the low lane and puts the low lane's total into the high one.
  return _mm256_add_epi16(x, _mm256_permute2x128_si256(lowTotal, lowTotal, 0x08));
}

// The last of the 16 words of x in every word.
__attribute__((target("avx2"))) inline __m256i lastWordOf(__m256i x) {
  const __m256i last = _mm256_shuffle_epi8(x, _mm256_set1_epi16(0x0F0E));
  // The control 0x11 takes the high lane for both halves.
  return _mm256_permute2x128_si256(last, last, 0x11);
}

__attribute__((target("avx2"))) void addUpAvx2(const char* text, std::size_t n, const std::uint8_t (&rows)[6][16],
                                               std::uint8_t otherWeight, std::uint16_t start, std::uint16_t* sums) {
  __m256i table[6];
  // The byte shuffle looks up within its own 16-byte lane, so each row must be present in both
  // lanes. The load needs rows aligned to 16 bytes.
  for (int r = 0; r < 6; ++r) table[r] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(rows[r])));
  const __m256i other = _mm256_set1_epi8(static_cast<char>(otherWeight));
  __m256i carry = _mm256_set1_epi16(static_cast<short>(start));
  for (std::size_t i = 0; i < n; i += 32) {
    const __m256i w = weights32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i)), table, other);
    // This widening keeps the words in text order across the lanes, which a 256-bit unpack would
    // not.
    const __m256i low = _mm256_add_epi16(runningSums16(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(w))), carry);
    const __m256i high = _mm256_add_epi16(runningSums16(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(w, 1))), lastWordOf(low));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + i), low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + i + 16), high);
    carry = lastWordOf(high);
  }
}

__attribute__((target("avx2"))) std::uint32_t weighAvx2(const char* text, std::size_t n, const std::uint8_t (&rows)[6][16],
                                                        std::uint8_t otherWeight) {
  __m256i table[6];
  for (int r = 0; r < 6; ++r) table[r] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(rows[r])));
  const __m256i other = _mm256_set1_epi8(static_cast<char>(otherWeight));
  const __m256i lane = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                        22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
  __m256i total = _mm256_setzero_si256();
  for (std::size_t i = 0; i < n; i += 32) {
    const __m256i w = weights32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i)), table, other);
    const __m256i kept = _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(std::min<std::size_t>(n - i, 32))), lane);
    total = _mm256_add_epi64(total, _mm256_sad_epu8(_mm256_and_si256(w, kept), _mm256_setzero_si256()));
  }
  // Folding the lanes leaves the same two halves as in weighSsse3, with the same bound: for 128
  // bytes, 4 steps of 2 * 2040 give at most 16320 in each.
  const __m128i both = _mm_add_epi64(_mm256_castsi256_si128(total), _mm256_extracti128_si256(total, 1));
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(both) + _mm_extract_epi16(both, 4));
}

// One permute looks up 64 bytes below 128 in the 128 weights; the others
// take other.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i weights64(const char* at, __m512i first, __m512i second,
                                                                                __m512i other) {
  const __m512i v = _mm512_loadu_si512(at);
  // The permute looks at the low seven bits only, so 0xC1 would fetch the weight of 0x41; the mask
  // of top bits puts other there instead.
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), _mm512_permutex2var_epi8(first, v, second), other);
}

// The 32 words of x added up from the first: word i the sum of words 0..i.
// Within each 16-byte lane first, then the lanes' totals carried on.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i runningSums32(__m512i x) {
  x = _mm512_add_epi16(x, _mm512_bslli_epi128(x, 2));
  x = _mm512_add_epi16(x, _mm512_bslli_epi128(x, 4));
  x = _mm512_add_epi16(x, _mm512_bslli_epi128(x, 8));
  // Each lane's total in all its words, then the totals of the lanes before.
  __m512i totals = _mm512_shuffle_epi8(x, _mm512_set1_epi16(0x0F0E));
  // alignr against zero moves whole lanes up, by one lane for 6 and by two for 4. Totals a, b, c,
  // d become a, a+b, b+c, c+d, then a, a+b, a+b+c, a+b+c+d, and the last move turns these into 0,
  // a, a+b, a+b+c.
  totals = _mm512_add_epi16(totals, _mm512_alignr_epi64(totals, _mm512_setzero_si512(), 6));
  totals = _mm512_add_epi16(totals, _mm512_alignr_epi64(totals, _mm512_setzero_si512(), 4));
  return _mm512_add_epi16(x, _mm512_alignr_epi64(totals, _mm512_setzero_si512(), 6));
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void addUpAvx512(const char* text, std::size_t n,
                                                                        const std::uint8_t (&low)[128],
                                                                        std::uint8_t otherWeight, std::uint16_t start,
                                                                        std::uint16_t* sums) {
  // These loads need low aligned to 64 bytes.
  const __m512i first = _mm512_load_si512(low), second = _mm512_load_si512(low + 64);
  const __m512i other = _mm512_set1_epi8(static_cast<char>(otherWeight));
  const __m512i last = _mm512_set1_epi16(31);
  __m512i carry = _mm512_set1_epi16(static_cast<short>(start));
  // sums is filled in blocks of 64: n = 65 writes 128 entries.
  for (std::size_t i = 0; i < n; i += 64) {
    const __m512i w = weights64(text + i, first, second, other);
    const __m512i lowHalf = _mm512_add_epi16(runningSums32(_mm512_cvtepu8_epi16(_mm512_castsi512_si256(w))), carry);
    const __m512i highHalf = _mm512_add_epi16(runningSums32(_mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(w, 1))),
                                              _mm512_permutexvar_epi16(last, lowHalf));
    _mm512_storeu_si512(sums + i, lowHalf);
    _mm512_storeu_si512(sums + i + 32, highHalf);
    carry = _mm512_permutexvar_epi16(last, highHalf);
  }
}
// Each half of the text one masked sum.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::uint32_t weighAvx512(const char* text, std::size_t n,
                                                                                 const std::uint8_t (&low)[128],
                                                                                 std::uint8_t otherWeight) {
  const __m512i first = _mm512_load_si512(low), second = _mm512_load_si512(low + 64);
  const __m512i other = _mm512_set1_epi8(static_cast<char>(otherWeight));
  // A shift by 64 is undefined, hence the separate case for a full half; a count of 3 gives the
  // mask 0b111.
  const auto below = [](std::size_t count) { return count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1; };
  // 64 bytes are loaded whatever n is, and the mask drops those from n on. Two halves are all that
  // is weighed, so this relies on n being at most 128.
  __m512i total = _mm512_sad_epu8(_mm512_maskz_mov_epi8(below(n), weights64(text, first, second, other)), _mm512_setzero_si512());
  if (n > 64)
    total = _mm512_add_epi64(total, _mm512_sad_epu8(_mm512_maskz_mov_epi8(below(n - 64), weights64(text + 64, first, second, other)),
                                                    _mm512_setzero_si512()));
  return static_cast<std::uint32_t>(_mm512_reduce_add_epi64(total));
}
#endif
}  // namespace

bool ByteWeights::canUse(Method method) {
  switch (method) {
    case Method::Portable:
    case Method::Widest:
      return true;
#ifdef KVL_X86_VECTORS
    case Method::Ssse3:
      return __builtin_cpu_supports("ssse3");
    case Method::Avx2:
      return __builtin_cpu_supports("avx2");
    case Method::Avx512:
      // weights64 needs VBMI for its byte permute, and the word sums need BW, so AVX-512F alone is
      // not enough.
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vbmi");
#else
    default:
      return false;
#endif
  }
  return false;
}

// Control bytes and bytes from 128 on share one weight, the largest found among them, so the
// vector lookups need tables for 32 to 127 only. Such a byte may weigh more than its own entry in
// weights, but not less. As with resolvedMethod, a method named outright is taken unchecked.
ByteWeights::ByteWeights(const std::array<std::uint8_t, 256>& weights, Method method) : method_(method) {
  if (method_ == Method::Widest) {
    method_ = Method::Portable;
    for (Method best : {Method::Avx512, Method::Avx2, Method::Ssse3})
      if (canUse(best)) {
        method_ = best;
        break;
      }
  }
  for (int b = 0; b < 256; ++b)
    if (b < 32 || b >= 128) other_ = std::max(other_, weights[static_cast<std::size_t>(b)]);
  // Must follow the loop that settles other_, since places 0 to 31 are filled with it; a lookup
  // then works for each byte below 128.
  for (int b = 0; b < 128; ++b) low_[b] = b >= 32 ? weights[static_cast<std::size_t>(b)] : other_;
  // 'A' is 65 and goes to row 65 / 16 - 2 = 2, place 1, where weights16 and weights32 look for it.
  for (int b = 32; b < 128; ++b) rows_[b / 16 - 2][b % 16] = low_[b];
}

// sums[i] becomes start plus the weights of bytes 0 to i, modulo 65536: start 100 with weights 3
// and 5 gives 103 and 108. The returned 108 can serve as start for the text that follows.
std::uint16_t ByteWeights::addUp(const char* text, std::size_t n, std::uint16_t start, std::uint16_t* sums) const {
  // Without text there is no sums[n - 1] to return.
  if (n == 0) return start;
  switch (method_) {
#ifdef KVL_X86_VECTORS
    case Method::Avx512:
      addUpAvx512(text, n, low_, other_, start, sums);
      break;
    case Method::Avx2:
      addUpAvx2(text, n, rows_, other_, start, sums);
      break;
    case Method::Ssse3:
      addUpSsse3(text, n, rows_, other_, start, sums);
      break;
#endif
    default: {
      std::uint16_t sum = start;
      for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        sums[i] = sum = static_cast<std::uint16_t>(sum + (b < 128 ? low_[b] : other_));
      }
    }
  }
  // Taken from sums because the last carry of a vector routine also includes bytes past n.
  return sums[n - 1];
}

std::uint32_t ByteWeights::weigh(const char* text, std::size_t n) const {
  switch (method_) {
#ifdef KVL_X86_VECTORS
    case Method::Avx512:
      return weighAvx512(text, n, low_, other_);
    case Method::Avx2:
      return weighAvx2(text, n, rows_, other_);
    case Method::Ssse3:
      return weighSsse3(text, n, rows_, other_);
#endif
    default: {
      std::uint32_t total = 0;
      for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        total += b < 128 ? low_[b] : other_;
      }
      return total;
    }
  }
}

bool holdsHighByte(const char* data, std::size_t n) {
  std::size_t i = 0;
#ifdef KVL_SSE2
  for (; n - i >= 64; i += 64) {
    // ORing the 64 bytes keeps a top bit set in any of them, so one test serves the block. Only
    // blocks that lie wholly within n are loaded.
    __m128i any = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    for (std::size_t j = 16; j < 64; j += 16) any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + j)));
    if (_mm_movemask_epi8(any) != 0) return true;
  }
#endif
  for (; i < n; ++i)
    if (static_cast<unsigned char>(data[i]) >= 128) return true;
  return false;
}

// count carries the state between pieces of one text, so they must come in order with the same
// count: "a\r" adds 1, and a following "\nb\n" adds only 1 more, because its first LF belongs to
// that CR.
void countLineEnds(const char* data, std::size_t n, LineEndCount& count) {
  if (count.stopped || n == 0) return;
  if (!count.begun) count.startsWithLf = data[0] == '\n';
  count.begun = true;
  // Text ends at the first Ctrl-Z: the rest of this piece is cut off, and stopped makes later
  // calls return at once.
  if (const void* z = std::memchr(data, 26, n)) {
    n = static_cast<std::size_t>(static_cast<const char*>(z) - data);
    count.stopped = true;
  }
  std::size_t i = 0;
  // The LF of a CR LF that the last piece cut is that CR's line end.
  if (count.afterCr && n > 0 && data[0] == '\n') i = 1;
  count.afterCr = false;
  // With nothing left to count, textAfter keeps what the earlier pieces gave it.
  if (i == n) return;
  const std::size_t start = i;
  std::int64_t ends = 0;
  // A LF is a line end of its own unless a CR is just before it.
  const auto countBytes = [&](std::size_t from, std::size_t to) {
    // The test for k == start below keeps data[k - 1] from reaching before the piece when start is
    // 0.
    for (std::size_t k = from; k < to; ++k) {
      const char c = data[k];
      if (c == '\r') ++ends;
      else if (c == '\n' && (k == start || data[k - 1] != '\r')) ++ends;
    }
  };
#ifdef KVL_SSE2
  // Most text has LF alone: 64 bytes at a step, their LFs summed in bytes
  // (at most 4 a step, so 63 steps fit), a step that holds a CR counted
  // byte by byte.
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  __m128i sums = _mm_setzero_si128();
  int steps = 0;
  bool afterCrStep = false;  // the step before was counted by bytes and ended in a CR
  const auto addUp = [&] {
    const __m128i total = _mm_sad_epu8(sums, _mm_setzero_si128());
    ends += _mm_cvtsi128_si64(total) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(total, total));
    sums = _mm_setzero_si128();
    steps = 0;
  };
  for (; n - i >= 64; i += 64) {
    __m128i lfs = _mm_setzero_si128(), crs = _mm_setzero_si128();
    for (std::size_t j = 0; j < 64; j += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + j));
      // A match is -1 in its byte, so subtracting it adds one.
      lfs = _mm_sub_epi8(lfs, _mm_cmpeq_epi8(bytes, lf));
      crs = _mm_or_si128(crs, _mm_cmpeq_epi8(bytes, cr));
    }
    if (_mm_movemask_epi8(crs) != 0) {
      countBytes(i, i + 64);
      afterCrStep = data[i + 63] == '\r';
      continue;
    }
    // The LF of a CR LF split between two steps is about to be summed as an end of its own, though
    // its CR was counted already; one is taken off to make up for it.
    if (afterCrStep && data[i] == '\n') --ends;
    afterCrStep = false;
    sums = _mm_add_epi8(sums, lfs);
    if (++steps == 63) addUp();
  }
  addUp();
#endif
  countBytes(i, n);
  count.ends += ends;
  const char last = data[n - 1];
  // True when text follows the last line end: "a\nb" leaves it true, "a\n" false.
  count.textAfter = last != '\n' && last != '\r';
  // After a Ctrl-Z no later LF can belong to this CR.
  count.afterCr = last == '\r' && !count.stopped;
}

// Returns to when none of the three occurs, and reads nothing at or past it. from must not exceed
// to, or the unsigned difference becomes huge.
std::size_t findFirstOf3(const char* data, std::size_t from, std::size_t to, char a, char b, char c) {
#ifdef KVL_SSE2
  const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c);
  while (to - from >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
    const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(bytes, va), _mm_or_si128(_mm_cmpeq_epi8(bytes, vb), _mm_cmpeq_epi8(bytes, vc)));
    // Bit j stands for data[from + j], so the lowest set bit is the earliest match.
    if (const int mask = _mm_movemask_epi8(hit); mask != 0)
      return from + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    from += 16;
  }
#endif
  for (; from < to; ++from) {
    const char x = data[from];
    if (x == a || x == b || x == c) return from;
  }
  return to;
}

// One zero byte settles it; otherwise the share of control characters decides.
bool looksBinary(std::string_view start) {
  std::size_t controls = 0;
  for (const char c : start) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0) return true;
    const bool obeyed = byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f' || byte == 27 || byte == 26;
    // Bytes from 128 up are not counted as controls, so text in an 8-bit or UTF-8 encoding does
    // not look binary for them.
    controls += (byte < 32 || byte == 127) && !obeyed;
  }
  // More than half is needed: 6 controls in 10 bytes are binary, 5 are not. An empty start gives 0
  // > 0 and so false.
  return controls * 2 > start.size();
}

}  // namespace kvl
