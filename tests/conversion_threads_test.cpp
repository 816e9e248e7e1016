// A conversion gives the same result whether its rows are remapped or matched on a
// second thread while the image still decodes (ZADSPLASH_THREADS=2: the images here are
// smaller than any that takes the thread by itself), or all on the caller's thread
// (ZADSPLASH_THREADS=1), and whether or not the host asks for the pixel array (without
// it the rows that can be are kept aside and go straight into the encoding): the same
// return value, pixel array and output bytes, also for layouts that are not handed over
// row by row and for files that end early.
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

  enum class Array { Given, None };
  Outcome ConvertWith(const char* threads, const std::string& input, int type, Array array = Array::Given) {
    if (threads != nullptr) {
      setenv("ZADSPLASH_THREADS", threads, 1);
    } else {
      unsetenv("ZADSPLASH_THREADS");
    }
    const std::string output = File("out.hex");
    std::remove(output.c_str());
    Outcome outcome;
    if (array == Array::Given) {
      outcome.converted = Convert(input, type, output, OutputHex, size_t{Width} * Height);
      outcome.pixels = Pixels();
    } else {
      outcome.converted = ConvertWithoutPixels(input, type, output, OutputHex);
    }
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
    const Outcome threaded = ConvertWith("2", input, c.type);
    const Outcome single = ConvertWith("1", input, c.type);
    EXPECT_EQ(threaded.converted, single.converted);
    EXPECT_EQ(threaded.pixels, single.pixels);
    EXPECT_EQ(threaded.output, single.output);
    EXPECT_EQ(threaded.warning, single.warning);
    for (const char* threads : {"2", "1"}) {
      SCOPED_TRACE(std::string("without a pixel array, ZADSPLASH_THREADS=") + threads);
      const Outcome withoutArray = ConvertWith(threads, input, c.type, Array::None);
      EXPECT_EQ(withoutArray.converted, single.converted);
      EXPECT_EQ(withoutArray.output, single.output);
      EXPECT_EQ(withoutArray.warning, single.warning);
    }
    // Runs one after another on the same library must not see each other's rows.
    const Outcome again = ConvertWith("2", input, c.type);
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

#if defined(__linux__)
// Both threads pinned to one processor take turns as the scheduler lets them, which
// interleaves a JPEG's RGB rows and the encoding of rows kept aside otherwise than on
// two processors (which thread converts a JPEG's rows is checked deterministically in
// match_sink_test); the bytes must be those of one thread.
TEST_F(ThreadedConversion, BothThreadsOnOneProcessorConvertAlike) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  int first = 0;
  while (first < CPU_SETSIZE && !CPU_ISSET(first, &before)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  zadtest::JpegOptions yuv420;
  yuv420.lumaH = yuv420.lumaV = 2;
  // Tall, so that the rows wrap the slots many times.
  const uint32_t height = 8 * Height;
  PngImage png = Png(zadtest::PngTypeRgb, 3);
  png.height = height;
  png.samples.clear();
  for (uint8_t sample : PhotoSamples(Width, height, 3)) png.samples.push_back(sample);
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    int type;
    Array array;
  } cases[] = {
      {"JPEG", zadtest::WriteJpeg(Width, height, PhotoSamples(Width, height, 3), yuv420), ImageJpeg, Array::Given},
      {"PNG, its rows kept aside", zadtest::EncodePng(png), ImagePng, Array::None},
      {"BMP, its rows kept aside",
       zadtest::BuildBmp(zadtest::Bmp24Spec(static_cast<int32_t>(Width), static_cast<int32_t>(height),
                                             PhotoSamples(Width, height, 3))),
       ImageBmp, Array::None},
  };
  const std::string output = File("out.hex");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string input = Fixture("input", c.bytes);
    std::vector<uint8_t> outputs[2];
    std::vector<int> pixels[2];
    for (int run = 0; run < 2; ++run) {
      if (run == 0) {
        // Threads started from here on inherit the one processor.
        if (sched_setaffinity(0, sizeof one, &one) != 0) GTEST_SKIP() << "this system does not let a thread be pinned";
        setenv("ZADSPLASH_THREADS", "2", 1);
      } else {
        setenv("ZADSPLASH_THREADS", "1", 1);
      }
      std::remove(output.c_str());
      const bool converted = c.array == Array::Given
                                 ? Convert(input, c.type, output, OutputHex, size_t{Width} * height)
                                 : ConvertWithoutPixels(input, c.type, output, OutputHex);
      if (run == 0) sched_setaffinity(0, sizeof before, &before);
      ASSERT_TRUE(converted);
      outputs[run] = zadtest::ReadFileBytes(output);
      if (c.array == Array::Given) pixels[run] = Pixels();
    }
    EXPECT_EQ(pixels[0], pixels[1]);
    EXPECT_EQ(outputs[0], outputs[1]);
  }
}
#endif

}  // namespace
