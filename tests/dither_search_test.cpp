// The automatic choice of dithering (RemapWithAutoDither) and its measure (the blurred
// error): every budget fitted or refused with the smallest record, no fitting candidate
// that looks better left aside, every figure it reports the one that the frame's own
// mapping gives, the content's choice without a budget, and the same choice on both
// row-method levels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/dither_quality.h"
#include "convert/dither_search.h"
#include "convert/system_palette.h"
#include "exports/output_writers.h"
#include "support/dither_pictures.h"
#include "support/simd_levels.h"

namespace {

using namespace zad;
using zadtest::RgbPicture;
using zadtest::SourceKind;
using Bytes = std::vector<uint8_t>;

struct Mapping {
  Bytes indices;
  uint64_t record = 0;
  BlurredError error;
};

// The picture mapped with choice through SetDither and the remap, as the command line
// will map it, its record and its blurred error.
Mapping MapWith(const RgbPicture& picture, SourceKind kind, const DitherChoice& choice) {
  auto parts = zadtest::PartsOf(picture, kind);
  const Bytes source = parts->FrameBytes(0);
  const uint32_t sourceRow = ColourMapper::BytesPerRow(picture.width, parts->mapper.SourceAlpha(), parts->mapper.CurrentDepth());
  auto judge = zadtest::PartsOf(picture, kind);
  Mapping mapping;
  EXPECT_TRUE(parts->mapper.SetDither(choice));
  EXPECT_TRUE(parts->RemapFrames());
  mapping.indices = parts->FrameBytes(0);
  parts->EncodeFrames(1);
  mapping.record = RecordHeaderBytes + parts->frames.DataSize(0);
  EXPECT_TRUE(MeasureBlurredError(judge->mapper, source.data(), sourceRow, mapping.indices.data(), picture.width,
                                  picture.width, picture.height, mapping.error));
  return mapping;
}

TEST(DitherSearch, TheRecordHeaderIsTheOneTheWritersWrite) { EXPECT_EQ(RecordHeaderBytes, BitmapHeaderBytes); }

TEST(DitherSearch, EveryBudgetIsFittedByTheBestLookingCandidateOrRefusedWithTheSmallestRecord) {
  const SourceKind kinds[] = {SourceKind::Rgb, SourceKind::Alpha, SourceKind::IndexKey};
  for (const RgbPicture& picture : {zadtest::Photograph(), zadtest::WideGradient(), zadtest::Logo()}) {
    for (const SourceKind kind : kinds) {
      const uint64_t nearest = MapWith(picture, kind, {DitherMode::None, 0}).record;
      const uint64_t full = MapWith(picture, kind, {DitherMode::Fs, 100}).record;
      // Below anything, about the nearest colour's, across the range, at and above the
      // full diffusion's.
      for (const uint64_t budget : {uint64_t{20}, nearest * 7 / 10, nearest, nearest + (full - nearest) / 4,
                                    nearest + (full - nearest) / 2, nearest + (full - nearest) * 9 / 10, full, full * 2}) {
        SCOPED_TRACE(picture.name + ", " + zadtest::SourceKindName(kind) + ", budget " + std::to_string(budget));
        auto parts = zadtest::PartsOf(picture, kind);
        const Bytes source = parts->FrameBytes(0);
        DitherOutcome outcome;
        const bool chosen = RemapWithAutoDither(parts->frames, parts->mapper, parts->encoder, budget, outcome);
        ASSERT_FALSE(outcome.candidates.empty());
        // What every candidate was said to give is what mapping it gives.
        for (const DitherCandidate& candidate : outcome.candidates) {
          const Mapping again = MapWith(picture, kind, candidate.choice);
          EXPECT_EQ(candidate.recordBytes, again.record) << DescribeDither(candidate.choice);
          EXPECT_EQ(candidate.fits, again.record <= budget);
          if (candidate.fits) {
            EXPECT_EQ(candidate.error.squared, again.error.squared);
          }
        }
        uint64_t smallest = UINT64_MAX;
        for (const DitherCandidate& candidate : outcome.candidates) smallest = std::min(smallest, candidate.recordBytes);
        if (!chosen) {
          EXPECT_GT(smallest, budget);
          EXPECT_NE(outcome.reason.find("smallest record is " + std::to_string(smallest) + " bytes"), std::string::npos)
              << outcome.reason;
          EXPECT_EQ(parts->FrameBytes(0), source);  // the frame keeps its rows
          continue;
        }
        EXPECT_TRUE(outcome.reason.empty());
        EXPECT_LE(outcome.recordBytes, budget);
        // The frame is mapped as SetDither and the remap map it, the choice readable.
        const Mapping expected = MapWith(picture, kind, outcome.choice);
        EXPECT_EQ(parts->FrameBytes(0), expected.indices);
        EXPECT_EQ(parts->mapper.Dither().mode, outcome.choice.mode);
        EXPECT_EQ(parts->mapper.Dither().strength, outcome.choice.strength);
        ASSERT_TRUE(parts->EncodeFrames(1));
        EXPECT_EQ(RecordHeaderBytes + parts->frames.DataSize(0), outcome.recordBytes);
        // No candidate that fits looks better.
        for (const DitherCandidate& candidate : outcome.candidates) {
          if (candidate.fits) {
            EXPECT_LE(outcome.error.squared, candidate.error.squared) << DescribeDither(candidate.choice);
          }
        }
        // A budget half way to the full diffusion's record gets a diffusion that looks
        // nearer than the nearest colour.
        if (budget == nearest + (full - nearest) / 2) {
          EXPECT_LT(outcome.error.squared, MapWith(picture, kind, {DitherMode::None, 0}).error.squared);
        }
        EXPECT_LE(outcome.passes, 3 + 2 + MaxSearchSteps);  // anchors, starts, steps: the best one's rows are kept
      }
    }
  }
}

TEST(DitherSearch, WithoutABudgetFlatArtworkKeepsItsFlatAreasAndShadingIsDiffused) {
  struct Case {
    RgbPicture picture;
    DitherMode expected;
  };
  const Case cases[] = {{zadtest::Logo(), DitherMode::None},
                        {zadtest::PaletteColours(), DitherMode::None},
                        {zadtest::Photograph(), DitherMode::Fs},
                        {zadtest::WideGradient(), DitherMode::Fs},
                        {zadtest::NarrowGradient(96, 160), DitherMode::Fs}};  // bands of five equal rows
  for (const Case& c : cases) {
    for (const SourceKind kind : {SourceKind::Rgb, SourceKind::ColourKey}) {
      SCOPED_TRACE(c.picture.name + ", " + zadtest::SourceKindName(kind));
      auto parts = zadtest::PartsOf(c.picture, kind);
      DitherOutcome outcome;
      ASSERT_TRUE(RemapWithAutoDither(parts->frames, parts->mapper, parts->encoder, NoRecordBudget, outcome));
      EXPECT_EQ(outcome.choice.mode, c.expected);
      EXPECT_EQ(parts->FrameBytes(0), MapWith(c.picture, kind, outcome.choice).indices);
      EXPECT_EQ(outcome.passes, c.expected == DitherMode::None ? 1u : 2u);  // the nearest colour's rows kept
    }
  }
}

TEST(DitherSearch, TheChoiceIsTheSameOnBothLevels) {
  const RgbPicture picture = zadtest::Photograph();
  const uint64_t nearest = MapWith(picture, SourceKind::Rgb, {DitherMode::None, 0}).record;
  const uint64_t full = MapWith(picture, SourceKind::Rgb, {DitherMode::Fs, 100}).record;
  for (const uint64_t budget : {NoRecordBudget, (nearest + full) / 2, nearest + (full - nearest) / 5}) {
    Bytes first;
    DitherChoice firstChoice;
    for (const SimdLevel level : zadtest::RunnableSimdLevels()) {
      for (int run = 0; run < 2; ++run) {
        auto parts = zadtest::PartsOf(picture, SourceKind::Rgb, level);
        DitherOutcome outcome;
        ASSERT_TRUE(RemapWithAutoDither(parts->frames, parts->mapper, parts->encoder, budget, outcome));
        if (first.empty()) {
          first = parts->FrameBytes(0);
          firstChoice = outcome.choice;
          continue;
        }
        EXPECT_EQ(parts->FrameBytes(0), first) << zadtest::SimdLevelName(level) << ", budget " << budget;
        EXPECT_EQ(outcome.choice.strength, firstChoice.strength);
      }
    }
  }
}

TEST(DitherSearch, ListsAndTargetsItCannotMapAreRefusedInWords) {
  const RgbPicture picture = zadtest::Photograph(16, 8);
  auto two = zadtest::PartsOf(picture, SourceKind::Rgb);
  two->AddFrame(16, 8, two->FrameBytes(0));
  DitherOutcome outcome;
  EXPECT_FALSE(RemapWithAutoDither(two->frames, two->mapper, two->encoder, NoRecordBudget, outcome));
  EXPECT_EQ(outcome.reason, "the automatic dithering maps a list of exactly one frame");

  auto packed = zadtest::PartsOf(picture, SourceKind::Rgb);
  packed->mapper.SetPalette(SystemPalette, 16);  // 16 entries: 4 bits a pixel
  EXPECT_FALSE(RemapWithAutoDither(packed->frames, packed->mapper, packed->encoder, 1000, outcome));
  EXPECT_EQ(outcome.reason, "the automatic dithering maps onto an 8-bit palette");
}

// ---- The measure ---------------------------------------------------------------------

BlurredError ErrorOf(const RgbPicture& source, const Bytes& indices) {
  auto judge = zadtest::PartsOf(source, SourceKind::Rgb);
  BlurredError error;
  EXPECT_TRUE(MeasureBlurredError(judge->mapper, source.rgb.data(), 3 * source.width, indices.data(), source.width,
                                  source.width, source.height, error));
  return error;
}

TEST(BlurredError, AFinePatternLooksLikeTheLightItAveragesTo) {
  // Black and white pixels in a checkerboard, against flat greys: blurred in linear
  // light they are the grey of half the light, sRGB 188, not the code half way, 128.
  const uint8_t black = 0, white = 15;  // system palette entries
  Bytes checkerboard;
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 32; ++x) checkerboard.push_back((x + y) % 2 ? white : black);
  auto flat = [](uint8_t value) {
    return zadtest::pictures::Make("grey", 32, 32, [&](double, double, uint32_t, uint32_t, double& r, double& g, double& b) {
      r = g = b = value;
    });
  };
  const double halfLight = ErrorOf(flat(188), checkerboard).Psnr();
  const double halfCode = ErrorOf(flat(128), checkerboard).Psnr();
  EXPECT_GT(halfLight, 30.0);
  EXPECT_LT(halfCode, 15.0);
  // The same picture looks the same; each mismatch adds to the error.
  const RgbPicture colours = zadtest::PaletteColours();
  auto parts = zadtest::PartsOf(colours, SourceKind::Rgb);
  ASSERT_TRUE(parts->mapper.SetDither({DitherMode::None, 0}));
  ASSERT_TRUE(parts->RemapFrames());
  Bytes exact = parts->FrameBytes(0);
  EXPECT_EQ(ErrorOf(colours, exact).squared, 0u);
  EXPECT_TRUE(std::isinf(ErrorOf(colours, exact).Psnr()));
  Bytes wrong = exact;
  wrong[100] = static_cast<uint8_t>(wrong[100] == 0 ? 15 : 0);
  const uint64_t one = ErrorOf(colours, wrong).squared;
  wrong[400] = static_cast<uint8_t>(wrong[400] == 0 ? 15 : 0);
  EXPECT_GT(one, 0u);
  EXPECT_GT(ErrorOf(colours, wrong).squared, one);
}

}  // namespace
