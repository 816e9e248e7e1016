#include "convert/palette_matching.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "convert/grid_rows.h"
#include "convert/image_converter.h"
#include "convert/pixel_access.h"
#include "convert/shared_grid.h"
#include "convert/simd/sse2_kernels.h"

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
constexpr int32_t ErrorScale = 1024 / ErrorUnit;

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

// The diffusion pass over the packed colours of a row (TransparentMark for a
// transparent pixel, given to transparent(x)); match (x, red, green, blue, written)
// stores pixel x and gives the colour it stored.
//
// Each cell of the next row receives shares from three pixels in turn: 1/16 from the
// pixel before it in the scan, 5/16 from the pixel above it, 3/16 from the pixel after
// it, each after the mask of that pixel's exact channels. The cell is complete once
// the pixel after it has been done, so its sum is kept in registers (later: the cell
// below the pixel, earlier: the cell behind it) and stored once. Every cell, the guards
// included, is stored exactly once per row, which is why the next rows need no
// clearing beforehand. A transparent pixel sends nothing: the cell behind it is
// complete, and the cell ahead of it has received nothing yet.
template <typename Transparent, typename Match>
void DiffuseRow(uint32_t width, bool leftToRight, const uint32_t* packed, int16_t* current, int16_t* next,
                const Transparent& transparent, const Match& match) {
  // Word k of a channel's view is that channel's word of cell k.
  const ptrdiff_t direction = leftToRight ? 1 : -1;
  ChannelView currentRed{current}, currentGreen{current + 1}, currentBlue{current + 2};
  ChannelView nextRed{next}, nextGreen{next + 1}, nextBlue{next + 2};
  ptrdiff_t x = leftToRight ? 0 : static_cast<ptrdiff_t>(width) - 1;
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
      transparent(static_cast<uint32_t>(x));  // its own cells are neither read nor changed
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

}  // namespace

void MatchRgbRowPlain(const uint8_t* source, uint8_t* target, uint32_t count, const NearestColourGrid& grid) {
  const void* const cells = grid.CellTable();
  uint32_t stored[MatchBatch];
  for (uint32_t start = 0; start < count; start += MatchBatch) {
    const uint32_t end = std::min(count, start + MatchBatch);
    uint32_t listed = 0;
    for (uint32_t x = start; x < end; ++x) MatchInPlace(source, target, x, cells, stored, listed);
    for (uint32_t k = 0; k < listed; ++k) {
      const uint32_t colour = RgbAt(source, stored[k]);
      target[stored[k]] = grid.Nearest(static_cast<int32_t>(colour & 0xFF), static_cast<int32_t>((colour >> 8) & 0xFF),
                                       static_cast<int32_t>(colour >> 16));
    }
  }
}

uint32_t DitherGridRowPlain(ImageConverter& converter, uint32_t width, bool leftToRight, const uint32_t* packed,
                            int16_t* current, int16_t* next, uint8_t* target, const NearestColourGrid& grid) {
  const void* const cells = grid.CellTable();
  uint32_t last = NoEntry;
  DiffuseRow(
      width, leftToRight, packed, current, next, [&](uint32_t x) { converter.WriteTransparent(target, x); },
      [&](uint32_t x, int32_t red, int32_t green, int32_t blue, int32_t* written) {
        last = grid.NearestEntryIn(cells, red, green, blue);
        target[x] = static_cast<uint8_t>(last >> 24);
        written[0] = static_cast<int32_t>(last & 0xFF);
        written[1] = static_cast<int32_t>((last >> 8) & 0xFF);
        written[2] = static_cast<int32_t>((last >> 16) & 0xFF);
      });
  return last;
}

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

void ImageConverter::SetMode(uint32_t mode) {
  mode_ = mode;
  SelectRowMethods();
}

void ImageConverter::SetTransparentColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  transparentKey_.red = red;
  transparentKey_.green = green;
  transparentKey_.blue = blue;
  transparentKey_.alpha = alpha;
  mode_ = (mode_ & ~static_cast<uint32_t>(IndexKey)) | ColourKey;
  // Packed rows cannot hold the marker: switch to one byte per pixel.
  if (targetDepth_ < 8) SetTargetDepth(targetDepth_);
  SelectRowMethods();
}

void ImageConverter::SetTransparentIndex(uint8_t index) {
  transparentKey_.red = index;
  mode_ = (mode_ & ~static_cast<uint32_t>(ColourKey)) | IndexKey;
  if (targetDepth_ < 8) SetTargetDepth(targetDepth_);
  SelectRowMethods();
}

void ImageConverter::InstallGridMethods(SimdLevel level) {
  simdLevel_ = level;
  matchRgbRow_ = MatchRgbRowPlain;
  ditherGridRow_ = DitherGridRowPlain;
#if ZADSPLASH_SSE2_KERNELS
  if (level == SimdLevel::Sse2) {
    matchRgbRow_ = sse2::MatchRgbRow;
    ditherGridRow_ = sse2::DitherGridRow;
  }
#endif
}

// The row methods follow from the slots, the mode and the grid; whatever changes one of
// them chooses again. The 8-bit palette writer, which only stores the match, is done by
// the row methods themselves, and so is the 24-bit reader's packing.
void ImageConverter::SelectRowMethods() {
  const bool keyed = (mode_ & TransparencyBits) != 0;
  const bool indexBytes = PixelAccess::WritesIndexBytes(*this);
  const bool rgbBytes = PixelAccess::ReadsRgbBytes(*this);
  const bool grid = nearestColours_ != nullptr;
  if (!keyed && indexBytes && rgbBytes && (grid || gridPending_)) {
    convertRow_ = grid ? &ImageConverter::ConvertRgbOverGrid : &ImageConverter::ConvertTakingGrid;
  } else if (indexBytes) {
    convertRow_ = keyed ? &ImageConverter::ConvertPixels<true, true> : &ImageConverter::ConvertPixels<false, true>;
  } else {
    convertRow_ = keyed ? &ImageConverter::ConvertPixels<true, false> : &ImageConverter::ConvertPixels<false, false>;
  }
  if (keyed) {
    readRow_ = &ImageConverter::ReadThroughReader<true>;
  } else {
    readRow_ = rgbBytes ? &ImageConverter::ReadRgbBytes : &ImageConverter::ReadThroughReader<false>;
  }
  if (indexBytes && grid) {
    diffuseRow_ = &ImageConverter::DiffuseOverGrid;
  } else {
    diffuseRow_ = indexBytes && gridPending_ ? &ImageConverter::DiffuseTakingGrid : &ImageConverter::DiffuseThroughWriter;
  }
}

void ImageConverter::TakeGrid() {
  gridPending_ = false;
  nearestColours_ = SharedNearestColourGrid(targetPalette_, paletteCount_);
  SelectRowMethods();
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
  (this->*convertRow_)(source, target, count);
}

// Opaque 24-bit rows into the 8-bit palette writer: the bytes are read and matched over
// the grid, without a call per pixel.
void ImageConverter::ConvertRgbOverGrid(const uint8_t* source, uint8_t* target, uint32_t count) {
  matchRgbRow_(source, target, count, *nearestColours_);
  if (dithering_ && count > 0) {
    const uint8_t* last = source + 3 * static_cast<size_t>(count - 1);
    const uint32_t entry = nearestColours_->NearestEntry(last[0], last[1], last[2]);
    lastWritten_.red = static_cast<int32_t>(entry & 0xFF);
    lastWritten_.green = static_cast<int32_t>((entry >> 8) & 0xFF);
    lastWritten_.blue = static_cast<int32_t>((entry >> 16) & 0xFF);
  }
}

// The first row matched after SetPalette: the grid is taken, and the methods chosen with
// it do the row.
void ImageConverter::ConvertTakingGrid(const uint8_t* source, uint8_t* target, uint32_t count) {
  TakeGrid();
  ConvertRow(source, target, count);
}

// The pixels of a row through the reader, the transparency decision when a key is set,
// and the writer chosen for the target depth (IndexBytes: the 8-bit palette writer,
// done here without a call).
template <bool Keyed, bool IndexBytes>
void ImageConverter::ConvertPixels(const uint8_t* source, uint8_t* target, uint32_t count) {
  ColourRecord colour;
  for (uint32_t x = 0; x < count; ++x) {
    if (Keyed) {
      if (IsTransparent(*this, source, x, colour)) {
        WriteTransparent(target, x);
        continue;
      }
    } else {
      ReadColour(source, x, colour);
    }
    if (IndexBytes) {
      target[x] = MatchColour(colour);
    } else {
      WriteColour(target, x, colour);
    }
  }
}

bool ImageConverter::AllocDitherRows(uint32_t width) {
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

// Two passes: the row's colours read and packed (readRow_), then diffused and matched
// (diffuseRow_).
void ImageConverter::DitherRow(uint32_t width, const uint8_t* source, uint8_t* target) {
  // Rows obtained for a narrower frame (or none) cannot carry this row's errors.
  if (errorCurrent_.size() < (static_cast<size_t>(width) + 2) * ErrorCellWords || rowColours_.size() < width) {
    ConvertRow(source, target, width);
    return;
  }
  (this->*readRow_)(width, source);
  (this->*diffuseRow_)(width, target);
  errorCurrent_.swap(errorNext_);
  scanLeftToRight_ = !scanLeftToRight_;
}

// Red, green, blue bytes, as the 24-bit reader reads them, packed without a call.
void ImageConverter::ReadRgbBytes(uint32_t width, const uint8_t* source) {
  uint32_t* packed = rowColours_.data();
  for (uint32_t x = 0; x < width; ++x, source += 3) {
    packed[x] = static_cast<uint32_t>(source[0]) | static_cast<uint32_t>(source[1]) << 8 |
                static_cast<uint32_t>(source[2]) << 16;
  }
}

// Every pixel through the transparency decision (when a key is set) and the source
// reader, kept packed (red, green, blue in bits 0 to 23) or marked transparent, so that
// the diffusion pass makes no call for an opaque pixel.
template <bool Keyed>
void ImageConverter::ReadThroughReader(uint32_t width, const uint8_t* source) {
  uint32_t* packed = rowColours_.data();
  ColourRecord colour;
  for (uint32_t x = 0; x < width; ++x) {
    if (!Keyed) {
      ReadColour(source, x, colour);
    } else if (IsTransparent(*this, source, x, colour)) {
      packed[x] = TransparentMark;
      continue;
    }
    packed[x] = static_cast<uint32_t>(colour.red) | static_cast<uint32_t>(colour.green) << 8 |
                static_cast<uint32_t>(colour.blue) << 16;
  }
}

// The 8-bit palette writer stores the match and records its colour; with the grid at
// hand and every diffused colour clamped into the cube, the grid method does that.
void ImageConverter::DiffuseOverGrid(uint32_t width, uint8_t* target) {
  const uint32_t last = ditherGridRow_(*this, width, scanLeftToRight_, rowColours_.data(), errorCurrent_.data(),
                                       errorNext_.data(), target, *nearestColours_);
  if (last != NoEntry) {
    lastWritten_.red = static_cast<int32_t>(last & 0xFF);
    lastWritten_.green = static_cast<int32_t>((last >> 8) & 0xFF);
    lastWritten_.blue = static_cast<int32_t>((last >> 16) & 0xFF);
  }
}

void ImageConverter::DiffuseTakingGrid(uint32_t width, uint8_t* target) {
  TakeGrid();
  (this->*diffuseRow_)(width, target);
}

void ImageConverter::DiffuseThroughWriter(uint32_t width, uint8_t* target) {
  ColourRecord colour;
  DiffuseRow(
      width, scanLeftToRight_, rowColours_.data(), errorCurrent_.data(), errorNext_.data(),
      [&](uint32_t x) { WriteTransparent(target, x); },
      [&](uint32_t x, int32_t red, int32_t green, int32_t blue, int32_t* written) {
        colour.red = red;
        colour.green = green;
        colour.blue = blue;
        WriteColour(target, x, colour);
        written[0] = lastWritten_.red;
        written[1] = lastWritten_.green;
        written[2] = lastWritten_.blue;
      });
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
