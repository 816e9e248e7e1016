// An index over a palette that answers the nearest-colour question exactly as the
// linear search does (least squared distance, the first of equal entries winning),
// without visiting every entry: the colour cube is cut into cells, and each cell keeps
// only the entries that can be nearest to some colour inside it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zad {

class NearestColourGrid {
 public:
  // Cells are CellWidth colour levels wide along each channel.
  static constexpr int CellBits = 3;
  static constexpr int CellWidth = 1 << CellBits;
  static constexpr int CellsPerAxis = 256 / CellWidth;
  static constexpr int CellCount = CellsPerAxis * CellsPerAxis * CellsPerAxis;
  // Candidates that a cell holds in place; a cell with more keeps them in the shared
  // store instead.
  static constexpr int InlineCandidates = 2;
  // A cell with more candidates than this, or one that would take the shared store
  // past its limit, is answered by the linear search instead. Both limits bound the
  // memory of any palette: 8 bytes per cell and 4 per stored candidate, at most
  // 256 KiB + 1 MiB.
  static constexpr uint32_t MaxCandidatesPerCell = 64;
  static constexpr uint32_t MaxStoredCandidates = 1u << 18;

  // Indexes the first count entries (red, green, blue bytes; count at most 256) of the
  // palette as they are now; a null palette or a count of 0 or less leaves the grid
  // empty. The entries must not change while the grid is used.
  void Build(const uint8_t* palette, int32_t count);
  void Clear();
  bool Empty() const { return cells_.empty(); }

  // The nearest entry to a colour whose channels all lie in 0..255; the grid must not
  // be empty.
  uint8_t Nearest(int32_t red, int32_t green, int32_t blue) const {
    const Cell& cell = cells_[CellOf(red, green, blue)];
    if (cell.candidate[0].index > cell.candidate[1].index) return Stored(cell, red, green, blue);
    // Ordering by distance, then by index, picks the first of equally near entries.
    uint32_t best = Key(cell.candidate[0], red, green, blue);
    for (int k = 1; k < InlineCandidates; ++k) best = std::min(best, Key(cell.candidate[k], red, green, blue));
    return static_cast<uint8_t>(best);
  }

  // Bytes held by the grid.
  size_t MemoryBytes() const {
    return cells_.capacity() * sizeof(Cell) + candidates_.capacity() * sizeof(Candidate);
  }
  // Candidates kept in the shared store, for cells with more than fit in place.
  size_t StoredCandidates() const { return candidates_.size(); }
  // Cells that fall back on the linear search.
  size_t LinearCells() const;

 private:
  struct Candidate {
    uint8_t red, green, blue, index;
  };
  // A cell's candidates in palette order, the last repeated to fill the cell (a
  // repeat changes no answer). Held in place, the first index is never above the
  // second; a cell that keeps its candidates in the store says so by the reverse order,
  // with the store position in the first candidate's colour bytes and the count in the
  // second's (a count of 0: the linear search answers).
  struct Cell {
    Candidate candidate[InlineCandidates];
  };

  static uint32_t CellOf(int32_t red, int32_t green, int32_t blue) {
    return (static_cast<uint32_t>(red) >> CellBits) << (2 * (8 - CellBits)) |
           (static_cast<uint32_t>(green) >> CellBits) << (8 - CellBits) |
           (static_cast<uint32_t>(blue) >> CellBits);
  }
  // The squared distance (at most 3 × 255², 18 bits) above the entry's index.
  static uint32_t Key(const Candidate& c, int32_t red, int32_t green, int32_t blue) {
    const int32_t dr = red - c.red;
    const int32_t dg = green - c.green;
    const int32_t db = blue - c.blue;
    return static_cast<uint32_t>(dr * dr + dg * dg + db * db) << 8 | c.index;
  }
  uint8_t Stored(const Cell& cell, int32_t red, int32_t green, int32_t blue) const;
  void Subdivide(const uint8_t* low, int size, const uint8_t* parent, int parentCount, int level);
  void FillCells(const uint8_t* low, int size, const Cell& cell);
  void StoreCell(const uint8_t* low, const uint8_t* list, int count);
  Cell InPlace(const uint8_t* list, int count) const;

  const uint8_t* palette_ = nullptr;
  int32_t count_ = 0;
  std::vector<Cell> cells_;
  std::vector<Candidate> candidates_;
  // Candidate lists of the boxes being subdivided, one per level of the subdivision.
  std::vector<uint8_t> scratch_;
};

}  // namespace zad
