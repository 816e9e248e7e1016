#include "convert/simd/sse2_kernels.h"

#if ZADSPLASH_SSE2_KERNELS
#include <emmintrin.h>

#include <cstddef>

namespace zad {
namespace sse2 {
namespace {

// Eight pixels in place. The 24 samples, widened to 16 bits, lie in three vectors in
// the order Y0 Cb0 Cr0 Y1 ..., so lanes 0, 3 and 6 of the first, 1, 4 and 7 of the
// second and 2 and 5 of the third hold the eight Y samples, in the pixel order 0 3 6 1
// 4 7 2 5; the same masks on rotated vectors gather the Cb and the Cr samples one and
// two lanes further on, and put the results back where their samples were.
struct YccLanes {
  ZADSPLASH_SSE2_TARGET static __m128i Rotate1(__m128i v) { return _mm_or_si128(_mm_srli_si128(v, 2), _mm_slli_si128(v, 14)); }
  ZADSPLASH_SSE2_TARGET static __m128i Rotate2(__m128i v) { return _mm_or_si128(_mm_srli_si128(v, 4), _mm_slli_si128(v, 12)); }
  ZADSPLASH_SSE2_TARGET static __m128i Unrotate1(__m128i v) { return _mm_or_si128(_mm_slli_si128(v, 2), _mm_srli_si128(v, 14)); }
  ZADSPLASH_SSE2_TARGET static __m128i Unrotate2(__m128i v) { return _mm_or_si128(_mm_slli_si128(v, 4), _mm_srli_si128(v, 12)); }
};

// t(v × M / 65536) with the sign of v, where sign is v's sign mask and magnitude |v|:
// for |v| <= 128 the multipliers below give exactly the truncated fractions.
ZADSPLASH_SSE2_TARGET inline __m128i SignedFraction(__m128i magnitude, __m128i sign, __m128i multiplier) {
  const __m128i q = _mm_mulhi_epu16(magnitude, multiplier);
  return _mm_sub_epi16(_mm_xor_si128(q, sign), sign);
}

// The lanes of a under mask first, of b under second and of c under third, merged.
ZADSPLASH_SSE2_TARGET inline __m128i Merge(__m128i a, __m128i b, __m128i c, __m128i first, __m128i second,
                                           __m128i third) {
  return _mm_or_si128(_mm_or_si128(_mm_and_si128(a, first), _mm_and_si128(b, second)), _mm_and_si128(c, third));
}

ZADSPLASH_SSE2_TARGET void YCbCrEightToRgb(uint8_t* pixels) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lanes036 = _mm_setr_epi16(-1, 0, 0, -1, 0, 0, -1, 0);
  const __m128i lanes147 = _mm_setr_epi16(0, -1, 0, 0, -1, 0, 0, -1);
  const __m128i lanes25 = _mm_setr_epi16(0, 0, -1, 0, 0, -1, 0, 0);
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
  const __m128i high = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels + 16));
  const __m128i a = _mm_unpacklo_epi8(low, zero);
  const __m128i b = _mm_unpackhi_epi8(low, zero);
  const __m128i c = _mm_unpacklo_epi8(high, zero);
  const __m128i y = Merge(a, b, c, lanes036, lanes147, lanes25);
  const __m128i bias = _mm_set1_epi16(128);
  const __m128i e = _mm_sub_epi16(YccLanes::Rotate1(Merge(a, b, c, lanes147, lanes25, lanes036)), bias);  // Cb - 128
  const __m128i d = _mm_sub_epi16(YccLanes::Rotate2(Merge(a, b, c, lanes25, lanes036, lanes147)), bias);  // Cr - 128
  const __m128i signE = _mm_srai_epi16(e, 15), signD = _mm_srai_epi16(d, 15);
  const __m128i magnitudeE = _mm_sub_epi16(_mm_xor_si128(e, signE), signE);
  const __m128i magnitudeD = _mm_sub_epi16(_mm_xor_si128(d, signD), signD);
  // 0.4, 0.344, 0.714 and 0.77 of 65536, rounded up.
  const __m128i red = _mm_add_epi16(_mm_add_epi16(y, d), SignedFraction(magnitudeD, signD, _mm_set1_epi16(26215)));
  const __m128i green = _mm_sub_epi16(
      _mm_sub_epi16(_mm_sub_epi16(y, SignedFraction(magnitudeE, signE, _mm_set1_epi16(22545))),
                    SignedFraction(magnitudeD, signD, _mm_set1_epi16(static_cast<int16_t>(46793)))),
      _mm_set1_epi16(1));
  const __m128i blue = _mm_add_epi16(_mm_add_epi16(y, e),
                                     SignedFraction(magnitudeE, signE, _mm_set1_epi16(static_cast<int16_t>(50463))));
  const __m128i g = YccLanes::Unrotate1(green);
  const __m128i bl = YccLanes::Unrotate2(blue);
  // The saturating packs clamp to 0..255.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels),
                   _mm_packus_epi16(Merge(red, g, bl, lanes036, lanes147, lanes25), Merge(red, g, bl, lanes147, lanes25, lanes036)));
  const __m128i last = Merge(red, g, bl, lanes25, lanes036, lanes147);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(pixels + 16), _mm_packus_epi16(last, last));
}

}  // namespace

// The same integer arithmetic as the plain YCbCrToRgb (decoders/jpeg_converter.cpp),
// eight pixels at a time.
ZADSPLASH_SSE2_ENTRY uint32_t YCbCrEightsToRgb(uint8_t* row, uint32_t width) {
  uint32_t x = 0;
  for (; x + 8 <= width; x += 8) YCbCrEightToRgb(row + 3 * static_cast<size_t>(x));
  return x;
}

}  // namespace sse2
}  // namespace zad
#endif
