#include "convert/simd/sse2_kernels.h"

#if ZADSPLASH_SSE2_KERNELS
#include <emmintrin.h>

namespace zad {
namespace sse2 {
namespace {

// The lowest set bit of a nonzero mask.
inline uint32_t LowestSetBit(uint32_t mask) {
#if defined(__GNUC__)
  return static_cast<uint32_t>(__builtin_ctz(mask));
#else
  uint32_t bit = 0;
  while ((mask & 1u) == 0) {
    mask >>= 1;
    ++bit;
  }
  return bit;
#endif
}

}  // namespace

// With a, b and c the sixteen bytes from j, j + 1 and j + 2, a position where a = b and
// b = c starts three equal pixels.
ZADSPLASH_SSE2_ENTRY uint32_t ScanForRepeat(const uint8_t* row, uint32_t j, uint32_t count) {
  for (; j + 18 <= count; j += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j + 1));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j + 2));
    const __m128i equal = _mm_and_si128(_mm_cmpeq_epi8(a, b), _mm_cmpeq_epi8(b, c));
    const uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(equal));
    if (mask != 0) return j + LowestSetBit(mask);
  }
  return j;
}

ZADSPLASH_SSE2_ENTRY uint32_t ScanRun(const uint8_t* row, uint32_t j, uint32_t run, uint32_t limit) {
  const __m128i value = _mm_set1_epi8(static_cast<char>(row[j]));
  for (; run + 16 <= limit; run += 16) {
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j + run));
    const uint32_t equal = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(next, value)));
    if (equal != 0xFFFF) return run + LowestSetBit(~equal);
  }
  return run;
}

}  // namespace sse2
}  // namespace zad
#endif
