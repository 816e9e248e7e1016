// A JPEG fitted, filled or resized to half its size or less is decoded at the JPEG
// library's reduced scale (1/2, 1/4, 1/8) and the resizer does the rest: which scale the
// geometry chooses, how close the picture comes to decoding whole and scaling, and the
// bound on the pixels decoded, which lets a photograph beyond 2^28 pixels convert.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/image_type.h"
#include "io/image_file.h"
#include "prepare/colour_decoding.h"
#include "prepare/image_geometry.h"
#include "prepare/prepare_and_map.h"
#include "prepare/prepared_picture.h"
#include "support/jpeg_writer.h"
#include "support/temp_dir.h"

namespace {

using zad::GeometryMode;
using zad::ImageSize;

zad::PreparationSettings Settings(GeometryMode mode, uint32_t width, uint32_t height, uint32_t flags = 0) {
  zad::PreparationSettings settings;
  settings.geometry = mode;
  settings.width = width;
  settings.height = height;
  settings.geometryFlags = flags;
  return settings;
}

zad::JpegScaleChooser Chooser(const zad::PreparationSettings& settings) {
  return [settings](uint32_t width, uint32_t height) {
    const ImageSize image{width, height};
    return zad::DecodeReduction(zad::PlanGeometry(settings, image), image, settings.geometryFlags);
  };
}

TEST(DecodeReduction, TheLargestScaleThatStillCoversTheTarget) {
  const struct {
    ImageSize image;
    zad::PreparationSettings settings;
    uint32_t reduction;
  } cases[] = {
      {{12000, 9000}, Settings(GeometryMode::Fit, 320, 240), 8},
      {{12000, 9000}, Settings(GeometryMode::Fit, 800, 480), 8},
      {{4000, 3000}, Settings(GeometryMode::Fit, 800, 480), 4},     // 1000 x 750 covers 640 x 480
      {{1600, 1200}, Settings(GeometryMode::Fit, 800, 600), 2},     // exactly half
      {{1601, 1201}, Settings(GeometryMode::Fit, 800, 600), 2},     // 801 x 601, rounded up
      {{1598, 1198}, Settings(GeometryMode::Fit, 800, 600), 1},     // less than half does not cover 800 x 600
      {{1000, 1000}, Settings(GeometryMode::Fill, 320, 240), 2},    // covering 320 x 320
      {{1000, 3000}, Settings(GeometryMode::Fit, 300, 100, zad::GeometryRotate90), 8},  // turned: 3000 x 1000
      {{1000, 3000}, Settings(GeometryMode::Fit, 100, 300, zad::GeometryRotate90), 8},  // 100 x 33, unturned 33 x 100
      {{1000, 1000}, Settings(GeometryMode::Resize, 100, 600), 1},  // one side enlarged
      {{1000, 1000}, Settings(GeometryMode::Resize, 100, 100, zad::GeometryNearest), 1},
      {{1000, 1000}, Settings(GeometryMode::None, 0, 0), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.image.width) + " x " + std::to_string(c.image.height) + " to " +
                 std::to_string(c.settings.width) + " x " + std::to_string(c.settings.height));
    EXPECT_EQ(Chooser(c.settings)(c.image.width, c.image.height), c.reduction);
  }
}

struct Decoded {
  zad::DecodedColours colours;
  zad::ColourImage picture;
};

Decoded DecodeAndPrepare(const std::string& path, const zad::PreparationSettings& settings, bool reduce) {
  Decoded decoded;
  zad::ImageFile file;
  EXPECT_TRUE(file.Open(path.c_str(), zad::ModeRead | zad::ModeBinary));
  const zad::JpegScaleChooser chooser = reduce ? Chooser(settings) : zad::JpegScaleChooser();
  EXPECT_EQ(zad::DecodeColours(file, ImageJpeg, chooser, decoded.colours), zad::DecodeEnd::Decoded);
  const zad::DecodedColours& c = decoded.colours;
  const zad::GeometryPlan plan = zad::PlanGeometry(settings, ImageSize{c.width, c.height});
  const zad::SourceExtent extent{c.width, c.height, c.reduction};
  zad::ColourImage image = c.image;
  EXPECT_TRUE(zad::MakePicture(image, extent, plan, zad::ScaleFilter::Smooth, zad::Rgb{}, decoded.picture));
  return decoded;
}

// Photographs as cameras write them (4:2:0) and as editors do (4:4:4, progressive), at
// sizes that are and are not whole blocks, fitted and filled to a half, a quarter and
// less: the reduced decode gives the picture of the full decode within a mean difference
// of 2 levels and a largest one of 16 (measured: means 0.3 to 1.5, largest 3 to 14). The
// JPEG library's reduced inverse transform averages each block in YCbCr, before the
// colours are turned to RGB, where the full decode's pixels are averaged in RGB; and a
// box filter at a ratio that is not whole weighs the edges of a coarser source
// differently.
TEST(ReducedJpegDecode, ComesCloseToDecodingWholeAndScaling) {
  zadtest::TempDir dir;
  const struct {
    int width, height, lumaH, lumaV;
    bool progressive;
    zad::PreparationSettings settings;
    uint32_t reduction;
  } cases[] = {
      {1600, 1200, 2, 2, false, Settings(GeometryMode::Fit, 320, 240), 4},
      {1600, 1200, 2, 2, false, Settings(GeometryMode::Fit, 200, 150), 8},
      {1605, 1203, 2, 2, false, Settings(GeometryMode::Fit, 320, 240), 4},
      {1200, 1600, 1, 1, true, Settings(GeometryMode::Fill, 240, 240), 4},
      {1000, 700, 2, 1, false, Settings(GeometryMode::Resize, 333, 222), 2},
      {1003, 701, 2, 2, false, Settings(GeometryMode::Fit, 120, 90, zad::GeometryRotate90), 8},
      {2000, 1500, 2, 2, false, Settings(GeometryMode::Fit, 800, 600), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " to " + std::to_string(c.settings.width) +
                 " x " + std::to_string(c.settings.height));
    zadtest::JpegOptions options;
    options.lumaH = c.lumaH;
    options.lumaV = c.lumaV;
    options.progressive = c.progressive;
    options.quality = 90;
    const std::string path = dir.File("photo.jpg");
    zadtest::WriteFileBytes(path, zadtest::WriteJpeg(c.width, c.height, zadtest::PatternSamples(c.width, c.height, 3), options));
    const Decoded whole = DecodeAndPrepare(path, c.settings, false);
    const Decoded reduced = DecodeAndPrepare(path, c.settings, true);
    ASSERT_EQ(whole.colours.reduction, 1u);
    ASSERT_EQ(reduced.colours.reduction, c.reduction);
    ASSERT_EQ(reduced.colours.image.width, (static_cast<uint32_t>(c.width) + c.reduction - 1) / c.reduction);
    ASSERT_EQ(reduced.colours.width, static_cast<uint32_t>(c.width));
    ASSERT_EQ(reduced.picture.width, whole.picture.width);
    ASSERT_EQ(reduced.picture.height, whole.picture.height);
    double sum = 0;
    int largest = 0;
    size_t count = 0;
    for (size_t i = 0; i < whole.picture.pixels.size(); ++i) {
      if (i % 4 == 3) continue;
      const int difference = std::abs(whole.picture.pixels[i] - reduced.picture.pixels[i]);
      sum += difference;
      largest = std::max(largest, difference);
      ++count;
    }
    const double mean = sum / static_cast<double>(count);
    EXPECT_LE(mean, 2.0);
    EXPECT_LE(largest, 16);
  }
}

// A JPEG whose frame header states size, over a small image's data: the decoder fills
// what the data does not reach, quickly, as it does for a cut file.
std::vector<uint8_t> JpegStating(uint16_t width, uint16_t height) {
  std::vector<uint8_t> jpeg = zadtest::WriteJpeg(16, 16, zadtest::PatternSamples(16, 16, 3), zadtest::JpegOptions());
  for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<uint8_t>(height);
      jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<uint8_t>(width);
      break;
    }
  }
  return jpeg;
}

// The pixel bound holds for what is decoded: 20000 x 15000 (3 x 10^8 pixels) fitted to
// 320 x 240 decodes 2500 x 1875 and converts; its own size, or a reduction that is not
// enough, is refused in the words of the image's size, by the size query as by the
// conversion.
TEST(ReducedJpegDecode, APhotographBeyondTheBoundConvertsWhenReduced) {
  zadtest::TempDir dir;
  const std::string path = dir.File("huge.jpg");
  zadtest::WriteFileBytes(path, JpegStating(20000, 15000));
  const std::string refusal = "unsupported: 20000 x 15000 pixels; a splash bitmap has at most 2^28 pixels";
  const struct {
    zad::PreparationSettings settings;
    bool converts;
  } cases[] = {
      {Settings(GeometryMode::Fit, 320, 240), true},
      {Settings(GeometryMode::Fill, 800, 480), true},
      {Settings(GeometryMode::Resize, 16384, 16384), false},  // 10000 x 7500 decoded: over the bound
      {Settings(GeometryMode::None, 0, 0, zad::GeometryRotate90), false},
      {Settings(GeometryMode::Fit, 320, 240, zad::GeometryNearest), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.settings.geometry)) + " " + std::to_string(c.settings.width));
    zad::ImageFile measured;
    ASSERT_TRUE(measured.Open(path.c_str(), zad::ModeRead | zad::ModeBinary));
    zad::PreparedMeasure measure;
    zad::MeasurePrepared(c.settings, measured, ImageJpeg, measure);
    zad::ImageFile input;
    ASSERT_TRUE(input.Open(path.c_str(), zad::ModeRead | zad::ModeBinary));
    zad::PreparedBitmap bitmap;
    zad::PrepareAndMap(c.settings, input, ImageJpeg, zad::IndexArray(), bitmap);
    if (c.converts) {
      ASSERT_EQ(measure.outcome, zad::PreparationOutcome::Mapped) << measure.refusal.overLimit;
      EXPECT_EQ(measure.image.width, 20000u);
      EXPECT_EQ(measure.image.height, 15000u);
      ASSERT_EQ(bitmap.outcome, zad::PreparationOutcome::Mapped) << bitmap.refusal.overLimit;
      EXPECT_EQ(bitmap.Frame()->width, c.settings.width);
      EXPECT_EQ(bitmap.Frame()->height, c.settings.height);
    } else {
      EXPECT_EQ(measure.outcome, zad::PreparationOutcome::ImageOverLimits);
      EXPECT_EQ(measure.refusal.overLimit, refusal);
      EXPECT_EQ(bitmap.outcome, zad::PreparationOutcome::ImageOverLimits);
      EXPECT_EQ(bitmap.refusal.overLimit, refusal);
    }
  }
}

}  // namespace
