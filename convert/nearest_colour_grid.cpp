#include "convert/nearest_colour_grid.h"

#include <algorithm>
#include <cstring>

#include "convert/palette_matching.h"

namespace zad {
namespace {

// Boxes are halved from the whole cube (256 levels wide) down to one cell.
constexpr int Levels = 9 - NearestColourGrid::CellBits;

// Squared distances from an entry to the nearest and to the farthest point of a box
// whose corner is low and whose sides hold size levels.
struct BoxDistances {
  int32_t nearest = 0;
  int32_t farthest = 0;
};

BoxDistances DistancesToBox(const uint8_t* entry, const uint8_t* low, int size) {
  BoxDistances d;
  for (int c = 0; c < 3; ++c) {
    const int32_t v = entry[c];
    const int32_t lo = low[c];
    const int32_t hi = lo + size - 1;
    const int32_t inside = v < lo ? lo - v : (v > hi ? v - hi : 0);
    const int32_t across = std::max(v - lo, hi - v);
    d.nearest += inside * inside;
    d.farthest += across * across;
  }
  return d;
}

}  // namespace

void NearestColourGrid::Clear() {
  palette_ = nullptr;
  count_ = 0;
  cells_ = std::vector<uint32_t>();
  candidates_ = std::vector<Candidate>();
  scratch_ = std::vector<uint8_t>();
}

void NearestColourGrid::Build(const uint8_t* palette, int32_t count) {
  Clear();
  if (palette == nullptr || count <= 0) return;
  count_ = std::min<int32_t>(count, MaxPaletteEntries);
  palette_ = palette;

  // A colour that stands in the table more than once can only ever be answered by its
  // first entry, so later copies are left out from the start.
  uint8_t unique[MaxPaletteEntries];
  int uniqueCount = 0;
  for (int32_t i = 0; i < count_; ++i) {
    const uint8_t* entry = palette + 3 * i;
    bool seen = false;
    for (int k = 0; k < uniqueCount && !seen; ++k) seen = std::memcmp(palette + 3 * unique[k], entry, 3) == 0;
    if (!seen) unique[uniqueCount++] = static_cast<uint8_t>(i);
  }

  cells_.assign(CellCount, 0);
  scratch_.assign(static_cast<size_t>(Levels) * MaxPaletteEntries, 0);
  const uint8_t origin[3] = {0, 0, 0};
  Subdivide(origin, 256, unique, uniqueCount, 0);
  scratch_ = std::vector<uint8_t>();
  candidates_.shrink_to_fit();
}

// Keeps the entries of the parent's list that can be nearest to some colour in the box:
// none farther from the box than the least farthest distance of any entry. The true
// answer for a colour in the box is never farther than that, so it always stays, and
// the list keeps palette order.
void NearestColourGrid::Subdivide(const uint8_t* low, int size, const uint8_t* parent, int parentCount,
                                  int level) {
  int32_t nearest[MaxPaletteEntries];
  int32_t bound = 0x7FFFFFFF;
  for (int k = 0; k < parentCount; ++k) {
    const BoxDistances d = DistancesToBox(palette_ + 3 * parent[k], low, size);
    nearest[k] = d.nearest;
    bound = std::min(bound, d.farthest);
  }
  uint8_t* list = scratch_.data() + static_cast<size_t>(level) * MaxPaletteEntries;
  int count = 0;
  for (int k = 0; k < parentCount; ++k) {
    if (nearest[k] <= bound) list[count++] = parent[k];
  }

  if (count == 1) {
    FillCells(low, size, static_cast<uint32_t>(list[0]) << CountBits | 1);
  } else if (size == CellWidth) {
    StoreCell(low, list, count);
  } else {
    const int half = size / 2;
    for (int child = 0; child < 8; ++child) {
      const uint8_t childLow[3] = {static_cast<uint8_t>(low[0] + ((child & 1) != 0 ? half : 0)),
                                   static_cast<uint8_t>(low[1] + ((child & 2) != 0 ? half : 0)),
                                   static_cast<uint8_t>(low[2] + ((child & 4) != 0 ? half : 0))};
      Subdivide(childLow, half, list, count, level + 1);
    }
  }
}

void NearestColourGrid::FillCells(const uint8_t* low, int size, uint32_t word) {
  const int cells = size / CellWidth;
  const int r0 = low[0] >> CellBits, g0 = low[1] >> CellBits, b0 = low[2] >> CellBits;
  for (int r = r0; r < r0 + cells; ++r) {
    for (int g = g0; g < g0 + cells; ++g) {
      uint32_t* row = cells_.data() + CellOf(r << CellBits, g << CellBits, b0 << CellBits);
      std::fill(row, row + cells, word);
    }
  }
}

void NearestColourGrid::StoreCell(const uint8_t* low, const uint8_t* list, int count) {
  uint32_t& cell = cells_[CellOf(low[0], low[1], low[2])];
  const uint32_t n = static_cast<uint32_t>(count);
  if (n > MaxCandidatesPerCell || candidates_.size() + n > MaxStoredCandidates) {
    cell = 0;  // the linear search answers this cell
    return;
  }
  cell = static_cast<uint32_t>(candidates_.size()) << CountBits | n;
  for (int k = 0; k < count; ++k) {
    const uint8_t* entry = palette_ + 3 * list[k];
    candidates_.push_back(Candidate{entry[0], entry[1], entry[2], list[k]});
  }
}

uint8_t NearestColourGrid::Linear(int32_t red, int32_t green, int32_t blue) const {
  return NearestPaletteIndex(palette_, count_, red, green, blue);
}

size_t NearestColourGrid::LinearCells() const {
  return static_cast<size_t>(std::count(cells_.begin(), cells_.end(), 0u));
}

}  // namespace zad
