// The row methods that match against a nearest-colour grid, in two builds that give the
// same bytes: the plain ones (convert/palette_matching.cpp) and the SSE2 ones
// (convert/simd). A colour mapper installs one pair when it is made (ChosenSimdLevel).
// Here: the signatures, the marks of the packed rows and error cells they share, and the
// scalar steps both use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "convert/nearest_colour_grid.h"

namespace zad {

class ColourMapper;

// Every pixel of an opaque 24-bit row (count pixels, red first) as the index byte of its
// nearest entry.
using MatchRgbRowMethod = void (*)(const uint8_t* source, uint8_t* target, uint32_t count,
                                   const NearestColourGrid& grid);
// One serpentine Floyd-Steinberg row over the grid into index bytes: the packed colours
// of the row (TransparentMark for a transparent pixel, written by the mapper's
// WriteTransparent), the error cells of this row and the next (CellWords words per
// cell, a guard cell at either end), the scan direction. Gives the packed entry of the
// last opaque pixel, or NoEntry when there was none.
using DitherGridRowMethod = uint32_t (*)(ColourMapper& mapper, uint32_t width, bool leftToRight,
                                         const uint32_t* packed, int16_t* current, int16_t* next,
                                         uint8_t* target, const NearestColourGrid& grid);

// A packed row colour that marks a transparent pixel (no colour has bit 24).
constexpr uint32_t TransparentMark = 1u << 24;
// A packed entry that no match gives (its index would be 255 with a white colour).
constexpr uint32_t NoEntry = 0xFFFFFFFFu;
// Words per error cell: red, green, blue and one kept at 0, in units of 64 (every share
// of an error is a whole multiple of 64, which keeps every cell within 16 bits).
constexpr ptrdiff_t CellWords = 4;
constexpr int32_t ErrorUnit = 64;
// Words per cell of the run-keeping diffusion's wide rows (convert/run_keeping.h): red,
// green, blue, in units of 1/WideErrorScale of a level.
constexpr ptrdiff_t WideCellWords = 3;
constexpr int32_t WideErrorScale = 4096;

// Pixels per batch of a row match. The pixels of a batch whose cells keep their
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

// Pixel x of a 24-bit row into its index byte from its cell's in-place candidates; a
// pixel whose cell keeps them in the store is listed in stored instead (its byte is then
// to be matched again).
inline void MatchInPlace(const uint8_t* source, uint8_t* target, uint32_t x, const void* cells, uint32_t* stored,
                         uint32_t& listed) {
  const uint32_t colour = RgbAt(source, x);
  const uint32_t* cell = NearestColourGrid::CellWordsIn(cells, colour);
  stored[listed] = x;
  listed += cell[0] > cell[1] ? 1 : 0;
  target[x] = static_cast<uint8_t>(NearerInPlace(cell, colour) >> 24);
}

// The plain methods. DitherGridRowPlain hands a grid of the system palette to
// DitherSystemRowPlain, which matches over its tables (SystemNearest).
void MatchRgbRowPlain(const uint8_t* source, uint8_t* target, uint32_t count, const NearestColourGrid& grid);
uint32_t DitherGridRowPlain(ColourMapper& mapper, uint32_t width, bool leftToRight, const uint32_t* packed,
                            int16_t* current, int16_t* next, uint8_t* target, const NearestColourGrid& grid);
uint32_t DitherSystemRowPlain(ColourMapper& mapper, uint32_t width, bool leftToRight, const uint32_t* packed,
                              int16_t* current, int16_t* next, uint8_t* target, const NearestColourGrid& grid);

// The packed entry of the last opaque pixel of a row dithered in the given direction
// (its last pixel is at x), or NoEntry when all are transparent.
inline uint32_t LastOpaqueEntry(const SystemNearest& system, uint32_t width, bool leftToRight,
                                const uint32_t* packed, const uint8_t* target) {
  for (uint32_t n = 0; n < width; ++n) {
    const uint32_t x = leftToRight ? width - 1 - n : n;
    if (packed[x] != TransparentMark) return system.EntryOf(target[x]);
  }
  return NoEntry;
}

}  // namespace zad
