#include "convert/cube_cells.h"

#include "convert/nearest_colour_grid.h"

namespace zad {
namespace {

static_assert(NearestColourGrid::CellCount == 32768, "CubeCells marks one bit per grid cell");

// Whether each channel value is one of the cube's levels, a table so that marking every
// cell (twice for each, once per candidate and channel) costs little.
struct LevelValues {
  bool level[256] = {};
  LevelValues() {
    for (int32_t v = 0; v < 256; v += CubeCells::LevelStep) level[v] = true;
  }
};

bool IsCubeColour(uint32_t entry) {
  static const LevelValues values;
  return values.level[entry & 0xFF] && values.level[(entry >> 8) & 0xFF] && values.level[(entry >> 16) & 0xFF];
}

// Whether every candidate the grid keeps for the cell is a cube colour; a cell left to
// the linear search is not.
bool AllCandidatesInCube(const NearestColourGrid& grid, const uint32_t* words) {
  if (words[0] <= words[1]) return IsCubeColour(words[0]) && IsCubeColour(words[1]);
  uint32_t count = 0;
  const uint32_t* list = grid.StoredList(words, count);
  if (count == 0) return false;
  for (uint32_t k = 0; k < count; ++k) {
    if (!IsCubeColour(list[k])) return false;
  }
  return true;
}

}  // namespace

void CubeCells::Clear() {
  marks_.fill(0);
  entries_.fill(0);
}

void CubeCells::Build(const NearestColourGrid& grid) {
  Clear();
  // The answer for each cube colour, which must be the colour itself.
  for (int32_t blue = 0; blue < Levels; ++blue) {
    for (int32_t green = 0; green < Levels; ++green) {
      for (int32_t red = 0; red < Levels; ++red) {
        const uint32_t entry = grid.NearestEntry(red * LevelStep, green * LevelStep, blue * LevelStep);
        const uint32_t colour = static_cast<uint32_t>(red * LevelStep) | static_cast<uint32_t>(green * LevelStep) << 8 |
                                static_cast<uint32_t>(blue * LevelStep) << 16;
        if ((entry & 0x00FFFFFFu) != colour) {
          Clear();
          return;
        }
        entries_[red + Levels * green + Levels * Levels * blue] = entry;
      }
    }
  }
  const void* const cells = grid.CellTable();
  for (uint32_t cell = 0; cell < MarkedCells; ++cell) {
    if (AllCandidatesInCube(grid, NearestColourGrid::CellWordsAt(cells, cell))) {
      marks_[cell >> 3] = static_cast<uint8_t>(marks_[cell >> 3] | 1u << (cell & 7));
    }
  }
}

}  // namespace zad
