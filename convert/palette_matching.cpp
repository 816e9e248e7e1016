#include "convert/palette_matching.h"

#include <algorithm>
#include <new>

#include "convert/image_converter.h"
#include "convert/pixel_access.h"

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

// Errors are held scaled by 1024 so that diffusion needs no floating point.
constexpr int32_t ErrorScale = 1024;

// Adds a share of an error, (error × weight) / 16 truncated toward zero.
inline void Spread(int32_t& cell, int32_t error, int32_t weight) { cell += error * weight / 16; }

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
  nearestColours_.Build(palette, count);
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

uint8_t ImageConverter::MatchColour(const ColourRecord& colour) {
  // A palette without entries is treated like no palette: nothing is read from it.
  if (targetPalette_ == nullptr || paletteCount_ <= 0) return 0;
  uint8_t index;
  if (((colour.red | colour.green | colour.blue) & ~0xFF) == 0) {
    index = nearestColours_.Nearest(colour.red, colour.green, colour.blue);
  } else {
    // The grid covers the colour cube only; colours outside it (no reader produces
    // them) are searched in full. An index is one byte, so only the first 256 entries
    // of a larger table can be named.
    const int32_t count = std::min(paletteCount_, MaxPaletteEntries);
    index = NearestPaletteIndex(targetPalette_, count, colour.red, colour.green, colour.blue);
  }
  if (dithering_) {
    const uint8_t* entry = targetPalette_ + 3 * index;
    lastWritten_.red = entry[0];
    lastWritten_.green = entry[1];
    lastWritten_.blue = entry[2];
  }
  return index;
}

void ImageConverter::ConvertRow(const uint8_t* source, uint8_t* target, uint32_t count) {
  ColourRecord colour;
  for (uint32_t x = 0; x < count; ++x) {
    if (IsTransparent(*this, source, x, colour)) {
      WriteTransparent(target, x);
    } else {
      WriteColour(target, x, colour);
    }
  }
}

bool ImageConverter::AllocDitherRows(uint32_t width) {
  FreeDitherRows();
  const size_t cells = static_cast<size_t>(width) + 2;  // a guard cell at either end
  try {
    for (int c = 0; c < 3; ++c) {
      errorCurrent_[c].assign(cells, 0);
      errorNext_[c].assign(cells, 0);
    }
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
  for (int c = 0; c < 3; ++c) {
    errorCurrent_[c] = std::vector<int32_t>();
    errorNext_[c] = std::vector<int32_t>();
  }
  dithering_ = false;
}

void ImageConverter::DitherRow(uint32_t width, const uint8_t* source, uint8_t* target) {
  // Rows obtained for a narrower frame (or none) cannot carry this row's errors.
  if (errorCurrent_[0].size() < static_cast<size_t>(width) + 2) {
    ConvertRow(source, target, width);
    return;
  }
  for (int c = 0; c < 3; ++c) std::fill(errorNext_[c].begin(), errorNext_[c].end(), 0);
  const bool leftToRight = scanLeftToRight_;
  ColourRecord colour;
  for (uint32_t step = 0; step < width; ++step) {
    const uint32_t x = leftToRight ? step : width - 1 - step;
    if (IsTransparent(*this, source, x, colour)) {
      WriteTransparent(target, x);  // its error cells are neither read nor changed
      continue;
    }
    int32_t* channel[3] = {&colour.red, &colour.green, &colour.blue};
    for (int c = 0; c < 3; ++c) {
      *channel[c] = std::clamp(*channel[c] + errorCurrent_[c][x + 1] / ErrorScale, 0, 255);
    }
    WriteColour(target, x, colour);
    const int32_t written[3] = {lastWritten_.red, lastWritten_.green, lastWritten_.blue};
    // Cells relative to the pixel's own cell x + 1: ahead in the scan direction on
    // this row, then behind, below and ahead on the next row.
    const uint32_t ahead = leftToRight ? x + 2 : x;
    const uint32_t behind = leftToRight ? x : x + 2;
    for (int c = 0; c < 3; ++c) {
      const int32_t error = (*channel[c] - written[c]) * ErrorScale;
      int32_t* current = errorCurrent_[c].data();
      int32_t* next = errorNext_[c].data();
      if (error > 400 || error < -400) {
        Spread(current[ahead], error, 7);
        Spread(next[behind], error, 3);
        Spread(next[x + 1], error, 5);
        Spread(next[ahead], error, 1);
      } else {
        // An exact channel drops what earlier pixels had sent to these cells.
        current[ahead] = 0;
        next[behind] = 0;
        next[x + 1] = 0;
        next[ahead] = 0;
      }
    }
  }
  for (int c = 0; c < 3; ++c) errorCurrent_[c].swap(errorNext_[c]);
  scanLeftToRight_ = !leftToRight;
}

}  // namespace zad
