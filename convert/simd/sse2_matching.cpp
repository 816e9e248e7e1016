#include "convert/simd/sse2_kernels.h"

#if ZADSPLASH_SSE2_KERNELS
#include <emmintrin.h>

#include <cstddef>
#include <cstring>

#include "convert/cube_cells.h"
#include "convert/ditherer.h"
#include "convert/grid_rows.h"
#include "convert/colour_mapper.h"

namespace zad {
namespace sse2 {
namespace {

// The squared distances of four colours from their differences, 16-bit lanes red,
// green, blue, 0 per colour: the first two colours in low, the other two in high. Each
// colour's red² + green² and blue² lie side by side after the multiply-add; they are
// gathered into two vectors and added.
ZADSPLASH_SSE2_TARGET inline __m128i SquaredDistances(__m128i low, __m128i high) {
  const __m128 squaresLow = _mm_castsi128_ps(_mm_madd_epi16(low, low));
  const __m128 squaresHigh = _mm_castsi128_ps(_mm_madd_epi16(high, high));
  return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(squaresLow, squaresHigh, _MM_SHUFFLE(2, 0, 2, 0))),
                       _mm_castps_si128(_mm_shuffle_ps(squaresLow, squaresHigh, _MM_SHUFFLE(3, 1, 3, 1))));
}

// Keeps, lane by lane, the other key and entry where that key is less.
ZADSPLASH_SSE2_TARGET inline void KeepLess(__m128i otherKey, __m128i otherEntry, __m128i& bestKey, __m128i& bestEntry) {
  const __m128i less = _mm_cmplt_epi32(otherKey, bestKey);
  bestKey = _mm_or_si128(_mm_and_si128(less, otherKey), _mm_andnot_si128(less, bestKey));
  bestEntry = _mm_or_si128(_mm_and_si128(less, otherEntry), _mm_andnot_si128(less, bestEntry));
}

// The nearest of a stored candidate list (whole groups of four packed entries, in
// palette order) to a colour held as 16-bit lanes red, green, blue, 0, twice. Each
// candidate's key is its squared distance above its index, so the least key is the
// nearest entry and, among equally near ones, the first.
ZADSPLASH_SSE2_TARGET inline uint32_t NearestStored(const uint32_t* list, uint32_t count, __m128i colour) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i colourBytes = _mm_set1_epi32(0x00FFFFFF);
  __m128i bestKey = _mm_set1_epi32(0x7FFFFFFF);
  __m128i bestEntry = zero;
  for (uint32_t k = 0; k < count; k += NearestColourGrid::StoredGroup) {
    const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(list + k));
    const __m128i rgb = _mm_and_si128(four, colourBytes);
    const __m128i low = _mm_sub_epi16(_mm_unpacklo_epi8(rgb, zero), colour);   // candidates 0 and 1
    const __m128i high = _mm_sub_epi16(_mm_unpackhi_epi8(rgb, zero), colour);  // candidates 2 and 3
    const __m128i distance = SquaredDistances(low, high);
    const __m128i key = _mm_or_si128(_mm_slli_epi32(distance, 8), _mm_srli_epi32(four, 24));
    KeepLess(key, four, bestKey, bestEntry);
  }
  // The least of the four lanes: halves against each other, then neighbours.
  KeepLess(_mm_shuffle_epi32(bestKey, _MM_SHUFFLE(1, 0, 3, 2)), _mm_shuffle_epi32(bestEntry, _MM_SHUFFLE(1, 0, 3, 2)),
           bestKey, bestEntry);
  KeepLess(_mm_shuffle_epi32(bestKey, _MM_SHUFFLE(2, 3, 0, 1)), _mm_shuffle_epi32(bestEntry, _MM_SHUFFLE(2, 3, 0, 1)),
           bestKey, bestEntry);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(bestEntry));
}

// The packed entries nearest to pixels x and x + 1 in lanes 0 and 2, from their cells'
// in-place candidates; a pixel whose cell is stored is listed instead (its lane is then
// meaningless). Reads four bytes at each pixel, one past its colour.
ZADSPLASH_SSE2_TARGET inline __m128i NearerOfPair(const uint8_t* source, uint32_t x, const void* cells, uint32_t* stored,
                            uint32_t& listed) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i colourBytes = _mm_set1_epi32(0x00FFFFFF);
  uint32_t first, second;
  std::memcpy(&first, source + 3 * static_cast<size_t>(x), 4);
  std::memcpy(&second, source + 3 * static_cast<size_t>(x) + 3, 4);
  const uint32_t* cellFirst = NearestColourGrid::CellWordsIn(cells, first);
  const uint32_t* cellSecond = NearestColourGrid::CellWordsIn(cells, second);
  stored[listed] = x;
  listed += cellFirst[0] > cellFirst[1] ? 1 : 0;
  stored[listed] = x + 1;
  listed += cellSecond[0] > cellSecond[1] ? 1 : 0;
  // Lanes: the first pixel's two candidates, then the second's; each colour twice.
  const __m128i candidates = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cellFirst)),
                                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cellSecond)));
  const __m128i colours = _mm_and_si128(
      _mm_shuffle_epi32(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(first)),
                                           _mm_cvtsi32_si128(static_cast<int>(second))),
                        _MM_SHUFFLE(1, 1, 0, 0)),
      colourBytes);
  const __m128i entries = _mm_and_si128(candidates, colourBytes);
  const __m128i low = _mm_sub_epi16(_mm_unpacklo_epi8(colours, zero), _mm_unpacklo_epi8(entries, zero));
  const __m128i high = _mm_sub_epi16(_mm_unpackhi_epi8(colours, zero), _mm_unpackhi_epi8(entries, zero));
  const __m128i distances = SquaredDistances(low, high);
  // The second candidate wins only when strictly nearer (it comes later in the table).
  const __m128i later = _mm_cmpgt_epi32(distances, _mm_shuffle_epi32(distances, _MM_SHUFFLE(2, 3, 0, 1)));
  const __m128i swapped = _mm_shuffle_epi32(candidates, _MM_SHUFFLE(2, 3, 0, 1));
  return _mm_xor_si128(candidates, _mm_and_si128(_mm_xor_si128(candidates, swapped), later));
}

// Pixels x to x + 7 into target bytes x to x + 7.
ZADSPLASH_SSE2_TARGET inline void NearerOfEight(const uint8_t* source, uint8_t* target, uint32_t x, const void* cells, uint32_t* stored,
                          uint32_t& listed) {
  const __m128 a = _mm_castsi128_ps(NearerOfPair(source, x, cells, stored, listed));
  const __m128 b = _mm_castsi128_ps(NearerOfPair(source, x + 2, cells, stored, listed));
  const __m128 c = _mm_castsi128_ps(NearerOfPair(source, x + 4, cells, stored, listed));
  const __m128 d = _mm_castsi128_ps(NearerOfPair(source, x + 6, cells, stored, listed));
  const __m128i first = _mm_srli_epi32(_mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))), 24);
  const __m128i second = _mm_srli_epi32(_mm_castps_si128(_mm_shuffle_ps(c, d, _MM_SHUFFLE(2, 0, 2, 0))), 24);
  const __m128i words = _mm_packs_epi32(first, second);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(target + x), _mm_packus_epi16(words, words));
}

// An error cell is the low 64 bits of a vector; what the upper lanes hold is never stored.
ZADSPLASH_SSE2_TARGET inline __m128i LoadCell(const int16_t* cell) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cell));
}
ZADSPLASH_SSE2_TARGET inline void StoreCell(int16_t* cell, __m128i value) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(cell), value);
}

}  // namespace

ZADSPLASH_SSE2_ENTRY void MatchRgbRow(const uint8_t* source, uint8_t* target, uint32_t count,
                                       const NearestColourGrid& grid) {
  const void* const cells = grid.CellTable();
  uint32_t stored[MatchBatch];
  for (uint32_t start = 0; start < count; start += MatchBatch) {
    const uint32_t end = count < start + MatchBatch ? count : start + MatchBatch;
    uint32_t listed = 0;
    uint32_t x = start;
    // Groups of eight read a byte past their last pixel, which must lie inside the row.
    for (; x + 8 <= end && x + 8 < count; x += 8) NearerOfEight(source, target, x, cells, stored, listed);
    for (; x < end; ++x) MatchInPlace(source, target, x, cells, stored, listed);
    for (uint32_t k = 0; k < listed; ++k) {
      const uint32_t colour = RgbAt(source, stored[k]);
      uint32_t candidates = 0;
      const uint32_t* list = grid.StoredList(NearestColourGrid::CellWordsIn(cells, colour), candidates);
      if (candidates != 0) {
        const __m128i twice = _mm_unpacklo_epi8(_mm_shuffle_epi32(_mm_cvtsi32_si128(static_cast<int>(colour)), 0),
                                                _mm_setzero_si128());
        target[stored[k]] = static_cast<uint8_t>(NearestStored(list, candidates, twice) >> 24);
      } else {
        target[stored[k]] = grid.Nearest(static_cast<int32_t>(colour & 0xFF),
                                         static_cast<int32_t>((colour >> 8) & 0xFF), static_cast<int32_t>(colour >> 16));
      }
    }
  }
}

// The nearest cube colour of a colour held as 16-bit lanes (CubeCells): each lane
// rounded to its level, (value + 25) / 51 taken as (value + 25) × 1286 / 65536, which is
// exact for every sum up to 280 (the rounding errs by under 0.012, and a quotient comes
// no nearer than 1/51 below a whole number). A lane of 0 stays 0.
ZADSPLASH_SSE2_TARGET inline __m128i CubeLevels(__m128i colour) {
  static_assert(CubeCells::LevelStep == 51, "the reciprocal is that of the cube's level step");
  return _mm_mulhi_epu16(_mm_add_epi16(colour, _mm_set1_epi16(CubeCells::LevelStep / 2)), _mm_set1_epi16(1286));
}

namespace {

// The diffusion over the system palette's tables (DitherSystemRowPlain, whose steps it
// takes: the chain from one pixel's error to the next stays in general registers, where
// an addition takes one cycle and a vector one two on some processors), with the shares
// of the next row's cells side by side in one vector as below.
ZADSPLASH_SSE2_TARGET uint32_t DitherSystemRow(ColourMapper& mapper, uint32_t width, bool leftToRight,
                                              const uint32_t* packed, int16_t* current, int16_t* next,
                                              uint8_t* target, const NearestColourGrid& grid) {
  const SystemNearest::Tables tables = grid.System().Lookup();
  const __m128i zero = _mm_setzero_si128();
  const ptrdiff_t direction = leftToRight ? 1 : -1;
  const ptrdiff_t step = direction * CellWords;
  ptrdiff_t x = leftToRight ? 0 : static_cast<ptrdiff_t>(width) - 1;
  int16_t* ownCurrent = current + (x + 1) * CellWords;
  int16_t* ownNext = next + (x + 1) * CellWords;
  diffusion::Pending pending{ownCurrent[0], ownCurrent[1], ownCurrent[2]};
  __m128i below = zero, behind = zero;
  for (uint32_t n = 0; n < width; ++n, x += direction, ownCurrent += step, ownNext += step) {
    const uint32_t colour = packed[x];
    int16_t* const ahead = ownCurrent + step;
    if (colour == TransparentMark) {
      mapper.WriteTransparent(target, static_cast<uint32_t>(x));
      StoreCell(ownNext - step, behind);
      behind = below;
      below = zero;
      pending = diffusion::Pending{ahead[0], ahead[1], ahead[2]};
      continue;
    }
    const SystemNearest::Match match = diffusion::DiffuseSystemPixel(tables, grid, colour, ahead, target[x], pending);
    // The shares, as in Spread: d × weight units, and the cells cleared where d = 0.
    const __m128i d = _mm_insert_epi16(
        _mm_insert_epi16(_mm_cvtsi32_si128(static_cast<int>(match.red) & 0xFFFF), static_cast<int>(match.green), 1),
        static_cast<int>(match.blue), 2);
    const __m128i exact = _mm_cmpeq_epi16(d, zero);
    const __m128i quad = _mm_slli_epi16(d, 2);
    StoreCell(ownNext - step, _mm_add_epi16(_mm_andnot_si128(exact, behind), _mm_sub_epi16(quad, d)));
    behind = _mm_add_epi16(_mm_andnot_si128(exact, below), _mm_add_epi16(quad, d));
    below = d;
  }
  // The last two cells, under the last pixel and ahead of it.
  StoreCell(ownNext - step, behind);
  StoreCell(ownNext, below);
  return LastOpaqueEntry(grid.System(), width, leftToRight, packed, target);
}

}  // namespace

// The plain diffusion (DitherGridRowPlain) for the 8-bit palette writer over the grid, with the three channels of
// a pixel side by side in one vector (lanes red, green, blue and an unused lane that
// stays 0) and the error cells read and written a cell at a time. Every step is the
// integer arithmetic of the plain diffusion, lane by lane. A colour whose cell the cube
// answers (CubeCells) is matched by rounding each channel to the cube's levels, the
// shortest road from one pixel's error to the next; any other among its cell's two
// candidates without a branch, or from the cell's stored list. Gives the packed entry of
// the last opaque pixel, or NoEntry when there was none.
ZADSPLASH_SSE2_ENTRY uint32_t DitherGridRow(ColourMapper& mapper, uint32_t width, bool leftToRight,
                                             const uint32_t* packed, int16_t* current, int16_t* next, uint8_t* target, const NearestColourGrid& grid) {
  if (grid.System().Active()) return DitherSystemRow(mapper, width, leftToRight, packed, current, next, target, grid);
  const void* const cells = grid.CellTable();
  const CubeCells& cube = grid.Cube();
  const uint32_t* const cubeEntries = cube.Entries();
  const __m128i zero = _mm_setzero_si128();
  const __m128i colourBytes = _mm_set1_epi32(0x00FFFFFF);
  const __m128i levelStep = _mm_set1_epi16(CubeCells::LevelStep);
  // Levels to the cube colour's number, red + 6 green + 36 blue, in two 32-bit lanes.
  const __m128i cubeWeights = _mm_set_epi16(0, 0, 0, 0, 0, CubeCells::Levels * CubeCells::Levels, CubeCells::Levels, 1);
  const ptrdiff_t direction = leftToRight ? 1 : -1;
  const ptrdiff_t step = direction * CellWords;
  ptrdiff_t x = leftToRight ? 0 : static_cast<ptrdiff_t>(width) - 1;
  // The pixel's own cell x + 1 on both rows; ahead of it is own + step.
  int16_t* ownCurrent = current + (x + 1) * CellWords;
  int16_t* ownNext = next + (x + 1) * CellWords;
  __m128i pending = LoadCell(ownCurrent);
  __m128i below = zero, behind = zero;
  uint32_t last = NoEntry;
  for (uint32_t n = 0; n < width; ++n, x += direction, ownCurrent += step, ownNext += step) {
    const uint32_t colour = packed[x];
    if (colour == TransparentMark) {
      mapper.WriteTransparent(target, static_cast<uint32_t>(x));
      StoreCell(ownNext - step, behind);
      behind = below;
      below = zero;
      pending = LoadCell(ownCurrent + step);
      continue;
    }
    // Source plus pending error truncated toward zero (a negative error is biased by
    // 15 units before the shift), then clamped by the saturating pack.
    const __m128i source = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(colour)), zero);
    const __m128i bias = _mm_srli_epi16(_mm_srai_epi16(pending, 15), 12);
    const __m128i sum = _mm_add_epi16(source, _mm_srai_epi16(_mm_add_epi16(pending, bias), 4));
    const __m128i bytes = _mm_packus_epi16(sum, sum);
    const uint32_t clamped = static_cast<uint32_t>(_mm_cvtsi128_si32(bytes));
    // The clamped colour twice, in 16-bit lanes 0 to 3 and 4 to 7.
    const __m128i twice = _mm_shuffle_epi32(_mm_unpacklo_epi8(bytes, zero), _MM_SHUFFLE(1, 0, 1, 0));
    const uint32_t cellNumber = NearestColourGrid::CellNumber(clamped);
    const uint32_t* cell = NearestColourGrid::CellWordsAt(cells, cellNumber);
    __m128i difference;  // clamped minus the matched entry, 16-bit lanes 0 to 3
    uint32_t entry;
    if (cube.Holds(cellNumber)) {
      const __m128i levels = CubeLevels(twice);
      difference = _mm_sub_epi16(twice, _mm_mullo_epi16(levels, levelStep));
      const __m128i weighted = _mm_madd_epi16(levels, cubeWeights);
      entry = cubeEntries[_mm_cvtsi128_si32(_mm_add_epi32(weighted, _mm_shuffle_epi32(weighted, _MM_SHUFFLE(1, 1, 1, 1))))];
    } else if (cell[0] <= cell[1]) {
      // Both candidates at once: lanes 0 to 3 against the first, 4 to 7 against the
      // second. The second wins only when strictly nearer (it comes later in the table).
      const __m128i candidates = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cell));
      const __m128i both = _mm_sub_epi16(twice, _mm_unpacklo_epi8(_mm_and_si128(candidates, colourBytes), zero));
      const __m128i squares = _mm_madd_epi16(both, both);
      const __m128i distances = _mm_add_epi32(squares, _mm_shuffle_epi32(squares, _MM_SHUFFLE(2, 3, 0, 1)));
      const __m128i second = _mm_cmpgt_epi32(distances, _mm_shuffle_epi32(distances, _MM_SHUFFLE(1, 0, 3, 2)));
      const __m128i swapped = _mm_shuffle_epi32(both, _MM_SHUFFLE(1, 0, 3, 2));
      difference = _mm_xor_si128(both, _mm_and_si128(_mm_xor_si128(both, swapped), second));
      entry = cell[_mm_cvtsi128_si32(second) & 1];
    } else {
      uint32_t count = 0;
      const uint32_t* list = grid.StoredList(cell, count);
      entry = count != 0 ? NearestStored(list, count, twice)
                         : grid.NearestEntryIn(cells, static_cast<int32_t>(clamped & 0xFF),
                                               static_cast<int32_t>((clamped >> 8) & 0xFF), static_cast<int32_t>(clamped >> 16));
      difference = _mm_sub_epi16(twice, _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(entry & 0x00FFFFFF)), zero));
    }
    target[x] = static_cast<uint8_t>(entry >> 24);
    last = entry;
    // The shares, as in Spread: d × weight units, and the cells cleared where d = 0.
    const __m128i d = difference;
    const __m128i exact = _mm_cmpeq_epi16(d, zero);
    const __m128i quad = _mm_slli_epi16(d, 2);
    pending = _mm_add_epi16(_mm_andnot_si128(exact, LoadCell(ownCurrent + step)), _mm_sub_epi16(_mm_slli_epi16(d, 3), d));
    StoreCell(ownCurrent + step, pending);
    StoreCell(ownNext - step, _mm_add_epi16(_mm_andnot_si128(exact, behind), _mm_sub_epi16(quad, d)));
    behind = _mm_add_epi16(_mm_andnot_si128(exact, below), _mm_add_epi16(quad, d));
    below = d;
  }
  // The last two cells, under the last pixel and ahead of it.
  StoreCell(ownNext - step, behind);
  StoreCell(ownNext, below);
  return last;
}

}  // namespace sse2
}  // namespace zad
#endif
