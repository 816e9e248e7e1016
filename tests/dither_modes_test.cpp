// The dither modes of the colour mapper (SetDither): the nearest colour, the ordered
// dither at the cube's levels and the run-keeping diffusion beside the serpentine
// Floyd-Steinberg, through the remap as a conversion runs it, for every way a decoder
// leaves a frame (24 bits, with alpha, with a key colour, palette indices with a key
// index) and on both row-method levels.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/dither_quality.h"
#include "convert/ordered_dither.h"
#include "convert/palette_matching.h"
#include "convert/run_keeping.h"
#include "convert/system_palette.h"
#include "support/dither_pictures.h"
#include "support/simd_levels.h"

namespace {

using namespace zad;
using zadtest::RgbPicture;
using zadtest::SourceKind;
using Bytes = std::vector<uint8_t>;

constexpr SourceKind AllKinds[] = {SourceKind::Rgb, SourceKind::Alpha, SourceKind::ColourKey, SourceKind::IndexKey};

// The frame remapped with choice (or, with setDither false, as a mapper starts).
Bytes Mapped(const RgbPicture& picture, SourceKind kind, const DitherChoice* choice, SimdLevel level = ChosenSimdLevel()) {
  auto parts = zadtest::PartsOf(picture, kind, level);
  if (choice != nullptr) {
    EXPECT_TRUE(parts->mapper.SetDither(*choice));
  }
  EXPECT_TRUE(parts->RemapFrames());
  return parts->FrameBytes(0);
}
Bytes Mapped(const RgbPicture& picture, SourceKind kind, const DitherChoice& choice, SimdLevel level = ChosenSimdLevel()) {
  return Mapped(picture, kind, &choice, level);
}

// Every row of the frame through ConvertRow, as a JPEG's rows are matched.
Bytes ConvertedRows(const RgbPicture& picture, SourceKind kind) {
  auto parts = zadtest::PartsOf(picture, kind);
  ColourMapper& mapper = parts->mapper;
  mapper.SetTargetDepth(mapper.TargetDepth());  // the writers for the key, as the remap installs them
  const uint32_t sourceRow = ColourMapper::BytesPerRow(picture.width, mapper.SourceAlpha(), mapper.CurrentDepth());
  Bytes rows(size_t{picture.width} * picture.height);
  const uint8_t* source = parts->frames.Get(0)->data.get();
  for (uint32_t y = 0; y < picture.height; ++y) {
    mapper.ConvertRow(source + size_t{y} * sourceRow, rows.data() + size_t{y} * picture.width, picture.width);
  }
  return rows;
}

size_t Differences(const Bytes& a, const Bytes& b) {
  size_t count = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) count += a[i] != b[i];
  return count;
}

TEST(DitherModes, StrengthZeroIsTheNearestColourAndFullStrengthTheLibrarysDiffusion) {
  for (const RgbPicture& picture : zadtest::TestPictures()) {
    for (const SourceKind kind : AllKinds) {
      SCOPED_TRACE(picture.name + ", " + zadtest::SourceKindName(kind));
      const Bytes diffused = Mapped(picture, kind, nullptr);
      EXPECT_EQ(Mapped(picture, kind, DitherChoice{DitherMode::Fs, 100}), diffused);
      EXPECT_EQ(Mapped(picture, kind, DitherChoice{DitherMode::Default, 37}), diffused);  // Default ignores it
      const Bytes nearest = ConvertedRows(picture, kind);
      EXPECT_EQ(Mapped(picture, kind, DitherChoice{DitherMode::None, 0}), nearest);
      EXPECT_EQ(Mapped(picture, kind, DitherChoice{DitherMode::None, 80}), nearest);
      EXPECT_EQ(Mapped(picture, kind, DitherChoice{DitherMode::Fs, 0}), nearest);
      EXPECT_EQ(Mapped(picture, kind, DitherChoice{DitherMode::Ordered, 0}), nearest);
      if (picture.name == "photograph") {  // the modes do differ where there is anything to dither
        const Bytes keeping = Mapped(picture, kind, DitherChoice{DitherMode::Fs, 50});
        const size_t pixels = nearest.size();
        EXPECT_GT(Differences(diffused, nearest), pixels / 4);
        EXPECT_GT(Differences(keeping, nearest), pixels / 10);
        EXPECT_GT(Differences(keeping, diffused), pixels / 10);
      }
    }
  }
}

TEST(DitherModes, EveryModeGivesTheSameBytesOnBothLevelsAndForEveryFrame) {
  const DitherChoice choices[] = {{DitherMode::Fs, 100}, {DitherMode::Fs, 1},      {DitherMode::Fs, 37},
                                  {DitherMode::Fs, 50},  {DitherMode::Fs, 99},     {DitherMode::None, 0},
                                  {DitherMode::Ordered, 1}, {DitherMode::Ordered, 60}, {DitherMode::Ordered, 100}};
  for (const RgbPicture& picture : zadtest::TestPictures()) {
    for (const SourceKind kind : AllKinds) {
      for (const DitherChoice& choice : choices) {
        SCOPED_TRACE(picture.name + ", " + zadtest::SourceKindName(kind) + ", mode " +
                     std::to_string(static_cast<int>(choice.mode)) + " at " + std::to_string(choice.strength));
        const Bytes first = Mapped(picture, kind, choice, SimdLevel::Plain);
        for (const SimdLevel level : zadtest::RunnableSimdLevels()) {
          EXPECT_EQ(Mapped(picture, kind, choice, level), first) << zadtest::SimdLevelName(level);
        }
        // A second frame of the same rows in the list starts afresh: no error, no row
        // count and no run passes from one frame to the next.
        auto parts = zadtest::PartsOf(picture, kind);
        const Bytes source = parts->FrameBytes(0);
        parts->AddFrame(static_cast<uint16_t>(picture.width), static_cast<uint16_t>(picture.height), source);
        ASSERT_TRUE(parts->mapper.SetDither(choice));
        ASSERT_TRUE(parts->RemapFrames());
        EXPECT_EQ(parts->FrameBytes(0), first);
        EXPECT_EQ(parts->FrameBytes(1), first);
      }
    }
  }
}

TEST(DitherModes, SetDitherRefusesWhatIsNoModeOfTheMapper) {
  ColourMapper mapper;
  EXPECT_EQ(mapper.Dither().mode, DitherMode::Default);
  const DitherChoice refused[] = {{DitherMode::Auto, 100},
                                  {DitherMode::Fs, -1},
                                  {DitherMode::Fs, 101},
                                  {DitherMode::Ordered, 1000},
                                  {static_cast<DitherMode>(7), 50}};
  ASSERT_TRUE(mapper.SetDither({DitherMode::Ordered, 40}));
  for (const DitherChoice& choice : refused) {
    const uint32_t generation = mapper.Generation();
    EXPECT_FALSE(mapper.SetDither(choice));
    EXPECT_EQ(mapper.Generation(), generation);
    EXPECT_EQ(mapper.Dither().mode, DitherMode::Ordered);
    EXPECT_EQ(mapper.Dither().strength, 40);
  }
  // A choice taken is a change of the settings: rows begun ahead of time no longer hold.
  const uint32_t generation = mapper.Generation();
  EXPECT_TRUE(mapper.SetDither({DitherMode::Fs, 70}));
  EXPECT_NE(mapper.Generation(), generation);
}

// ---- The ordered dither -----------------------------------------------------------

TEST(OrderedDither, FlatCubeColoursAndGreysStayOneIndex) {
  // Every cube colour and every palette grey as an 8 x 8 block, one under another.
  std::vector<std::array<uint8_t, 3>> colours;
  for (int b = 0; b < 6; ++b)
    for (int g = 0; g < 6; ++g)
      for (int r = 0; r < 6; ++r) colours.push_back({uint8_t(51 * r), uint8_t(51 * g), uint8_t(51 * b)});
  for (int v = 0; v < 16; ++v) colours.push_back({uint8_t(17 * v), uint8_t(17 * v), uint8_t(17 * v)});
  RgbPicture blocks{"blocks", 8, static_cast<uint32_t>(8 * colours.size()), {}};
  for (const auto& colour : colours) {
    for (int p = 0; p < 64; ++p) blocks.rgb.insert(blocks.rgb.end(), colour.begin(), colour.end());
  }
  for (const int32_t strength : {1, 50, 100}) {
    const Bytes mapped = Mapped(blocks, SourceKind::Rgb, DitherChoice{DitherMode::Ordered, strength});
    for (size_t k = 0; k < colours.size(); ++k) {
      const uint8_t expected = NearestPaletteIndex(SystemPalette, SystemPaletteCount, colours[k][0], colours[k][1], colours[k][2]);
      for (size_t p = 0; p < 64; ++p) {
        ASSERT_EQ(mapped[64 * k + p], expected) << "strength " << strength << ", colour " << int(colours[k][0]) << ","
                                                << int(colours[k][1]) << "," << int(colours[k][2]);
      }
    }
  }
}

// How many of the 64 ranks put a value f levels above a level on the next one, at full
// strength: those whose threshold (rank + 1/2) / 64 lies below f / step.
int UpperRanks(int f, int step) {
  int count = 0;
  for (int rank = 0; rank < 64; ++rank) count += 128 * f > step * (2 * rank + 1);
  return count;
}

TEST(OrderedDither, RampsBecomeTheRegularTextureOfTheTwoLevelsAroundThem) {
  struct Case {
    const char* name;
    bool grey;
  };
  for (const Case& c : {Case{"colour ramp", false}, Case{"grey ramp", true}}) {
    SCOPED_TRACE(c.name);
    const int step = c.grey ? OrderedDither::GreyStep : OrderedDither::CubeStep;
    // Each column one value, from 0 to 255, the rows alike.
    const RgbPicture ramp = zadtest::pictures::Make(c.name, 256, 24, [&](double, double, uint32_t x, uint32_t, double& r, double& g, double& b) {
      r = x;
      g = c.grey ? x : 255 - x;
      b = c.grey ? x : x / 2;
    });
    const Bytes mapped = Mapped(ramp, SourceKind::Rgb, DitherChoice{DitherMode::Ordered, 100});
    for (uint32_t x = 0; x < 256; ++x) {
      const uint8_t* source = ramp.rgb.data() + 3 * x;
      for (int channel = 0; channel < 3; ++channel) {
        const int value = source[channel], below = value / step * step;
        // Every pixel of the column holds one of the two levels around the value.
        for (uint32_t y = 0; y < ramp.height; ++y) {
          const int written = SystemPalette[3 * mapped[size_t{y} * 256 + x] + channel];
          ASSERT_TRUE(written == below || written == below + step) << x << "," << y << " channel " << channel;
        }
      }
      // The pattern repeats every 8 rows.
      for (uint32_t y = 8; y < ramp.height; ++y) ASSERT_EQ(mapped[size_t{y} * 256 + x], mapped[size_t{y - 8} * 256 + x]);
    }
    // Over an 8 x 8 tile of one value, the share on the upper level is the value's place
    // between the two levels, as the Bayer ranks split it.
    for (const int value : {3, 30, 60, 100, 140, 200, 250}) {
      const RgbPicture flat = zadtest::pictures::Make("flat", 8, 8, [&](double, double, uint32_t, uint32_t, double& r, double& g, double& b) {
        r = g = b = value;
        if (!c.grey) g = 0;
      });
      const Bytes tile = Mapped(flat, SourceKind::Rgb, DitherChoice{DitherMode::Ordered, 100});
      int upper = 0;
      for (const uint8_t index : tile) upper += SystemPalette[3 * index] > value / step * step;
      EXPECT_EQ(upper, UpperRanks(value % step, step)) << "value " << value;
    }
  }
}

// ---- The run-keeping diffusion -------------------------------------------------------

TEST(RunKeeping, BothControlsFollowTheStrength) {
  struct Case {
    int32_t strength, share, tolerance;
  };
  for (const Case& c : {Case{1, 4, 3}, Case{25, 112, 80}, Case{50, 224, 160}, Case{75, 240, 80}, Case{99, 255, 3}}) {
    const RunKeeping keeping = RunKeeping::ForStrength(c.strength);
    EXPECT_EQ(keeping.share, c.share) << c.strength;
    EXPECT_EQ(keeping.tolerance, c.tolerance) << c.strength;
  }
}

TEST(RunKeeping, ARunGoesOnOnlyWithinTheToleranceOfTheEntriesDistance) {
  const uint32_t black = 0, grey = 17 | 17 << 8 | 17 << 16;  // 289 × 3 apart
  const int32_t nearGrey[3] = {12, 12, 12};  // 3 × 144 from black, 3 × 25 from grey
  // Keeping black costs 3 × 119 more than the nearest, 357 of the 867 between them:
  // 105.4 in 256ths.
  EXPECT_FALSE(keeping::KeepsRun(nearGrey, black, grey, 0));
  EXPECT_FALSE(keeping::KeepsRun(nearGrey, black, grey, 105));
  EXPECT_TRUE(keeping::KeepsRun(nearGrey, black, grey, 106));
}

struct Look {
  uint64_t record;
  BlurredError error;
};

Look LookOf(const RgbPicture& picture, const DitherChoice& choice) {
  auto parts = zadtest::PartsOf(picture, SourceKind::Rgb);
  const Bytes source = parts->FrameBytes(0);
  EXPECT_TRUE(parts->mapper.SetDither(choice));
  EXPECT_TRUE(parts->RemapFrames());
  const Bytes mapped = parts->FrameBytes(0);
  parts->EncodeFrames(1);
  Look look{parts->frames.DataSize(0), {}};
  auto judge = zadtest::PartsOf(picture, SourceKind::Rgb);
  EXPECT_TRUE(MeasureBlurredError(judge->mapper, source.data(), 3 * picture.width, mapped.data(), picture.width,
                                  picture.width, picture.height, look.error));
  return look;
}

TEST(RunKeeping, FlatAndNearlyFlatAreasCostRunsWhileTheyStillLookNearerThanTheNearestColour) {
  // The full diffusion speckles the logo's flat colours and the narrow ramp; at half
  // strength they take a fraction of its record, and still look nearer than the
  // nearest colour's flat bands and wrong flat colours.
  for (const RgbPicture& picture : {zadtest::Logo(192, 128), zadtest::NarrowGradient(192, 128), zadtest::Photograph(192, 128)}) {
    SCOPED_TRACE(picture.name);
    const Look full = LookOf(picture, {DitherMode::Fs, 100});
    const Look keeping = LookOf(picture, {DitherMode::Fs, 50});
    const Look nearest = LookOf(picture, {DitherMode::None, 0});
    EXPECT_LT(keeping.record * 10, full.record * 7);
    EXPECT_LT(keeping.error.squared, nearest.error.squared);
  }
}

// ---- Other targets -------------------------------------------------------------------

TEST(DitherModes, TargetsWithoutTheGridRoadMapThroughTheWritersAlike) {
  // A 16-entry palette (4 bits a pixel, packed) and a 248-colour one that is not the
  // system palette: every mode through the writers, the same on both levels, and the
  // nearest colour what ConvertRow gives.
  std::vector<uint8_t> sixteen, other;
  for (int i = 0; i < 16; ++i) sixteen.insert(sixteen.end(), {uint8_t(i * 17), uint8_t(255 - i * 13), uint8_t(i * 5)});
  for (int i = 0; i < 248; ++i) other.insert(other.end(), {uint8_t(i * 37), uint8_t(i * 11 + 3), uint8_t(255 - i)});
  const RgbPicture picture = zadtest::Photograph(40, 24);
  for (const auto* palette : {&sixteen, &other}) {
    const int32_t count = static_cast<int32_t>(palette->size() / 3);
    auto map = [&](const DitherChoice& choice, SimdLevel level) {
      auto parts = zadtest::PartsOf(picture, SourceKind::Rgb, level);
      parts->mapper.SetPalette(palette->data(), count);
      EXPECT_TRUE(parts->mapper.SetDither(choice));
      EXPECT_TRUE(parts->RemapFrames());
      return parts->FrameBytes(0);
    };
    for (const DitherChoice& choice : {DitherChoice{DitherMode::Fs, 100}, DitherChoice{DitherMode::Fs, 40},
                                       DitherChoice{DitherMode::Ordered, 100}, DitherChoice{DitherMode::None, 0}}) {
      SCOPED_TRACE(std::to_string(count) + " colours, mode " + std::to_string(static_cast<int>(choice.mode)));
      const Bytes plain = map(choice, SimdLevel::Plain);
      for (const SimdLevel level : zadtest::RunnableSimdLevels()) EXPECT_EQ(map(choice, level), plain);
    }
    auto parts = zadtest::PartsOf(picture, SourceKind::Rgb);
    parts->mapper.SetPalette(palette->data(), count);
    const uint32_t rowBytes = parts->mapper.TargetRowBytes(picture.width);
    Bytes rows(size_t{rowBytes} * picture.height);
    for (uint32_t y = 0; y < picture.height; ++y) {
      parts->mapper.ConvertRow(picture.rgb.data() + size_t{y} * 3 * picture.width, rows.data() + size_t{y} * rowBytes,
                               picture.width);
    }
    EXPECT_EQ(map({DitherMode::None, 0}, ChosenSimdLevel()), rows) << count << " colours";
  }
}

}  // namespace
