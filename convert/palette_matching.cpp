#include "convert/palette_matching.h"

#include <algorithm>
#include <cstddef>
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

// A packed row colour that marks a transparent pixel (no colour has bit 24).
constexpr uint32_t TransparentMark = 1u << 24;
// A packed entry that no match gives (its index would be 255 with a white colour).
constexpr uint32_t StoredMark = 0xFFFFFFFFu;

// One channel's shares of a pixel's error (see DitherPixels): ahead on this row (the
// next pixel's pending error), and the three cells of the next row.
inline void Spread(int32_t difference, int32_t& ahead, int32_t& behindStore, int32_t& pending, int32_t& below,
                   int32_t& behind) {
  const int32_t unit = difference * (ErrorScale / 16);
  const int32_t keep = difference != 0 ? -1 : 0;
  pending = (ahead & keep) + unit * 7;
  ahead = pending;
  behindStore = (behind & keep) + unit * 3;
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
  nearestColours_.Clear();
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

uint8_t ImageConverter::MatchWithoutGrid(const ColourRecord& colour) {
  // A palette without entries is treated like no palette: nothing is read from it.
  if (targetPalette_ == nullptr || paletteCount_ <= 0) return 0;
  if (gridPending_) {
    gridPending_ = false;
    nearestColours_.Build(targetPalette_, paletteCount_);
    if (!nearestColours_.Empty()) return MatchColour(colour);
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
  FreeDitherRows();
  const size_t cells = static_cast<size_t>(width) + 2;  // a guard cell at either end
  try {
    for (int c = 0; c < 3; ++c) {
      errorCurrent_[c].assign(cells, 0);
      errorNext_[c].assign(cells, 0);
    }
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
  for (int c = 0; c < 3; ++c) {
    errorCurrent_[c] = std::vector<int32_t>();
    errorNext_[c] = std::vector<int32_t>();
  }
  rowColours_ = std::vector<uint32_t>();
  dithering_ = false;
}

void ImageConverter::DitherRow(uint32_t width, const uint8_t* source, uint8_t* target) {
  // Rows obtained for a narrower frame (or none) cannot carry this row's errors.
  if (errorCurrent_[0].size() < static_cast<size_t>(width) + 2 || rowColours_.size() < width) {
    ConvertRow(source, target, width);
    return;
  }
  ReadRowColours(width, source);
  if (gridPending_) {
    gridPending_ = false;
    nearestColours_.Build(targetPalette_, paletteCount_);
  }
  // The 8-bit palette writer stores the match and records its colour; with the grid
  // built and every diffused colour clamped into the cube, that is done here directly.
  const NearestColourGrid& grid = nearestColours_;
  if (PixelAccess::WritesIndexBytes(*this) && !grid.Empty()) {
    uint32_t last = StoredMark;
    const void* const cells = grid.CellTable();
    DitherPixels(width, target, [&](uint32_t x, int32_t red, int32_t green, int32_t blue, int32_t* written) {
      last = grid.NearestEntryIn(cells, red, green, blue);
      target[x] = static_cast<uint8_t>(last >> 24);
      written[0] = static_cast<int32_t>(last & 0xFF);
      written[1] = static_cast<int32_t>((last >> 8) & 0xFF);
      written[2] = static_cast<int32_t>((last >> 16) & 0xFF);
    });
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
  for (int c = 0; c < 3; ++c) errorCurrent_[c].swap(errorNext_[c]);
  scanLeftToRight_ = !scanLeftToRight_;
}

// The first pass over a row: every pixel through the transparency decision and the
// source reader, kept packed (red, green, blue in bits 0 to 23) or marked transparent,
// so that the diffusion pass makes no call for an opaque pixel.
void ImageConverter::ReadRowColours(uint32_t width, const uint8_t* source) {
  uint32_t* packed = rowColours_.data();
  ColourRecord colour;
  const bool keyed = (mode_ & TransparencyBits) != 0;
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
  int32_t* const currentRed = errorCurrent_[0].data();
  int32_t* const currentGreen = errorCurrent_[1].data();
  int32_t* const currentBlue = errorCurrent_[2].data();
  int32_t* const nextRed = errorNext_[0].data();
  int32_t* const nextGreen = errorNext_[1].data();
  int32_t* const nextBlue = errorNext_[2].data();
  // Cells relative to the pixel's own cell x + 1: ahead in the scan direction on this
  // row, then behind, below and ahead on the next row.
  const ptrdiff_t direction = scanLeftToRight_ ? 1 : -1;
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
