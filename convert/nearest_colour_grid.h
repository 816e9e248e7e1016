// An index over a palette that answers the nearest-colour question exactly as the
// linear search does (least squared distance, the first of equal entries winning),
// without visiting every entry: the colour cube is cut into cells, and each cell keeps
// only the entries that can be nearest to some colour inside it.
#pragma once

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
  // A cell with more candidates than this, or one that would take the candidate store
  // past its limit, is answered by the linear search instead. Both limits bound the
  // memory of any palette: 4 bytes per cell plus 4 bytes per stored candidate, at most
  // 128 KiB + 1 MiB.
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
    const uint32_t cell = cells_[CellOf(red, green, blue)];
    const uint32_t count = cell & CountMask;
    if (count == 1) return static_cast<uint8_t>(cell >> CountBits);
    if (count == 0) return Linear(red, green, blue);
    const Candidate* candidate = candidates_.data() + (cell >> CountBits);
    int32_t bestDistance = Distance(*candidate, red, green, blue);
    uint8_t best = candidate->index;
    // Candidates are in palette order, so a strict comparison keeps the first of equals.
    for (const Candidate* end = candidate + count; ++candidate != end;) {
      const int32_t distance = Distance(*candidate, red, green, blue);
      if (distance < bestDistance) {
        bestDistance = distance;
        best = candidate->index;
      }
    }
    return best;
  }

  // Bytes held by the grid.
  size_t MemoryBytes() const {
    return cells_.capacity() * sizeof(uint32_t) + candidates_.capacity() * sizeof(Candidate);
  }
  // Candidates kept for all cells together (cells with one candidate keep it in place).
  size_t StoredCandidates() const { return candidates_.size(); }
  // Cells that fall back on the linear search.
  size_t LinearCells() const;

 private:
  struct Candidate {
    uint8_t red, green, blue, index;
  };
  // A cell word: the candidate count in the low bits (0: linear search), above it the
  // entry itself for one candidate, otherwise the position of the first candidate.
  static constexpr uint32_t CountBits = 9;
  static constexpr uint32_t CountMask = (1u << CountBits) - 1;

  static uint32_t CellOf(int32_t red, int32_t green, int32_t blue) {
    return (static_cast<uint32_t>(red) >> CellBits) << (2 * (8 - CellBits)) |
           (static_cast<uint32_t>(green) >> CellBits) << (8 - CellBits) |
           (static_cast<uint32_t>(blue) >> CellBits);
  }
  static int32_t Distance(const Candidate& c, int32_t red, int32_t green, int32_t blue) {
    const int32_t dr = red - c.red;
    const int32_t dg = green - c.green;
    const int32_t db = blue - c.blue;
    return dr * dr + dg * dg + db * db;
  }
  uint8_t Linear(int32_t red, int32_t green, int32_t blue) const;
  void Subdivide(const uint8_t* low, int size, const uint8_t* parent, int parentCount, int level);
  void FillCells(const uint8_t* low, int size, uint32_t word);
  void StoreCell(const uint8_t* low, const uint8_t* list, int count);

  const uint8_t* palette_ = nullptr;
  int32_t count_ = 0;
  std::vector<uint32_t> cells_;
  std::vector<Candidate> candidates_;
  // Candidate lists of the boxes being subdivided, one per level of the subdivision.
  std::vector<uint8_t> scratch_;
};

}  // namespace zad
