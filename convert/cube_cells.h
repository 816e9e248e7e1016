// CubeCells: which cells of a nearest-colour grid are answered by the colour cube alone.
// The system palette holds the 6 x 6 x 6 cube of levels 0, 51, ..., 255. A grid cell
// whose every candidate has a cube colour is answered without reading the cell: the
// nearest cube colour has each channel rounded to its nearest level, (value + 25) / 51
// (levels are 51 apart, so no value lies half way and the rounding is unique), and of
// the entries with that colour the first is the answer, as the linear search decides.
// The error diffusion takes this road first, since it is much the shorter one.
#pragma once

#include <array>
#include <cstdint>

namespace zad {

class NearestColourGrid;

class CubeCells {
 public:
  static constexpr int32_t Levels = 6;
  static constexpr int32_t LevelStep = 51;
  static constexpr int32_t CubeColours = Levels * Levels * Levels;

  // Marks the cells of the built grid whose candidates are all cube colours; marks none
  // unless the grid's palette holds every cube colour.
  void Build(const NearestColourGrid& grid);
  void Clear();

  // Whether the cell numbered as NearestColourGrid::CellNumber numbers it is answered
  // by the cube.
  bool Holds(uint32_t cellNumber) const { return (marks_[cellNumber >> 3] >> (cellNumber & 7)) & 1; }
  // The packed entry (NearestColourGrid's form) that answers cube colour
  // red + 6 green + 36 blue, in levels.
  const uint32_t* Entries() const { return entries_.data(); }

  // The level nearest to a channel value.
  static int32_t LevelOf(int32_t value) { return (value + LevelStep / 2) / LevelStep; }
  // The answer for a colour of a marked cell: the rule that the SSE2 diffusion computes
  // in vector lanes, stated once in plain code so that the marks can be checked by it.
  uint32_t NearestEntry(int32_t red, int32_t green, int32_t blue) const {
    return entries_[LevelOf(red) + Levels * LevelOf(green) + Levels * Levels * LevelOf(blue)];
  }

 private:
  static constexpr uint32_t MarkedCells = 32768;  // NearestColourGrid::CellCount, checked in the source
  std::array<uint8_t, MarkedCells / 8> marks_{};
  std::array<uint32_t, CubeColours> entries_{};
};

}  // namespace zad
