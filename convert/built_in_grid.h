// The nearest-colour grid of the system palette as the build made it. Every process
// would build the same grid (about 2.5 ms, ahead of the first match); the build runs
// the grid generator (generators/grid_table_generator.cpp) once instead and compiles its
// words into the library. A build that cannot run programs it makes (a cross build)
// compiles built_in_grid_none.cpp, and the grid is built at run time as before.
#pragma once

#include <cstdint>

namespace zad {

struct BuiltInGridWords {
  const uint8_t* palette;   // the entries it indexes, red, green, blue bytes
  int32_t paletteCount;
  const uint32_t* cells;    // NearestColourGrid::CellWords
  uint32_t cellWords;
  const uint32_t* stored;   // NearestColourGrid::StoredWords
  uint32_t storedWords;
};

// The built-in grid, or null when the build has none.
const BuiltInGridWords* BuiltInSystemGrid();

}  // namespace zad
