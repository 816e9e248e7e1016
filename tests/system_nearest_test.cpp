// The system palette's tables (SystemNearest): built for that palette only, whether
// built or adopted; a value beyond 0..255 (a source plus a large error) matches as its
// clamped value does. Every colour is checked against the linear search by the
// exhaustive test.
#include "convert/system_nearest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "convert/built_in_grid.h"
#include "convert/nearest_colour_grid.h"
#include "convert/system_palette.h"
#include "support/random_palettes.h"

namespace {

using namespace zad;
using zadtest::Random;
using Bytes = std::vector<uint8_t>;

TEST(SystemNearest, TablesOnlyForTheSystemPalette) {
  NearestColourGrid grid;
  grid.Build(SystemPalette, SystemPaletteCount);
  EXPECT_TRUE(grid.System().Active());
  const BuiltInGridWords* builtIn = BuiltInSystemGrid();
  ASSERT_NE(builtIn, nullptr);
  NearestColourGrid adopted;
  ASSERT_TRUE(adopted.Adopt(SystemPalette, SystemPaletteCount, builtIn->cells, builtIn->cellWords, builtIn->stored,
                            builtIn->storedWords));
  EXPECT_TRUE(adopted.System().Active());
  grid.Clear();
  EXPECT_FALSE(grid.System().Active());

  // A grey one level off, the palette without its last grey, and a palette that holds
  // the system palette's colours in another order: none is the system palette.
  Bytes moved(SystemPalette, SystemPalette + 3 * SystemPaletteCount);
  moved[3 * 240] = static_cast<uint8_t>(moved[3 * 240] + 1);
  Bytes reversed(SystemPalette, SystemPalette + 3 * SystemPaletteCount);
  for (int i = 0; i < SystemPaletteCount / 2; ++i) {
    std::swap_ranges(reversed.begin() + 3 * i, reversed.begin() + 3 * i + 3,
                     reversed.begin() + 3 * (SystemPaletteCount - 1 - i));
  }
  struct Case {
    const uint8_t* palette;
    int32_t count;
  } const others[] = {{moved.data(), SystemPaletteCount}, {SystemPalette, SystemPaletteCount - 1},
                      {reversed.data(), SystemPaletteCount}};
  for (const Case& c : others) {
    NearestColourGrid other;
    other.Build(c.palette, c.count);
    EXPECT_FALSE(other.System().Active());
    EXPECT_EQ(other.System().MemoryBytes(), 0u);
  }
}

// The diffusion hands the tables a channel's source plus its truncated error, from -255
// to 510: each channel beyond 0..255 matches as 0 or 255 does.
TEST(SystemNearest, ValuesBeyondTheChannelRangeMatchAsClamped) {
  NearestColourGrid grid;
  grid.Build(SystemPalette, SystemPaletteCount);
  const SystemNearest& system = grid.System();
  Random random(29);
  const int32_t span = SystemNearest::HighestValue - SystemNearest::LowestValue + 1;
  for (int i = 0; i < 20000; ++i) {
    int32_t value[3];
    for (int32_t& v : value) v = SystemNearest::LowestValue + static_cast<int32_t>(random.Next() % span);
    const SystemNearest::Match match = system.MatchOf(grid, value[0], value[1], value[2]);
    int32_t clamped[3];
    for (int c = 0; c < 3; ++c) clamped[c] = std::clamp(value[c], 0, 255);
    const SystemNearest::Match expected = system.MatchOf(grid, clamped[0], clamped[1], clamped[2]);
    ASSERT_EQ(match.index, expected.index) << value[0] << "," << value[1] << "," << value[2];
    ASSERT_EQ(match.red, expected.red);
    ASSERT_EQ(match.green, expected.green);
    ASSERT_EQ(match.blue, expected.blue);
    ASSERT_EQ(expected.index, grid.NearestEntry(clamped[0], clamped[1], clamped[2]) >> 24);
  }
}

}  // namespace
