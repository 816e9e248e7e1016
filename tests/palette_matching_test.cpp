#include "convert/palette_matching.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "convert/system_palette.h"
#include "support/conversion_parts.h"
#include "support/random_palettes.h"

namespace {

using namespace zad;
using zadtest::SetSourceEntry;
using Bytes = std::vector<uint8_t>;
using Cells = std::vector<int32_t>;

struct Rgb {
  int red, green, blue;
};

ColourRecord Colour(Rgb rgb, uint8_t alpha = 0) {
  ColourRecord colour;
  colour.red = rgb.red;
  colour.green = rgb.green;
  colour.blue = rgb.blue;
  colour.alpha = alpha;
  return colour;
}

// A 24-bit source row (red first) of the given colours.
Bytes Row24(const std::vector<Rgb>& pixels) {
  Bytes row;
  for (const Rgb& p : pixels) {
    row.insert(row.end(), {static_cast<uint8_t>(p.red), static_cast<uint8_t>(p.green),
                           static_cast<uint8_t>(p.blue)});
  }
  return row;
}

// A mapper reading 24-bit rows and writing SystemPalette indices.
void UseSystemPalette(ColourMapper& mapper) {
  mapper.SetPalette(SystemPalette, SystemPaletteCount);
  mapper.SetSourceDepth(24);
}

TEST(PaletteMatching, TargetDepthFollowsTheColourCount) {
  struct Case {
    int32_t count, depth;
  } const cases[] = {{2, 1},  {4, 2},    {16, 4},   {650, 16}, {1600, 24}, {3200, 32},
                     {17, 8}, {248, 8},  {256, 8},  {0, 8},    {65536, 8}, {3, 8}};
  const Bytes palette(3 * 4, 0);
  for (const Case& c : cases) {
    ColourMapper mapper;
    mapper.SetPalette(c.depth < 8 ? palette.data() : nullptr, c.count);
    EXPECT_EQ(mapper.TargetDepth(), c.depth) << "count " << c.count;
    EXPECT_EQ(mapper.PaletteCount(), c.count);
  }
}

// A null palette with a count outside the table packs colours 3-3-2.
TEST(PaletteMatching, NullPaletteSelectsThe332Packing) {
  ColourMapper mapper;
  mapper.SetPalette(nullptr, 248);
  uint8_t row[1] = {};
  mapper.WriteColour(row, 0, Colour({0xA0, 0x60, 0x80}));
  EXPECT_EQ(row[0], 0xAE);
}

// Installing a key below 8 bits switches to one byte per pixel with 255 as the marker.
TEST(PaletteMatching, KeyBelowEightBitsSwitchesToOneBytePerPixel) {
  const Bytes blackWhite = {0, 0, 0, 255, 255, 255};
  for (bool byIndex : {true, false}) {
    SCOPED_TRACE(byIndex ? "index key" : "colour key");
    ColourMapper mapper;
    mapper.SetPalette(blackWhite.data(), 2);
    ASSERT_EQ(mapper.TargetDepth(), 1);
    EXPECT_EQ(mapper.TargetRowBytes(9), 2u);
    if (byIndex) {
      mapper.SetTransparentIndex(1);
      EXPECT_EQ(mapper.Mode() & TransparencyBits, static_cast<uint32_t>(IndexKey));
    } else {
      mapper.SetTransparentColour(1, 2, 3, 4);
      EXPECT_EQ(mapper.Mode() & TransparencyBits, static_cast<uint32_t>(ColourKey));
    }
    EXPECT_EQ(mapper.TargetDepth(), 1);
    EXPECT_EQ(mapper.TargetRowBytes(9), 9u);
    Bytes row(3, 0xEE);
    mapper.WriteColour(row.data(), 2, Colour({250, 250, 250}));
    mapper.WriteTransparent(row.data(), 0);
    EXPECT_EQ(row, (Bytes{255, 0xEE, 1}));
  }
}

TEST(PaletteMatching, KeysExcludeEachOther) {
  ColourMapper mapper;
  mapper.SetTransparentIndex(7);
  EXPECT_EQ(mapper.TransparentKey().red, 7);
  mapper.SetTransparentColour(10, 20, 30, 40);
  EXPECT_EQ(mapper.Mode(), static_cast<uint32_t>(ColourKey));
  EXPECT_EQ(mapper.TransparentKey().green, 20);
  EXPECT_EQ(mapper.TransparentKey().alpha, 40);
  mapper.SetTransparentIndex(9);
  EXPECT_EQ(mapper.Mode(), static_cast<uint32_t>(IndexKey));
  EXPECT_EQ(mapper.TransparentKey().red, 9);
}

TEST(PaletteMatching, NearestSystemColour) {
  struct Case {
    Rgb colour;
    int index;
  } const cases[] = {
      {{255, 255, 255}, 15},  // not 231 or 247, which hold the same white
      {{0, 0, 0}, 0},        {{255, 0, 0}, 9},       {{51, 0, 0}, 17},  {{128, 128, 128}, 8},
      {{16, 16, 16}, 233},   {{200, 100, 50}, 68},   {{1, 2, 3}, 0},
  };
  ColourMapper mapper;
  mapper.SetPalette(SystemPalette, SystemPaletteCount);
  for (const Case& c : cases) {
    EXPECT_EQ(mapper.MatchColour(Colour(c.colour)), c.index)
        << c.colour.red << "," << c.colour.green << "," << c.colour.blue;
  }
}

// Equal distances keep the earlier entry, wherever the tie lies.
TEST(PaletteMatching, TiesGoToTheEarlierEntry) {
  struct Case {
    Bytes palette;
    Rgb colour;
    int index;
  } const cases[] = {
      {{100, 100, 100, 20, 0, 0, 0, 0, 0}, {10, 0, 0}, 1},
      {{100, 100, 100, 0, 0, 0, 20, 0, 0}, {10, 0, 0}, 1},
      {{9, 9, 9, 5, 5, 5, 5, 5, 5}, {5, 5, 5}, 1},
  };
  for (const Case& c : cases) {
    ColourMapper mapper;
    mapper.SetPalette(c.palette.data(), static_cast<int32_t>(c.palette.size() / 3));
    EXPECT_EQ(mapper.MatchColour(Colour(c.colour)), c.index);
    EXPECT_EQ(NearestPaletteIndex(c.palette.data(), static_cast<int32_t>(c.palette.size() / 3), c.colour.red,
                                  c.colour.green, c.colour.blue),
              c.index);
  }
}

TEST(PaletteMatching, WithoutEntriesEveryColourIsIndexZero) {
  ColourMapper noPalette;
  EXPECT_EQ(noPalette.MatchColour(Colour({200, 10, 10})), 0);
  const Bytes palette = {9, 9, 9, 200, 10, 10};
  ColourMapper empty;
  empty.SetPalette(palette.data(), 0);
  ASSERT_TRUE(empty.AllocDitherRows(1));
  EXPECT_EQ(empty.MatchColour(Colour({200, 10, 10})), 0);
  EXPECT_EQ(empty.LastWritten().red, 0) << "nothing is read from a table without entries";
}

// An index is one byte: entries past 255 of an oversized table are never chosen.
TEST(PaletteMatching, OversizedTableMatchesItsFirst256Entries) {
  Bytes palette(3 * 300, 0);
  palette[3 * 280] = 200;
  palette[3 * 10] = 100;
  ColourMapper mapper;
  mapper.SetPalette(palette.data(), 300);
  EXPECT_EQ(mapper.MatchColour(Colour({200, 0, 0})), 10);
}

TEST(PaletteMatching, MatchedColourIsRecordedOnlyWhileDithering) {
  ColourMapper mapper;
  mapper.SetPalette(SystemPalette, SystemPaletteCount);
  mapper.MatchColour(Colour({200, 100, 50}));
  EXPECT_EQ(mapper.LastWritten().red, 0);
  ASSERT_TRUE(mapper.AllocDitherRows(4));
  EXPECT_TRUE(mapper.Dithering());
  ColourRecord last = mapper.LastWritten();
  last.alpha = 77;
  mapper.SetLastWritten(last);
  mapper.MatchColour(Colour({200, 100, 50}));
  EXPECT_EQ(mapper.LastWritten().red, 204);
  EXPECT_EQ(mapper.LastWritten().green, 102);
  EXPECT_EQ(mapper.LastWritten().blue, 51);
  EXPECT_EQ(mapper.LastWritten().alpha, 77) << "alpha is left as it was";
  mapper.FreeDitherRows();
  EXPECT_FALSE(mapper.Dithering());
}

// The transparency decision, in its order, through ConvertRow. (10, 20, 30) and
// (10, 20, 31) both lie nearest the grey 0x11, index 233.
TEST(PaletteMatching, TransparencyDecision) {
  enum Key { Alpha, AlphaAndColour, Colour10_20_30, Index5 };
  struct Case {
    const char* what;
    Key key;
    int32_t depth;
    Bytes row;
    Bytes indices;
  } const cases[] = {
      // 32-bit pixels in memory: blue, green, red, alpha.
      {"alpha 127 is transparent, 128 is matched", Alpha, 32, {0, 0, 255, 127, 0, 0, 255, 128}, {255, 9}},
      {"opaque alpha skips the colour key", AlphaAndColour, 32, {30, 20, 10, 200, 30, 20, 10, 100}, {233, 255}},
      {"only the exact key colour", Colour10_20_30, 24, {10, 20, 30, 10, 20, 31}, {255, 233}},
      // Source entries 5 and 6 are both white; 7 was never set and reads as black.
      {"index key on the raw index, not its colour", Index5, 8, {5, 6, 7}, {255, 15, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ColourMapper mapper;
    mapper.SetPalette(SystemPalette, SystemPaletteCount);
    SetSourceEntry(mapper, 5, 255, 255, 255);
    SetSourceEntry(mapper, 6, 255, 255, 255);
    mapper.SetSourceAlpha(c.key == Alpha || c.key == AlphaAndColour);
    mapper.SetSourceDepth(c.depth);
    if (c.key == AlphaAndColour || c.key == Colour10_20_30) mapper.SetTransparentColour(10, 20, 30, 0);
    if (c.key == Index5) mapper.SetTransparentIndex(5);
    const uint32_t count = static_cast<uint32_t>(c.indices.size());
    Bytes target(count, 0xEE);
    mapper.ConvertRow(c.row.data(), target.data(), count);
    EXPECT_EQ(target, c.indices);
  }
}

// Opaque 24-bit rows are matched in groups and batches with the awkward cells taken
// after each batch; every pixel must still get the linear search's index, for rows
// that end anywhere in a group or batch. Colours are random, palette entries themselves
// and their neighbours (exact matches, near ties). Each row is its own allocation, so
// that a read past its end shows under the address sanitizer.
TEST(PaletteMatching, RgbRowsGetTheLinearSearchsIndexEverywhere) {
  std::vector<zadtest::TestPalette> palettes = zadtest::PalettesToCheck(4711, 24);
  palettes.push_back({"system palette", Bytes(SystemPalette, SystemPalette + 3 * SystemPaletteCount)});
  zadtest::Random random(99);
  for (const zadtest::TestPalette& palette : palettes) {
    SCOPED_TRACE(palette.what);
    ColourMapper mapper;
    mapper.SetPalette(palette.entries.data(), palette.Count());
    mapper.SetSourceDepth(24);
    if (mapper.TargetDepth() != 8) continue;  // 2, 4 and 16 entries pack several pixels a byte
    for (const uint32_t count : {1u, 7u, 8u, 9u, 16u, 17u, 255u, 256u, 257u, 600u}) {
      Bytes row(3 * static_cast<size_t>(count));
      for (size_t i = 0; i < row.size(); i += 3) {
        const uint32_t r = random.Next();
        const uint8_t* entry = palette.entries.data() + 3 * (r % palette.Count());
        for (int c = 0; c < 3; ++c) {
          const int jitter = static_cast<int>((r >> (8 + 2 * c)) & 3) - 1;  // -1 .. 2
          const int near = std::clamp(entry[c] + (((r >> 16) & 1) != 0 ? jitter : 0), 0, 255);
          row[i + c] = ((r >> 17) & 1) != 0 ? static_cast<uint8_t>(near) : static_cast<uint8_t>(random.Next());
        }
      }
      Bytes expected(count), target(count, 0xEE);
      for (uint32_t x = 0; x < count; ++x) {
        expected[x] = NearestPaletteIndex(palette.entries.data(), palette.Count(), row[3 * x], row[3 * x + 1],
                                          row[3 * x + 2]);
      }
      mapper.ConvertRow(row.data(), target.data(), count);
      ASSERT_EQ(target, expected) << count << " pixels";
    }
  }
}

// While dithering, plain rows still record the colour of the last pixel's entry.
TEST(PaletteMatching, PlainRowRecordsTheLastMatchWhileDithering) {
  ColourMapper mapper;
  UseSystemPalette(mapper);
  ASSERT_TRUE(mapper.AllocDitherRows(4));
  const Bytes row = Row24({{0, 0, 0}, {1, 2, 3}, {255, 0, 0}, {200, 100, 50}});
  Bytes target(4, 0xEE);
  mapper.ConvertRow(row.data(), target.data(), 4);
  EXPECT_EQ(target, Bytes({0, 0, 9, 68}));
  EXPECT_EQ(mapper.LastWritten().red, 204);
  EXPECT_EQ(mapper.LastWritten().green, 102);
  EXPECT_EQ(mapper.LastWritten().blue, 51);
}

// Dithers a frame of 24-bit rows into SystemPalette indices, one DitherRow per row.
Bytes DitherFrame(ColourMapper& mapper, const Bytes& source, uint32_t width, uint32_t height) {
  Bytes target(static_cast<size_t>(width) * height, 0xEE);
  EXPECT_TRUE(mapper.AllocDitherRows(width));
  for (uint32_t y = 0; y < height; ++y) {
    mapper.DitherRow(width, source.data() + 3 * static_cast<size_t>(width) * y, target.data() + width * y);
  }
  mapper.FreeDitherRows();
  return target;
}

TEST(Dithering, FlatPaletteColourDiffusesNothing) {
  ColourMapper mapper;
  UseSystemPalette(mapper);
  const Bytes source = Row24(std::vector<Rgb>(12, Rgb{0x33, 0x66, 0x99}));
  const uint8_t index = mapper.MatchColour(Colour({0x33, 0x66, 0x99}));
  ASSERT_TRUE(mapper.AllocDitherRows(4));
  Bytes target(12, 0xEE);
  for (uint32_t y = 0; y < 3; ++y) {
    mapper.DitherRow(4, source.data() + 12 * y, target.data() + 4 * y);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(mapper.CurrentErrors(c), Cells(6, 0));
      EXPECT_EQ(mapper.NextErrors(c), Cells(6, 0));
    }
  }
  EXPECT_EQ(target, Bytes(12, index));
}

// (16, 16, 16) becomes the grey 0x11 (index 233) with an error of -1024 per channel,
// spread as -448 ahead and -192, -320, -64 below. After the row the rows have been
// exchanged: CurrentErrors is what goes to the row below, NextErrors what this row held.
TEST(Dithering, WorkedExample) {
  ColourMapper mapper;
  UseSystemPalette(mapper);
  const Bytes one = Row24({{16, 16, 16}});
  uint8_t target[2] = {};
  ASSERT_TRUE(mapper.AllocDitherRows(1));
  mapper.DitherRow(1, one.data(), target);
  EXPECT_EQ(target[0], 233);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(mapper.CurrentErrors(c), (Cells{-192, -320, -64}));
    EXPECT_EQ(mapper.NextErrors(c), (Cells{0, 0, -448}));
  }
  mapper.FreeDitherRows();

  // The right neighbour reads -448 / 1024, truncated to 0, and matches 233 again.
  const Bytes two = Row24({{16, 16, 16}, {16, 16, 16}});
  ASSERT_TRUE(mapper.AllocDitherRows(2));
  mapper.DitherRow(2, two.data(), target);
  EXPECT_EQ(target[0], 233);
  EXPECT_EQ(target[1], 233);
  EXPECT_EQ(mapper.CurrentErrors(0), (Cells{-192, -320 - 192, -64 - 320, -64}));
  EXPECT_EQ(mapper.NextErrors(0), (Cells{0, 0, -448, -448}));
}

// Black is reproduced exactly: its four cells are set to 0, dropping the -320 and -64
// that the first pixel had sent below it.
TEST(Dithering, ExactChannelClearsItsCells) {
  ColourMapper mapper;
  UseSystemPalette(mapper);
  const Bytes row = Row24({{16, 16, 16}, {0, 0, 0}});
  uint8_t target[2] = {};
  ASSERT_TRUE(mapper.AllocDitherRows(2));
  mapper.DitherRow(2, row.data(), target);
  EXPECT_EQ(target[1], 0);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(mapper.CurrentErrors(c), (Cells{-192, 0, 0, 0}));
    EXPECT_EQ(mapper.NextErrors(c), (Cells{0, 0, -448, 0}));
  }
}

// The key pixel between two (16, 16, 16) pixels is marked 255 and neither reads nor
// changes its cells: the -448 sent to it stays, and nothing is added or cleared around it.
TEST(Dithering, TransparentPixelLeavesErrorsAlone) {
  ColourMapper mapper;
  UseSystemPalette(mapper);
  mapper.SetTransparentColour(10, 20, 30, 0);
  const Bytes row = Row24({{16, 16, 16}, {10, 20, 30}, {16, 16, 16}});
  uint8_t target[3] = {};
  ASSERT_TRUE(mapper.AllocDitherRows(3));
  mapper.DitherRow(3, row.data(), target);
  EXPECT_EQ(target[0], 233);
  EXPECT_EQ(target[1], 255);
  EXPECT_EQ(target[2], 233);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(mapper.CurrentErrors(c), (Cells{-192, -320, -64 - 192, -320, -64}));
    EXPECT_EQ(mapper.NextErrors(c), (Cells{0, 0, -448, 0, -448}));
  }
}

// An independent model of serpentine error diffusion: errors on a whole-frame grid,
// the nearest colour as the first minimum of all distances, pixels equal to the key
// marked 255 without touching the grid.
Bytes ModelDither(const std::vector<Rgb>& pixels, int width, int height, Rgb key, bool serpentine) {
  auto entry = [](int i, int c) { return static_cast<int>(SystemPalette[3 * i + c]); };
  std::vector<std::vector<std::array<int, 3>>> error(height + 1, std::vector<std::array<int, 3>>(width + 2));
  Bytes out(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const bool leftToRight = !serpentine || y % 2 == 0;
    const int ahead = leftToRight ? 1 : -1;
    for (int step = 0; step < width; ++step) {
      const int x = leftToRight ? step : width - 1 - step;
      const Rgb& p = pixels[static_cast<size_t>(y) * width + x];
      if (p.red == key.red && p.green == key.green && p.blue == key.blue) {
        out[static_cast<size_t>(y) * width + x] = 255;
        continue;
      }
      const int source[3] = {p.red, p.green, p.blue};
      int value[3];
      for (int c = 0; c < 3; ++c) value[c] = std::clamp(source[c] + error[y][x + 1][c] / 1024, 0, 255);
      std::vector<int> distance(SystemPaletteCount);
      for (int i = 0; i < SystemPaletteCount; ++i) {
        for (int c = 0; c < 3; ++c) distance[i] += (value[c] - entry(i, c)) * (value[c] - entry(i, c));
      }
      const int best = static_cast<int>(std::min_element(distance.begin(), distance.end()) - distance.begin());
      out[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(best);
      for (int c = 0; c < 3; ++c) {
        const int e = (value[c] - entry(best, c)) * 1024;
        const struct {
          int row, cell, weight;
        } shares[] = {{y, x + 1 + ahead, 7}, {y + 1, x + 1 - ahead, 3}, {y + 1, x + 1, 5}, {y + 1, x + 1 + ahead, 1}};
        for (const auto& s : shares) {
          int& cell = error[s.row][s.cell][c];
          cell = e == 0 ? 0 : cell + e * s.weight / 16;
        }
      }
    }
  }
  return out;
}

TEST(Dithering, SerpentineFrameMatchesTheModel) {
  const int width = 7, height = 5;
  const Rgb key = {10, 20, 30};
  std::vector<Rgb> pixels;
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) & 0xFF);
  };
  for (int i = 0; i < width * height; ++i) pixels.push_back({next(), next(), next()});
  // Exact palette colours (which clear their cells), a transparent pixel and a
  // saturated corner that clamps.
  pixels[3] = {0x33, 0x66, 0x99};
  pixels[9] = {0x33, 0x66, 0x99};
  pixels[16] = key;
  pixels[24] = {255, 255, 255};
  pixels[25] = {254, 254, 254};

  const Bytes expected = ModelDither(pixels, width, height, key, true);
  ASSERT_NE(expected, ModelDither(pixels, width, height, key, false)) << "the frame must tell the scan orders apart";

  ColourMapper mapper;
  UseSystemPalette(mapper);
  mapper.SetTransparentColour(key.red, key.green, key.blue, 0);
  const Bytes source = Row24(pixels);
  EXPECT_EQ(DitherFrame(mapper, source, width, height), expected);
  // Fresh rows for every frame: the second frame starts left to right with no errors.
  EXPECT_EQ(DitherFrame(mapper, source, width, height), expected);
}

// Error rows narrower than the row (or none at all) cannot carry its errors: the row is
// converted without diffusion instead of running past the rows.
TEST(Dithering, RowWiderThanTheErrorRowsIsConvertedPlainly) {
  ColourMapper mapper;
  UseSystemPalette(mapper);
  const Bytes row = Row24({{16, 16, 16}, {200, 100, 50}, {16, 16, 16}});
  Bytes plain(3, 0xEE), dithered(3, 0xEE);
  mapper.ConvertRow(row.data(), plain.data(), 3);
  mapper.DitherRow(3, row.data(), dithered.data());
  EXPECT_EQ(dithered, plain);
  ASSERT_TRUE(mapper.AllocDitherRows(2));
  mapper.DitherRow(3, row.data(), dithered.data());
  EXPECT_EQ(dithered, plain);
}

}  // namespace
