// PNG input through the shared library: grey and transparent images declare it in their
// flags, transparent pixels become 255, and the bundled example converts in every form.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/host_conversion.h"
#include "support/output_formats.h"
#include "support/png_writer.h"
#include "zadsplash.h"

namespace {

using PngRun = zadtest::HostConversion;
using zadtest::PngImage;
using zadtest::ReadText;

// samples holds one value per channel, row by row from the top: three RGBA pixels take twelve
// values, three palette pixels take three indices. A key or a palette is added by the caller
// afterwards.
PngImage Image(uint32_t width, uint32_t height, int colourType, std::vector<uint16_t> samples) {
  PngImage image;
  image.width = width;
  image.height = height;
  image.colourType = colourType;
  image.samples = std::move(samples);
  return image;
}

TEST_F(PngRun, FlagsAndIndicesOfGreyAndTransparentImages) {
  PngImage keyedGrey = Image(3, 1, zadtest::PngTypeGrey, {0x33, 0x80, 0xFF});
  // Grey 0x80 itself is the transparent value, so the middle pixel becomes 255 and the flags gain
  // 0x10 beside the 0x08 for grey: 0x01 + 0x08 + 0x10 = 0x19.
  keyedGrey.transparentKey = {0x80};
  PngImage palette = Image(3, 1, zadtest::PngTypePalette, {0, 1, 2});
  palette.palette = {0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
  // The list is shorter than the palette: entry 2 has no alpha and counts as opaque, so white
  // stays 15 while blue turns into 255.
  palette.transparentAlpha = {0xFF, 0x00};  // only alpha 0 marks the transparent index
  const struct {
    const char* what;
    PngImage image;
    std::vector<int> pixels;
    uint8_t flags;
  } cases[] = {
      {"grey", Image(4, 2, zadtest::PngTypeGrey, {0x00, 0xFF, 0x33, 0x44, 0x44, 0x33, 0xFF, 0x00}),
       {0, 15, 59, 236, 236, 59, 15, 0}, 0x09},
      // Alpha 127 is transparent, 128 is not.
      {"alpha", Image(3, 1, zadtest::PngTypeRgba, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 127, 0xFF, 0, 0, 128}),
       {15, 255, 9}, 0x11},
      {"grey with a key", keyedGrey, {59, 255, 15}, 0x19},
      {"palette with alpha", palette, {9, 255, 15}, 0x11},
      {"opaque colour", Image(2, 1, zadtest::PngTypeRgb, {0, 0, 0xFF, 0, 0xFF, 0}), {12, 10}, 0x01},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string input = Fixture("image.png", zadtest::EncodePng(c.image));
    const size_t count = c.image.width * c.image.height;

    ASSERT_TRUE(Convert(input, ImagePng, File("image.bin"), OutputBinary, count));
    EXPECT_EQ(Pixels(), c.pixels);
    const std::vector<uint8_t> record = zadtest::ReadFileBytes(File("image.bin"));
    ASSERT_GT(record.size(), 10u);
    EXPECT_EQ(record[0], c.flags);
    // Decoding the data behind the 10-byte header must give back the pixels the caller received,
    // which ties the file to the array.
    EXPECT_EQ(zadtest::DecodeRuns(record.data() + 10, record.size() - 10), c.pixels);

    // The cases share one file name and source output is appended, so an earlier case's array
    // would otherwise still be there and source.size() would exceed 1.
    std::remove(File("image.c").c_str());
    ASSERT_TRUE(Convert(input, ImagePng, File("image.c"), OutputSource, count));
    std::string error;
    const auto source = zadtest::ParseSource(ReadText(File("image.c")), error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(source.size(), 1u);
    EXPECT_EQ(source[0].flags, c.flags);
    // The source form carries the same packets as the binary record; its header fields stand in
    // the ZadBitmap line instead.
    EXPECT_EQ(source[0].data, std::vector<uint8_t>(record.begin() + 10, record.end()));
  }
}

TEST_F(PngRun, TransparentPixelDeclaredInTheSourceForm) {
  const std::string input = Fixture(
      "t.png", zadtest::EncodePng(Image(3, 1, zadtest::PngTypeRgba,
                                        {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0xFF})));
  ASSERT_TRUE(Convert(input, ImagePng, File("t.c"), OutputSource, 3));
  // Indices 15, 255 and 9 differ, so they form one literal packet: 0x80 + 3 - 1 = 0x82, followed
  // by the three indices. That makes the 4 bytes in the array's brackets.
  EXPECT_EQ(ReadText(File("t.c")),
            "ROMDATA PEGUBYTE CustomSplash_BitmapData[  4] = {\r\n"
            "0x82, 0xf, 0xff, 0x9, };\r\n"
            "ZadBitmap CustomSplash_Bitmap={0x11, 8, 3, 1, 0x00000000,(PEGUBYTE *)CustomSplash_BitmapData};\r\n");
}

TEST_F(PngRun, TheBundledExampleConvertsIntoAllThreeForms) {
  const std::string example = std::string(ZADSPLASH_EXAMPLES) + "/splash.png";
  const size_t count = 160 * 96;
  ASSERT_TRUE(Convert(example, ImagePng, File("splash.bin"), OutputBinary, count));
  const std::vector<int> pixels = Pixels();
  const std::vector<uint8_t> record = zadtest::ReadFileBytes(File("splash.bin"));
  ASSERT_GT(record.size(), 10u);
  // Byte 0, the flags, is left out here and compared with the source form's flags further down.
  // 160 and 96 each fit into the low byte of their 16-bit field.
  EXPECT_EQ(std::vector<uint8_t>(record.begin() + 1, record.begin() + 10),
            (std::vector<uint8_t>{0x08, 160, 0, 96, 0, 0, 0, 0, 0}));
  EXPECT_EQ(zadtest::DecodeRuns(record.data() + 10, record.size() - 10), pixels);

  ASSERT_TRUE(Convert(example, ImagePng, File("splash.hex"), OutputHex, count));
  const zadtest::ParsedHex hex = zadtest::ParseHex(ReadText(File("splash.hex")));
  ASSERT_EQ(hex.error, "");
  // Only as many bytes as the record has are compared; what the hex image holds beyond them is not
  // looked at.
  EXPECT_EQ(std::vector<uint8_t>(hex.image.begin(), hex.image.begin() + static_cast<std::ptrdiff_t>(record.size())),
            record);

  ASSERT_TRUE(Convert(example, ImagePng, File("splash.c"), OutputSource, count));
  std::string error;
  const auto source = zadtest::ParseSource(ReadText(File("splash.c")), error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(source.size(), 1u);
  EXPECT_EQ(source[0].flags, record[0]);
  EXPECT_EQ(source[0].width, 160u);
  EXPECT_EQ(source[0].height, 96u);
  EXPECT_EQ(source[0].data, std::vector<uint8_t>(record.begin() + 10, record.end()));
}

TEST_F(PngRun, DamagedOrMislabelledFilesTouchNothing) {
  const std::vector<uint8_t> png = zadtest::EncodePng(Image(2, 2, zadtest::PngTypeGrey, {1, 2, 3, 4}));
  // A grey image of 3 bits per sample, which the format does not have.
  std::vector<zadtest::PngChunk> chunks = zadtest::SplitPngChunks(png);
  // Only the header chunk is replaced; the depth of 3 is what has to be refused, the other chunks
  // stay as encoded.
  chunks[0] = zadtest::MakePngChunk("IHDR", zadtest::PngIhdrData(2, 2, 3, zadtest::PngTypeGrey, false));
  Fixture("good.png", png);
  Fixture("short.png", std::vector<uint8_t>(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2)));
  Fixture("depth.png", zadtest::JoinPngChunks(chunks));
  const struct {
    const char* what;
    const char* input;
    int type;
  } cases[] = {
      {"cut in half", "short.png", ImagePng},
      {"impossible header", "depth.png", ImagePng},
      {"a PNG stated as a bitmap", "good.png", ImageBmp},
      {"a PNG stated as a JPEG", "good.png", ImageJpeg},
  };
  // good.png is a valid file, so the last two cases fail through the stated type alone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(Convert(File(c.input), c.type, File("none.bin"), OutputBinary, 4));
    EXPECT_TRUE(PixelsUntouched());
    EXPECT_FALSE(zadtest::FileExists(File("none.bin")));
  }
}

}  // namespace
