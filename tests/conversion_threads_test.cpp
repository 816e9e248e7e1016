// A conversion gives the same result whether its rows are remapped or matched on a
// second thread while the image still decodes, or all on the caller's thread
// (ZADSPLASH_THREADS=1): the same return value, pixel array and output bytes, also for
// layouts that are not handed over row by row and for files that end early.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/bmp_writer.h"
#include "support/host_conversion.h"
#include "support/jpeg_writer.h"
#include "support/png_writer.h"
#include "support/webp_writer.h"
#include "zadsplash.h"

namespace {

using zadtest::PngImage;

// Wide enough for several hundred different colours a row and tall enough that the rows
// wrap the matching slots several times.
constexpr uint32_t Width = 157;
constexpr uint32_t Height = 123;

// Smooth gradients with a little noise: colours between palette entries, which is where
// dithering errors travel far.
std::vector<uint8_t> PhotoSamples(uint32_t width, uint32_t height, int channels) {
  std::vector<uint8_t> samples;
  uint32_t noise = 12345;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      const int jitter = static_cast<int>((noise >> 16) % 9) - 4;
      const int values[4] = {static_cast<int>(x * 255 / width) + jitter, static_cast<int>(y * 255 / height) - jitter,
                             static_cast<int>((x + y) * 127 / (width + height)) + 60 + jitter,
                             static_cast<int>((x * 7 + y * 3) % 256)};
      for (int c = 0; c < channels; ++c) samples.push_back(static_cast<uint8_t>(std::min(255, std::max(0, values[c]))));
    }
  }
  return samples;
}

PngImage Png(int colourType, int channels, bool interlaced = false) {
  PngImage image;
  image.width = Width;
  image.height = Height;
  image.colourType = colourType;
  image.interlaced = interlaced;
  for (uint8_t s : PhotoSamples(Width, Height, channels)) image.samples.push_back(s);
  return image;
}

std::vector<uint8_t> Bmp24(bool topDown) {
  const int32_t height = topDown ? -static_cast<int32_t>(Height) : static_cast<int32_t>(Height);
  return zadtest::BuildBmp(zadtest::Bmp24Spec(static_cast<int32_t>(Width), height, PhotoSamples(Width, Height, 3)));
}

std::vector<uint8_t> Webp(zadtest::WebpCoding coding, bool alpha, uint32_t width = Width, uint32_t height = Height) {
  zadtest::WebpStill still;
  still.picture = zadtest::MakeRgbaPicture(width, height, 4, alpha);
  still.coding = coding;
  still.alpha = alpha;
  return zadtest::EncodeWebp(still);
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t keep) {
  bytes.resize(keep);
  return bytes;
}

struct Outcome {
  bool converted = false;
  std::vector<int> pixels;
  std::vector<uint8_t> output;
  std::string warning;
};

class ThreadedConversion : public zadtest::HostConversion {
 protected:
  void TearDown() override { unsetenv("ZADSPLASH_THREADS"); }

  Outcome ConvertWith(const char* threads, const std::string& input, int type) {
    if (threads != nullptr) {
      setenv("ZADSPLASH_THREADS", threads, 1);
    } else {
      unsetenv("ZADSPLASH_THREADS");
    }
    const std::string output = File("out.hex");
    std::remove(output.c_str());
    Outcome outcome;
    outcome.converted = Convert(input, type, output, OutputHex, size_t{Width} * Height);
    outcome.pixels = Pixels();
    if (outcome.converted) outcome.output = zadtest::ReadFileBytes(output);
    outcome.warning = library_.ZadSplashLastWarning();
    return outcome;
  }
};

TEST_F(ThreadedConversion, EveryLayoutConvertsAlikeWithAndWithoutTheSecondThread) {
  const std::vector<uint8_t> rgbPng = zadtest::EncodePng(Png(zadtest::PngTypeRgb, 3));
  PngImage keyed = Png(zadtest::PngTypeRgb, 3);
  keyed.transparentKey = {keyed.samples[0], keyed.samples[1], keyed.samples[2]};
  zadtest::JpegOptions yuv420;
  yuv420.lumaH = yuv420.lumaV = 2;
  zadtest::JpegOptions progressive = yuv420;
  progressive.progressive = true;
  zadtest::JpegOptions grey;
  grey.space = zadtest::JpegSpace::Grey;
  const std::vector<uint8_t> jpeg = zadtest::WriteJpeg(Width, Height, PhotoSamples(Width, Height, 3), yuv420);
  const std::vector<uint8_t> lossyWebp = Webp(zadtest::WebpCoding::Lossy, false);
  const std::vector<uint8_t> webpAnimation =
      zadtest::AssembleWebpAnimation(Width, Height, {{Webp(zadtest::WebpCoding::Lossy, true, Width - 30, Height - 40), 10, 16},
                                                     {lossyWebp, 0, 0}});

  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    int type;
  } cases[] = {
      {"PNG RGB", rgbPng, ImagePng},
      {"PNG RGBA", zadtest::EncodePng(Png(zadtest::PngTypeRgba, 4)), ImagePng},
      {"PNG RGB with a colour key", zadtest::EncodePng(keyed), ImagePng},
      {"PNG grey", zadtest::EncodePng(Png(zadtest::PngTypeGrey, 1)), ImagePng},
      {"PNG interlaced", zadtest::EncodePng(Png(zadtest::PngTypeRgb, 3, true)), ImagePng},
      {"PNG cut inside its rows", Cut(rgbPng, rgbPng.size() / 2), ImagePng},
      {"BMP bottom-up", Bmp24(false), ImageBmp},
      {"BMP top-down", Bmp24(true), ImageBmp},
      {"BMP top-down cut inside its rows", Cut(Bmp24(true), Bmp24(true).size() / 3), ImageBmp},
      {"BMP bottom-up cut inside its rows", Cut(Bmp24(false), Bmp24(false).size() / 3), ImageBmp},
      {"JPEG 4:2:0", jpeg, ImageJpeg},
      {"JPEG progressive", zadtest::WriteJpeg(Width, Height, PhotoSamples(Width, Height, 3), progressive), ImageJpeg},
      {"JPEG grey", zadtest::WriteJpeg(Width, Height, PhotoSamples(Width, Height, 1), grey), ImageJpeg},
      {"JPEG cut inside its data", Cut(jpeg, jpeg.size() * 2 / 3), ImageJpeg},
      {"WebP lossy", lossyWebp, ImageWebp},
      {"WebP lossless with alpha", Webp(zadtest::WebpCoding::Lossless, true), ImageWebp},
      {"WebP animation, a smaller first frame", webpAnimation, ImageWebp},
      {"WebP cut inside its data", Cut(lossyWebp, lossyWebp.size() / 2), ImageWebp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string input = Fixture("input", c.bytes);
    const Outcome threaded = ConvertWith(nullptr, input, c.type);
    const Outcome single = ConvertWith("1", input, c.type);
    EXPECT_EQ(threaded.converted, single.converted);
    EXPECT_EQ(threaded.pixels, single.pixels);
    EXPECT_EQ(threaded.output, single.output);
    EXPECT_EQ(threaded.warning, single.warning);
    // Runs one after another on the same library must not see each other's rows.
    const Outcome again = ConvertWith(nullptr, input, c.type);
    EXPECT_EQ(again.pixels, single.pixels);
  }
  // The fixtures are real conversions, not failures that agree with each other: a cut
  // file converts the rows it holds, and says so.
  const Outcome whole = ConvertWith(nullptr, Fixture("input", rgbPng), ImagePng);
  EXPECT_TRUE(whole.converted);
  EXPECT_EQ(whole.warning, "");
  const Outcome cut = ConvertWith(nullptr, Fixture("input", Cut(rgbPng, rgbPng.size() / 2)), ImagePng);
  EXPECT_TRUE(cut.converted);
  EXPECT_NE(cut.pixels, whole.pixels);
  EXPECT_NE(cut.warning.find("the image data ends early"), std::string::npos) << cut.warning;
}

}  // namespace
