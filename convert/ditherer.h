// Ditherer: the error rows of serpentine Floyd-Steinberg diffusion (the current row's
// pending errors and the next row's, a guard cell at either end), the packed colours
// of the row being dithered, the scan direction, which turns after every row, and the
// number of rows done since the rows were obtained (the ordered dither's row). The cell
// layout is grid_rows.h's (CellWords words a cell, in units of ErrorUnit), which the
// vector twin of DiffuseRow shares. DiffuseRow is the diffusion of one row. The
// run-keeping diffusion (convert/run_keeping.h) carries its finer errors in wide rows,
// obtained only for it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "convert/grid_rows.h"
#include "convert/nearest_colour_grid.h"
#include "convert/system_nearest.h"

namespace zad {

class Ditherer {
 public:
  // Rows for width pixels, cleared, scanning left to right first (with wide, the wide
  // rows too); false (and nothing held) without the memory.
  bool Allocate(uint32_t width, bool wide = false);
  void Free();
  // Between Allocate and Free.
  bool Active() const { return active_; }
  // Whether the rows hold a row of width pixels.
  bool Covers(uint32_t width) const {
    return current_.size() >= (static_cast<size_t>(width) + 2) * CellWords && colours_.size() >= width;
  }
  // Whether the wide rows hold a row of width pixels too.
  bool CoversWide(uint32_t width) const {
    return Covers(width) && wideCurrent_.size() >= (static_cast<size_t>(width) + 2) * WideCellWords;
  }
  uint32_t* Colours() { return colours_.data(); }
  int16_t* Current() { return current_.data(); }
  int16_t* Next() { return next_.data(); }
  int32_t* WideCurrent() { return wideCurrent_.data(); }
  int32_t* WideNext() { return wideNext_.data(); }
  bool LeftToRight() const { return leftToRight_; }
  // Rows finished since Allocate.
  uint32_t Row() const { return row_; }
  // The finished row's next errors become the current ones and the direction turns.
  void FinishRow() {
    current_.swap(next_);
    wideCurrent_.swap(wideNext_);
    leftToRight_ = !leftToRight_;
    ++row_;
  }
  // Pending errors of a channel (0 red, 1 green, 2 blue), scaled by 1024; cell k belongs
  // to pixel k - 1. After a row the current row holds what was sent to the row below
  // and the next row what the finished row held.
  std::vector<int32_t> CurrentErrors(int channel) const { return Channel(current_, channel); }
  std::vector<int32_t> NextErrors(int channel) const { return Channel(next_, channel); }

 private:
  static std::vector<int32_t> Channel(const std::vector<int16_t>& cells, int channel);

  std::vector<int16_t> current_;
  std::vector<int16_t> next_;
  std::vector<int32_t> wideCurrent_;
  std::vector<int32_t> wideNext_;
  std::vector<uint32_t> colours_;
  uint32_t row_ = 0;
  bool leftToRight_ = true;
  bool active_ = false;
};

// The steps of one row's diffusion, for DiffuseRow.
namespace diffusion {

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

// The same steps in the form the diffusion over the system palette's tables takes them
// (SystemNearest, pointer-sized for indexing): a channel's value, its source plus the
// pending error truncated toward zero, and the pending error of the pixel after it.
inline ptrdiff_t ValueOf(uint32_t source, ptrdiff_t pending) {
  return static_cast<ptrdiff_t>(source) + pending / ErrorScale;
}
inline ptrdiff_t PendingAfter(ptrdiff_t ahead, ptrdiff_t difference) {
  return (ahead & -static_cast<ptrdiff_t>(difference != 0)) + 7 * difference;
}

// The pending errors of a pixel's channels, carried in registers from one pixel to the
// next by the diffusion over the tables.
struct Pending {
  ptrdiff_t red, green, blue;
};

// One opaque pixel of the diffusion over the system palette's tables, the chain that
// both twins share: its colour matched at its pending errors (by the grid where the
// tables decline), its index stored, and the pending errors of the pixel after it made
// from the cell ahead, which keeps them too. Gives the match, whose differences the
// caller spreads to the next row.
inline SystemNearest::Match DiffuseSystemPixel(const SystemNearest::Tables& tables, const NearestColourGrid& grid,
                                               uint32_t colour, int16_t* ahead, uint8_t& index, Pending& pending) {
  const ptrdiff_t red = ValueOf(colour & 0xFF, pending.red);
  const ptrdiff_t green = ValueOf((colour >> 8) & 0xFF, pending.green);
  const ptrdiff_t blue = ValueOf(colour >> 16, pending.blue);
  SystemNearest::Match match;
  if (!SystemNearest::TryMatch(tables, red, green, blue, match)) {
    match = SystemNearest::MatchOnGrid(tables, grid, red, green, blue);
  }
  index = static_cast<uint8_t>(match.index);
  pending.red = PendingAfter(ahead[0], match.red);
  pending.green = PendingAfter(ahead[1], match.green);
  pending.blue = PendingAfter(ahead[2], match.blue);
  ahead[0] = static_cast<int16_t>(pending.red);
  ahead[1] = static_cast<int16_t>(pending.green);
  ahead[2] = static_cast<int16_t>(pending.blue);
  return match;
}

}  // namespace diffusion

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
inline void DiffuseRow(uint32_t width, bool leftToRight, const uint32_t* packed, int16_t* current, int16_t* next,
                const Transparent& transparent, const Match& match) {
  // Word k of a channel's view is that channel's word of cell k.
  const ptrdiff_t direction = leftToRight ? 1 : -1;
  using diffusion::ChannelView;
  using diffusion::ErrorScale;
  using diffusion::Spread;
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

}  // namespace zad
