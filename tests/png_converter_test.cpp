/*
 * Runs PNG images through PngConverter and checks the frame, source palette, mode bits, status
 * word, error text and warnings it ends up with. Pictures are described as sample lists and
 * encoded in memory; where a test needs an unusual file, the bytes are split into chunks, edited
 * and joined again. The fixture writes the bytes to a temporary file and lets the converter read
 * them, so the checks query the converter after that file object is gone. Expected values come
 * from hand-written tables or from a second decode of the same pixels.
 */
#include "decoders/png_converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/png_writer.h"
#include "support/temp_dir.h"

namespace {

using namespace zad;
using zadtest::PngChunk;
using zadtest::PngImage;
using Bytes = std::vector<uint8_t>;

// Samples run row by row with one uint16_t per channel, unpacked and at the image's own depth: a 2
// x 1 RGB image takes six values, and a 2-bit image takes values from 0 to 3. The palette is a
// flat run of red, green, blue bytes and stays empty for the other colour types.
PngImage Image(uint32_t width, uint32_t height, int colourType, int bitDepth, std::vector<uint16_t> samples,
               Bytes palette = {}) {
  PngImage image;
  image.width = width;
  image.height = height;
  image.colourType = colourType;
  image.bitDepth = bitDepth;
  image.samples = std::move(samples);
  image.palette = std::move(palette);
  return image;
}

// Deterministic samples covering each depth's whole range.
PngImage Patterned(uint32_t width, uint32_t height, int colourType, int bitDepth) {
  const size_t count = static_cast<size_t>(width) * height * zadtest::PngChannels(colourType);
  std::vector<uint16_t> samples(count);
  // Size and format are mixed into the seed, so a given combination yields the same samples on
  // each run, and a plain and an interlaced copy can be compared.
  uint32_t seed = 0x2545F491u ^ (width * 131 + height * 7 + static_cast<uint32_t>(colourType * 17 + bitDepth));
  const uint32_t mask = bitDepth == 16 ? 0xFFFF : (1u << bitDepth) - 1;
  for (auto& sample : samples) {
    seed = seed * 1103515245u + 12345u;
    // The lowest bits of such a generator repeat after a few steps, so the sample is taken from
    // bit 9 upwards. At depth 2 the mask is 3 and bits 9 and 10 are used.
    sample = static_cast<uint16_t>((seed >> 9) & mask);
  }
  Bytes palette;
  if (colourType == zadtest::PngTypePalette) {
    // Fills all 2^bitDepth entries, so that no patterned index lies outside the palette. The casts
    // wrap at 256: entry 2 is {2, 253, 14}, and entry 40 has 280 - 256 = 24 as its blue.
    for (uint32_t i = 0; i < (1u << bitDepth); ++i) {
      palette.insert(palette.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)});
    }
  }
  return Image(width, height, colourType, bitDepth, std::move(samples), std::move(palette));
}

class PngConverterTest : public testing::Test {
 protected:
  // Writes png to a file and reads it with the converter's image read.
  bool Decode(const Bytes& png, PngConverter& converter) {
    const std::string path = dir_.File("image.png");
    zadtest::WriteFileBytes(path, png);
    ImageFile file;
    if (!file.Open(path.c_str(), ModeRead | ModeBinary)) {
      // A fatal ASSERT only works in a function returning void, so the failure is recorded here
      // and false is returned. A test that expects decoding to fail still goes red when the file
      // could not be opened.
      ADD_FAILURE() << "cannot open " << path;
      return false;
    }
    return converter.ReadImage(file, static_cast<int32_t>(png.size()));
  }

  bool Decode(const PngImage& image, PngConverter& converter) { return Decode(zadtest::EncodePng(image), converter); }

  // Copies the first frame's data so that it can be compared as a value. Without a frame the
  // result is empty, which makes a comparison fail instead of reading through a null pointer.
  static Bytes FrameBytes(const PngConverter& converter) {
    const BitmapFrame* frame = converter.GetFrame(0);
    if (frame == nullptr) return {};
    return Bytes(frame->data.get(), frame->data.get() + converter.GetFrameSize(0));
  }

  zadtest::TempDir dir_;
};

// ---- Colour types and depths ------------------------------------------------------

struct LayoutCase {
  const char* name;
  PngImage image;
  Bytes frame;            // expected frame data
  int bitsPerPixel;       // expected frame depth
  bool alpha;             // alpha travels with each pixel (AlphaKey set)
  Bytes paletteStart;     // expected first source palette entries
  int paletteCount;       // source palette count (palette images)
  ColourRecord lastPixel; // the last pixel of the first row read back through ReadColour
};

const Bytes Plte = {0x10, 0x20, 0x30, 0xA0, 0xB0, 0xC0, 0xFF, 0x00, 0x7F};

// Samples below 8 bits are packed from the high bits down and a row's last byte is filled up with
// zeros: the 2-bit greys 0, 1, 2, 3, 2 give 00011011 and 10000000, that is 0x1B, 0x80. 16-bit
// samples keep only their high byte. Alpha is not counted in the expected depth, so RGBA has 24
// with four bytes per pixel, and grey with alpha has 8 with two.
std::vector<LayoutCase> LayoutCases() {
  using namespace zadtest;
  return {
      {"grey1", Image(10, 1, PngTypeGrey, 1, {1, 0, 1, 1, 0, 0, 0, 1, 1, 0}), {0xB1, 0x80}, 1, false,
       {0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00}, 0, {0, 0, 0, 0}},
      {"grey2", Image(5, 1, PngTypeGrey, 2, {0, 1, 2, 3, 2}), {0x1B, 0x80}, 2, false,
       {0x00, 0x00, 0x00, 0x55, 0x55, 0x55, 0xAA, 0xAA, 0xAA, 0xFF, 0xFF, 0xFF, 0, 0, 0}, 0, {0xAA, 0xAA, 0xAA, 0}},
      {"grey4", Image(3, 1, PngTypeGrey, 4, {3, 12, 15}), {0x3C, 0xF0}, 4, false,
       {0x00, 0x00, 0x00, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22}, 0, {0xFF, 0xFF, 0xFF, 0}},
      {"grey8", Image(3, 1, PngTypeGrey, 8, {0x00, 0x80, 0xFE}), {0x00, 0x80, 0xFE}, 8, false,
       {0x00, 0x00, 0x00, 0x01, 0x01, 0x01, 0x02, 0x02, 0x02}, 0, {0xFE, 0xFE, 0xFE, 0}},
      {"grey16 keeps the high bytes", Image(3, 1, PngTypeGrey, 16, {0x1234, 0xFF00, 0x00FF}), {0x12, 0xFF, 0x00}, 8,
       false, {0x00, 0x00, 0x00, 0x01, 0x01, 0x01}, 0, {0, 0, 0, 0}},
      {"rgb8", Image(3, 2, PngTypeRgb, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}),
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}, 24, false, {}, 0, {7, 8, 9, 0}},
      {"rgb16", Image(2, 1, PngTypeRgb, 16, {0x1122, 0x3344, 0x5566, 0xAABB, 0xCCDD, 0xEEFF}),
       {0x11, 0x33, 0x55, 0xAA, 0xCC, 0xEE}, 24, false, {}, 0, {0xAA, 0xCC, 0xEE, 0}},
      {"palette1", Image(9, 1, PngTypePalette, 1, {1, 1, 0, 0, 0, 0, 0, 1, 1}, Bytes(Plte.begin(), Plte.begin() + 6)),
       {0xC1, 0x80}, 1, false, Bytes(Plte.begin(), Plte.begin() + 6), 2, {0xA0, 0xB0, 0xC0, 0}},
      {"palette2", Image(4, 1, PngTypePalette, 2, {2, 1, 0, 2}, Plte), {0x92}, 2, false, Plte, 3,
       {0xFF, 0x00, 0x7F, 0}},
      {"palette4", Image(3, 1, PngTypePalette, 4, {2, 0, 1}, Plte), {0x20, 0x10}, 4, false, Plte, 3,
       {0xA0, 0xB0, 0xC0, 0}},
      {"palette8", Image(2, 2, PngTypePalette, 8, {0, 1, 2, 1}, Plte), {0, 1, 2, 1}, 8, false, Plte, 3,
       {0xA0, 0xB0, 0xC0, 0}},
      {"grey+alpha8", Image(2, 1, PngTypeGreyAlpha, 8, {0x40, 0xFF, 0x80, 0x00}), {0x40, 0xFF, 0x80, 0x00}, 8, true,
       {0x00, 0x00, 0x00, 0x01, 0x01, 0x01}, 0, {0x80, 0x80, 0x80, 0x00}},
      {"grey+alpha16", Image(2, 1, PngTypeGreyAlpha, 16, {0x4011, 0xFF22, 0x8033, 0x7F44}), {0x40, 0xFF, 0x80, 0x7F},
       8, true, {0x00, 0x00, 0x00, 0x01, 0x01, 0x01}, 0, {0x80, 0x80, 0x80, 0x7F}},
      {"rgba8 swaps red and blue", Image(2, 1, PngTypeRgba, 8, {1, 2, 3, 4, 5, 6, 7, 8}), {3, 2, 1, 4, 7, 6, 5, 8}, 24,
       true, {}, 0, {5, 6, 7, 8}},
      {"rgba16 gives the rgba8 frame",
       Image(2, 1, PngTypeRgba, 16, {0x01AA, 0x02BB, 0x03CC, 0x04DD, 0x0500, 0x06FF, 0x0712, 0x0834}),
       {3, 2, 1, 4, 7, 6, 5, 8}, 24, true, {}, 0, {5, 6, 7, 8}},
  };
}

TEST_F(PngConverterTest, EachColourTypeAndDepthGivesItsFrameAndSourcePalette) {
  for (const LayoutCase& c : LayoutCases()) {
    SCOPED_TRACE(c.name);
    PngConverter converter(0);
    // Fatal, like the frame count check after it, because the lines below dereference the frame.
    ASSERT_TRUE(Decode(c.image, converter));
    ASSERT_EQ(converter.FrameCount(), 1u);
    const BitmapFrame* frame = converter.GetFrame(0);
    EXPECT_EQ(FrameBytes(converter), c.frame);
    EXPECT_EQ(frame->bitsPerPixel, c.bitsPerPixel);
    EXPECT_EQ(frame->width, c.image.width);
    EXPECT_EQ(frame->height, c.image.height);
    const bool grey = c.image.colourType == zadtest::PngTypeGrey || c.image.colourType == zadtest::PngTypeGreyAlpha;
    // Grey is flagged with or without alpha. Palette images are not flagged, although their frames
    // have the same packed layout as plain grey ones.
    EXPECT_EQ(frame->flags, grey ? FrameGrey : 0);
    EXPECT_EQ(converter.SourceAlpha(), c.alpha);
    EXPECT_EQ((converter.Mode() & AlphaKey) != 0, c.alpha);
    EXPECT_EQ(converter.Mode() & (ColourKey | IndexKey), 0u);
    // Rows follow one another without padding beyond the last partly used byte: the 3 x 2 RGB case
    // has 18 bytes in 2 rows, hence 9 per row.
    EXPECT_EQ(converter.SourceRowBytes(), c.frame.size() / c.image.height);
    // For the RGB and RGBA cases paletteStart is empty, so this compares two empty ranges and says
    // nothing about their palette.
    EXPECT_EQ(Bytes(converter.SourcePalette(), converter.SourcePalette() + c.paletteStart.size()), c.paletteStart);
    if (c.image.colourType == zadtest::PngTypePalette) {
      EXPECT_EQ(converter.SourcePaletteCount(), c.paletteCount);
    }
    EXPECT_EQ(converter.Status(), uint32_t{StatusHeaderRead | StatusImageRead | StatusImageComplete});

    // The frame layout is the one the source readers decode.
    ColourRecord colour;
    // The pointer is the start of the first row, so width - 1 picks that row's last pixel. This
    // covers positions inside a packed byte: pixel 9 of the 1-bit row is the second bit of its
    // second byte. It also undoes the blue, green, red order of RGBA frames, where bytes 7, 6, 5,
    // 8 read back as red 5, green 6, blue 7, alpha 8.
    converter.ReadColour(frame->data.get(), c.image.width - 1, colour);
    EXPECT_EQ(colour.red, c.lastPixel.red);
    EXPECT_EQ(colour.green, c.lastPixel.green);
    EXPECT_EQ(colour.blue, c.lastPixel.blue);
    if (c.alpha) {
      EXPECT_EQ(colour.alpha, c.lastPixel.alpha);
    }
  }
}

// The step is 255 / (2^depth - 1), so the largest sample becomes full white: 255 / 3 = 0x55 for 2
// bits and 255 / 15 = 0x11 for 4 bits. A 16-bit image has the 8-bit ramp, since its samples are
// cut to their high bytes.
TEST_F(PngConverterTest, GreyRampsSpanTheWholeRange) {
  struct {
    int bitDepth;
    int entries;
    uint8_t step;
  } const ramps[] = {{1, 2, 0xFF}, {2, 4, 0x55}, {4, 16, 0x11}, {8, 256, 1}, {16, 256, 1}};
  for (const auto& ramp : ramps) {
    SCOPED_TRACE(ramp.bitDepth);
    PngConverter converter(0);
    ASSERT_TRUE(Decode(Patterned(4, 1, zadtest::PngTypeGrey, ramp.bitDepth), converter));
    const uint8_t* palette = converter.SourcePalette();
    for (int i = 0; i < 256; ++i) {
      // Entries past the ramp have to be zero. At depth 2, entry 3 is 3 * 0x55 = 0xFF and entry 4
      // is already 0.
      const uint8_t expected = i < ramp.entries ? static_cast<uint8_t>(i * ramp.step) : 0;
      // Fatal, so that a wrong ramp reports its first bad entry rather than up to 256 of them.
      ASSERT_EQ(Bytes(palette + 3 * i, palette + 3 * i + 3), Bytes(3, expected)) << "entry " << i;
    }
  }
}

// Indices beyond the PLTE entries read as black, also on a converter that held a larger
// palette before.
TEST_F(PngConverterTest, IndicesBeyondThePaletteReadAsBlack) {
  PngConverter converter(0);
  ASSERT_TRUE(Decode(Image(4, 1, zadtest::PngTypePalette, 2, {0, 1, 2, 3},
                           {9, 9, 9, 8, 8, 8, 7, 7, 7, 6, 6, 6}),
                     converter));
  // The same converter is used again on purpose: its palette memory has just held four colours,
  // and the next image supplies only two.
  converter.ReleaseFrames();
  ASSERT_TRUE(Decode(Image(4, 1, zadtest::PngTypePalette, 2, {0, 1, 2, 3}, {255, 0, 0, 0, 255, 0}), converter));
  EXPECT_EQ(converter.SourcePaletteCount(), 2);
  const uint8_t* row = converter.GetFrame(0)->data.get();
  // Pixels 2 and 3 use indices without a PLTE entry. If the earlier palette showed through they
  // would read as 7, 7, 7 and 6, 6, 6 instead of black.
  const int expected[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 0}, {0, 0, 0}};
  for (uint32_t x = 0; x < 4; ++x) {
    ColourRecord colour;
    converter.ReadColour(row, x, colour);
    EXPECT_EQ(colour.red, expected[x][0]) << x;
    EXPECT_EQ(colour.green, expected[x][1]) << x;
    EXPECT_EQ(colour.blue, expected[x][2]) << x;
  }
}

// ---- Interlacing ------------------------------------------------------------------

TEST_F(PngConverterTest, InterlacedImagesGiveTheFrameOfTheSameImageStoredPlainly) {
  struct Format {
    int colourType;
    int bitDepth;
  } const formats[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                       {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
  struct Size {
    uint32_t width;
    uint32_t height;
  } const sizes[] = {{1, 1}, {1, 8}, {8, 1}, {2, 2}, {3, 3}, {1, 3}, {3, 1}, {2, 9}, {9, 2}, {4, 5}, {13, 11}};
  for (const Format& format : formats) {
    for (const Size& size : sizes) {
      SCOPED_TRACE(testing::Message() << "type " << format.colourType << " depth " << format.bitDepth << " "
                                      << size.width << "x" << size.height);
      PngImage image = Patterned(size.width, size.height, format.colourType, format.bitDepth);
      PngConverter plain(0);
      ASSERT_TRUE(Decode(image, plain));
      // Only the storage order changes; samples and palette stay as they were for the plain
      // decode.
      image.interlaced = true;
      PngConverter interlaced(0);
      ASSERT_TRUE(Decode(image, interlaced));
      EXPECT_EQ(FrameBytes(interlaced), FrameBytes(plain));
      EXPECT_EQ(interlaced.GetFrame(0)->bitsPerPixel, plain.GetFrame(0)->bitsPerPixel);
    }
  }
}

// ---- Transparency -----------------------------------------------------------------

struct TransparencyCase {
  const char* name;
  PngImage image;
  Bytes handMadeChunk;      // tRNS data inserted before IDAT (instead of the writer's)
  bool corruptCrc;          // the tRNS chunk's CRC is wrong
  uint32_t keyBits;         // ColourKey, IndexKey or 0
  std::vector<int> key;     // index, or red, green, blue
};

// The alphas belong to the palette entries from entry 0 on. The list may be shorter than the
// palette, and entries past its end count as opaque.
PngImage WithAlphas(PngImage image, Bytes alphas) {
  image.transparentAlpha = std::move(alphas);
  return image;
}

// The key is one sample for grey or three for RGB, given at the image's own depth: 2 for a 2-bit
// image, 0x8000 for a 16-bit one.
PngImage WithKey(PngImage image, std::vector<uint16_t> key) {
  image.transparentKey = std::move(key);
  return image;
}

// A colour key is expected in the form the frame's pixels have: 2-bit grey 2 becomes 2 * 0x55 =
// 0xAA, and 16-bit 0x8000 becomes 128. Hand-made chunks hold two bytes per sample, high byte
// first, so {0x01, 0x00} is 256 and fits no 8-bit sample. In the rgb8 case the last sample is
// 0x011E, whose low byte is the image's own blue 30, so a key cut to low bytes would wrongly
// match.
std::vector<TransparencyCase> TransparencyCases() {
  using namespace zadtest;
  const PngImage palette = Image(3, 1, PngTypePalette, 8, {0, 1, 2}, Plte);
  const PngImage grey8 = Image(2, 1, PngTypeGrey, 8, {0, 255});
  const PngImage rgb8 = Image(1, 1, PngTypeRgb, 8, {10, 20, 30});
  return {
      {"palette: the fully transparent entry", WithAlphas(palette, {255, 0, 255}), {}, false, IndexKey, {1}},
      {"palette: entry 0 transparent", WithAlphas(palette, {0}), {}, false, IndexKey, {0}},
      {"palette: partial alphas install nothing", WithAlphas(palette, {255, 128}), {}, false, 0, {}},
      {"palette: tRNS with a wrong CRC is dropped", WithAlphas(palette, {255, 0}), {}, true, 0, {}},
      {"palette: more alphas than entries is dropped", palette, {0, 0, 0, 0}, false, 0, {}},
      {"grey8: sample 255", WithKey(grey8, {255}), {}, false, ColourKey, {255, 255, 255}},
      {"grey16: high byte", WithKey(Image(1, 1, PngTypeGrey, 16, {0}), {0x8000}), {}, false, ColourKey,
       {128, 128, 128}},
      {"grey2: ramp entry", WithKey(Image(1, 1, PngTypeGrey, 2, {0}), {2}), {}, false, ColourKey,
       {0xAA, 0xAA, 0xAA}},
      {"grey1: ramp entry", WithKey(Image(1, 1, PngTypeGrey, 1, {0}), {1}), {}, false, ColourKey,
       {0xFF, 0xFF, 0xFF}},
      {"grey8: sample beyond the depth marks nothing", grey8, {0x01, 0x00}, false, 0, {}},
      {"grey: tRNS of a wrong length is dropped", grey8, {0x00}, false, 0, {}},
      {"grey: tRNS with a wrong CRC is dropped", WithKey(grey8, {255}), {}, true, 0, {}},
      {"rgb8", WithKey(rgb8, {10, 20, 30}), {}, false, ColourKey, {10, 20, 30}},
      {"rgb16: high bytes", WithKey(Image(1, 1, PngTypeRgb, 16, {0, 0, 0}), {0x1234, 0x5678, 0x9ABC}), {}, false,
       ColourKey, {0x12, 0x56, 0x9A}},
      {"rgb8: sample beyond the depth marks nothing", rgb8, {0, 10, 0, 20, 0x01, 0x1E}, false, 0, {}},
      {"rgba: tRNS is dropped", Image(1, 1, PngTypeRgba, 8, {1, 2, 3, 4}), {0, 1, 0, 2, 0, 3}, false, 0, {}},
  };
}

TEST_F(PngConverterTest, TransparencyChunksBecomeTheTransparentKey) {
  for (const TransparencyCase& c : TransparencyCases()) {
    SCOPED_TRACE(c.name);
    std::vector<PngChunk> chunks = zadtest::SplitPngChunks(zadtest::EncodePng(c.image));
    if (!c.handMadeChunk.empty()) {
      // Placed directly before IDAT, the chunk also follows PLTE in the palette case, which is the
      // order PNG asks for.
      chunks.insert(chunks.begin() + zadtest::FindPngChunk(chunks, "IDAT"),
                    zadtest::MakePngChunk("tRNS", c.handMadeChunk));
    }
    const int trns = zadtest::FindPngChunk(chunks, "tRNS");
    // Makes sure the file really holds a tRNS chunk. Otherwise the cases that expect no key would
    // pass without testing anything, and chunks[trns] would be indexed with a negative number.
    ASSERT_GE(trns, 0);
    // Only the stored checksum changes. The chunk's data stays valid, so the CRC is the sole
    // reason for dropping it.
    if (c.corruptCrc) chunks[trns].crc ^= 1;

    PngConverter converter(0);
    ASSERT_TRUE(Decode(zadtest::JoinPngChunks(chunks), converter));
    // AlphaKey is left out of the mask: a palette with a partly transparent entry sets neither key
    // bit but carries its alpha with the pixels, which the next test checks.
    EXPECT_EQ(converter.Mode() & (ColourKey | IndexKey), c.keyBits);
    const ColourRecord& key = converter.TransparentKey();
    if (c.keyBits == IndexKey) {
      // With IndexKey the palette index is held in the red field. The other fields are not
      // checked.
      EXPECT_EQ(key.red, c.key[0]);
    } else if (c.keyBits == ColourKey) {
      EXPECT_EQ(std::vector<int>({key.red, key.green, key.blue}), c.key);
      EXPECT_EQ(key.alpha, 0);
    }
  }
}

// A palette whose tRNS makes more than one entry transparent, or one only partly, keeps
// each pixel's alpha beside its index, so that every entry below alpha 128 is
// transparent (not only the first fully transparent one).
TEST_F(PngConverterTest, PaletteEntriesBelowHalfAlphaKeepTheirAlphaWithTheIndex) {
  using namespace zadtest;
  // Four entries, while the cases give at most three alphas, so index 3 has a colour but no alpha
  // of its own.
  const Bytes plte = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  const struct {
    const char* name;
    int bitDepth;
    Bytes alphas;
  } cases[] = {
      {"two fully transparent entries", 8, {255, 0, 0}},
      {"one entry partly transparent", 8, {255, 64}},
      {"2-bit indices, entries 0 and 2 below 128", 2, {0, 200, 127}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 5 wide, so that packed rows end inside a byte; index 3 lies beyond the tRNS entries.
    PngImage image = Image(5, 2, PngTypePalette, c.bitDepth, {0, 1, 2, 3, 1, 3, 2, 1, 0, 0}, plte);
    image.transparentAlpha = c.alphas;
    // Two bytes are expected per pixel, index then alpha. With alphas {0, 200, 127}, the indices
    // 0, 1, 2, 3 become 0, 0, 1, 200, 2, 127, 3, 255.
    Bytes expected;
    for (uint16_t index : image.samples) {
      expected.push_back(static_cast<uint8_t>(index));
      expected.push_back(index < c.alphas.size() ? c.alphas[index] : 255);
    }
    for (bool interlaced : {false, true}) {
      SCOPED_TRACE(interlaced ? "interlaced" : "not interlaced");
      image.interlaced = interlaced;
      PngConverter converter(0);
      ASSERT_TRUE(Decode(image, converter));
      EXPECT_EQ(converter.Mode() & (AlphaKey | ColourKey | IndexKey), AlphaKey);
      EXPECT_TRUE(converter.SourceAlpha());
      // The depth is 8 for the 2-bit image too, because its indices are widened to whole bytes to
      // sit beside the alpha.
      EXPECT_EQ(converter.CurrentDepth(), 8);
      EXPECT_EQ(FrameBytes(converter), expected);
      // The bytes are laid out as in a grey and alpha frame, so the missing grey flag is what
      // marks the first byte as an index.
      EXPECT_EQ(converter.GetFrame(0)->flags, 0);
      // Pixel 2, index 2: its palette colour and its entry's alpha.
      ColourRecord colour;
      converter.ReadColour(converter.GetFrame(0)->data.get(), 2, colour);
      // Pixel 2 takes bytes 4 and 5 of the frame, so expected[5] is its alpha: 0, 255 and 127 in
      // the three cases.
      EXPECT_EQ(std::vector<int>({colour.red, colour.green, colour.blue, colour.alpha}),
                std::vector<int>({70, 80, 90, expected[5]}));
    }
  }
}

// ---- Damaged, unusual and hostile datastreams ---------------------------------------

using Mutation = std::function<void(std::vector<PngChunk>&)>;

// A 5 × 3 2-bit palette image, small enough that its image data is one IDAT chunk.
PngImage DamageBase() {
  // Five 2-bit pixels need 10 bits, so a frame row is 2 bytes: the first row 0, 1, 2, 1, 0 packs
  // to 0x19, 0x00. The samples stop at 2 because the palette has three entries.
  return Image(5, 3, zadtest::PngTypePalette, 2, {0, 1, 2, 1, 0, 2, 2, 1, 0, 0, 1, 0, 2, 2, 1}, Plte);
}

// Swaps the single IDAT chunk for one holding the given data. IEND is looked up after the erase,
// since removing a chunk moves the later ones down.
void ReplaceImageData(std::vector<PngChunk>& chunks, const Bytes& data) {
  chunks.erase(chunks.begin() + zadtest::FindPngChunk(chunks, "IDAT"));
  chunks.insert(chunks.begin() + zadtest::FindPngChunk(chunks, "IEND"), zadtest::MakePngChunk("IDAT", data));
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The type has to be present, because the position found is used as an offset without a check.
void InsertBefore(std::vector<PngChunk>& chunks, const std::string& type, const PngChunk& chunk) {
  chunks.insert(chunks.begin() + zadtest::FindPngChunk(chunks, type), chunk);
}

struct DamageCase {
  const char* name;
  Mutation mutate;
  bool decodes;         // and then gives the undamaged image's palette, and its frame
                        // up to the rows the warning names
  uint32_t status;      // status word afterwards
  const char* warning = "";  // LastWarnings after a decode, joined
  // Counts rows from the top. A warning about "rows 1 to 2" numbers rows from 0, so it goes with
  // rowsKept 1.
  uint32_t rowsKept = 3;     // of the undamaged frame's rows; the others are zero
};

// The cases fall into three kinds: oddities that leave the result unchanged, structural faults
// that give no image and a zero status, and faults in the compressed data that keep the rows
// already delivered. The last kind still ends with the full status word, so only the warning tells
// it from a clean decode.
std::vector<DamageCase> DamageCases() {
  using zadtest::MakePngChunk;
  const Bytes raw = zadtest::RawPngRows(DamageBase());
  // The rows here are what gets compressed, with the filter byte in front of the packed pixels: 1
  // + 2 = 3 bytes per row, 9 in all.
  const size_t rowSize = raw.size() / 3;
  const uint32_t done = StatusHeaderRead | StatusImageRead | StatusImageComplete;
  return {
      {"text chunk before IHDR",
       [](auto& c) { c.insert(c.begin(), MakePngChunk("tEXt", {'a', 0, 'b'})); }, true, done},
      {"gamma, chromaticity and background chunks",
       [](auto& c) {
         // The frame and palette must equal the undamaged ones, so none of these three chunks may
         // alter a colour. bKGD goes in before IDAT because in a palette image it holds an index
         // and has to follow PLTE.
         InsertBefore(c, "PLTE", MakePngChunk("gAMA", {0, 0, 0x3A, 0x98}));
         InsertBefore(c, "PLTE", MakePngChunk("cHRM", Bytes(32, 1)));
         InsertBefore(c, "IDAT", MakePngChunk("bKGD", {2}));
       },
       true, done},
      {"unknown ancillary chunk", [](auto& c) { InsertBefore(c, "IDAT", MakePngChunk("prVt", {1, 2, 3})); }, true,
       done},
      {"unknown critical chunk", [](auto& c) { InsertBefore(c, "IDAT", MakePngChunk("CRIT", {1})); }, false, 0},
      {"IHDR with a wrong CRC", [](auto& c) { c[0].crc ^= 0x80; }, true, done},
      {"PLTE with a wrong CRC", [](auto& c) { c[zadtest::FindPngChunk(c, "PLTE")].crc ^= 1; }, true, done},
      {"IDAT with a wrong CRC", [](auto& c) { c[zadtest::FindPngChunk(c, "IDAT")].crc ^= 1; }, true, done},
      {"image data over many IDAT chunks, some empty",
       [](auto& c) {
         const int at = zadtest::FindPngChunk(c, "IDAT");
         // A copy, because the chunk it comes from is erased on the next line.
         const Bytes data = c[at].data;
         c.erase(c.begin() + at);
         std::vector<PngChunk> pieces{MakePngChunk("IDAT", {})};
         for (size_t i = 0; i < data.size(); i += 3) {
           // std::min shortens the last piece when the length is not a multiple of 3: 10 bytes
           // split into 3, 3, 3 and 1. An empty chunk follows each piece, so an empty IDAT must
           // not be taken for the end of the data.
           pieces.push_back(MakePngChunk("IDAT", Bytes(data.begin() + i, data.begin() + std::min(i + 3, data.size()))));
           pieces.push_back(MakePngChunk("IDAT", {}));
         }
         c.insert(c.begin() + at, pieces.begin(), pieces.end());
       },
       true, done},
      {"IDAT before PLTE",
       [](auto& c) {
         const PngChunk plte = c[zadtest::FindPngChunk(c, "PLTE")];
         c.erase(c.begin() + zadtest::FindPngChunk(c, "PLTE"));
         // PLTE now comes after the image data, so the decoder reaches the indices without a
         // palette.
         InsertBefore(c, "IEND", plte);
       },
       false, 0},
      {"no PLTE", [](auto& c) { c.erase(c.begin() + zadtest::FindPngChunk(c, "PLTE")); }, false, 0},
      {"second PLTE",
       [](auto& c) {
         const PngChunk plte = c[zadtest::FindPngChunk(c, "PLTE")];
         InsertBefore(c, "IDAT", plte);
       },
       false, 0},
      {"PLTE length not a multiple of 3",
       [](auto& c) { c[zadtest::FindPngChunk(c, "PLTE")] = MakePngChunk("PLTE", {1, 2, 3, 4, 5, 6, 7, 8}); }, false,
       0},
      {"IEND before IDAT", [](auto& c) { InsertBefore(c, "IDAT", MakePngChunk("IEND", {})); }, false, 0},
      {"second IHDR",
       [](auto& c) {
         const PngChunk ihdr = c[0];
         InsertBefore(c, "PLTE", ihdr);
       },
       false, 0},
      {"IHDR of 12 bytes",
       [](auto& c) { c[0] = MakePngChunk("IHDR", Bytes(c[0].data.begin(), c[0].data.begin() + 12)); }, false, 0},
      {"IHDR with bit depth 3", [](auto& c) { c[0].data[8] = 3; c[0] = MakePngChunk("IHDR", c[0].data); }, false, 0},
      // Image data that goes wrong after libpng delivered rows keeps those rows (a read
      // that fails at the first row gives no image).
      {"image data continued in another chunk",
       [](auto& c) {
         const int at = zadtest::FindPngChunk(c, "IDAT");
         const Bytes data = c[at].data;
         // The iterator points into the local copy and so stays valid when c[at] is replaced
         // below.
         const auto half = data.begin() + static_cast<std::ptrdiff_t>(data.size() / 2);
         c[at] = MakePngChunk("IDAT", Bytes(data.begin(), half));
         // The second half sits in a chunk of another type, which ends the run of IDAT chunks. The
         // decoder then has only half of the stream, enough for one row.
         c.insert(c.begin() + at + 1, MakePngChunk("prVt", Bytes(half, data.end())));
       },
       true, done,
       "the image data cannot be decoded (the decoder reports \"Not enough image data\"): rows 1 to 2 are the first "
       "colour of its palette",
       1},
      {"wrong Adler-32",
       [](auto& c) {
         const int at = zadtest::FindPngChunk(c, "IDAT");
         Bytes data = c[at].data;
         // A zlib stream ends with its Adler-32 checksum, so this flips a bit of the checksum and
         // leaves the compressed rows intact. The last row is lost all the same, as the expected
         // warning says.
         data.back() ^= 0x01;
         c[at] = MakePngChunk("IDAT", data);
       },
       true, done,
       "the image data cannot be decoded (the decoder reports \"IDAT: incorrect data check\"): row 2 is the first "
       "colour of its palette",
       2},
      {"stream ends before the last row",
       [raw, rowSize](auto& c) {
         // A complete, valid stream of only two rows, 6 of the 9 bytes: the compression is in
         // order and just the amount is short.
         ReplaceImageData(c, zadtest::DeflateBytes(Bytes(raw.begin(), raw.end() - static_cast<std::ptrdiff_t>(rowSize))));
       },
       true, done,
       "the image data cannot be decoded (the decoder reports \"Not enough image data\"): row 2 is the first colour of "
       "its palette",
       2},
      {"stream holds more than the rows",
       [raw, rowSize](auto& c) {
         // One row too many costs nothing: all three rows are kept and only a warning is expected.
         ReplaceImageData(c, zadtest::DeflateBytes(Concat(raw, Bytes(rowSize, 0))));
       },
       true, done, "the image data is damaged (the decoder reports \"IDAT: Too much image data\")"},
      {"bytes after the end of the stream",
       [raw](auto& c) { ReplaceImageData(c, Concat(zadtest::DeflateBytes(raw), {1, 2, 3, 4})); }, true, done,
       "the image data cannot be decoded (the decoder reports \"IDAT: Extra compressed data\"): row 2 is the first "
       "colour of its palette",
       2},
      {"the whole image data in hand-made chunks", [raw](auto& c) { ReplaceImageData(c, zadtest::DeflateBytes(raw)); },
       true, done},
  };
}

TEST_F(PngConverterTest, DamagedOrUnusualChunksGiveTheOutcomeOfTheirKind) {
  PngConverter reference(0);
  const Bytes original = zadtest::EncodePng(DamageBase());
  ASSERT_TRUE(Decode(original, reference));
  // The mutations rely on this order: IHDR is addressed as c[0], and ReplaceImageData removes a
  // single IDAT chunk.
  ASSERT_EQ(zadtest::FindPngChunk(zadtest::SplitPngChunks(original), "IDAT"), 2) << "IHDR, PLTE, one IDAT";

  for (const DamageCase& c : DamageCases()) {
    SCOPED_TRACE(c.name);
    // Split afresh from the original for each case, so one mutation never carries over into the
    // next.
    std::vector<PngChunk> chunks = zadtest::SplitPngChunks(original);
    c.mutate(chunks);
    PngConverter converter(0);
    EXPECT_EQ(Decode(zadtest::JoinPngChunks(chunks), converter), c.decodes);
    EXPECT_EQ(converter.Status(), c.status);
    if (c.decodes) {
      EXPECT_EQ(zad::JoinWarnings(converter.LastWarnings()), c.warning);
      Bytes expected = FrameBytes(reference);
      // The frame has 6 bytes, 2 per row, so rowsKept 1 keeps bytes 0 and 1. The rest is set to
      // zero, and index 0 is the "first colour of its palette" that the warnings speak of.
      const size_t kept = expected.size() / 3 * c.rowsKept;
      std::fill(expected.begin() + static_cast<std::ptrdiff_t>(kept), expected.end(), 0);
      EXPECT_EQ(FrameBytes(converter), expected);
      // 768 bytes are all 256 entries of 3 bytes, so the entries behind the three used ones are
      // compared as well.
      EXPECT_EQ(Bytes(converter.SourcePalette(), converter.SourcePalette() + 768),
                Bytes(reference.SourcePalette(), reference.SourcePalette() + 768));
    } else {
      EXPECT_EQ(converter.FrameCount(), 0u);
      EXPECT_EQ(converter.GetFrame(0), nullptr);
    }
  }
}

// The samples must stay grey levels: palette entry 0 is still the ramp's black and not the chunk's
// 9, 9, 9.
TEST_F(PngConverterTest, GreyImageIgnoresAPaletteChunk) {
  const PngImage grey = Image(3, 1, zadtest::PngTypeGrey, 8, {0, 100, 200});
  std::vector<PngChunk> chunks = zadtest::SplitPngChunks(zadtest::EncodePng(grey));
  InsertBefore(chunks, "IDAT", zadtest::MakePngChunk("PLTE", {9, 9, 9}));
  PngConverter converter(0);
  ASSERT_TRUE(Decode(zadtest::JoinPngChunks(chunks), converter));
  EXPECT_EQ(FrameBytes(converter), Bytes({0, 100, 200}));
  EXPECT_EQ(Bytes(converter.SourcePalette(), converter.SourcePalette() + 3), Bytes({0, 0, 0}));
}

// Unlike damaged image data, a file that simply ends gives no frame, even when the cut falls
// halfway through the image data.
TEST_F(PngConverterTest, CutOffFilesFailWithoutAFrame) {
  const Bytes png = zadtest::EncodePng(Patterned(40, 30, zadtest::PngTypeRgb, 8));
  const std::vector<PngChunk> chunks = zadtest::SplitPngChunks(png);
  // This comes to 41, the offset of the first byte of image data. The header counts as read only
  // once the type of the first IDAT chunk has been seen: a cut at 37 still has that chunk's length
  // but not its type, and leaves the status at 0.
  const size_t idatStart = 8 + 12 + 13 + 8;  // signature, IHDR chunk, IDAT length and type
  // The offset above holds only if IDAT directly follows IHDR.
  ASSERT_EQ(chunks[1].type, "IDAT");
  struct {
    const char* name;
    size_t length;
    uint32_t status;
  } const cuts[] = {
      {"empty file", 0, 0},
      {"half a signature", 4, 0},
      {"signature only", 8, 0},
      {"inside IHDR", 20, 0},
      {"before the image data", idatStart - 4, 0},
      {"inside the image data", idatStart + chunks[1].data.size() / 2, StatusHeaderRead},
      {"before the IDAT CRC", idatStart + chunks[1].data.size() - 1, StatusHeaderRead},
  };
  for (const auto& cut : cuts) {
    SCOPED_TRACE(cut.name);
    PngConverter converter(0);
    EXPECT_FALSE(Decode(Bytes(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(cut.length)), converter));
    EXPECT_EQ(converter.FrameCount(), 0u);
    EXPECT_EQ(converter.Status(), cut.status);
  }
  // Shows that the failures above come from the cuts and not from the image itself.
  PngConverter whole(0);
  EXPECT_TRUE(Decode(png, whole)) << "the uncut file decodes";
}

TEST_F(PngConverterTest, WrongSignatureFails) {
  Bytes png = zadtest::EncodePng(Patterned(2, 2, zadtest::PngTypeGrey, 8));
  // Changes the 'P' of the signature and nothing else, so the chunks behind it are still valid.
  png[1] = 'Q';
  PngConverter converter(0);
  EXPECT_FALSE(Decode(png, converter));
  EXPECT_EQ(converter.Status(), 0u);
}

// 65535 is the largest value of a 16-bit field, so 65536 is the first size to refuse, in either
// direction. The images are one pixel thin and 1 bit deep, which keeps the files small and far
// from the limit on the number of pixels.
TEST_F(PngConverterTest, DimensionsBeyondTheFrameFieldsAreRefused) {
  struct {
    uint32_t width;
    uint32_t height;
    bool decodes;
  } const cases[] = {{65535, 1, true}, {65536, 1, false}, {1, 65535, true}, {1, 65536, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    PngImage image = Image(c.width, c.height, zadtest::PngTypeGrey, 1, std::vector<uint16_t>(c.width * c.height, 1));
    PngConverter converter(0);
    EXPECT_EQ(Decode(image, converter), c.decodes);
    EXPECT_EQ(converter.FrameCount(), c.decodes ? 1u : 0u);
    if (c.decodes) {
      EXPECT_EQ(converter.GetFrame(0)->width, c.width);
      EXPECT_EQ(converter.GetFrame(0)->height, c.height);
    }
  }
}

// The pixel bound is judged on the pixels before the frame's size is: 65535 x 65535
// pixels of 16-bit RGBA, 8 bytes each, are refused with the bound's reason right after
// the header. (What every decoder does at the bound: tests/decoder_protocol_test.cpp.)
TEST_F(PngConverterTest, SixteenBitSamplesBeyondThePixelBoundAreRefusedAfterTheHeader) {
  // Put together by hand, since encoding the real picture would take about 34 GB of samples. The
  // 100 bytes of image data are far too few for it, so a decoder that went on past the header
  // would fail for another reason than the one checked below.
  std::vector<PngChunk> chunks = {
      zadtest::MakePngChunk("IHDR", zadtest::PngIhdrData(65535, 65535, 16, zadtest::PngTypeRgba, false)),
      zadtest::MakePngChunk("IDAT", zadtest::DeflateBytes(Bytes(100, 0))),
      zadtest::MakePngChunk("IEND", {}),
  };
  PngConverter converter(0);
  EXPECT_FALSE(Decode(zadtest::JoinPngChunks(chunks), converter));
  EXPECT_TRUE(converter.OverLimit());
  // The error text is made of 16-bit units. The cast lets it be compared with a u"" literal.
  const std::u16string text(reinterpret_cast<const char16_t*>(converter.ErrorText()));
  EXPECT_EQ(text, u"unsupported: 65535 x 65535 pixels; a splash bitmap has at most 2^28 pixels");
}

// ---- Information read --------------------------------------------------------------

TEST_F(PngConverterTest, InformationReadFindsIhdrAndLeavesTheFileAtItsStart) {
  std::vector<PngChunk> textFirst = zadtest::SplitPngChunks(zadtest::EncodePng(Patterned(2, 2, 0, 8)));
  // This chunk takes 12 + 3 = 15 bytes, which moves IHDR from offset 8 to 23.
  textFirst.insert(textFirst.begin(), zadtest::MakePngChunk("tEXt", {'a', 0, 'b'}));
  std::vector<PngChunk> shortIhdr = zadtest::SplitPngChunks(zadtest::EncodePng(Patterned(2, 2, 0, 8)));
  shortIhdr[0] = zadtest::MakePngChunk("IHDR", Bytes(12, 1));
  struct {
    const char* name;
    Bytes file;
    bool found;
    // The depth expected is the one per sample from IHDR: 8 for RGBA with its four channels, and
    // 16 for 16-bit grey although its frame would have 8.
    ImageInfo info;
  } const cases[] = {
      {"rgba8", zadtest::EncodePng(Patterned(5, 3, zadtest::PngTypeRgba, 8)), true, {5, 3, 8}},
      {"grey16", zadtest::EncodePng(Patterned(300, 1, zadtest::PngTypeGrey, 16)), true, {300, 1, 16}},
      {"palette4", zadtest::EncodePng(Patterned(7, 9, zadtest::PngTypePalette, 4)), true, {7, 9, 4}},
      {"IHDR not on an 8-byte step", zadtest::JoinPngChunks(textFirst), false, {}},
      {"IHDR of 12 bytes", zadtest::JoinPngChunks(shortIhdr), false, {}},
      {"no IHDR", Bytes(100, 'x'), false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.File("info.png");
    zadtest::WriteFileBytes(path, c.file);
    ImageFile file;
    ASSERT_TRUE(file.Open(path.c_str(), ModeRead | ModeBinary));
    PngConverter converter(0);
    // Starts from values no image has, so a field that ReadInfo leaves unset fails the comparison.
    ImageInfo info{-1, -1, -1};
    EXPECT_EQ(converter.ReadInfo(file, &info), c.found);
    if (c.found) {
      EXPECT_EQ(info.width, c.info.width);
      EXPECT_EQ(info.height, c.info.height);
      EXPECT_EQ(info.bitsPerPixel, c.info.bitsPerPixel);
    }
    EXPECT_EQ(converter.FrameCount(), 0u);
    // Reading on from the current position must give the file's first four bytes. This is checked
    // after failed reads too, so that the caller can go on with the same open file.
    Bytes head(4, 0);
    const size_t got = file.Read(head.data(), head.size());
    const size_t expected = std::min<size_t>(4, c.file.size());
    ASSERT_EQ(got, expected) << "file at offset 0";
    EXPECT_EQ(Bytes(head.begin(), head.begin() + got), Bytes(c.file.begin(), c.file.begin() + got));
  }
}

}  // namespace
