// JPEG input through the shared library: matched pixel by pixel while decoding, never
// dithered, and written in every form.
#include <gtest/gtest.h>

#include <cstdint>
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "exports/image_dll.h"
#include "convert/system_palette.h"
#include "support/bmp_writer.h"
#include "support/host_conversion.h"
#include "support/jpeg_writer.h"
#include "support/output_formats.h"
#include "zadsplash.h"

namespace {

using JpegRun = zadtest::HostConversion;
using zadtest::JpegOptions;
using zadtest::JpegSpace;
using zadtest::ReadText;

// The first system palette entry nearest to the colour, by squared distance.
int NearestSystemIndex(int red, int green, int blue) {
  int best = 0;
  int bestDistance = INT32_MAX;
  for (int i = 0; i < zad::SystemPaletteCount; ++i) {
    const uint8_t* entry = &zad::SystemPalette[i * 3];
    const int dr = red - entry[0], dg = green - entry[1], db = blue - entry[2];
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

TEST_F(JpegRun, EveryPixelTakesItsOwnNearestColour) {
  // Grey samples come out of the library exactly as it decodes them, so the expected
  // index of each pixel follows from its own value alone: no error is carried along.
  const int width = 37, height = 21;
  const std::vector<uint8_t> jpeg =
      zadtest::WriteJpeg(width, height, zadtest::PatternSamples(width, height, 1), JpegOptions{JpegSpace::Grey});
  zadtest::JpegComponents decoded;
  ASSERT_TRUE(zadtest::DecodeJpegComponents(jpeg, decoded));
  ASSERT_EQ(decoded.components, 1);
  std::vector<int> expected;
  for (uint8_t grey : decoded.samples) expected.push_back(NearestSystemIndex(grey, grey, grey));

  const std::string input = Fixture("grey.jpg", jpeg);
  ASSERT_TRUE(Convert(input, ImageJpeg, File("grey.bin"), OutputBinary, width * height));
  EXPECT_EQ(Pixels(), expected);
}

TEST_F(JpegRun, AColourBetweenTwoEntriesStaysOneIndex) {
  // Grey 0x40 lies between the entries 0x33 (59) and 0x44 (236). Matched on its own it
  // is 236 everywhere; the same picture as a bitmap is dithered over both.
  const int width = 32, height = 16;
  const std::vector<uint8_t> samples(static_cast<size_t>(width * height * 3), 0x40);
  const std::string jpeg = Fixture("flat.jpg", zadtest::WriteJpeg(width, height, samples, JpegOptions{}));
  ASSERT_TRUE(Convert(jpeg, ImageJpeg, File("flat.bin"), OutputBinary, width * height));
  EXPECT_EQ(Pixels(), std::vector<int>(static_cast<size_t>(width * height), 236));

  zadtest::BmpSpec spec;
  spec.width = width;
  spec.height = height;
  spec.rows.assign(height, std::vector<uint8_t>(static_cast<size_t>(width * 3), 0x40));
  const std::string bmp = Fixture("flat.bmp", zadtest::BuildBmp(spec));
  ASSERT_TRUE(Convert(bmp, ImageBmp, File("flat-bmp.bin"), OutputBinary, width * height));
  const std::vector<int> dithered = Pixels();
  EXPECT_GT(std::set<int>(dithered.begin(), dithered.end()).size(), 1u);
}

TEST_F(JpegRun, ColourImageInEveryForm) {
  const int width = 40, height = 24;
  const std::string input = Fixture(
      "pattern.jpg", zadtest::WriteJpeg(width, height, zadtest::PatternSamples(width, height, 3), JpegOptions{}));
  ASSERT_TRUE(Convert(input, ImageJpeg, File("p.bin"), OutputBinary, width * height));
  const std::vector<int> pixels = Pixels();
  const std::vector<uint8_t> record = zadtest::ReadFileBytes(File("p.bin"));
  ASSERT_GT(record.size(), 10u);
  EXPECT_EQ(std::vector<uint8_t>(record.begin(), record.begin() + 10),
            (std::vector<uint8_t>{0x01, 0x08, 40, 0, 24, 0, 0, 0, 0, 0}));
  EXPECT_EQ(zadtest::DecodeRuns(record.data() + 10, record.size() - 10), pixels);
  for (int p : pixels) ASSERT_LT(p, zad::SystemPaletteCount) << "a JPEG has no transparent pixels";

  ASSERT_TRUE(Convert(input, ImageJpeg, File("p.hex"), OutputHex, width * height));
  const zadtest::ParsedHex hex = zadtest::ParseHex(ReadText(File("p.hex")));
  ASSERT_EQ(hex.error, "");
  EXPECT_EQ(std::vector<uint8_t>(hex.image.begin(), hex.image.begin() + static_cast<std::ptrdiff_t>(record.size())),
            record);

  ASSERT_TRUE(Convert(input, ImageJpeg, File("p.c"), OutputSource, width * height));
  std::string error;
  const auto source = zadtest::ParseSource(ReadText(File("p.c")), error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(source.size(), 1u);
  EXPECT_EQ(source[0].data, std::vector<uint8_t>(record.begin() + 10, record.end()));
}

TEST_F(JpegRun, AnImageTheDecoderRefusesTouchesNothing) {
  const int width = 8, height = 8;
  const std::string input = Fixture(
      "cmyk.jpg", zadtest::WriteJpeg(width, height, std::vector<uint8_t>(width * height * 4, 0x20),
                                     JpegOptions{JpegSpace::Cmyk}));
  EXPECT_FALSE(Convert(input, ImageJpeg, File("cmyk.bin"), OutputBinary, width * height));
  EXPECT_TRUE(PixelsUntouched());
  EXPECT_FALSE(zadtest::FileExists(File("cmyk.bin")));

  // A tool linked against the library learns why.
  zad::ImageDll dll;
  dll.SetInput(input.c_str(), ImageJpeg);
  dll.SetOutput(File("cmyk.bin").c_str());
  EXPECT_FALSE(dll.RunConversion(OutputBinary, nullptr));
  EXPECT_EQ(dll.LastOutcome(), zad::RunOutcome::NoImage);
  EXPECT_STREQ(dll.LastDetail(), "Unsupported Image Type");
}

}  // namespace
