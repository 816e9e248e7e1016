#include "convert/palette_matching.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "convert/ditherer.h"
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
  if (grid.System().Active()) return DitherSystemRowPlain(converter, width, leftToRight, packed, current, next, target, grid);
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

void ImageConverter::SetPalette(const uint8_t* palette, int32_t count, int32_t /*unused*/) {
  matcher_.SetPalette(palette, count);
  SetTargetDepth(DepthForCount(count));
}

void ImageConverter::SetMode(uint32_t mode) {
  mode_ = mode;
  SelectRowMethods();
}

void ImageConverter::SetTransparentColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  matcher_.SetKeyColour(red, green, blue, alpha);
  mode_ = (mode_ & ~static_cast<uint32_t>(IndexKey)) | ColourKey;
  // Packed rows cannot hold the marker: switch to one byte per pixel.
  if (targetDepth_ < 8) SetTargetDepth(targetDepth_);
  SelectRowMethods();
}

void ImageConverter::SetTransparentIndex(uint8_t index) {
  matcher_.SetKeyIndex(index);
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
  const bool indexBytes = slots_.WritesIndexBytes();
  const bool rgbBytes = slots_.ReadsRgbBytes();
  const bool grid = matcher_.Grid() != nullptr;
  const bool gridPending = matcher_.GridPending();
  if (!keyed && indexBytes && rgbBytes && (grid || gridPending)) {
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
    diffuseRow_ = indexBytes && gridPending ? &ImageConverter::DiffuseTakingGrid : &ImageConverter::DiffuseThroughWriter;
  }
}

void ImageConverter::TakeGrid() {
  matcher_.TakeGrid();
  SelectRowMethods();
}

uint8_t ImageConverter::MatchWithoutGrid(const ColourRecord& colour) {
  if (!matcher_.HasEntries()) return 0;
  if (matcher_.GridPending()) {
    TakeGrid();
    if (matcher_.Grid() != nullptr) return MatchColour(colour);
  }
  // The grid covers the colour cube only; colours outside it (no reader produces them,
  // and the dithering clamps) are searched in full.
  const uint8_t index = matcher_.NearestByScan(colour);
  if (ditherer_.Active()) {
    const uint8_t* entry = matcher_.Entry(index);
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
  matchRgbRow_(source, target, count, *matcher_.Grid());
  if (ditherer_.Active() && count > 0) {
    const uint8_t* last = source + 3 * static_cast<size_t>(count - 1);
    const uint32_t entry = matcher_.Grid()->NearestEntry(last[0], last[1], last[2]);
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
  if (!ditherer_.Allocate(width)) return false;
  TargetRowBytes(width);
  return true;
}

void ImageConverter::FreeDitherRows() { ditherer_.Free(); }

// Two passes: the row's colours read and packed (readRow_), then diffused and matched
// (diffuseRow_).
void ImageConverter::DitherRow(uint32_t width, const uint8_t* source, uint8_t* target) {
  // Rows obtained for a narrower frame (or none) cannot carry this row's errors.
  if (!ditherer_.Covers(width)) {
    ConvertRow(source, target, width);
    return;
  }
  (this->*readRow_)(width, source);
  (this->*diffuseRow_)(width, target);
  ditherer_.FinishRow();
}

// Red, green, blue bytes, as the 24-bit reader reads them, packed without a call.
void ImageConverter::ReadRgbBytes(uint32_t width, const uint8_t* source) {
  uint32_t* packed = ditherer_.Colours();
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
  uint32_t* packed = ditherer_.Colours();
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
  const uint32_t last = ditherGridRow_(*this, width, ditherer_.LeftToRight(), ditherer_.Colours(), ditherer_.Current(),
                                       ditherer_.Next(), target, *matcher_.Grid());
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
      width, ditherer_.LeftToRight(), ditherer_.Colours(), ditherer_.Current(), ditherer_.Next(),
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
