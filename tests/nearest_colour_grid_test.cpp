#include "convert/nearest_colour_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/built_in_grid.h"
#include "convert/palette_matching.h"
#include "convert/shared_grid.h"
#include "convert/system_palette.h"
#include "convert/colour_mapper.h"
#include "support/random_palettes.h"

namespace {

using namespace zad;
using zadtest::Random;
using zadtest::TestPalette;
using Bytes = std::vector<uint8_t>;

ColourRecord Colour(int32_t red, int32_t green, int32_t blue) {
  ColourRecord colour;
  colour.red = red;
  colour.green = green;
  colour.blue = blue;
  return colour;
}

// A quick sample of the agreement that the exhaustive test checks in full.
TEST(NearestColourGrid, AgreesWithTheLinearSearchOnSampledColours) {
  Random random(5);
  for (const TestPalette& palette : zadtest::PalettesToCheck(3, 12)) {
    SCOPED_TRACE(palette.what);
    NearestColourGrid grid;
    grid.Build(palette.entries.data(), palette.Count());
    for (int i = 0; i < 2000; ++i) {
      const uint32_t c = random.Next();
      const int32_t red = c & 0xFF, green = (c >> 8) & 0xFF, blue = (c >> 16) & 0xFF;
      ASSERT_EQ(grid.Nearest(red, green, blue), NearestPaletteIndex(palette.entries.data(), palette.Count(), red,
                                                                     green, blue))
          << red << "," << green << "," << blue;
    }
  }
}

// Whatever the palette, the grid stays within its stated memory: 8 bytes per cell and
// at most 2^18 stored candidates of 4 bytes. A palette whose entries all lie close
// together gives distant cells more candidates than a cell stores; those cells are
// left to the linear search.
// The cube answers cells only for a palette that holds every cube colour, and then
// with the grid's own answers, the first of equal entries (the system palette's black,
// white and primaries come before their cube copies).
TEST(NearestColourGrid, TheCubeAnswersOnlyForAPaletteThatHoldsIt) {
  NearestColourGrid grid;
  grid.Build(SystemPalette, SystemPaletteCount);
  const CubeCells& cube = grid.Cube();
  EXPECT_EQ(cube.NearestEntry(0, 0, 0) >> 24, 0u);
  EXPECT_EQ(cube.NearestEntry(255, 255, 255) >> 24, 15u);
  EXPECT_EQ(cube.NearestEntry(51, 0, 0) >> 24, 17u);
  Random random(8);
  uint32_t held = 0;
  for (int i = 0; i < 20000; ++i) {
    const uint32_t c = random.Next() & 0xFFFFFF;
    if (!cube.Holds(NearestColourGrid::CellNumber(c))) continue;
    ++held;
    const int32_t red = c & 0xFF, green = (c >> 8) & 0xFF, blue = c >> 16;
    ASSERT_EQ(cube.NearestEntry(red, green, blue), grid.NearestEntry(red, green, blue)) << c;
  }
  EXPECT_GT(held, 10000u);

  // One cube colour moved by one level: no cell is the cube's any more.
  Bytes shifted(SystemPalette, SystemPalette + 3 * SystemPaletteCount);
  shifted[3 * 100] = static_cast<uint8_t>(shifted[3 * 100] + 1);
  NearestColourGrid other;
  other.Build(shifted.data(), SystemPaletteCount);
  for (uint32_t cell = 0; cell < NearestColourGrid::CellCount; ++cell) ASSERT_FALSE(other.Cube().Holds(cell)) << cell;
  grid.Clear();
  EXPECT_FALSE(grid.Cube().Holds(NearestColourGrid::CellNumber(0)));
}

// The grid the build compiled into the library is word for word the one Build makes for
// the system palette, and the shared grid of the system palette is that one.
TEST(NearestColourGrid, TheBuiltInGridIsTheOneBuildMakes) {
  const BuiltInGridWords* builtIn = BuiltInSystemGrid();
  ASSERT_NE(builtIn, nullptr) << "a native build compiles the grid in";
  NearestColourGrid built;
  built.Build(SystemPalette, SystemPaletteCount);
  ASSERT_EQ(builtIn->cellWords, built.CellWordCount());
  ASSERT_EQ(builtIn->storedWords, built.StoredWordCount());
  EXPECT_TRUE(std::equal(built.CellWords(), built.CellWords() + built.CellWordCount(), builtIn->cells));
  EXPECT_TRUE(std::equal(built.StoredWords(), built.StoredWords() + built.StoredWordCount(), builtIn->stored));

  NearestColourGrid adopted;
  ASSERT_TRUE(adopted.Adopt(SystemPalette, SystemPaletteCount, builtIn->cells, builtIn->cellWords, builtIn->stored,
                            builtIn->storedWords));
  EXPECT_TRUE(adopted.Indexes(SystemPalette, SystemPaletteCount));
  Random random(21);
  for (int i = 0; i < 5000; ++i) {
    const uint32_t c = random.Next();
    ASSERT_EQ(adopted.NearestEntry(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF),
              built.NearestEntry(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
  }
  for (uint32_t cell = 0; cell < NearestColourGrid::CellCount; ++cell) {
    ASSERT_EQ(adopted.Cube().Holds(cell), built.Cube().Holds(cell)) << cell;
  }
  // Words of the wrong size are no grid.
  EXPECT_FALSE(adopted.Adopt(SystemPalette, SystemPaletteCount, builtIn->cells, builtIn->cellWords - 2,
                             builtIn->stored, builtIn->storedWords));
  EXPECT_TRUE(adopted.Empty());
}

TEST(NearestColourGrid, MemoryStaysBoundedForAnyPalette) {
  constexpr size_t Bound = NearestColourGrid::CellCount * 8 + NearestColourGrid::MaxStoredCandidates * 4;
  for (const TestPalette& palette : zadtest::PalettesToCheck(9, 20)) {
    SCOPED_TRACE(palette.what);
    NearestColourGrid grid;
    grid.Build(palette.entries.data(), palette.Count());
    EXPECT_LE(grid.MemoryBytes(), Bound);
  }
  const std::vector<TestPalette> shaped = zadtest::PalettesToCheck(1, 0);
  const auto found = std::find_if(shaped.begin(), shaped.end(),
                                  [](const TestPalette& p) { return p.what.find("clustered") != std::string::npos; });
  ASSERT_NE(found, shaped.end());
  const TestPalette& cluster = *found;
  NearestColourGrid grid;
  grid.Build(cluster.entries.data(), cluster.Count());
  EXPECT_GT(grid.LinearCells(), 0u);
  for (int32_t level : {0, 60, 123, 200, 255}) {
    EXPECT_EQ(grid.Nearest(level, 255 - level, level), NearestPaletteIndex(cluster.entries.data(), 256, level,
                                                                           255 - level, level));
  }
}

TEST(NearestColourGrid, NothingToIndex) {
  const Bytes palette = {1, 2, 3};
  struct Case {
    const uint8_t* palette;
    int32_t count;
  } const cases[] = {{nullptr, 5}, {palette.data(), 0}, {palette.data(), -3}};
  for (const Case& c : cases) {
    NearestColourGrid grid;
    grid.Build(c.palette, c.count);
    EXPECT_TRUE(grid.Empty());
    EXPECT_EQ(grid.MemoryBytes(), 0u);
  }
}

// The palette is indexed at its first match: installing another one re-indexes, and
// the match and the recorded colour follow the new table.
TEST(NearestColourGrid, InstallingAnotherPaletteReindexes) {
  const Bytes reds = {0, 0, 0, 250, 0, 0};
  const Bytes blues = {0, 0, 0, 0, 0, 250, 240, 0, 0};
  ColourMapper mapper;
  mapper.SetPalette(reds.data(), 2);
  EXPECT_EQ(mapper.MatchColour(Colour(240, 0, 0)), 1);
  mapper.SetPalette(blues.data(), 3);
  ASSERT_TRUE(mapper.AllocDitherRows(1));
  EXPECT_EQ(mapper.MatchColour(Colour(240, 0, 0)), 2);
  EXPECT_EQ(mapper.LastWritten().red, 240);
  EXPECT_EQ(mapper.MatchColour(Colour(0, 0, 200)), 1);
  EXPECT_EQ(mapper.LastWritten().blue, 250);
  mapper.SetPalette(nullptr, 248);
  EXPECT_EQ(mapper.MatchColour(Colour(0, 0, 200)), 0);
}

// The grid covers the cube; MatchColour answers colours beyond it (which no reader
// produces and the dithering clamps away) with the linear search, recording the
// entry's colour while dithering like any other match.
TEST(NearestColourGrid, ColoursOutsideTheCubeAreSearchedInFull) {
  struct Case {
    int32_t red, green, blue;
  } const cases[] = {{-1, 0, 0}, {256, 256, 256}, {-300, 128, 900}, {255, -40, 17}, {1000, 1000, -1000}};
  ColourMapper mapper;
  mapper.SetPalette(SystemPalette, SystemPaletteCount);
  ASSERT_TRUE(mapper.AllocDitherRows(1));
  for (const Case& c : cases) {
    const uint8_t expected = NearestPaletteIndex(SystemPalette, SystemPaletteCount, c.red, c.green, c.blue);
    EXPECT_EQ(mapper.MatchColour(Colour(c.red, c.green, c.blue)), expected) << c.red << "," << c.green << "," << c.blue;
    EXPECT_EQ(mapper.LastWritten().green, SystemPalette[3 * expected + 1]);
  }
}

// The grid is built once per palette and shared: equal entries from another table get
// the same grid, other entries (or fewer of them) a new one; a grid keeps its own copy
// of the entries, so that it still answers after the table it was built from changed.
TEST(NearestColourGrid, SharedGridsFollowTheEntriesNotTheTable) {
  Bytes system(SystemPalette, SystemPalette + 3 * SystemPaletteCount);
  const auto first = SharedNearestColourGrid(SystemPalette, SystemPaletteCount);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(SharedNearestColourGrid(system.data(), SystemPaletteCount), first);
  EXPECT_EQ(SharedNearestColourGrid(nullptr, SystemPaletteCount), nullptr);
  EXPECT_EQ(SharedNearestColourGrid(SystemPalette, 0), nullptr);

  const auto fewer = SharedNearestColourGrid(system.data(), SystemPaletteCount - 1);
  EXPECT_NE(fewer, first);
  system[3 * 7] ^= 0x40;
  const auto changed = SharedNearestColourGrid(system.data(), SystemPaletteCount);
  EXPECT_NE(changed, first);
  std::fill(system.begin(), system.end(), 0);
  for (int32_t v = 0; v < 256; v += 5) {
    const int32_t red = v, green = 255 - v, blue = (v * 7) & 0xFF;
    EXPECT_EQ(first->Nearest(red, green, blue), NearestPaletteIndex(SystemPalette, SystemPaletteCount, red, green, blue));
  }
  // The grid kept last is the changed table's; the system palette's is built again.
  const auto again = SharedNearestColourGrid(SystemPalette, SystemPaletteCount);
  EXPECT_TRUE(again->Indexes(SystemPalette, SystemPaletteCount));
  EXPECT_EQ(SharedNearestColourGrid(SystemPalette, SystemPaletteCount), again);
}

}  // namespace
