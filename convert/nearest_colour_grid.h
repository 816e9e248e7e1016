// An index over a palette that answers the nearest-colour question exactly as the
// linear search does (least squared distance, the first of equal entries winning),
// without visiting every entry: the colour cube is cut into cells, and each cell keeps
// only the entries that can be nearest to some colour inside it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "convert/cube_cells.h"
#include "convert/system_nearest.h"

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
  // Stored lists hold a whole number of groups of this many packed entries.
  static constexpr uint32_t StoredGroup = 4;

  // Indexes the first count entries (red, green, blue bytes; count at most 256) of the
  // palette as they are now, keeping a copy of them; a null palette or a count of 0 or
  // less leaves the grid empty.
  void Build(const uint8_t* palette, int32_t count);
  // Takes the words of a grid that Build made for exactly these entries (CellWords and
  // StoredWords of it, as the built-in grid holds them), instead of building it again.
  // False, leaving the grid empty, when the words cannot be such a grid's.
  bool Adopt(const uint8_t* palette, int32_t count, const uint32_t* cellWords, size_t cellWordCount,
             const uint32_t* storedWords, size_t storedWordCount);
  // The grid's words: InlineCandidates per cell, in cell order, then the stored lists.
  const uint32_t* CellWords() const { return cells_.empty() ? nullptr : cells_.front().candidate; }
  size_t CellWordCount() const { return cells_.size() * InlineCandidates; }
  const uint32_t* StoredWords() const { return candidates_.data(); }
  size_t StoredWordCount() const { return candidates_.size(); }
  // Whether the grid was built from exactly these entries (as Build takes them).
  bool Indexes(const uint8_t* palette, int32_t count) const;
  void Clear();
  bool Empty() const { return cells_.empty(); }

  // The nearest entry to a colour whose channels all lie in 0..255, packed as red in
  // bits 0 to 7, green, blue, and its index in bits 24 to 31; the grid must not be
  // empty. Handing back the colour with the index saves the caller a palette lookup.
  uint32_t NearestEntry(int32_t red, int32_t green, int32_t blue) const {
    return NearestEntryIn(cells_.data(), red, green, blue);
  }
  // The same over the grid's cells (CellTable), for loops that keep the table in a
  // register while they store bytes that the compiler cannot tell apart from it.
  const void* CellTable() const { return cells_.data(); }
  uint32_t NearestEntryIn(const void* table, int32_t red, int32_t green, int32_t blue) const {
    const Cell& cell = static_cast<const Cell*>(table)[CellOf(red, green, blue)];
    if (cell.candidate[0] > cell.candidate[1]) return Stored(cell, red, green, blue);
    // Ordering by distance, then by the packed entry (its index in the top bits),
    // picks the first of equally near entries.
    uint64_t best = Key(cell.candidate[0], red, green, blue);
    for (int k = 1; k < InlineCandidates; ++k) best = std::min(best, Key(cell.candidate[k], red, green, blue));
    return static_cast<uint32_t>(best);
  }
  // The two words of the cell that holds a colour packed as red | green << 8 |
  // blue << 16, in CellTable. When the first is not above the second they are packed
  // entries (as NearestEntry gives them), the cell's only candidates, in palette order;
  // otherwise only NearestEntryIn can answer for the cell.
  static const uint32_t* CellWordsIn(const void* table, uint32_t colour) {
    return CellWordsAt(table, CellNumber(colour));
  }
  // The same for a cell by its number (CellNumber).
  static const uint32_t* CellWordsAt(const void* table, uint32_t cellNumber) {
    return static_cast<const Cell*>(table)[cellNumber].candidate;
  }
  // The number of the cell that holds a packed colour (red | green << 8 | blue << 16).
  static uint32_t CellNumber(uint32_t colour) {
    static_assert(CellBits == 3, "the cell of a packed colour takes the top 5 bits of each channel");
    return (colour & 0xF8u) << 7 | ((colour >> 6) & 0x3E0u) | ((colour >> 19) & 0x1Fu);
  }
  // The cells answered by the colour cube alone (none unless the palette holds it).
  const CubeCells& Cube() const { return cube_; }
  // The system palette's answers from tables (inactive for any other palette).
  const SystemNearest& System() const { return system_; }
  // For a cell whose words (CellWordsIn) say that it keeps its candidates in the shared
  // store: the packed entries, in palette order, padded to whole StoredGroups with
  // repeats, and their count; a count of 0 leaves the cell to NearestEntryIn.
  const uint32_t* StoredList(const uint32_t* cellWords, uint32_t& count) const {
    count = cellWords[1];
    return candidates_.data() + (StoredMark - cellWords[0]);
  }
  uint8_t Nearest(int32_t red, int32_t green, int32_t blue) const {
    return static_cast<uint8_t>(NearestEntry(red, green, blue) >> 24);
  }

  // Bytes held by the grid.
  size_t MemoryBytes() const {
    return cells_.capacity() * sizeof(Cell) + candidates_.capacity() * sizeof(uint32_t) + system_.MemoryBytes();
  }
  // Candidates kept in the shared store, for cells with more than fit in place.
  size_t StoredCandidates() const { return candidates_.size(); }
  // Cells that fall back on the linear search.
  size_t LinearCells() const;

 private:
  // A cell's candidates, packed entries in palette order, the last repeated to fill the
  // cell (a repeat changes no answer). Held in place, the first is never above the
  // second; a cell that keeps its candidates in the shared store says so by the reverse
  // order, with the store position in the first word and the count in the second (a
  // count of 0: the linear search answers).
  struct Cell {
    uint32_t candidate[InlineCandidates];
  };
  static constexpr uint32_t StoredMark = 0xFFFFFFFFu;

  static uint32_t CellOf(int32_t red, int32_t green, int32_t blue) {
    return (static_cast<uint32_t>(red) >> CellBits) << (2 * (8 - CellBits)) |
           (static_cast<uint32_t>(green) >> CellBits) << (8 - CellBits) |
           (static_cast<uint32_t>(blue) >> CellBits);
  }
  static uint32_t Pack(const uint8_t* entry, uint8_t index) {
    return entry[0] | static_cast<uint32_t>(entry[1]) << 8 | static_cast<uint32_t>(entry[2]) << 16 |
           static_cast<uint32_t>(index) << 24;
  }
  // The squared distance above the packed entry.
  static uint64_t Key(uint32_t entry, int32_t red, int32_t green, int32_t blue) {
    const int32_t dr = red - static_cast<int32_t>(entry & 0xFF);
    const int32_t dg = green - static_cast<int32_t>((entry >> 8) & 0xFF);
    const int32_t db = blue - static_cast<int32_t>((entry >> 16) & 0xFF);
    return static_cast<uint64_t>(dr * dr + dg * dg + db * db) << 32 | entry;
  }
  uint32_t Stored(const Cell& cell, int32_t red, int32_t green, int32_t blue) const;
  void Subdivide(const uint8_t* low, int size, const uint8_t* parent, int parentCount, int level);
  void FillCells(const uint8_t* low, int size, const Cell& cell);
  void StoreCell(const uint8_t* low, const uint8_t* list, int count);
  Cell InPlace(const uint8_t* list, int count) const;

  // The entries indexed, copied, so that a grid outlives the table it was built from.
  std::array<uint8_t, 3 * 256> palette_{};
  int32_t count_ = 0;
  std::vector<Cell> cells_;
  std::vector<uint32_t> candidates_;
  // Candidate lists of the boxes being subdivided, one per level of the subdivision.
  std::vector<uint8_t> scratch_;
  CubeCells cube_;
  SystemNearest system_;
};

}  // namespace zad
