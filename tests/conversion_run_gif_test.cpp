// GIF input through the shared library: a GIF converts to exactly the bytes of the palette
// PNG that holds the same pixels (the same palette, the same transparent pixels), in
// every output form.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/gif_writer.h"
#include "support/host_conversion.h"
#include "support/png_writer.h"
#include "zadsplash.h"

namespace {

using GifRun = zadtest::HostConversion;
using zadtest::GifImage;
using zadtest::PngImage;
using Bytes = std::vector<uint8_t>;

// entries colours spread over the cube.
Bytes Table(uint32_t entries) {
  // Since 97 is odd, i * 97 % 256 differs for each i below 256, so no two entries of a table share
  // a colour. Entry 0 is (0, 255, 0) and entry 1 is (97, 242, 41).
  Bytes table;
  for (uint32_t i = 0; i < entries; ++i) {
    table.insert(table.end(), {static_cast<uint8_t>(i * 97 % 256), static_cast<uint8_t>(255 - i * 13 % 256),
                               static_cast<uint8_t>(i * 41 % 256)});
  }
  return table;
}

// The same seed gives the same indices on each run. The 32-bit product wraps, which is well
// defined for unsigned values, and the index comes from the upper bits because the low bits of
// such a generator repeat quickly. The remainder keeps each index inside the table, so entries
// must not be 0.
Bytes Noise(size_t count, uint32_t entries, uint32_t seed) {
  Bytes indices(count);
  for (uint8_t& index : indices) {
    seed = seed * 1103515245u + 12345u;
    index = static_cast<uint8_t>((seed >> 16) % entries);
  }
  return indices;
}

// The image covers the whole screen. A caller that shrinks width or height afterwards must also
// replace indices, which are sized here for the full screen.
GifImage Gif(uint16_t width, uint16_t height, uint32_t entries, uint32_t seed) {
  GifImage gif;
  gif.screenWidth = gif.width = width;
  gif.screenHeight = gif.height = height;
  gif.globalTable = Table(entries);
  gif.indices = Noise(size_t{width} * height, entries, seed);
  return gif;
}

PngImage Png(uint32_t width, uint32_t height, int bitDepth, const Bytes& palette, const Bytes& indices) {
  PngImage png;
  png.width = width;
  png.height = height;
  png.colourType = zadtest::PngTypePalette;
  png.bitDepth = bitDepth;
  png.palette = palette;
  png.samples.assign(indices.begin(), indices.end());
  return png;
}

// The PNG of a GIF whose image fills its screen.
PngImage PngOf(const GifImage& gif, int bitDepth) {
  PngImage png = Png(gif.screenWidth, gif.screenHeight, bitDepth, gif.globalTable, gif.indices);
  // A negative index means that the GIF declares no transparent colour. PNG lists one alpha per
  // palette entry from entry 0 on and treats entries past the end of the list as opaque, so index
  // 5 needs six values: five of 0xFF, then 0.
  if (gif.transparentIndex >= 0) {
    png.transparentAlpha.assign(static_cast<size_t>(gif.transparentIndex) + 1, 0xFF);
    png.transparentAlpha.back() = 0;
  }
  return png;
}

struct Equivalence {
  const char* what;
  GifImage gif;
  PngImage png;
};

std::vector<Equivalence> Cases() {
  std::vector<Equivalence> cases;
  const GifImage sixteen = Gif(37, 23, 16, 7);
  cases.push_back({"16 colours, a 4-bit PNG", sixteen, PngOf(sixteen, 4)});
  const GifImage full = Gif(64, 40, 256, 11);
  cases.push_back({"256 colours", full, PngOf(full, 8)});
  GifImage keyed = Gif(29, 17, 16, 5);
  keyed.transparentIndex = 5;
  cases.push_back({"a transparent index", keyed, PngOf(keyed, 4)});
  // The PNG takes these indices unchanged, so they stand in top-to-bottom order although the GIF
  // is marked interlaced.
  GifImage interlaced = Gif(19, 33, 4, 3);
  interlaced.interlaced = true;
  cases.push_back({"interlaced", interlaced, PngOf(interlaced, 2)});
  GifImage twoColours = Gif(9, 5, 2, 9);
  cases.push_back({"2 colours, a 1-bit PNG", twoColours, PngOf(twoColours, 1)});

  // A smaller image: around it the transparent index, or without one an entry of the
  // PNG's own beyond the GIF's table.
  for (const int key : {3, -1}) {
    GifImage small = Gif(24, 18, 16, 13);
    small.left = 5;
    small.top = 4;
    small.width = 12;
    small.height = 9;
    // Replaces the 24 x 18 indices from Gif with the 108 that the 12 x 9 image needs.
    small.indices = Noise(12 * 9, 16, 17);
    small.transparentIndex = key;
    // Without a key this is 16, the first index after the table's entries 0 to 15, so no pixel of
    // the image can share it.
    const uint8_t outside = key >= 0 ? static_cast<uint8_t>(key) : 16;
    Bytes screen(24 * 18, outside);
    for (uint32_t y = 0; y < small.height; ++y) {
      // With left 5 and top 4, the image's first pixel lands at 4 * 24 + 5 = 101 on the screen.
      for (uint32_t x = 0; x < small.width; ++x) screen[(small.top + y) * 24 + small.left + x] = small.indices[y * 12 + x];
    }
    Bytes palette = small.globalTable;
    // Gives index 16 a palette entry to refer to; its alpha is set to 0 below.
    if (key < 0) palette.insert(palette.end(), {0, 0, 0});
    // Eight bits per sample, because index 16 does not fit in four.
    PngImage png = Png(24, 18, 8, palette, screen);
    png.transparentAlpha.assign(outside + 1u, 0xFF);
    png.transparentAlpha.back() = 0;
    cases.push_back({key >= 0 ? "a smaller image with a transparent index" : "a smaller image", small, png});
  }
  return cases;
}

TEST_F(GifRun, AGifConvertsToTheBytesOfTheEquivalentPalettePng) {
  for (const Equivalence& c : Cases()) {
    SCOPED_TRACE(c.what);
    const std::string gif = Fixture("image.gif", zadtest::EncodeGif(c.gif));
    const std::string png = Fixture("image.png", zadtest::EncodePng(c.png));
    // The count is that of the screen, not of the image: 432 pixels for the smaller images, not
    // 108.
    ExpectConvertsAlike(png, ImagePng, gif, ImageGif, size_t{c.gif.screenWidth} * c.gif.screenHeight);
  }
}

TEST_F(GifRun, TransparentPixelsAndTheFlagThatDeclaresThem) {
  GifImage keyed = Gif(3, 1, 4, 1);
  keyed.indices = {2, 0, 2};
  keyed.transparentIndex = 2;
  // One opaque pixel at column 1 of the top row of a 2 x 2 screen. No transparent index is
  // declared, so the other three pixels are transparent only because the image does not cover
  // them.
  GifImage small = Gif(2, 2, 4, 1);
  small.left = 1;
  small.width = 1;
  small.height = 1;
  small.indices = {0};
  const struct {
    const char* what;
    GifImage gif;
    std::vector<bool> transparent;  // per pixel: index 255
    uint8_t flags;
  } cases[] = {
      {"opaque", Gif(2, 1, 4, 1), {false, false}, 0x01},
      {"a transparent index", keyed, {true, false, true}, 0x11},
      {"a smaller image", small, {true, false, true, true}, 0x11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string input = Fixture("image.gif", zadtest::EncodeGif(c.gif));
    const size_t count = size_t{c.gif.screenWidth} * c.gif.screenHeight;
    ASSERT_TRUE(Convert(input, ImageGif, File("image.bin"), OutputBinary, count));
    const std::vector<int> pixels = Pixels();
    ASSERT_EQ(pixels.size(), c.transparent.size());
    // Checked both ways: an opaque pixel must not come out as 255 either.
    for (size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(pixels[i] == 255, c.transparent[i]) << "pixel " << i;
    const Bytes record = zadtest::ReadFileBytes(File("image.bin"));
    ASSERT_GT(record.size(), 10u);
    EXPECT_EQ(record[0], c.flags);
  }
}

TEST_F(GifRun, AFileWithoutAnImageIsRefusedAndTouchesNothing) {
  GifImage none = Gif(4, 4, 4, 1);
  none.hasImage = false;
  const std::string input = Fixture("none.gif", zadtest::EncodeGif(none));
  // The count matches the 4 x 4 screen, so the missing image is what remains to refuse.
  EXPECT_FALSE(Convert(input, ImageGif, File("none.bin"), OutputBinary, 16));
  EXPECT_TRUE(PixelsUntouched());
  EXPECT_FALSE(zadtest::FileExists(File("none.bin")));
}

}  // namespace
