#include "convert/system_nearest.h"

#include <algorithm>
#include <cstdlib>

#include "convert/cube_cells.h"
#include "convert/grid_rows.h"
#include "convert/nearest_colour_grid.h"
#include "convert/system_palette.h"

namespace zad {
namespace {

constexpr int32_t Values = SystemNearest::HighestValue - SystemNearest::LowestValue + 1;
constexpr int32_t HighestSum = 3 * 255;
// The reach of a corner colour: every colour whose nearest entry is one has each channel
// within these bounds, around 0 and around 0xBF (the exhaustive check of every colour
// holds them to it).
constexpr int32_t CornerReachOfZero = 34;
constexpr int32_t CornerReachLow = 166;
constexpr int32_t CornerReachHigh = 216;
constexpr int32_t NearZeroMark = 1;
constexpr int32_t NearCornerLevelMark = 4;
// The balance is 64 times a difference of squared distances, so that a tie term of ±16
// and the corner marks (at most 3 × 4) never change its sign.
constexpr int32_t BalanceScale = 64;
constexpr int32_t TieTerm = 16;
// Fixed colours (indices 0 to 15) come before the cube, and before the greys of 232 on.
constexpr uint32_t FixedColours = 16;

int32_t CornerMark(int32_t value) {
  if (value <= CornerReachOfZero) return NearZeroMark;
  return value >= CornerReachLow && value <= CornerReachHigh ? NearCornerLevelMark : 0;
}

}  // namespace

void SystemNearest::Clear() {
  channels_ = std::vector<Channel>();
  greys_ = std::vector<Grey>();
  cubeIndices_ = std::vector<uint8_t>();
  entries_ = std::vector<uint32_t>();
}

size_t SystemNearest::MemoryBytes() const {
  return channels_.capacity() * sizeof(Channel) + greys_.capacity() * sizeof(Grey) + cubeIndices_.capacity() +
         entries_.capacity() * sizeof(uint32_t);
}

void SystemNearest::Build(const NearestColourGrid& grid) {
  Clear();
  if (!grid.Indexes(SystemPalette, SystemPaletteCount)) return;
  // Each colour's first entry, the one every match of it gives.
  entries_.assign(256, NoEntry);
  for (int32_t i = 0; i < SystemPaletteCount; ++i) {
    const uint8_t* colour = SystemPalette + 3 * i;
    const uint32_t entry = grid.NearestEntry(colour[0], colour[1], colour[2]);
    entries_[entry >> 24] = entry;
  }
  constexpr int32_t Step = CubeCells::LevelStep;
  const int32_t weights[3] = {1, CubeCells::Levels, CubeCells::Levels * CubeCells::Levels};
  channels_.resize(3 * static_cast<size_t>(Values));
  for (int32_t channel = 0; channel < 3; ++channel) {
    for (int32_t v = LowestValue; v <= HighestValue; ++v) {
      const int32_t c = std::clamp(v, 0, 255);
      const int32_t level = CubeCells::LevelOf(c);
      const int32_t q = c - level * Step;
      Channel& entry = channels_[static_cast<size_t>(channel * Values + (v - LowestValue))];
      entry.key = BalanceScale * (c * c - q * q) + CornerMark(c);
      entry.value = static_cast<uint8_t>(c);
      entry.level = static_cast<uint8_t>(level * Step);
      entry.difference = static_cast<int8_t>(q);
      entry.weightedLevel = static_cast<uint8_t>(level * weights[channel]);
    }
  }
  cubeIndices_.resize(CubeCells::CubeColours);
  for (int32_t code = 0; code < CubeCells::CubeColours; ++code) {
    const int32_t red = code % CubeCells::Levels, green = code / CubeCells::Levels % CubeCells::Levels;
    const int32_t blue = code / (CubeCells::Levels * CubeCells::Levels);
    const uint32_t entry = grid.NearestEntry(red * Step, green * Step, blue * Step);
    cubeIndices_[static_cast<size_t>(code)] = static_cast<uint8_t>(entry >> 24);
  }
  // For each sum, the nearest of the palette's greys: the least |3 v - s|, the first
  // entry among equals (the greys' first entries, in palette order).
  std::vector<uint32_t> greys;
  for (int32_t i = 0; i < SystemPaletteCount; ++i) {
    const uint8_t* colour = SystemPalette + 3 * i;
    if (colour[0] == colour[1] && colour[1] == colour[2]) greys.push_back(grid.NearestEntry(colour[0], colour[0], colour[0]));
  }
  greys_.resize(HighestSum + 1);
  for (int32_t s = 0; s <= HighestSum; ++s) {
    uint32_t best = greys.front();
    for (const uint32_t grey : greys) {
      if (std::abs(3 * static_cast<int32_t>(grey & 0xFF) - s) < std::abs(3 * static_cast<int32_t>(best & 0xFF) - s)) {
        best = grey;
      }
    }
    const int32_t v = static_cast<int32_t>(best & 0xFF);
    const uint32_t index = best >> 24;
    Grey& grey = greys_[static_cast<size_t>(s)];
    // A grey among the fixed colours (0x80 and 0xC0; black and white tie with no other
    // cube colour) wins a tie with the cube.
    grey.key = BalanceScale * (3 * v * v - 2 * v * s) + (index < FixedColours ? -TieTerm : TieTerm);
    grey.value = static_cast<uint8_t>(v);
    grey.index = static_cast<uint8_t>(index);
  }
}

SystemNearest::Tables SystemNearest::Lookup() const {
  const Channel* first = channels_.data() - LowestValue;
  return Tables{first, first + Values, first + 2 * Values, greys_.data(), cubeIndices_.data()};
}

SystemNearest::Match SystemNearest::MatchOnGrid(const Tables& tables, const NearestColourGrid& grid, ptrdiff_t red,
                                                ptrdiff_t green, ptrdiff_t blue) {
  const int32_t r = tables.red[red].value, g = tables.green[green].value, b = tables.blue[blue].value;
  const uint32_t entry = grid.NearestEntry(r, g, b);
  return Match{r - static_cast<ptrdiff_t>(entry & 0xFF), g - static_cast<ptrdiff_t>((entry >> 8) & 0xFF),
               b - static_cast<ptrdiff_t>((entry >> 16) & 0xFF), entry >> 24};
}

SystemNearest::Match SystemNearest::MatchOf(const NearestColourGrid& grid, ptrdiff_t red, ptrdiff_t green,
                                            ptrdiff_t blue) const {
  const Tables tables = Lookup();
  Match match;
  if (!TryMatch(tables, red, green, blue, match)) match = MatchOnGrid(tables, grid, red, green, blue);
  return match;
}

}  // namespace zad
