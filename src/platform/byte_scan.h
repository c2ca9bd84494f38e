// Finding the first of three byte values, sixteen bytes at a time: the
// scans of every line (line ends, tabs and codes, PostScript specials).
#pragma once

#include <cstddef>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kvl {

// The index of the first of data[from, to) that is a, b or c; to if none is.
inline std::size_t findFirstOf3(const char* data, std::size_t from, std::size_t to, char a, char b, char c) {
#ifdef __SSE2__
  const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c);
  while (to - from >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
    const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(bytes, va), _mm_or_si128(_mm_cmpeq_epi8(bytes, vb), _mm_cmpeq_epi8(bytes, vc)));
    if (const int mask = _mm_movemask_epi8(hit); mask != 0)
      return from + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    from += 16;
  }
  if (from < to && to >= 16) {
    // The last bytes: one load that ends at to, minus what was tested.
    const std::size_t base = to - 16;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + base));
    const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(bytes, va), _mm_or_si128(_mm_cmpeq_epi8(bytes, vb), _mm_cmpeq_epi8(bytes, vc)));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit)) >> (from - base);
    return mask != 0 ? from + static_cast<std::size_t>(__builtin_ctz(mask)) : to;
  }
#endif
  for (; from < to; ++from) {
    const char x = data[from];
    if (x == a || x == b || x == c) return from;
  }
  return to;
}

}  // namespace kvl
