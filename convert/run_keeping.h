// The run-keeping diffusion: what DitherRow does for Floyd-Steinberg at a strength
// between 1 and 99, between the nearest colour (0) and the full serpentine diffusion
// (100). Two controls follow the strength:
//   - the share of each pixel's error that is diffused (its Floyd-Steinberg sevenths,
//     threes, fives and ones of sixteen, times the share);
//   - the run-keeping tolerance: a pixel keeps the colour of the pixel before it in the
//     scan (the run goes on) when that colour is farther from the pixel's diffused colour
//     than the nearest entry is by no more than the tolerance times the squared distance
//     between the two entries. Measured against the entries' own distance, the tolerance
//     means the same among the cube's colours (51 levels apart) as among the greys (17).
// The error of the colour kept is diffused like any other, so the run ends once the
// error it carries has grown past the tolerance; flat and nearly flat areas become
// runs, which the run-length code stores in two bytes, instead of speckle, while detail
// and edges, whose nearest colours differ by far more, still diffuse.
//
// Up to strength 50 both grow from nothing (the nearest colour) to 7/8 of the error and
// 5/8 of the entries' distance; from 50 on the share grows to the whole error and the
// tolerance falls back to nothing, toward the full diffusion. All in integers, so that
// every processor and build gives the same bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "convert/grid_rows.h"

namespace zad {

struct RunKeeping {
  static constexpr int32_t Unit = 256;  // of the share and of the tolerance
  int32_t share = 0;                    // of each error diffused, in 1/Unit
  int32_t tolerance = 0;                // in 1/Unit of the entries' squared distance

  // The controls of a strength from 1 to 99.
  static RunKeeping ForStrength(int32_t strength);
};

namespace keeping {

constexpr uint32_t NoRun = 0xFFFFFFFFu;

inline int32_t Channel(uint32_t colour, int channel) { return static_cast<int32_t>((colour >> (8 * channel)) & 0xFF); }

// A wide cell's pending error in whole levels, rounded to the nearest (halves upward),
// the same on every compiler.
inline int32_t PendingLevels(int32_t cell) {
  // Offset to a positive number first (every cell lies within ±2^21), so that the
  // division rounds the same way on either side of zero and needs no branch.
  constexpr int32_t Offset = 1 << 22;
  return static_cast<int32_t>((static_cast<uint32_t>(cell + Offset) + WideErrorScale / 2) / WideErrorScale) -
         Offset / WideErrorScale;
}

inline int32_t SquaredDistance(const int32_t* value, uint32_t entry) {
  int32_t sum = 0;
  for (int c = 0; c < 3; ++c) {
    const int32_t d = value[c] - Channel(entry, c);
    sum += d * d;
  }
  return sum;
}

inline int32_t SquaredDistance(uint32_t first, uint32_t second) {
  int32_t sum = 0;
  for (int c = 0; c < 3; ++c) {
    const int32_t d = Channel(first, c) - Channel(second, c);
    sum += d * d;
  }
  return sum;
}

// Whether the run's entry may stand for the pixel instead of the nearest: it is at most
// the tolerance's part of their distance farther. Every term is below 2^26.
inline bool KeepsRun(const int32_t* value, uint32_t run, uint32_t nearest, int32_t tolerance) {
  const int32_t extra = SquaredDistance(value, run) - SquaredDistance(value, nearest);
  return extra * RunKeeping::Unit <= tolerance * SquaredDistance(run, nearest);
}

}  // namespace keeping

// One row of the run-keeping diffusion over the packed colours of a row (TransparentMark
// for a transparent pixel, given to transparent(x)), serpentine as DiffuseRow, with the
// wide error rows of this row and the next (WideCellWords words a cell, a guard cell at
// either end). nearest(x, red, green, blue) gives the nearest entry to a colour packed
// (red, green, blue in bits 0 to 23, and whatever else the caller keeps above them; it
// may store pixel x as that entry), store(x, entry, kept) the entry chosen for pixel x,
// the run's when kept. A transparent pixel sends nothing and ends the run. Gives the
// entry of the last opaque pixel, or NoRun.
//
// As in DiffuseRow, the pending error of the pixel after this one (the cell ahead as the
// row above left it, plus this pixel's seven sixteenths) is carried in registers, and
// each cell of the next row is summed in registers from the three pixels that send to it
// (one sixteenth from the pixel before it, five from the one above, three from the one
// after) and stored once, so that every cell of the next row is written and none read.
template <typename Transparent, typename Nearest, typename Store>
inline uint32_t KeepRunsRow(uint32_t width, bool leftToRight, const uint32_t* packed, const int32_t* current,
                            int32_t* next, const RunKeeping& keeping, const Transparent& transparent,
                            const Nearest& nearest, const Store& store) {
  const ptrdiff_t direction = leftToRight ? 1 : -1;
  const ptrdiff_t step = direction * WideCellWords;
  ptrdiff_t x = leftToRight ? 0 : static_cast<ptrdiff_t>(width) - 1;
  const int32_t* own = current + (x + 1) * WideCellWords;
  int32_t* ownNext = next + (x + 1) * WideCellWords;
  int32_t pending[3] = {own[0], own[1], own[2]};
  int32_t below[3] = {0, 0, 0};   // the next row's cell under the pixel, so far
  int32_t behind[3] = {0, 0, 0};  // the next row's cell behind it, so far
  uint32_t run = keeping::NoRun;
  uint32_t last = keeping::NoRun;
  for (uint32_t n = 0; n < width; ++n, x += direction, own += step, ownNext += step) {
    const uint32_t colour = packed[x];
    const int32_t* const ahead = own + step;
    int32_t* const behindCell = ownNext - step;
    if (colour == TransparentMark) {
      transparent(static_cast<uint32_t>(x));
      run = keeping::NoRun;
      for (int c = 0; c < 3; ++c) {
        behindCell[c] = behind[c];
        behind[c] = below[c];
        below[c] = 0;
        pending[c] = ahead[c];
      }
      continue;
    }
    int32_t value[3];
    for (int c = 0; c < 3; ++c) value[c] = std::clamp(keeping::Channel(colour, c) + keeping::PendingLevels(pending[c]), 0, 255);
    const uint32_t nearestEntry = nearest(static_cast<uint32_t>(x), value[0], value[1], value[2]);
    // Decided without a branch, which photographs would mispredict; the run's entry is
    // only weighed when there is a run and its colour differs.
    const bool kept = (run != keeping::NoRun) & (((run ^ nearestEntry) & 0xFFFFFF) != 0) &
                      keeping::KeepsRun(value, run, nearestEntry, keeping.tolerance);
    const uint32_t chosen = kept ? run : nearestEntry;
    store(static_cast<uint32_t>(x), chosen, kept);
    run = chosen;
    last = chosen;
    for (int c = 0; c < 3; ++c) {
      const int32_t share = (value[c] - keeping::Channel(chosen, c)) * keeping.share;
      pending[c] = ahead[c] + 7 * share;
      behindCell[c] = behind[c] + 3 * share;
      behind[c] = below[c] + 5 * share;
      below[c] = share;
    }
  }
  // The last two cells, under the last pixel and ahead of it.
  for (int c = 0; c < 3; ++c) {
    (ownNext - step)[c] = behind[c];
    ownNext[c] = below[c];
  }
  return last;
}

}  // namespace zad
