// WebP input through the shared library: a WebP converts to exactly the bytes of the
// PNG that holds the pixels libwebp decodes from it (RGB for an opaque image that covers
// its canvas, RGBA otherwise), in every output form, by the same serpentine
// Floyd-Steinberg diffusion.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/host_conversion.h"
#include "support/png_writer.h"
#include "support/webp_writer.h"
#include "zadsplash.h"

namespace {

using WebpRun = zadtest::HostConversion;
using zadtest::PngImage;
using zadtest::RgbaPicture;
using zadtest::WebpCoding;
using zadtest::WebpStill;
using Bytes = std::vector<uint8_t>;

// Pictures made from a seed or written out by hand are encoded as WebP stills or assembled into
// animations, then converted through the shared library. The first test builds its PNG from the
// decoded WebP and not from the original picture, so that loss in the coding does not count as a
// difference. The second checks transparency pixel by pixel and in the first byte of the record,
// and the last sets a file cut near its start against one cut later. Fixture names are reused from
// case to case, so a case must be converted before the next one is written.
Bytes Still(uint32_t width, uint32_t height, WebpCoding coding, bool alpha, uint32_t seed) {
  WebpStill still;
  still.picture = zadtest::MakeRgbaPicture(width, height, seed, alpha);
  still.coding = coding;
  still.alpha = alpha;
  return zadtest::EncodeWebp(still);
}

PngImage PngOf(const RgbaPicture& picture, bool alpha) {
  PngImage png;
  png.width = picture.width;
  png.height = picture.height;
  png.colourType = alpha ? zadtest::PngTypeRgba : zadtest::PngTypeRgb;
  for (size_t i = 0; i < picture.rgba.size(); ++i) {
    // Every fourth sample is alpha, at indices 3, 7, 11 and so on; an RGB image leaves it out.
    if (alpha || i % 4 != 3) png.samples.push_back(picture.rgba[i]);
  }
  return png;
}

struct Equivalence {
  const char* what;
  Bytes webp;
  bool alpha;  // the equivalent PNG is RGBA
};

std::vector<Equivalence> Cases() {
  // This opaque 40 × 30 frame is placed at 10, 8 on a 72 × 50 canvas and leaves a border
  // uncovered, which is why its case expects RGBA. The later frame fills the canvas and would show
  // if it were converted instead of the first.
  const Bytes frame = Still(40, 30, WebpCoding::Lossy, false, 3);
  const Bytes later = Still(72, 50, WebpCoding::Lossless, false, 4);
  return {
      {"lossless", Still(67, 43, WebpCoding::Lossless, false, 1), false},
      {"lossless with alpha", Still(67, 43, WebpCoding::Lossless, true, 2), true},
      {"lossy", Still(97, 61, WebpCoding::Lossy, false, 5), false},
      {"lossy with alpha", Still(97, 61, WebpCoding::Lossy, true, 6), true},
      {"an animation's first frame, smaller than the canvas",
       zadtest::AssembleWebpAnimation(72, 50, {{frame, 10, 8}, {later, 0, 0}}), true},
  };
}

TEST_F(WebpRun, AWebpConvertsToTheBytesOfThePngOfItsDecodedPixels) {
  for (const Equivalence& c : Cases()) {
    SCOPED_TRACE(c.what);
    const RgbaPicture decoded = zadtest::DecodeFirstCanvas(c.webp);
    ASSERT_FALSE(decoded.rgba.empty());
    const std::string webp = Fixture("image.webp", c.webp);
    const std::string png = Fixture("image.png", zadtest::EncodePng(PngOf(decoded, c.alpha)));
    ExpectConvertsAlike(png, ImagePng, webp, ImageWebp, size_t{decoded.width} * decoded.height);
  }
}

TEST_F(WebpRun, TransparentPixelsAndTheFlagThatDeclaresThem) {
  // The alpha values 127, 128 and 0 lie on both sides of the threshold: 128 still counts as
  // opaque. The same samples encoded without alpha must give no transparent pixel.
  RgbaPicture picture{3, 1, {10, 20, 30, 127, 40, 50, 60, 128, 70, 80, 90, 0}};
  WebpStill alpha{picture, WebpCoding::Lossless, true};
  WebpStill opaque{picture, WebpCoding::Lossless, false};
  const Bytes dot = zadtest::EncodeWebp(WebpStill{RgbaPicture{2, 1, {255, 255, 255, 255, 0, 0, 0, 255}}});
  const struct {
    const char* what;
    Bytes webp;
    // In the 4 × 2 animation the two-pixel frame starts at x = 2 of the top row, so pixels 2 and 3
    // are opaque and the other six transparent.
    std::vector<bool> transparent;  // per pixel: index 255
    // 0x10 is added to 0x01 when the image has transparent pixels.
    uint8_t flags;
  } cases[] = {
      {"opaque", zadtest::EncodeWebp(opaque), {false, false, false}, 0x01},
      {"alpha below 128", zadtest::EncodeWebp(alpha), {true, false, true}, 0x11},
      {"around a smaller first frame", zadtest::AssembleWebpAnimation(4, 2, {{dot, 2, 0}}),
       {true, true, false, false, true, true, true, true}, 0x11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string input = Fixture("image.webp", c.webp);
    ASSERT_TRUE(Convert(input, ImageWebp, File("image.bin"), OutputBinary, c.transparent.size()));
    const std::vector<int> pixels = Pixels();
    for (size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(pixels[i] == 255, c.transparent[i]) << "pixel " << i;
    const Bytes record = zadtest::ReadFileBytes(File("image.bin"));
    ASSERT_GT(record.size(), 10u);
    EXPECT_EQ(record[0], c.flags);
  }
}

TEST_F(WebpRun, ARefusedFileTouchesNothingAndACutOneConverts) {
  const Bytes whole = Still(160, 120, WebpCoding::Lossy, false, 7);
  const std::string refused = Fixture("refused.webp", Bytes(whole.begin(), whole.begin() + 40));
  EXPECT_FALSE(Convert(refused, ImageWebp, File("refused.bin"), OutputBinary, 160 * 120));
  EXPECT_TRUE(PixelsUntouched());
  EXPECT_FALSE(zadtest::FileExists(File("refused.bin")));
  EXPECT_EQ(std::string(library_.ZadSplashLastError()),
            refused + ": truncated: the file ends before the first rows of its image");

  // Three quarters of the file include the first rows of the image, which the 40 bytes above do
  // not, so this run succeeds.
  const std::string cut = Fixture("cut.webp", Bytes(whole.begin(), whole.begin() + whole.size() * 3 / 4));
  EXPECT_TRUE(Convert(cut, ImageWebp, File("cut.bin"), OutputBinary, 160 * 120));
  EXPECT_TRUE(zadtest::FileExists(File("cut.bin")));
}

}  // namespace
