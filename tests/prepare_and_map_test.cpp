// The preparation's entry points as the run of a host's conversion will call them:
// every outcome and its words, the index array and its bound, the record budget, the
// warnings, and the sizes of the size query.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/image_type.h"
#include "io/image_file.h"
#include "prepare/prepare_and_map.h"
#include "support/bmp_writer.h"
#include "support/temp_dir.h"

namespace {

using zad::PreparationOutcome;

// Fixture that gives each test its own folder with one readable bitmap and one file that holds no
// image. The name missing.bmp, used in the outcome table, is never written there.
class PrepareAndMapTest : public testing::Test {
 protected:
  void SetUp() override {
    // An 8 x 4 picture: ramps of the palette's greys.
    std::vector<uint8_t> rgb;
    for (int y = 0; y < 4; ++y) {
      // The sum x + y runs from 0 to 10, so the greys run from 0x00 to 0xAA and the cast to a byte
      // loses nothing.
      for (int x = 0; x < 8; ++x) rgb.insert(rgb.end(), 3, static_cast<uint8_t>(0x11 * (x + y)));
    }
    zadtest::WriteBmp(Path(), zadtest::Bmp24Spec(8, 4, rgb));
    zadtest::WriteFileBytes(dir_.File("junk.bmp"), std::vector<uint8_t>(40, 'x'));
  }
  std::string Path() const { return dir_.File("picture.bmp"); }

  // The result of Open is ignored, so a missing file reaches PrepareAndMap as an ImageFile that
  // failed to open; the "no file" case expects NoImage for it.
  PreparationOutcome Prepare(const zad::PreparationSettings& settings, zad::PreparedBitmap& bitmap,
                             zad::IndexArray indices = zad::IndexArray(), const std::string& name = "picture.bmp") {
    zad::ImageFile file;
    file.Open(dir_.File(name).c_str(), zad::ModeRead | zad::ModeBinary);
    return zad::PrepareAndMap(settings, file, ImageBmp, indices, bitmap);
  }

  zadtest::TempDir dir_;
};

zad::PreparationSettings Fit(uint32_t width, uint32_t height) {
  zad::PreparationSettings settings;
  settings.geometry = zad::GeometryMode::Fit;
  settings.width = width;
  settings.height = height;
  return settings;
}

TEST_F(PrepareAndMapTest, MapsEncodesAndHandsOverTheIndices) {
  zad::PreparationSettings settings = Fit(16, 16);
  settings.dither.mode = zad::DitherMode::None;
  // -1 is no index, so a pixel the mapping leaves unwritten fails in either branch of the loop
  // below.
  std::vector<int32_t> pixels(256, -1);
  zad::PreparedBitmap bitmap;
  ASSERT_EQ(Prepare(settings, bitmap, zad::IndexArray{pixels.data(), pixels.size()}), PreparationOutcome::Mapped);
  const zad::BitmapFrame& frame = *bitmap.Frame();
  EXPECT_EQ(frame.width, 16);
  EXPECT_EQ(frame.height, 16);
  EXPECT_EQ(frame.flags, zad::FrameEncoded);  // opaque: the canvas is no transparency
  EXPECT_EQ(bitmap.dataSize, bitmap.frames.DataSize(0));
  EXPECT_EQ(bitmap.dither.mode, zad::DitherMode::None);
  EXPECT_TRUE(bitmap.warnings.empty());
  // The picture fills rows 4 to 11, scaled twice over; the black canvas is index 0.
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      const int32_t index = pixels[y * 16 + x];
      // The scale is the smaller of 16 / 8 and 16 / 4, which is 2. The picture becomes 16 x 8,
      // leaving (16 - 8) / 2 = 4 rows of canvas above it and 4 below.
      if (y < 4 || y >= 12) {
        ASSERT_EQ(index, 0) << x << ", " << y;
      } else {
        ASSERT_TRUE(index >= 0 && index < 248) << x << ", " << y;
      }
    }
  }
  // The Default dither is the type's rule: diffused for BMP.
  settings.dither.mode = zad::DitherMode::Default;
  // The same bitmap is passed again, still holding None from the first run, so the check below
  // also shows that the mode is replaced.
  ASSERT_EQ(Prepare(settings, bitmap), PreparationOutcome::Mapped);
  EXPECT_EQ(bitmap.dither.mode, zad::DitherMode::Fs);
}

TEST_F(PrepareAndMapTest, EveryOutcomeAndItsWords) {
  zad::PreparationSettings strong = Fit(16, 16);
  strong.dither = {zad::DitherMode::Ordered, 150};
  zad::PreparationSettings budget = Fit(16, 16);
  budget.maxRecordBytes = 12;
  zad::PreparationSettings background;
  background.backgroundSet = true;
  // One more than 0xFFFFFF, the largest value that fits 0xRRGGBB.
  background.background = 0x1000000;
  std::vector<int32_t> few(100);
  // The first three rows name junk.bmp, which gives NoImage under valid settings; getting Refused
  // instead proves that the settings are judged first. The reason is compared for Refused rows and
  // left empty in the others.
  const struct {
    const char* name;
    zad::PreparationSettings settings;
    std::string image;
    zad::IndexArray indices;
    PreparationOutcome outcome;
    std::string reason;
  } cases[] = {
      // The settings are judged before anything is read.
      {"dither", strong, "junk.bmp", {}, PreparationOutcome::Refused,
       "a dither strength of 150; it is a percentage from 0 to 100"},
      {"background", background, "junk.bmp", {}, PreparationOutcome::Refused,
       "a background colour of 0x1000000, not 0xRRGGBB"},
      {"size", Fit(70000, 2), "junk.bmp", {}, PreparationOutcome::Refused,
       "unsupported: 70000 x 2 pixels; a splash bitmap is at most 65535 pixels wide and high"},
      {"no image", Fit(16, 16), "junk.bmp", {}, PreparationOutcome::NoImage, ""},
      {"no file", Fit(16, 16), "missing.bmp", {}, PreparationOutcome::NoImage, ""},
      {"budget", budget, "picture.bmp", {}, PreparationOutcome::OverBudget, ""},
      {"indices", Fit(16, 16), "picture.bmp", {few.data(), few.size()}, PreparationOutcome::Refused,
       "the bitmap of 16 x 16 pixels is larger than the 100 pixels measured for it (the image changed)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    zad::PreparedBitmap bitmap;
    EXPECT_EQ(Prepare(c.settings, bitmap, c.indices, c.image), c.outcome);
    EXPECT_EQ(bitmap.outcome, c.outcome);
    if (c.outcome == PreparationOutcome::Refused) {
      EXPECT_EQ(bitmap.reason, c.reason);
    }
  }
  // The canvas rows at the top map to index 0, which the zeros the array began with would hide.
  // With 7 in all 100 entries, even a partial write of the first rows shows.
  std::fill(few.begin(), few.end(), 7);
  zad::PreparedBitmap refused;
  Prepare(Fit(16, 16), refused, zad::IndexArray{few.data(), few.size()});
  EXPECT_TRUE(std::all_of(few.begin(), few.end(), [](int32_t index) { return index == 7; })) << "an index was written";
  // Over the budget: the record's size in words.
  zad::PreparedBitmap over;
  ASSERT_EQ(Prepare(budget, over), PreparationOutcome::OverBudget);
  // The record is 10 bytes of header and then the data, and dataSize is expected to be filled in
  // although the outcome is OverBudget. With 90 bytes of data the words would be "takes 100 bytes,
  // 88 more than the budget of 12".
  const uint64_t record = 10 + over.dataSize;
  EXPECT_EQ(over.reason, "the record takes " + std::to_string(record) + " bytes, " + std::to_string(record - 12) +
                             " more than the budget of 12; nothing written");
}

TEST_F(PrepareAndMapTest, ABackgroundThePaletteLacksIsNamed) {
  zad::PreparationSettings settings = Fit(16, 16);
  settings.backgroundSet = true;
  // Off from #CC0066 by 11, 10 and 19 in red, green and blue. The substitution is a warning, so
  // the outcome stays Mapped.
  settings.background = 0xD70A53;
  zad::PreparedBitmap bitmap;
  ASSERT_EQ(Prepare(settings, bitmap), PreparationOutcome::Mapped);
  ASSERT_EQ(bitmap.warnings.size(), 1u);
  EXPECT_EQ(bitmap.warnings[0], "#D70A53 is not a system colour: using #CC0066, index 92");
  // An exact system colour gives no warning, and since the bitmap is reused, the empty list also
  // shows that the earlier warning was cleared.
  settings.background = 0xCC0066;
  ASSERT_EQ(Prepare(settings, bitmap), PreparationOutcome::Mapped);
  EXPECT_TRUE(bitmap.warnings.empty());
}

TEST_F(PrepareAndMapTest, TheSizeQueryGivesBothSizes) {
  zad::PreparationSettings turned;
  // The geometry mode keeps its default, which leaves the size at 8 x 4 as the third case shows,
  // so the swap to 4 x 8 comes from the turn alone.
  turned.geometryFlags = zad::GeometryRotate270;
  const struct {
    zad::PreparationSettings settings;
    uint32_t width, height;
  } cases[] = {{Fit(320, 240), 320, 240}, {turned, 4, 8}, {zad::PreparationSettings(), 8, 4}};
  for (const auto& c : cases) {
    zad::ImageFile file;
    ASSERT_TRUE(file.Open(Path().c_str(), zad::ModeRead | zad::ModeBinary));
    zad::PreparedMeasure measure;
    ASSERT_EQ(zad::MeasurePrepared(c.settings, file, ImageBmp, measure), PreparationOutcome::Mapped);
    // The image's size is reported as stored, before any turn or fit, so it is the same in all
    // three cases.
    EXPECT_EQ(measure.image.width, 8u);
    EXPECT_EQ(measure.image.height, 4u);
    EXPECT_EQ(measure.bitmap.width, c.width);
    EXPECT_EQ(measure.bitmap.height, c.height);
  }
}

}  // namespace
