#include "text/byte_scan.h"

#include <algorithm>

#include "text/vector_instructions.h"
#ifdef KVL_X86_VECTORS
#include <immintrin.h>
#endif

namespace kvl {

namespace {
constexpr char CtrlZ = 26;

// The kinds of one byte, as bits 1 << ByteKind.
constexpr unsigned kindsOf(unsigned char b) {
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
      const unsigned kinds = i + j < n ? kindsOf(static_cast<unsigned char>(data[i + j])) : 0;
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
  for (std::size_t i = 0; i < n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i lineEnd = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)), _mm_cmpeq_epi8(v, ctrlZ));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, below32), v);
    const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(v, one), paren), _mm_cmpeq_epi8(v, backslash));
    const std::uint16_t masks[ByteKindCount] = {
        static_cast<std::uint16_t>(_mm_movemask_epi8(lineEnd)), static_cast<std::uint16_t>(_mm_movemask_epi8(control)),
        static_cast<std::uint16_t>(_mm_movemask_epi8(special))};
    for (int k = 0; k < ByteKindCount; ++k) std::memcpy(bits + k * stride + i / 8, &masks[k], 2);
  }
}

// The same, thirty-two bytes a step.
__attribute__((target("avx2"))) void markAvx2(const char* data, std::size_t n, unsigned char* bits, std::size_t stride) {
  const __m256i cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n'), ctrlZ = _mm256_set1_epi8(CtrlZ);
  const __m256i below32 = _mm256_set1_epi8(31), one = _mm256_set1_epi8(1), paren = _mm256_set1_epi8(')');
  const __m256i backslash = _mm256_set1_epi8('\\');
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

ByteMarks::ByteMarks(std::size_t capacity, ScanMethod method)
    : method_(resolvedMethod(method)), stride_((capacity + ScanSlack) / 8 + 16), bits_(ByteKindCount * stride_) {}

void ByteMarks::mark(const char* data, std::size_t n) {
  unsigned char* bits = bits_.data();
  switch (method_) {
#ifdef KVL_X86_VECTORS
    case ScanMethod::Avx2:
      markAvx2(data, n, bits, stride_);
      break;
    case ScanMethod::Sse2:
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
    kind[last] = static_cast<unsigned char>(kind[last] & ((1u << (n % 8)) - 1));
    std::memset(kind + last + 1, 0, 8);
  }
}

bool holdsHighByte(const char* data, std::size_t n) {
  std::size_t i = 0;
#ifdef KVL_SSE2
  for (; n - i >= 64; i += 64) {
    __m128i any = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    for (std::size_t j = 16; j < 64; j += 16) any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + j)));
    if (_mm_movemask_epi8(any) != 0) return true;
  }
#endif
  for (; i < n; ++i)
    if (static_cast<unsigned char>(data[i]) >= 128) return true;
  return false;
}

std::size_t findFirstOf3(const char* data, std::size_t from, std::size_t to, char a, char b, char c) {
#ifdef KVL_SSE2
  const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c);
  while (to - from >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
    const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(bytes, va), _mm_or_si128(_mm_cmpeq_epi8(bytes, vb), _mm_cmpeq_epi8(bytes, vc)));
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

}  // namespace kvl
