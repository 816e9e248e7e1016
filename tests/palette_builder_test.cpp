#include "convert/palette_builder.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "convert/system_palette.h"
#include "support/conversion_parts.h"

namespace zad {
namespace {

struct Rgb {
  int red, green, blue;
  bool operator==(const Rgb& o) const { return red == o.red && green == o.green && blue == o.blue; }
  bool operator<(const Rgb& o) const {
    return red != o.red ? red < o.red : green != o.green ? green < o.green : blue < o.blue;
  }
};

void PrintTo(const Rgb& c, std::ostream* os) { *os << "(" << c.red << ", " << c.green << ", " << c.blue << ")"; }

Rgb Entry(const PaletteBuilder& builder, int i) {
  const uint8_t* p = builder.Palette() + 3 * i;
  return {p[0], p[1], p[2]};
}

struct Counted {
  Rgb colour;
  uint32_t times;
};

std::unique_ptr<PaletteBuilder> Count(const std::vector<Counted>& pixels) {
  auto builder = std::make_unique<PaletteBuilder>();
  for (const Counted& p : pixels) {
    for (uint32_t i = 0; i < p.times; ++i) {
      builder->CountColour(static_cast<uint8_t>(p.colour.red), static_cast<uint8_t>(p.colour.green),
                           static_cast<uint8_t>(p.colour.blue), 0);
    }
  }
  return builder;
}

TEST(PaletteBuilder, OneColourGivesOneBoxOfItsCellValue) {
  auto builder = Count({{{200, 100, 50}, 5}});
  // Fill 16..31 first, so that entries the second build leaves alone are visible.
  builder->BuildPalette(0, 0, 16);
  EXPECT_EQ(builder->BuildPalette(16, 31, 0), 32u);
  EXPECT_EQ(builder->BoxCount(), 1u);
  EXPECT_EQ(Entry(*builder, 16), (Rgb{200, 96, 48}));
  for (int i = 17; i < 32; ++i) {
    const uint8_t* fixed = SystemPalette + 3 * (i - 16);
    EXPECT_EQ(Entry(*builder, i), (Rgb{fixed[0], fixed[1], fixed[2]})) << "entry " << i << " was touched";
  }
}

TEST(PaletteBuilder, CountersSaturate) {
  // 70000 black and 65535 red pixels weigh the same once the black counter saturates:
  // the red mean is 248 / 2. Without saturation it would be 119, wrapped at 16 bits 232.
  auto builder = Count({{{0, 0, 0}, 70000}, {{248, 0, 0}, 65535}});
  EXPECT_EQ(builder->Counter(PaletteBuilder::CellOf(0, 0, 0)), 65535u);
  builder->BuildPalette(0, 0, 240);
  EXPECT_EQ(Entry(*builder, 0), (Rgb{124, 0, 0}));
}

struct SplitCase {
  std::string name;
  std::vector<Counted> pixels;
  Rgb lower;  // box 0 after one split
  Rgb upper;  // box 1
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class PaletteSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(PaletteSplit, SplitsAtTheCountMedianOfTheChosenAxis) {
  const SplitCase& c = GetParam();
  auto builder = Count(c.pixels);
  EXPECT_EQ(builder->BuildPalette(0, 1, 240), 2u);
  ASSERT_EQ(builder->BoxCount(), 2u);
  EXPECT_EQ(Entry(*builder, 0), c.lower);
  EXPECT_EQ(Entry(*builder, 1), c.upper);
}

const SplitCase SplitCases[] = {
    // Half of 4 is 2; the walk stops after the black cell, whose count 3 reaches it.
    {"BlackAndRed", {{{0, 0, 0}, 3}, {{248, 0, 0}, 1}}, {0, 0, 0}, {248, 0, 0}},
    // Equal ranges in all channels: along blue, red and green (blue 0) go low. Along red
    // the low box would be green + blue, along green red + blue.
    {"AllRangesEqualSplitAlongBlue",
     {{{248, 0, 0}, 2}, {{0, 248, 0}, 2}, {{0, 0, 248}, 2}},
     {124, 124, 0},
     {0, 0, 248}},
    // Red and green ranges equal, blue narrower: green wins over red.
    {"RedGreenTieSplitsAlongGreen", {{{248, 0, 0}, 1}, {{0, 248, 0}, 1}}, {248, 0, 0}, {0, 248, 0}},
    // A clear widest channel decides regardless of the others.
    {"WidestChannelRed", {{{200, 0, 8}, 1}, {{8, 8, 0}, 1}}, {8, 8, 0}, {200, 0, 8}},
    // A heavy cell pulls the split point: the walk passes half on the first cell.
    {"HeavyFirstCell",
     {{{0, 0, 0}, 10}, {{0, 0, 80}, 1}, {{0, 0, 160}, 1}},
     {0, 0, 0},
     {0, 0, 120}},
};

INSTANTIATE_TEST_SUITE_P(Boxes, PaletteSplit, testing::ValuesIn(SplitCases),
                         [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

// With as many occupied cells as colours wanted, every box ends as one cell, so the
// built entries are exactly the counted cells; the fixed colours follow at 240.
TEST(PaletteBuilder, FullPaletteBesideTheFixedColours) {
  auto builder = std::make_unique<PaletteBuilder>();
  std::set<Rgb> counted;
  for (int i = 0; i < 240; ++i) {
    const Rgb cell{(i % 8) * 32, ((i / 8) % 6) * 40, (i / 48) * 48};
    counted.insert(cell);
    for (int n = 0; n <= i % 3; ++n) {
      builder->CountColour(static_cast<uint8_t>(cell.red), static_cast<uint8_t>(cell.green),
                           static_cast<uint8_t>(cell.blue), 0);
    }
  }
  ASSERT_EQ(counted.size(), 240u);

  EXPECT_EQ(builder->BuildPalette(0, 239, 240), 240u);
  EXPECT_EQ(builder->BoxCount(), 240u);
  std::set<Rgb> built;
  for (int i = 0; i < 240; ++i) built.insert(Entry(*builder, i));
  EXPECT_EQ(built, counted);
  for (int i = 0; i < 16; ++i) {
    const uint8_t* fixed = SystemPalette + 3 * i;
    EXPECT_EQ(Entry(*builder, 240 + i), (Rgb{fixed[0], fixed[1], fixed[2]}));
  }
}

TEST(PaletteBuilder, BoxColoursWinOverOverlappingFixedColours) {
  auto builder = Count({{{40, 40, 40}, 1}, {{80, 80, 80}, 1}, {{120, 120, 120}, 1}});
  EXPECT_EQ(builder->BuildPalette(10, 12, 8), 13u);
  EXPECT_EQ(Entry(*builder, 8), (Rgb{0, 0, 0}));      // fixed colour 0
  EXPECT_EQ(Entry(*builder, 9), (Rgb{191, 0, 0}));    // fixed colour 1
  EXPECT_EQ(Entry(*builder, 10), (Rgb{40, 40, 40}));  // boxes over fixed colours 2 to 4
  EXPECT_EQ(Entry(*builder, 11), (Rgb{80, 80, 80}));
  EXPECT_EQ(Entry(*builder, 12), (Rgb{120, 120, 120}));
  EXPECT_EQ(Entry(*builder, 13), (Rgb{191, 0, 191}));  // fixed colour 5
}

TEST(PaletteBuilder, StopsSplittingWhenEveryBoxIsOneCell) {
  auto builder = Count({{{0, 0, 0}, 1}, {{248, 248, 248}, 1}});
  EXPECT_EQ(builder->BuildPalette(0, 4, 16), 5u);
  EXPECT_EQ(builder->BoxCount(), 2u);
  for (int i = 2; i <= 4; ++i) EXPECT_EQ(Entry(*builder, i), (Rgb{0, 0, 0})) << i;
}

TEST(PaletteBuilder, RefusesRequestsOutsideThePalette) {
  auto builder = Count({{{8, 8, 8}, 1}});
  EXPECT_EQ(builder->BuildPalette(5, 4, 0), 0u);
  EXPECT_EQ(builder->BuildPalette(0, 256, 0), 0u);
  EXPECT_EQ(builder->BuildPalette(0, 10, 241), 0u);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(Entry(*builder, i), (Rgb{0, 0, 0})) << i;
}

TEST(PaletteBuilder, WithoutPixelsOnlyTheFixedColoursAreWritten) {
  auto builder = std::make_unique<PaletteBuilder>();
  EXPECT_EQ(builder->BuildPalette(0, 15, 100), 16u);
  EXPECT_EQ(builder->BoxCount(), 0u);
  EXPECT_EQ(Entry(*builder, 101), (Rgb{191, 0, 0}));
  EXPECT_EQ(Entry(*builder, 115), (Rgb{255, 255, 255}));
}

// ---- Counting a frame list's frames ------------------------------------------------

uint32_t CounterOf(const PaletteBuilder& builder, Rgb c) {
  return builder.Counter(PaletteBuilder::CellOf(c.red, c.green, c.blue));
}

TEST(CountFrames, CountsEveryPixelOfEveryFrame) {
  zadtest::ConversionParts parts;
  parts.mapper.SetSourceDepth(24);
  // Two rows of two pixels, then a second frame of one pixel.
  parts.AddFrame(2, 2, {10, 20, 30, 200, 100, 50, 10, 20, 30, 10, 20, 30});
  parts.AddFrame(1, 1, {200, 100, 50});
  auto owner = std::make_unique<PaletteBuilder>();
  PaletteBuilder& builder = *owner;
  CountFrames(parts.frames, parts.mapper, builder);
  EXPECT_EQ(CounterOf(builder, {10, 20, 30}), 3u);
  EXPECT_EQ(CounterOf(builder, {200, 100, 50}), 2u);
  // Counting accumulates.
  CountFrames(parts.frames, parts.mapper, builder);
  EXPECT_EQ(CounterOf(builder, {10, 20, 30}), 6u);
}

TEST(CountFrames, LeavesOutTheKeyColourOnly) {
  zadtest::ConversionParts parts;
  parts.mapper.SetSourceDepth(24);
  parts.mapper.SetTransparentColour(10, 20, 30, 255);
  // (10, 20, 31) shares the key's cell but is not the key.
  parts.AddFrame(3, 1, {10, 20, 30, 10, 20, 31, 10, 20, 30});
  auto owner = std::make_unique<PaletteBuilder>();
  PaletteBuilder& builder = *owner;
  CountFrames(parts.frames, parts.mapper, builder);
  EXPECT_EQ(CounterOf(builder, {10, 20, 30}), 1u);
}

TEST(CountFrames, SkipsFramesWithoutRows) {
  zadtest::ConversionParts parts;
  parts.mapper.SetSourceDepth(8);
  zadtest::SetSourceEntry(parts.mapper, 0, 8, 8, 8);
  parts.AddFrame(4, 1, {0, 0, 0, 0});
  parts.frames.Get(0)->flags = FrameEncoded;
  parts.AddFrame(4, 4, {0, 0, 0, 0});  // 16 pixels claimed, 4 held
  auto owner = std::make_unique<PaletteBuilder>();
  PaletteBuilder& builder = *owner;
  CountFrames(parts.frames, parts.mapper, builder);
  EXPECT_EQ(CounterOf(builder, {8, 8, 8}), 0u);
}

}  // namespace
}  // namespace zad
