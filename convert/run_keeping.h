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

// A wide cell's pending error in whole levels, rounded to the nearest (halves away from
// zero), the same on every compiler.
inline int32_t PendingLevels(int32_t cell) {
  return cell >= 0 ? (cell + WideErrorScale / 2) / WideErrorScale : -((WideErrorScale / 2 - cell) / WideErrorScale);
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
// either end). nearest(x, red, green, blue) stores pixel x as the nearest entry and gives
// it packed (red, green, blue in bits 0 to 23, and whatever else the caller keeps above
// them); keep(x, entry) stores the run's entry instead. A transparent pixel sends
// nothing and ends the run. Gives the entry of the last opaque pixel, or NoRun.
template <typename Transparent, typename Nearest, typename Keep>
inline uint32_t KeepRunsRow(uint32_t width, bool leftToRight, const uint32_t* packed, int32_t* current, int32_t* next,
                            const RunKeeping& keeping, const Transparent& transparent, const Nearest& nearest,
                            const Keep& keep) {
  // The next row receives its shares from nothing.
  std::fill(next, next + (static_cast<size_t>(width) + 2) * WideCellWords, 0);
  const ptrdiff_t direction = leftToRight ? 1 : -1;
  const ptrdiff_t step = direction * WideCellWords;
  ptrdiff_t x = leftToRight ? 0 : static_cast<ptrdiff_t>(width) - 1;
  uint32_t run = keeping::NoRun;
  uint32_t last = keeping::NoRun;
  for (uint32_t n = 0; n < width; ++n, x += direction) {
    const uint32_t colour = packed[x];
    if (colour == TransparentMark) {
      transparent(static_cast<uint32_t>(x));
      run = keeping::NoRun;
      continue;
    }
    int32_t* const own = current + (x + 1) * WideCellWords;
    int32_t value[3];
    for (int c = 0; c < 3; ++c) value[c] = std::clamp(keeping::Channel(colour, c) + keeping::PendingLevels(own[c]), 0, 255);
    uint32_t chosen = nearest(static_cast<uint32_t>(x), value[0], value[1], value[2]);
    if (run != keeping::NoRun && ((run ^ chosen) & 0xFFFFFF) != 0 &&
        keeping::KeepsRun(value, run, chosen, keeping.tolerance)) {
      keep(static_cast<uint32_t>(x), run);
      chosen = run;
    }
    run = chosen;
    last = chosen;
    int32_t* const ahead = own + step;
    int32_t* const below = next + (x + 1) * WideCellWords;
    for (int c = 0; c < 3; ++c) {
      const int32_t share = (value[c] - keeping::Channel(chosen, c)) * keeping.share;
      ahead[c] += 7 * share;
      below[c - step] += 3 * share;
      below[c] += 5 * share;
      below[c + step] += share;
    }
  }
  return last;
}

}  // namespace zad
