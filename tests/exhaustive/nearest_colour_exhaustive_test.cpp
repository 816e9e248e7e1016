// The nearest-colour grid against the linear search for every colour of the cube with
// the system palette, and for many sampled colours with random and shaped palettes.
// Slow by design (registered with the label "exhaustive").
#include <gtest/gtest.h>

#include <cstdint>

#include "convert/nearest_colour_grid.h"
#include "convert/palette_matching.h"
#include "convert/system_palette.h"
#include "support/random_palettes.h"

namespace {

using namespace zad;
using zadtest::PalettesToCheck;
using zadtest::Random;
using zadtest::TestPalette;

// The sanitizers make the linear search some twenty times slower; there the cube is
// walked with a stride that still visits every cell many times and each
// channel value, instead of all 2^24 colours.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint32_t CubeStride = 61;
constexpr uint32_t SampledColours = 4000;
#else
constexpr uint32_t CubeStride = 1;
constexpr uint32_t SampledColours = 60000;
#endif

// The grid's answer for one colour, with the colour it hands back, must be the linear
// search's entry. Returns false (after one failure report) on a mismatch.
bool Agrees(const NearestColourGrid& grid, const uint8_t* palette, int32_t count, int32_t red, int32_t green,
            int32_t blue) {
  const uint8_t expected = NearestPaletteIndex(palette, count, red, green, blue);
  const uint32_t entry = grid.NearestEntry(red, green, blue);
  const uint8_t* colour = palette + 3 * expected;
  const uint32_t packed = colour[0] | colour[1] << 8 | colour[2] << 16 | static_cast<uint32_t>(expected) << 24;
  if (entry == packed) return true;
  ADD_FAILURE() << "colour " << red << "," << green << "," << blue << ": grid " << (entry >> 24) << ", linear "
                << int{expected};
  return false;
}

TEST(NearestColourExhaustive, EveryColourWithTheSystemPalette) {
  NearestColourGrid grid;
  grid.Build(SystemPalette, SystemPaletteCount);
  for (uint32_t colour = 0; colour < (1u << 24); colour += CubeStride) {
    if (!Agrees(grid, SystemPalette, SystemPaletteCount, colour >> 16, (colour >> 8) & 0xFF, colour & 0xFF)) return;
  }
}

// Every colour of a cell that the cube answers (the diffusion's short road) gets the
// linear search's entry from the cube alone; the cube must answer most colours.
TEST(NearestColourExhaustive, CubeCellsAnswerAsTheLinearSearchDoes) {
  NearestColourGrid grid;
  grid.Build(SystemPalette, SystemPaletteCount);
  const CubeCells& cube = grid.Cube();
  uint32_t answered = 0;
  for (uint32_t colour = 0; colour < (1u << 24); colour += CubeStride) {
    if (!cube.Holds(NearestColourGrid::CellNumber(colour))) continue;
    ++answered;
    const int32_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = colour >> 16;
    const uint8_t expected = NearestPaletteIndex(SystemPalette, SystemPaletteCount, red, green, blue);
    const uint32_t entry = cube.NearestEntry(red, green, blue);
    ASSERT_EQ(entry >> 24, expected) << "colour " << red << "," << green << "," << blue;
    ASSERT_EQ(entry & 0xFFFFFF, SystemPalette[3 * expected] | SystemPalette[3 * expected + 1] << 8 |
                                    static_cast<uint32_t>(SystemPalette[3 * expected + 2]) << 16);
  }
  EXPECT_GT(answered, (1u << 24) / CubeStride / 2);
}

// The match the diffusion over the system palette's tables gives for every colour (its
// index, and each channel minus the entry's) is the linear search's; the tables answer
// nearly all colours themselves, the grid the rest (near the corner colours).
TEST(NearestColourExhaustive, SystemTablesMatchAsTheLinearSearchDoes) {
  NearestColourGrid grid;
  grid.Build(SystemPalette, SystemPaletteCount);
  const SystemNearest& system = grid.System();
  ASSERT_TRUE(system.Active());
  const SystemNearest::Tables tables = system.Lookup();
  uint32_t declined = 0, colours = 0;
  for (uint32_t colour = 0; colour < (1u << 24); colour += CubeStride) {
    ++colours;
    const int32_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = colour >> 16;
    SystemNearest::Match match;
    declined += SystemNearest::TryMatch(tables, red, green, blue, match) ? 0 : 1;
    match = system.MatchOf(grid, red, green, blue);
    const uint8_t expected = NearestPaletteIndex(SystemPalette, SystemPaletteCount, red, green, blue);
    const uint8_t* entry = SystemPalette + 3 * expected;
    ASSERT_EQ(match.index, expected) << "colour " << red << "," << green << "," << blue;
    ASSERT_EQ(match.red, red - entry[0]) << "colour " << red << "," << green << "," << blue;
    ASSERT_EQ(match.green, green - entry[1]) << "colour " << red << "," << green << "," << blue;
    ASSERT_EQ(match.blue, blue - entry[2]) << "colour " << red << "," << green << "," << blue;
    ASSERT_EQ(system.EntryOf(match.index), grid.NearestEntry(red, green, blue));
  }
  EXPECT_LT(declined, colours / 8);
}

TEST(NearestColourExhaustive, SampledColoursWithRandomAndShapedPalettes) {
  Random random(20240611);
  for (const TestPalette& palette : PalettesToCheck(77, 300)) {
    SCOPED_TRACE(palette.what);
    NearestColourGrid grid;
    grid.Build(palette.entries.data(), palette.Count());
    for (uint32_t i = 0; i < SampledColours; ++i) {
      const uint32_t colour = random.Next() & 0xFFFFFF;
      if (!Agrees(grid, palette.entries.data(), palette.Count(), colour >> 16, (colour >> 8) & 0xFF,
                  colour & 0xFF)) {
        break;
      }
    }
    // The corners and faces of the cube, where boxes are clipped.
    for (uint32_t corner = 0; corner < 27; ++corner) {
      const int32_t levels[3] = {0, 128, 255};
      Agrees(grid, palette.entries.data(), palette.Count(), levels[corner % 3], levels[corner / 3 % 3],
             levels[corner / 9]);
    }
  }
}

}  // namespace
