#include "convert/palette_matching.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "convert/ditherer.h"
#include "convert/grid_rows.h"
#include "convert/colour_mapper.h"
#include "convert/pixel_access.h"
#include "convert/run_keeping.h"
#include "convert/shared_grid.h"
#include "convert/simd/sse2_kernels.h"

namespace zad {
namespace {

// The transparency decision, in its order: the key index on the raw value, then alpha
// below 128, then the key colour. When the answer is false, colour holds the pixel's
// colour (the index test alone does not read it).
bool IsTransparent(const ColourMapper& mapper, const uint8_t* row, uint32_t x, ColourRecord& colour) {
  const uint32_t mode = mapper.Mode();
  const ColourRecord& key = mapper.TransparentKey();
  if ((mode & IndexKey) != 0 && (mapper.ReadRaw(row, x) & 0xFF) == static_cast<uint32_t>(key.red)) {
    return true;
  }
  mapper.ReadColour(row, x, colour);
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

uint32_t DitherGridRowPlain(ColourMapper& mapper, uint32_t width, bool leftToRight, const uint32_t* packed,
                            int16_t* current, int16_t* next, uint8_t* target, const NearestColourGrid& grid) {
  if (grid.System().Active()) return DitherSystemRowPlain(mapper, width, leftToRight, packed, current, next, target, grid);
  const void* const cells = grid.CellTable();
  uint32_t last = NoEntry;
  DiffuseRow(
      width, leftToRight, packed, current, next, [&](uint32_t x) { mapper.WriteTransparent(target, x); },
      [&](uint32_t x, int32_t red, int32_t green, int32_t blue, int32_t* written) {
        last = grid.NearestEntryIn(cells, red, green, blue);
        target[x] = static_cast<uint8_t>(last >> 24);
        written[0] = static_cast<int32_t>(last & 0xFF);
        written[1] = static_cast<int32_t>((last >> 8) & 0xFF);
        written[2] = static_cast<int32_t>((last >> 16) & 0xFF);
      });
  return last;
}

void ColourMapper::InstallGridMethods(SimdLevel level) {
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
void ColourMapper::SelectRowMethods() {
  const bool keyed = (mode_ & TransparencyBits) != 0;
  const bool indexBytes = slots_.WritesIndexBytes();
  const bool rgbBytes = slots_.ReadsRgbBytes();
  const bool grid = matcher_.Grid() != nullptr;
  const bool gridPending = matcher_.GridPending();
  if (!keyed && indexBytes && rgbBytes && (grid || gridPending)) {
    convertRow_ = grid ? &ColourMapper::ConvertRgbOverGrid : &ColourMapper::ConvertTakingGrid;
  } else if (indexBytes) {
    convertRow_ = keyed ? &ColourMapper::ConvertPixels<true, true> : &ColourMapper::ConvertPixels<false, true>;
  } else {
    convertRow_ = keyed ? &ColourMapper::ConvertPixels<true, false> : &ColourMapper::ConvertPixels<false, false>;
  }
  if (keyed) {
    readRow_ = &ColourMapper::ReadThroughReader<true>;
  } else {
    readRow_ = rgbBytes ? &ColourMapper::ReadRgbBytes : &ColourMapper::ReadThroughReader<false>;
  }
  // The dithering of the mode set: the same three roads for each (over the grid into
  // index bytes, the grid taken first, or through the writer).
  const DitherMode mode = dither_.mode;
  const bool nearest = mode == DitherMode::None || (mode != DitherMode::Default && dither_.strength == 0);
  ditherRow_ = nearest ? &ColourMapper::DitherNearest : &ColourMapper::DitherInPasses;
  DiffuseRowMethod overGrid = &ColourMapper::DiffuseOverGrid;
  DiffuseRowMethod throughWriter = &ColourMapper::DiffuseThroughWriter;
  if (mode == DitherMode::Ordered) {
    overGrid = &ColourMapper::OrderedOverGrid;
    throughWriter = &ColourMapper::OrderedThroughWriter;
  } else if (KeepsRuns()) {
    overGrid = &ColourMapper::KeepRunsOverGrid;
    throughWriter = &ColourMapper::KeepRunsThroughWriter;
  }
  if (indexBytes && grid) {
    diffuseRow_ = overGrid;
  } else {
    diffuseRow_ = indexBytes && gridPending ? &ColourMapper::DiffuseTakingGrid : throughWriter;
  }
}

void ColourMapper::TakeGrid() {
  matcher_.TakeGrid();
  SelectRowMethods();
}

uint8_t ColourMapper::MatchWithoutGrid(const ColourRecord& colour) {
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
    RecordWrittenEntry(entry[0] | static_cast<uint32_t>(entry[1]) << 8 | static_cast<uint32_t>(entry[2]) << 16);
  }
  return index;
}

// Opaque 24-bit rows into the 8-bit palette writer: the bytes are read and matched over
// the grid, without a call per pixel.
void ColourMapper::ConvertRgbOverGrid(const uint8_t* source, uint8_t* target, uint32_t count) {
  matchRgbRow_(source, target, count, *matcher_.Grid());
  if (ditherer_.Active() && count > 0) {
    const uint8_t* last = source + 3 * static_cast<size_t>(count - 1);
    RecordWrittenEntry(matcher_.Grid()->NearestEntry(last[0], last[1], last[2]));
  }
}

// The first row matched after SetPalette: the grid is taken, and the methods chosen with
// it do the row.
void ColourMapper::ConvertTakingGrid(const uint8_t* source, uint8_t* target, uint32_t count) {
  TakeGrid();
  ConvertRow(source, target, count);
}

// The pixels of a row through the reader, the transparency decision when a key is set,
// and the writer chosen for the target depth (IndexBytes: the 8-bit palette writer,
// done here without a call).
template <bool Keyed, bool IndexBytes>
void ColourMapper::ConvertPixels(const uint8_t* source, uint8_t* target, uint32_t count) {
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

// Two passes: the row's colours read and packed (readRow_), then dithered and matched
// (diffuseRow_).
void ColourMapper::DitherInPasses(uint32_t width, const uint8_t* source, uint8_t* target) {
  // Rows obtained for a narrower frame (or none), or without the wide rows that the
  // run-keeping diffusion needs, cannot carry this row's errors.
  if (!ditherer_.Covers(width) || (KeepsRuns() && !ditherer_.CoversWide(width))) {
    ConvertRow(source, target, width);
    return;
  }
  (this->*readRow_)(width, source);
  (this->*diffuseRow_)(width, target);
  ditherer_.FinishRow();
}

void ColourMapper::DitherNearest(uint32_t width, const uint8_t* source, uint8_t* target) {
  ConvertRow(source, target, width);
  ditherer_.FinishRow();
}

// Red, green, blue bytes, as the 24-bit reader reads them, packed without a call.
void ColourMapper::ReadRgbBytes(uint32_t width, const uint8_t* source) {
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
void ColourMapper::ReadThroughReader(uint32_t width, const uint8_t* source) {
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
void ColourMapper::DiffuseOverGrid(uint32_t width, uint8_t* target) {
  const uint32_t last = ditherGridRow_(*this, width, ditherer_.LeftToRight(), ditherer_.Colours(), ditherer_.Current(),
                                       ditherer_.Next(), target, *matcher_.Grid());
  if (last != NoEntry) RecordWrittenEntry(last);
}

void ColourMapper::DiffuseTakingGrid(uint32_t width, uint8_t* target) {
  TakeGrid();
  (this->*diffuseRow_)(width, target);
}

void ColourMapper::DiffuseThroughWriter(uint32_t width, uint8_t* target) {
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

// The run-keeping diffusion into index bytes over the grid: the nearest entry by the
// system palette's tables where the grid has them (the same answers, without a search),
// else by the grid; a kept run's index stored as it is.
void ColourMapper::KeepRunsOverGrid(uint32_t width, uint8_t* target) {
  const NearestColourGrid& grid = *matcher_.Grid();
  const auto store = [&](uint32_t x, uint32_t entry, bool) { target[x] = static_cast<uint8_t>(entry >> 24); };
  const auto transparent = [&](uint32_t x) { WriteTransparent(target, x); };
  uint32_t last;
  if (grid.System().Active()) {
    const SystemNearest& system = grid.System();
    const SystemNearest::Tables tables = system.Lookup();
    last = KeepRunsRow(width, ditherer_.LeftToRight(), ditherer_.Colours(), ditherer_.WideCurrent(),
                       ditherer_.WideNext(), keeping_, transparent,
                       [&](uint32_t, int32_t red, int32_t green, int32_t blue) {
                         SystemNearest::Match match;
                         if (!SystemNearest::TryMatch(tables, red, green, blue, match)) {
                           match = SystemNearest::MatchOnGrid(tables, grid, red, green, blue);
                         }
                         return system.EntryOf(static_cast<uint8_t>(match.index));
                       },
                       store);
  } else {
    const void* const cells = grid.CellTable();
    last = KeepRunsRow(width, ditherer_.LeftToRight(), ditherer_.Colours(), ditherer_.WideCurrent(),
                       ditherer_.WideNext(), keeping_, transparent,
                       [&](uint32_t, int32_t red, int32_t green, int32_t blue) {
                         return grid.NearestEntryIn(cells, red, green, blue);
                       },
                       store);
  }
  if (last != keeping::NoRun) RecordWrittenEntry(last);
}

// Through the writer, which stores the match of the colour it is given and records what
// it stored; a kept run is written again as its colour, which the writer stores as
// before.
void ColourMapper::KeepRunsThroughWriter(uint32_t width, uint8_t* target) {
  auto written = [this] {
    return static_cast<uint32_t>(lastWritten_.red) | static_cast<uint32_t>(lastWritten_.green) << 8 |
           static_cast<uint32_t>(lastWritten_.blue) << 16;
  };
  ColourRecord colour;
  KeepRunsRow(
      width, ditherer_.LeftToRight(), ditherer_.Colours(), ditherer_.WideCurrent(), ditherer_.WideNext(), keeping_,
      [&](uint32_t x) { WriteTransparent(target, x); },
      [&](uint32_t x, int32_t red, int32_t green, int32_t blue) {
        colour.red = red;
        colour.green = green;
        colour.blue = blue;
        WriteColour(target, x, colour);
        return written();
      },
      [&](uint32_t x, uint32_t entry, bool kept) {
        if (!kept) return;
        colour.red = keeping::Channel(entry, 0);
        colour.green = keeping::Channel(entry, 1);
        colour.blue = keeping::Channel(entry, 2);
        WriteColour(target, x, colour);
      });
}

namespace {

// The ordered dither of a row's packed colours: the levels of each pixel's thresholds,
// the cube's for a colour and the greys' for a grey, matched by match(x, red, green,
// blue); a transparent pixel to transparent(x).
template <typename Transparent, typename Match>
void OrderedRow(const OrderedDither& ordered, uint32_t y, uint32_t width, const uint32_t* packed,
                const Transparent& transparent, const Match& match) {
  for (uint32_t x = 0; x < width; ++x) {
    const uint32_t colour = packed[x];
    if (colour == TransparentMark) {
      transparent(x);
      continue;
    }
    const uint32_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = colour >> 16;
    const uint8_t* levels = red == green && green == blue ? ordered.GreyLevels(x, y) : ordered.CubeLevels(x, y);
    match(x, levels[red], levels[green], levels[blue]);
  }
}

}  // namespace

void ColourMapper::OrderedOverGrid(uint32_t width, uint8_t* target) {
  const NearestColourGrid& grid = *matcher_.Grid();
  const void* const cells = grid.CellTable();
  uint32_t last = NoEntry;
  OrderedRow(
      ordered_, ditherer_.Row(), width, ditherer_.Colours(), [&](uint32_t x) { WriteTransparent(target, x); },
      [&](uint32_t x, int32_t red, int32_t green, int32_t blue) {
        last = grid.NearestEntryIn(cells, red, green, blue);
        target[x] = static_cast<uint8_t>(last >> 24);
      });
  if (last != NoEntry) RecordWrittenEntry(last);
}

void ColourMapper::OrderedThroughWriter(uint32_t width, uint8_t* target) {
  ColourRecord colour;
  OrderedRow(
      ordered_, ditherer_.Row(), width, ditherer_.Colours(), [&](uint32_t x) { WriteTransparent(target, x); },
      [&](uint32_t x, int32_t red, int32_t green, int32_t blue) {
        colour.red = red;
        colour.green = green;
        colour.blue = blue;
        WriteColour(target, x, colour);
      });
}

}  // namespace zad
