#include "convert/nearest_colour_grid.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "convert/palette_matching.h"

namespace zad {
namespace {

// Boxes are halved from the whole cube (256 levels wide) down to one cell.
constexpr int Levels = 9 - NearestColourGrid::CellBits;
// Lists up to this length are thinned pair by pair (the cost grows with its square).
constexpr int PairwiseLimit = 48;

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
    const int32_t inside = std::max(std::max(lo - v, v - hi), 0);
    const int32_t across = std::max(v - lo, hi - v);
    d.nearest += inside * inside;
    d.farthest += across * across;
  }
  return d;
}

// F(e) of Dominated for the box with low corner lo.
int32_t CornerTerm(const uint8_t* e, const uint8_t* lo) {
  int32_t f = 0;
  for (int c = 0; c < 3; ++c) f += 2 * lo[c] * e[c] - e[c] * e[c];
  return f;
}

// Whether entry a is never the answer anywhere in the box because entry b (earlier in
// the palette when earlier is true) is at least as near everywhere in it. The difference
// of the two squared distances, d(p, a) - d(p, b), is linear in the colour p, so its
// least value over the box lies at a corner: with lo the box's low corner and s its
// side less one, it is F(b) - F(a) - 2s × (sum of the channels where a exceeds b),
// where F(e) = sum over the channels of 2 lo e - e², computed once per box and entry.
bool Dominated(const uint8_t* a, int32_t fa, const uint8_t* b, int32_t fb, bool earlier, int32_t side) {
  const int32_t excess = std::max(a[0] - b[0], 0) + std::max(a[1] - b[1], 0) + std::max(a[2] - b[2], 0);
  const int32_t least = fb - fa - 2 * side * excess;
  return earlier ? least >= 0 : least > 0;
}

}  // namespace

void NearestColourGrid::Clear() {
  palette_.fill(0);
  count_ = 0;
  cells_ = std::vector<Cell>();
  candidates_ = std::vector<uint32_t>();
  scratch_ = std::vector<uint8_t>();
  cube_.Clear();
  system_.Clear();
}

void NearestColourGrid::Build(const uint8_t* palette, int32_t count) {
  Clear();
  if (palette == nullptr || count <= 0) return;
  count_ = std::min<int32_t>(count, MaxPaletteEntries);
  std::memcpy(palette_.data(), palette, 3 * static_cast<size_t>(count_));

  // A colour that stands in the table more than once can only ever be answered by its
  // first entry, so later copies are left out from the start.
  uint8_t unique[MaxPaletteEntries];
  int uniqueCount = 0;
  for (int32_t i = 0; i < count_; ++i) {
    const uint8_t* entry = palette_.data() + 3 * i;
    bool seen = false;
    for (int k = 0; k < uniqueCount && !seen; ++k) seen = std::memcmp(palette_.data() + 3 * unique[k], entry, 3) == 0;
    if (!seen) unique[uniqueCount++] = static_cast<uint8_t>(i);
  }

  cells_.assign(CellCount, Cell{});
  scratch_.assign(static_cast<size_t>(Levels) * MaxPaletteEntries, 0);
  const uint8_t origin[3] = {0, 0, 0};
  Subdivide(origin, 256, unique, uniqueCount, 0);
  scratch_ = std::vector<uint8_t>();
  candidates_.shrink_to_fit();
  cube_.Build(*this);
  system_.Build(*this);
}

// Keeps the entries of the parent's list that can be nearest to some colour in the box:
// none farther from the box than the least farthest distance of any entry. The true
// answer for a colour in the box is never farther than that, so it always stays, and
// the list keeps palette order.
void NearestColourGrid::Subdivide(const uint8_t* low, int size, const uint8_t* parent, int parentCount,
                                  int level) {

  int32_t nearest[MaxPaletteEntries];
  int32_t bound = 0x7FFFFFFF;
  int boundEntry = 0;
  for (int k = 0; k < parentCount; ++k) {
    const BoxDistances d = DistancesToBox(palette_.data() + 3 * parent[k], low, size);
    nearest[k] = d.nearest;
    if (d.farthest < bound) {
      bound = d.farthest;
      boundEntry = parent[k];
    }
  }
  uint8_t* list = scratch_.data() + static_cast<size_t>(level) * MaxPaletteEntries;
  int count = 0;
  for (int k = 0; k < parentCount; ++k) {
    if (nearest[k] <= bound) list[count++] = parent[k];
  }
  // Small lists are thinned further, pair by pair: an entry that another one beats
  // everywhere in the box goes. The winner at any colour beats every other entry there,
  // so it is never removed, whatever the order of removals.
  if (count <= PairwiseLimit) {
    int32_t f[MaxPaletteEntries];
    int32_t boundF = 0;
    for (int k = 0; k < count; ++k) f[k] = CornerTerm(palette_.data() + 3 * list[k], low);
    for (int k = 0; k < count; ++k) {
      if (list[k] == boundEntry) boundF = f[k];
    }
    const uint8_t* boundColour = palette_.data() + 3 * boundEntry;
    bool beaten[MaxPaletteEntries];
    for (int k = 0; k < count; ++k) {
      const uint8_t* a = palette_.data() + 3 * list[k];
      // The entry that set the bound beats most of the others; it is tried first.
      beaten[k] = list[k] != boundEntry && Dominated(a, f[k], boundColour, boundF, boundEntry < list[k], size - 1);
      for (int j = 0; j < count && !beaten[k]; ++j) {
        beaten[k] = j != k && Dominated(a, f[k], palette_.data() + 3 * list[j], f[j], j < k, size - 1);
      }
    }
    int kept = 0;
    for (int k = 0; k < count; ++k) {
      if (!beaten[k]) list[kept++] = list[k];
    }
    count = kept;
  }
  if (count == 1) {
    FillCells(low, size, InPlace(list, 1));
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

void NearestColourGrid::FillCells(const uint8_t* low, int size, const Cell& cell) {
  const int cells = size / CellWidth;
  const int r0 = low[0] >> CellBits, g0 = low[1] >> CellBits, b0 = low[2] >> CellBits;
  for (int r = r0; r < r0 + cells; ++r) {
    for (int g = g0; g < g0 + cells; ++g) {
      Cell* row = cells_.data() + CellOf(r << CellBits, g << CellBits, b0 << CellBits);
      std::fill(row, row + cells, cell);
    }
  }
}

NearestColourGrid::Cell NearestColourGrid::InPlace(const uint8_t* list, int count) const {
  Cell cell;
  for (int k = 0; k < InlineCandidates; ++k) {
    const uint8_t index = list[std::min(k, count - 1)];
    cell.candidate[k] = Pack(palette_.data() + 3 * index, index);
  }
  return cell;
}

void NearestColourGrid::StoreCell(const uint8_t* low, const uint8_t* list, int count) {
  Cell& cell = cells_[CellOf(low[0], low[1], low[2])];
  if (count <= InlineCandidates) {
    cell = InPlace(list, count);
    return;
  }
  // The reverse order marks the cell; a count of 0 leaves it to the linear search.
  cell.candidate[0] = StoredMark;
  cell.candidate[1] = 0;
  // Lists are padded to whole groups of StoredGroup with repeats of their last entry (a
  // repeat changes no answer), so that they can be searched a group at a time.
  const uint32_t n = (static_cast<uint32_t>(count) + StoredGroup - 1) / StoredGroup * StoredGroup;
  if (static_cast<uint32_t>(count) > MaxCandidatesPerCell || candidates_.size() + n > MaxStoredCandidates) return;
  cell.candidate[0] = StoredMark - static_cast<uint32_t>(candidates_.size());
  cell.candidate[1] = n;
  for (uint32_t k = 0; k < n; ++k) {
    const uint8_t index = list[std::min<uint32_t>(k, static_cast<uint32_t>(count) - 1)];
    candidates_.push_back(Pack(palette_.data() + 3 * index, index));
  }
}

bool NearestColourGrid::Adopt(const uint8_t* palette, int32_t count, const uint32_t* cellWords,
                              size_t cellWordCount, const uint32_t* storedWords, size_t storedWordCount) {
  static_assert(sizeof(Cell) == InlineCandidates * sizeof(uint32_t) && std::is_trivially_copyable<Cell>::value,
                "a grid's cells are its words, InlineCandidates per cell");
  Clear();
  if (palette == nullptr || count <= 0 || cellWords == nullptr ||
      cellWordCount != static_cast<size_t>(CellCount) * InlineCandidates || storedWordCount > MaxStoredCandidates ||
      (storedWordCount != 0 && storedWords == nullptr)) {
    return false;
  }
  count_ = std::min<int32_t>(count, MaxPaletteEntries);
  std::memcpy(palette_.data(), palette, 3 * static_cast<size_t>(count_));
  cells_.resize(CellCount);
  std::memcpy(cells_.data(), cellWords, cellWordCount * sizeof(uint32_t));
  candidates_.assign(storedWords, storedWords + storedWordCount);
  cube_.Build(*this);
  system_.Build(*this);
  return true;
}

bool NearestColourGrid::Indexes(const uint8_t* palette, int32_t count) const {
  if (palette == nullptr || count <= 0 || Empty()) return false;
  return count_ == std::min<int32_t>(count, MaxPaletteEntries) &&
         std::memcmp(palette_.data(), palette, 3 * static_cast<size_t>(count_)) == 0;
}

uint32_t NearestColourGrid::Stored(const Cell& cell, int32_t red, int32_t green, int32_t blue) const {
  const uint32_t count = cell.candidate[1];
  if (count == 0) {
    const uint8_t index = NearestPaletteIndex(palette_.data(), count_, red, green, blue);
    return Pack(palette_.data() + 3 * index, index);
  }
  const uint32_t* candidate = candidates_.data() + (StoredMark - cell.candidate[0]);
  uint64_t best = Key(*candidate, red, green, blue);
  for (const uint32_t* end = candidate + count; ++candidate != end;) {
    best = std::min(best, Key(*candidate, red, green, blue));
  }
  return static_cast<uint32_t>(best);
}

size_t NearestColourGrid::LinearCells() const {
  return static_cast<size_t>(std::count_if(cells_.begin(), cells_.end(), [](const Cell& cell) {
    return cell.candidate[0] > cell.candidate[1] && cell.candidate[1] == 0;
  }));
}

}  // namespace zad
