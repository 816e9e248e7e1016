#include "convert/simd/sse2_kernels.h"

#if ZADSPLASH_SSE2_KERNELS
#include <emmintrin.h>

namespace zad {
namespace sse2 {
namespace {

// Nibbles 0 to 15 in every byte as '0' to '9', 'a' to 'f'.
ZADSPLASH_SSE2_TARGET inline __m128i HexDigits(__m128i nibbles) {
  const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9)), _mm_set1_epi8('a' - '0' - 10));
  return _mm_add_epi8(_mm_add_epi8(nibbles, _mm_set1_epi8('0')), letters);
}

}  // namespace

// All 32 digits at once: the high and low nibbles interleaved, then '0' added, and
// 'a' - '0' - 10 more above 9; the sum from the sums of absolute differences with 0.
ZADSPLASH_SSE2_ENTRY uint32_t PutSixteenHexPairs(char* p, const uint8_t* bytes) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), nibble);
  const __m128i low = _mm_and_si128(v, nibble);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), HexDigits(_mm_unpacklo_epi8(high, low)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), HexDigits(_mm_unpackhi_epi8(high, low)));
  const __m128i sums = _mm_sad_epu8(v, _mm_setzero_si128());
  return static_cast<uint32_t>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}

}  // namespace sse2
}  // namespace zad
#endif
