#include "convert/palette_matching.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/image_converter.h"
#include "convert/pixel_access.h"
#include "convert/shared_grid.h"

namespace zad {
namespace {

// Target depth implied by a palette's colour count; every other count means 8 bits.
int32_t DepthForCount(int32_t count) {
  switch (count) {
    case 2: return 1;
    case 4: return 2;
    case 16: return 4;
    case 650: return 16;
    case 1600: return 24;
    case 3200: return 32;
    default: return 8;
  }
}

// Errors are scaled by 1024 so that diffusion needs no floating point. The error of a
// channel is its difference d times 1024, and each share, (d × 1024 × weight) / 16, is
// exactly d × 64 × weight: all shares, and the cells that sum them, are whole multiples
// of 64, so the cells hold them in units of 64 and the scale becomes 16 units. A cell
// sums at most the 1, 5, 3 and 7 sixteenths of four differences of at most 255, so
// every value stays within 16 × 255 = 4080 units and fits 16 bits.
constexpr int32_t ErrorScale = 1024 / 64;

// A packed row colour that marks a transparent pixel (no colour has bit 24).
constexpr uint32_t TransparentMark = 1u << 24;
// A packed entry that no match gives (its index would be 255 with a white colour).
constexpr uint32_t StoredMark = 0xFFFFFFFFu;

// Words per error cell: red, green, blue and one kept at 0.
constexpr ptrdiff_t CellWords = 4;

// One channel of the interleaved error cells.
struct ChannelView {
  int16_t* words;
  int16_t& operator[](ptrdiff_t cell) const { return words[cell * CellWords]; }
};

// One channel's shares of a pixel's error (see DitherPixels): ahead on this row (the
// next pixel's pending error), and the three cells of the next row.
inline void Spread(int32_t difference, int16_t& ahead, int16_t& behindStore, int32_t& pending, int32_t& below,
                   int32_t& behind) {
  const int32_t unit = difference;  // d × 64 in units of 64
  const int32_t keep = difference != 0 ? -1 : 0;
  pending = (ahead & keep) + unit * 7;
  ahead = static_cast<int16_t>(pending);
  behindStore = static_cast<int16_t>((behind & keep) + unit * 3);
  behind = (below & keep) + unit * 5;
  below = unit;
}

// The transparency decision, in its order: the key index on the raw value, then alpha
// below 128, then the key colour. When the answer is false, colour holds the pixel's
// colour (the index test alone does not read it).
bool IsTransparent(const ImageConverter& converter, const uint8_t* row, uint32_t x,
                   ColourRecord& colour) {
  const uint32_t mode = converter.Mode();
  const ColourRecord& key = converter.TransparentKey();
  if ((mode & IndexKey) != 0 && (converter.ReadRaw(row, x) & 0xFF) == static_cast<uint32_t>(key.red)) {
    return true;
  }
  converter.ReadColour(row, x, colour);
  if ((mode & AlphaKey) != 0 && colour.alpha < 128) return true;
  // An alpha of 128 or more makes the pixel opaque without consulting the colour key.
  if ((mode & AlphaKey) != 0) return false;
  return (mode & ColourKey) != 0 && colour.red == key.red && colour.green == key.green &&
         colour.blue == key.blue;
}

// ---- Plain matching of 24-bit rows over the grid ---------------------------------

// Pixels per batch of MatchRgbPixels. The pixels of a batch whose cells keep their
// candidates in the shared store are listed and matched after it, so that the loop over
// the batch has no branch on the kind of cell.
constexpr uint32_t MatchBatch = 256;

// Pixel x of a 24-bit row, packed red | green << 8 | blue << 16.
inline uint32_t RgbAt(const uint8_t* source, uint32_t x) {
  const uint8_t* pixel = source + 3 * static_cast<size_t>(x);
  return pixel[0] | static_cast<uint32_t>(pixel[1]) << 8 | static_cast<uint32_t>(pixel[2]) << 16;
}

// The nearer of a cell's two in-place candidates (CellWordsIn) to a packed colour; the
// later one only when strictly nearer, as the linear search decides.
inline uint32_t NearerInPlace(const uint32_t* cell, uint32_t colour) {
  auto distance = [colour](uint32_t entry) {
    const int32_t dr = static_cast<int32_t>(colour & 0xFF) - static_cast<int32_t>(entry & 0xFF);
    const int32_t dg = static_cast<int32_t>((colour >> 8) & 0xFF) - static_cast<int32_t>((entry >> 8) & 0xFF);
    const int32_t db = static_cast<int32_t>((colour >> 16) & 0xFF) - static_cast<int32_t>((entry >> 16) & 0xFF);
    return dr * dr + dg * dg + db * db;
  };
  return distance(cell[1]) < distance(cell[0]) ? cell[1] : cell[0];
}

#if defined(__SSE2__)
// The squared distances of four colours from their differences, 16-bit lanes red,
// green, blue, 0 per colour: the first two colours in low, the other two in high. Each
// colour's red² + green² and blue² lie side by side after the multiply-add; they are
// gathered into two vectors and added.
inline __m128i SquaredDistances(__m128i low, __m128i high) {
  const __m128 squaresLow = _mm_castsi128_ps(_mm_madd_epi16(low, low));
  const __m128 squaresHigh = _mm_castsi128_ps(_mm_madd_epi16(high, high));
  return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(squaresLow, squaresHigh, _MM_SHUFFLE(2, 0, 2, 0))),
                       _mm_castps_si128(_mm_shuffle_ps(squaresLow, squaresHigh, _MM_SHUFFLE(3, 1, 3, 1))));
}

// The nearest of a stored candidate list (whole groups of four packed entries, in
// palette order) to a colour held as 16-bit lanes red, green, blue, 0, twice. Each
// candidate's key is its squared distance above its index, so the least key is the
// nearest entry and, among equally near ones, the first.
inline uint32_t NearestStored(const uint32_t* list, uint32_t count, __m128i colour) {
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
    const __m128i less = _mm_cmplt_epi32(key, bestKey);
    bestKey = _mm_or_si128(_mm_and_si128(less, key), _mm_andnot_si128(less, bestKey));
    bestEntry = _mm_or_si128(_mm_and_si128(less, four), _mm_andnot_si128(less, bestEntry));
  }
  // The least of the four lanes: halves against each other, then neighbours.
  auto keepLess = [&bestKey, &bestEntry](__m128i otherKey, __m128i otherEntry) {
    const __m128i less = _mm_cmplt_epi32(otherKey, bestKey);
    bestKey = _mm_or_si128(_mm_and_si128(less, otherKey), _mm_andnot_si128(less, bestKey));
    bestEntry = _mm_or_si128(_mm_and_si128(less, otherEntry), _mm_andnot_si128(less, bestEntry));
  };
  keepLess(_mm_shuffle_epi32(bestKey, _MM_SHUFFLE(1, 0, 3, 2)), _mm_shuffle_epi32(bestEntry, _MM_SHUFFLE(1, 0, 3, 2)));
  keepLess(_mm_shuffle_epi32(bestKey, _MM_SHUFFLE(2, 3, 0, 1)), _mm_shuffle_epi32(bestEntry, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(bestEntry));
}

// The packed entries nearest to pixels x and x + 1 in lanes 0 and 2, from their cells'
// in-place candidates; a pixel whose cell is stored is listed instead (its lane is then
// meaningless). Reads four bytes at each pixel, one past its colour.
inline __m128i NearerOfPair(const uint8_t* source, uint32_t x, const void* cells, uint32_t* stored,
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
inline void NearerOfEight(const uint8_t* source, uint8_t* target, uint32_t x, const void* cells, uint32_t* stored,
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
#endif

// Every pixel of a 24-bit row (count pixels) as the index byte of its nearest entry.
void MatchRgbPixels(const uint8_t* source, uint8_t* target, uint32_t count, const NearestColourGrid& grid) {
  const void* const cells = grid.CellTable();
  uint32_t stored[MatchBatch];
  for (uint32_t start = 0; start < count; start += MatchBatch) {
    const uint32_t end = std::min(count, start + MatchBatch);
    uint32_t listed = 0;
    uint32_t x = start;
#if defined(__SSE2__)
    // Groups of eight read a byte past their last pixel, which must lie inside the row.
    for (; x + 8 <= end && x + 8 < count; x += 8) NearerOfEight(source, target, x, cells, stored, listed);
#endif
    for (; x < end; ++x) {
      const uint32_t colour = RgbAt(source, x);
      const uint32_t* cell = NearestColourGrid::CellWordsIn(cells, colour);
      stored[listed] = x;
      listed += cell[0] > cell[1] ? 1 : 0;
      target[x] = static_cast<uint8_t>(NearerInPlace(cell, colour) >> 24);
    }
    for (uint32_t k = 0; k < listed; ++k) {
      const uint32_t colour = RgbAt(source, stored[k]);
#if defined(__SSE2__)
      uint32_t candidates = 0;
      const uint32_t* list = grid.StoredList(NearestColourGrid::CellWordsIn(cells, colour), candidates);
      if (candidates != 0) {
        const __m128i twice = _mm_unpacklo_epi8(_mm_shuffle_epi32(_mm_cvtsi32_si128(static_cast<int>(colour)), 0),
                                                _mm_setzero_si128());
        target[stored[k]] = static_cast<uint8_t>(NearestStored(list, candidates, twice) >> 24);
        continue;
      }
#endif
      target[stored[k]] = grid.Nearest(static_cast<int32_t>(colour & 0xFF), static_cast<int32_t>((colour >> 8) & 0xFF),
                                       static_cast<int32_t>(colour >> 16));
    }
  }
}

#if defined(__SSE2__)
// DitherPixels for the 8-bit palette writer over the grid, with the three channels of
// a pixel side by side in one vector (lanes red, green, blue and an unused lane that
// stays 0) and the error cells read and written a cell at a time. Every step is the
// integer arithmetic of DitherPixels, lane by lane; the pixel's colour is matched among
// a cell's two candidates without a branch. Gives the packed entry of the last opaque
// pixel, or StoredMark when there was none.
uint32_t DitherGridPixels(ImageConverter& converter, uint32_t width, bool leftToRight, const uint32_t* packed,
                          int16_t* current, int16_t* next, uint8_t* target, const NearestColourGrid& grid) {
  const void* const cells = grid.CellTable();
  const __m128i zero = _mm_setzero_si128();
  const __m128i colourBytes = _mm_set1_epi32(0x00FFFFFF);
  // A cell is the low 64 bits of a vector; what the upper lanes hold is never stored.
  auto load = [](const int16_t* cell) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cell)); };
  auto store = [](int16_t* cell, __m128i value) { _mm_storel_epi64(reinterpret_cast<__m128i*>(cell), value); };
  const ptrdiff_t direction = leftToRight ? 1 : -1;
  const ptrdiff_t step = direction * CellWords;
  ptrdiff_t x = leftToRight ? 0 : static_cast<ptrdiff_t>(width) - 1;
  // The pixel's own cell x + 1 on both rows; ahead of it is own + step.
  int16_t* ownCurrent = current + (x + 1) * CellWords;
  int16_t* ownNext = next + (x + 1) * CellWords;
  __m128i pending = load(ownCurrent);
  __m128i below = zero, behind = zero;
  uint32_t last = StoredMark;
  for (uint32_t n = 0; n < width; ++n, x += direction, ownCurrent += step, ownNext += step) {
    const uint32_t colour = packed[x];
    if (colour == TransparentMark) {
      converter.WriteTransparent(target, static_cast<uint32_t>(x));
      store(ownNext - step, behind);
      behind = below;
      below = zero;
      pending = load(ownCurrent + step);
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
    const uint32_t* cell = NearestColourGrid::CellWordsIn(cells, clamped);
    __m128i difference;  // clamped minus the matched entry, 16-bit lanes 0 to 3
    uint32_t entry;
    if (cell[0] <= cell[1]) {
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
    pending = _mm_add_epi16(_mm_andnot_si128(exact, load(ownCurrent + step)), _mm_sub_epi16(_mm_slli_epi16(d, 3), d));
    store(ownCurrent + step, pending);
    store(ownNext - step, _mm_add_epi16(_mm_andnot_si128(exact, behind), _mm_sub_epi16(quad, d)));
    behind = _mm_add_epi16(_mm_andnot_si128(exact, below), _mm_add_epi16(quad, d));
    below = d;
  }
  // The last two cells, under the last pixel and ahead of it.
  store(ownNext - step, behind);
  store(ownNext, below);
  return last;
}
#endif

}  // namespace

uint8_t NearestPaletteIndex(const uint8_t* palette, int32_t count, int32_t red, int32_t green,
                            int32_t blue) {
  int32_t bestIndex = 0;
  int32_t bestDistance = 2000000000;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* entry = palette + 3 * i;
    const int32_t dr = red - entry[0];
    const int32_t dg = green - entry[1];
    const int32_t db = blue - entry[2];
    const int32_t distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {  // strictly: equal entries keep the earlier one
      bestIndex = i;
      bestDistance = distance;
      if (distance == 0) break;
    }
  }
  return static_cast<uint8_t>(bestIndex);
}

void ImageConverter::SetPalette(const uint8_t* palette, int32_t count, int32_t /*unused*/) {
  targetPalette_ = palette;
  paletteCount_ = count;
  nearestColours_ = nullptr;
  gridPending_ = palette != nullptr && count > 0;
  SetTargetDepth(DepthForCount(count));
}

void ImageConverter::SetTransparentColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  transparentKey_.red = red;
  transparentKey_.green = green;
  transparentKey_.blue = blue;
  transparentKey_.alpha = alpha;
  mode_ = (mode_ & ~static_cast<uint32_t>(IndexKey)) | ColourKey;
  // Packed rows cannot hold the marker: switch to one byte per pixel.
  if (targetDepth_ < 8) SetTargetDepth(targetDepth_);
}

void ImageConverter::SetTransparentIndex(uint8_t index) {
  transparentKey_.red = index;
  mode_ = (mode_ & ~static_cast<uint32_t>(ColourKey)) | IndexKey;
  if (targetDepth_ < 8) SetTargetDepth(targetDepth_);
}

void ImageConverter::TakeGrid() {
  gridPending_ = false;
  nearestColours_ = SharedNearestColourGrid(targetPalette_, paletteCount_);
}

uint8_t ImageConverter::MatchWithoutGrid(const ColourRecord& colour) {
  // A palette without entries is treated like no palette: nothing is read from it.
  if (targetPalette_ == nullptr || paletteCount_ <= 0) return 0;
  if (gridPending_) {
    TakeGrid();
    if (nearestColours_ != nullptr) return MatchColour(colour);
  }
  // The grid covers the colour cube only; colours outside it (no reader produces them,
  // and the dithering clamps) are searched in full. An index is one byte, so only the
  // first 256 entries of a larger table can be named.
  const int32_t count = std::min(paletteCount_, MaxPaletteEntries);
  const uint8_t index = NearestPaletteIndex(targetPalette_, count, colour.red, colour.green, colour.blue);
  if (dithering_) {
    const uint8_t* entry = targetPalette_ + 3 * index;
    lastWritten_.red = entry[0];
    lastWritten_.green = entry[1];
    lastWritten_.blue = entry[2];
  }
  return index;
}

void ImageConverter::ConvertRow(const uint8_t* source, uint8_t* target, uint32_t count) {
  // Opaque 24-bit rows into the 8-bit palette writer: the bytes are read and matched
  // over the grid here, without a call per pixel.
  if ((mode_ & TransparencyBits) == 0 && PixelAccess::WritesIndexBytes(*this) && PixelAccess::ReadsRgbBytes(*this)) {
    if (gridPending_) TakeGrid();
    if (nearestColours_ != nullptr) {
      MatchRgbPixels(source, target, count, *nearestColours_);
      if (dithering_ && count > 0) {
        const uint8_t* last = source + 3 * static_cast<size_t>(count - 1);
        const uint32_t entry = nearestColours_->NearestEntry(last[0], last[1], last[2]);
        lastWritten_.red = static_cast<int32_t>(entry & 0xFF);
        lastWritten_.green = static_cast<int32_t>((entry >> 8) & 0xFF);
        lastWritten_.blue = static_cast<int32_t>((entry >> 16) & 0xFF);
      }
      return;
    }
  }
  ColourRecord colour;
  // The pixels of a row with a writer chosen for the target depth: the 8-bit palette
  // writer, which only stores the match, is done here without a call.
  auto convert = [&](auto write) {
    if ((mode_ & TransparencyBits) == 0) {
      for (uint32_t x = 0; x < count; ++x) {
        ReadColour(source, x, colour);
        write(x, colour);
      }
      return;
    }
    for (uint32_t x = 0; x < count; ++x) {
      if (IsTransparent(*this, source, x, colour)) {
        WriteTransparent(target, x);
      } else {
        write(x, colour);
      }
    }
  };
  if (PixelAccess::WritesIndexBytes(*this)) {
    convert([this, target](uint32_t x, const ColourRecord& c) { target[x] = MatchColour(c); });
  } else {
    convert([this, target](uint32_t x, const ColourRecord& c) { WriteColour(target, x, c); });
  }
}

bool ImageConverter::AllocDitherRows(uint32_t width) {
  static_assert(ErrorCellWords == CellWords && ErrorUnit * ErrorScale == 1024, "one layout of the error cells");
  FreeDitherRows();
  const size_t words = (static_cast<size_t>(width) + 2) * ErrorCellWords;  // a guard cell at either end
  try {
    errorCurrent_.assign(words, 0);
    errorNext_.assign(words, 0);
    rowColours_.assign(width, 0);
  } catch (const std::bad_alloc&) {
    FreeDitherRows();
    return false;
  }
  scanLeftToRight_ = true;
  dithering_ = true;
  TargetRowBytes(width);
  return true;
}

void ImageConverter::FreeDitherRows() {
  errorCurrent_ = std::vector<int16_t>();
  errorNext_ = std::vector<int16_t>();
  rowColours_ = std::vector<uint32_t>();
  dithering_ = false;
}

void ImageConverter::DitherRow(uint32_t width, const uint8_t* source, uint8_t* target) {
  // Rows obtained for a narrower frame (or none) cannot carry this row's errors.
  if (errorCurrent_.size() < (static_cast<size_t>(width) + 2) * ErrorCellWords || rowColours_.size() < width) {
    ConvertRow(source, target, width);
    return;
  }
  ReadRowColours(width, source);
  if (gridPending_) TakeGrid();
  // The 8-bit palette writer stores the match and records its colour; with the grid
  // at hand and every diffused colour clamped into the cube, that is done here directly.
  if (PixelAccess::WritesIndexBytes(*this) && nearestColours_ != nullptr) {
    const NearestColourGrid& grid = *nearestColours_;
    uint32_t last = StoredMark;
#if defined(__SSE2__)
    last = DitherGridPixels(*this, width, scanLeftToRight_, rowColours_.data(), errorCurrent_.data(),
                            errorNext_.data(), target, grid);
#else
    const void* const cells = grid.CellTable();
    DitherPixels(width, target, [&](uint32_t x, int32_t red, int32_t green, int32_t blue, int32_t* written) {
      last = grid.NearestEntryIn(cells, red, green, blue);
      target[x] = static_cast<uint8_t>(last >> 24);
      written[0] = static_cast<int32_t>(last & 0xFF);
      written[1] = static_cast<int32_t>((last >> 8) & 0xFF);
      written[2] = static_cast<int32_t>((last >> 16) & 0xFF);
    });
#endif
    if (last != StoredMark) {
      lastWritten_.red = static_cast<int32_t>(last & 0xFF);
      lastWritten_.green = static_cast<int32_t>((last >> 8) & 0xFF);
      lastWritten_.blue = static_cast<int32_t>((last >> 16) & 0xFF);
    }
  } else {
    ColourRecord colour;
    DitherPixels(width, target, [&](uint32_t x, int32_t red, int32_t green, int32_t blue, int32_t* written) {
      colour.red = red;
      colour.green = green;
      colour.blue = blue;
      WriteColour(target, x, colour);
      written[0] = lastWritten_.red;
      written[1] = lastWritten_.green;
      written[2] = lastWritten_.blue;
    });
  }
  errorCurrent_.swap(errorNext_);
  scanLeftToRight_ = !scanLeftToRight_;
}

// The first pass over a row: every pixel through the transparency decision and the
// source reader, kept packed (red, green, blue in bits 0 to 23) or marked transparent,
// so that the diffusion pass makes no call for an opaque pixel.
void ImageConverter::ReadRowColours(uint32_t width, const uint8_t* source) {
  uint32_t* packed = rowColours_.data();
  ColourRecord colour;
  const bool keyed = (mode_ & TransparencyBits) != 0;
  if (!keyed && PixelAccess::ReadsRgbBytes(*this)) {
    // Red, green, blue bytes, as the 24-bit reader reads them, packed without a call.
    for (uint32_t x = 0; x < width; ++x, source += 3) {
      packed[x] = static_cast<uint32_t>(source[0]) | static_cast<uint32_t>(source[1]) << 8 |
                  static_cast<uint32_t>(source[2]) << 16;
    }
    return;
  }
  for (uint32_t x = 0; x < width; ++x) {
    if (!keyed) {
      ReadColour(source, x, colour);
    } else if (IsTransparent(*this, source, x, colour)) {
      packed[x] = TransparentMark;
      continue;
    }
    packed[x] = static_cast<uint32_t>(colour.red) | static_cast<uint32_t>(colour.green) << 8 |
                static_cast<uint32_t>(colour.blue) << 16;
  }
}

// The diffusion pass over the packed colours of a row; match (x, red, green, blue,
// written) stores pixel x and gives the colour it stored.
//
// Each cell of the next row receives shares from three pixels in turn: 1/16 from the
// pixel before it in the scan, 5/16 from the pixel above it, 3/16 from the pixel after
// it, each after the mask of that pixel's exact channels. The cell is complete once
// the pixel after it has been done, so its sum is kept in registers (later: the cell
// below the pixel, earlier: the cell behind it) and stored once. Every cell, the guards
// included, is stored exactly once per row, which is why the next rows need no
// clearing beforehand. A transparent pixel sends nothing: the cell behind it is
// complete, and the cell ahead of it has received nothing yet.
template <typename Match>
void ImageConverter::DitherPixels(uint32_t width, uint8_t* target, const Match& match) {
  const uint32_t* packed = rowColours_.data();
  // Word k of a channel's view is that channel's word of cell k.
  const ptrdiff_t direction = scanLeftToRight_ ? 1 : -1;
  ChannelView currentRed{errorCurrent_.data()}, currentGreen{errorCurrent_.data() + 1},
      currentBlue{errorCurrent_.data() + 2};
  ChannelView nextRed{errorNext_.data()}, nextGreen{errorNext_.data() + 1}, nextBlue{errorNext_.data() + 2};
  ptrdiff_t x = scanLeftToRight_ ? 0 : static_cast<ptrdiff_t>(width) - 1;
  // The pending error of the pixel's own cell, carried from the pixel before (which has
  // just written it) so that the chain from one pixel to the next stays in registers.
  int32_t pendingRed = currentRed[x + 1], pendingGreen = currentGreen[x + 1], pendingBlue = currentBlue[x + 1];
  int32_t belowRed = 0, belowGreen = 0, belowBlue = 0;     // the next row's cell under the pixel, so far
  int32_t behindRed = 0, behindGreen = 0, behindBlue = 0;  // the next row's cell behind it, so far
  for (uint32_t step = 0; step < width; ++step, x += direction) {
    const ptrdiff_t own = x + 1;
    const ptrdiff_t ahead = own + direction;
    const uint32_t colour = packed[x];
    if (colour == TransparentMark) {
      WriteTransparent(target, static_cast<uint32_t>(x));  // its own cells are neither read nor changed
      nextRed[own - direction] = behindRed;
      nextGreen[own - direction] = behindGreen;
      nextBlue[own - direction] = behindBlue;
      behindRed = belowRed;
      behindGreen = belowGreen;
      behindBlue = belowBlue;
      belowRed = belowGreen = belowBlue = 0;
      pendingRed = currentRed[ahead];
      pendingGreen = currentGreen[ahead];
      pendingBlue = currentBlue[ahead];
      continue;
    }
    // Divided, not shifted: the pending error is truncated toward zero, and a shift would
    // take negative errors one level further down.
    const int32_t red = std::clamp(static_cast<int32_t>(colour & 0xFF) + pendingRed / ErrorScale, 0, 255);
    const int32_t green = std::clamp(static_cast<int32_t>((colour >> 8) & 0xFF) + pendingGreen / ErrorScale, 0, 255);
    const int32_t blue = std::clamp(static_cast<int32_t>(colour >> 16) + pendingBlue / ErrorScale, 0, 255);
    int32_t written[3];
    match(static_cast<uint32_t>(x), red, green, blue, written);
    // The error is the difference times the scale, so each share, (d × 1024 × weight) / 16
    // truncated toward zero, is exactly d × 64 × weight. An exact channel (d = 0, the only
    // error within ±400) drops what earlier pixels sent to the four cells instead, which
    // the mask does without a branch.
    Spread(red - written[0], currentRed[ahead], nextRed[own - direction], pendingRed, belowRed, behindRed);
    Spread(green - written[1], currentGreen[ahead], nextGreen[own - direction], pendingGreen, belowGreen, behindGreen);
    Spread(blue - written[2], currentBlue[ahead], nextBlue[own - direction], pendingBlue, belowBlue, behindBlue);
  }
  // The last two cells, under the last pixel and ahead of it.
  nextRed[x + 1 - direction] = behindRed;
  nextGreen[x + 1 - direction] = behindGreen;
  nextBlue[x + 1 - direction] = behindBlue;
  nextRed[x + 1] = belowRed;
  nextGreen[x + 1] = belowGreen;
  nextBlue[x + 1] = belowBlue;
}

}  // namespace zad

namespace zad {

std::vector<int32_t> ImageConverter::CurrentErrors(int channel) const {
  std::vector<int32_t> cells;
  for (size_t k = static_cast<size_t>(channel); k < errorCurrent_.size(); k += ErrorCellWords) {
    cells.push_back(errorCurrent_[k] * ErrorUnit);
  }
  return cells;
}

std::vector<int32_t> ImageConverter::NextErrors(int channel) const {
  std::vector<int32_t> cells;
  for (size_t k = static_cast<size_t>(channel); k < errorNext_.size(); k += ErrorCellWords) {
    cells.push_back(errorNext_[k] * ErrorUnit);
  }
  return cells;
}

}  // namespace zad
