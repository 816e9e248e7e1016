/*
 * Checks how decoded 24-bit rows become palette indices or 16-bit pixels, and what the frame
 * header and the colour mapper say afterwards. Most tests set up the mapper, add frames as raw
 * bytes, call RemapFrames and read the bytes and header fields back; palette, depths and
 * transparent colour have to be set before that call. A successful pass moves the mapper to the
 * new depth, while a refused one leaves frames and depth as they were. The last group calls
 * FinishFrame and AdoptTargetDepth directly, on a frame without pixel data.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "convert/system_palette.h"
#include "support/conversion_parts.h"

namespace {

using namespace zad;
using zadtest::ConversionParts;
using Bytes = std::vector<uint8_t>;

struct Rgb {
  uint8_t red, green, blue;
};

// A 24-bit source row: red, green, blue per pixel.
Bytes TrueColourRows(const std::vector<Rgb>& pixels) {
  // Rows follow each other without padding: a 3 x 2 frame takes 3 * 2 * 3 = 18 bytes.
  Bytes bytes;
  for (const Rgb& p : pixels) bytes.insert(bytes.end(), {p.red, p.green, p.blue});
  return bytes;
}

Bytes Flat(Rgb colour, size_t pixels) { return TrueColourRows(std::vector<Rgb>(pixels, colour)); }

// ---- Depths the remap pass refuses ---------------------------------------------

struct RefusedCase {
  // Becomes the end of the test's name, where GoogleTest accepts letters, digits and underscores
  // but no spaces.
  std::string name;
  int32_t depth;
  bool palette;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it, failures would show the parameter as raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RemapRefusal : public testing::TestWithParam<RefusedCase> {};

TEST_P(RemapRefusal, LeavesTheFramesAsTheyAre) {
  const RefusedCase& c = GetParam();
  ConversionParts parts;
  if (c.palette) parts.mapper.SetPalette(SystemPalette, SystemPaletteCount);
  parts.mapper.SetTargetDepth(c.depth);
  parts.mapper.SetSourceDepth(24);
  const Bytes rows = Flat({10, 20, 30}, 4);
  BitmapFrame* frame = parts.AddFrame(2, 2, rows);
  // The address is kept to show that a refused pass does not even swap the buffer for an equal
  // copy.
  const uint8_t* data = frame->data.get();

  EXPECT_FALSE(parts.RemapFrames());
  EXPECT_EQ(frame->data.get(), data);
  EXPECT_EQ(parts.FrameBytes(0), rows);
  EXPECT_EQ(frame->bitsPerPixel, 24);
  EXPECT_EQ(frame->flags, 0);
  EXPECT_EQ(parts.mapper.CurrentDepth(), 24);
}

// Depths 24 and 32 are refused although a palette is set, and 8 and 4 because none is set. Sixteen
// bits without a palette is accepted, as a test below shows.
const RefusedCase RefusedCases[] = {
    {"TrueColour", 24, true},
    {"ThirtyTwoBits", 32, true},
    {"EightBitsWithoutPalette", 8, false},
    {"FourBitsWithoutPalette", 4, false},
};

INSTANTIATE_TEST_SUITE_P(Depths, RemapRefusal, testing::ValuesIn(RefusedCases),
                         [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// ---- Remapping onto the system palette ------------------------------------------

TEST(RemapFrames, ExactColoursBecomeTheirSystemIndices) {
  // No target depth is set: with the full system palette the pass ends at 8 bits.
  ConversionParts parts;
  parts.mapper.SetPalette(SystemPalette, SystemPaletteCount);
  parts.mapper.SetSourceDepth(24);
  parts.AddFrame(3, 2, TrueColourRows({{255, 255, 255}, {0, 0, 0}, {255, 0, 0},
                                           {51, 0, 0}, {128, 128, 128}, {0x22, 0x22, 0x22}}));

  ASSERT_TRUE(parts.RemapFrames());
  const BitmapFrame* frame = parts.frames.Get(0);
  // One byte per pixel and no row padding, so two rows of three give six bytes. Each source colour
  // is itself a palette entry, so there is no error to diffuse and each index is exact.
  EXPECT_EQ(parts.FrameBytes(0), (Bytes{15, 0, 9, 17, 8, 234}));
  EXPECT_EQ(frame->bitsPerPixel, 8);
  EXPECT_EQ(frame->flags, 0);
  EXPECT_EQ(frame->transparentValue, 0u);
  // The converted data reads back at its new depth.
  EXPECT_EQ(parts.mapper.CurrentDepth(), 8);
  // Pixel 2 of the first row is pure red, index 9. Reading it through the mapper shows that the
  // mapper now takes the data as 8-bit.
  EXPECT_EQ(parts.mapper.ReadRaw(frame->data.get(), 2), 9u);
  EXPECT_FALSE(parts.mapper.Dithering());
}

TEST(RemapFrames, TransparentPixelsHold255AndTheFrameSaysSo) {
  ConversionParts parts;
  parts.mapper.SetPalette(SystemPalette, SystemPaletteCount);
  parts.mapper.SetSourceDepth(24);
  // The last argument is the index written for pixels that equal the key exactly.
  parts.mapper.SetTransparentColour(10, 20, 30, 255);
  BitmapFrame* frame = parts.AddFrame(4, 1, TrueColourRows({{10, 20, 30}, {255, 0, 0}, {10, 20, 31}, {10, 20, 30}}));
  frame->flags = FrameGrey;  // a decoder's flag survives the pass

  ASSERT_TRUE(parts.RemapFrames());
  EXPECT_EQ(parts.FrameBytes(0)[0], 255);
  EXPECT_EQ(parts.FrameBytes(0)[1], 9);
  EXPECT_NE(parts.FrameBytes(0)[2], 255);  // one blue step off the key is opaque
  EXPECT_EQ(parts.FrameBytes(0)[3], 255);
  // The pass adds its transparency flag to the flags already there instead of overwriting them.
  EXPECT_EQ(frame->flags, FrameGrey | FrameTransparent);
  EXPECT_EQ(frame->transparentValue, 0xFFu);
  EXPECT_EQ(frame->bitsPerPixel, 8);
}

// A flat grey between two system greys (0x11 and 0x22) is dithered into a mix of both,
// where nearest-colour matching alone would give 0x11 everywhere.
TEST(RemapFrames, DiffusesErrors) {
  // The grey 25 lies 8 above 0x11 = 17 and 9 below 0x22 = 34, so matching alone picks the darker
  // one. The carried error has to bring in the lighter one for some of the 32 pixels.
  ConversionParts parts;
  parts.mapper.SetPalette(SystemPalette, SystemPaletteCount);
  parts.mapper.SetSourceDepth(24);
  parts.AddFrame(8, 4, Flat({25, 25, 25}, 32));
  ASSERT_TRUE(parts.RemapFrames());
  const Bytes indices = parts.FrameBytes(0);
  // Comparing sets demands that both greys occur and nothing else does, without fixing the dither
  // pattern.
  EXPECT_EQ(std::set<uint8_t>(indices.begin(), indices.end()), (std::set<uint8_t>{233, 234}));
}

// Every frame starts with fresh error rows and a left-to-right scan: equal frames give
// equal results, also after a frame of other content.
TEST(RemapFrames, ErrorsDoNotPassBetweenFrames) {
  // Most of these colours lie between palette entries, so they produce errors that could leak into
  // a following frame.
  const Bytes content = TrueColourRows({{25, 25, 25}, {90, 10, 200}, {25, 25, 25}, {140, 140, 30},
                                        {70, 70, 70}, {25, 25, 25}, {200, 5, 5}, {25, 25, 25},
                                        {25, 25, 25}});
  // A frame converted alone is the reference for the same content converted as the first and as
  // the third of three frames.
  ConversionParts single;
  single.mapper.SetPalette(SystemPalette, SystemPaletteCount);
  single.mapper.SetSourceDepth(24);
  single.AddFrame(3, 3, content);
  ASSERT_TRUE(single.RemapFrames());

  ConversionParts several;
  several.mapper.SetPalette(SystemPalette, SystemPaletteCount);
  several.mapper.SetSourceDepth(24);
  several.AddFrame(3, 3, content);
  several.AddFrame(5, 1, Flat({60, 30, 250}, 5));  // leaves errors and an odd row count
  several.AddFrame(3, 3, content);
  ASSERT_TRUE(several.RemapFrames());
  EXPECT_EQ(several.FrameBytes(0), single.FrameBytes(0));
  EXPECT_EQ(several.FrameBytes(2), single.FrameBytes(0));
}

TEST(RemapFrames, SixteenBitsNeedNoPalette) {
  ConversionParts parts;
  parts.mapper.SetTargetDepth(16);
  parts.mapper.SetSourceDepth(24);
  parts.AddFrame(2, 1, TrueColourRows({{255, 255, 255}, {8, 4, 8}}));
  ASSERT_TRUE(parts.RemapFrames());
  // The second pixel packs as 5-6-5: 8 >> 3 = 1, 4 >> 2 = 1 and 8 >> 3 = 1 give 0x0821, stored low
  // byte first as 21 08.
  EXPECT_EQ(parts.FrameBytes(0), (Bytes{0xFF, 0xFF, 0x21, 0x08}));
  EXPECT_EQ(parts.frames.Get(0)->bitsPerPixel, 16);
  EXPECT_EQ(parts.mapper.CurrentDepth(), 16);
  ColourRecord colour;
  parts.mapper.ReadColour(parts.frames.Get(0)->data.get(), 0, colour);
  // Green keeps six bits: 255 >> 2 = 63, and read back 63 << 2 = 252. The lost low bits are not
  // filled in.
  EXPECT_EQ(colour.green, 252);
}

TEST(RemapFrames, PackedDepthsPackOrTakeAByteWithTransparency) {
  const Bytes rows = TrueColourRows({{255, 0, 0}, {0, 255, 0}, {255, 255, 255}});
  {
    ConversionParts parts;
    parts.mapper.SetPalette(SystemPalette, 16);  // the fixed colours: 4 bits
    parts.mapper.SetSourceDepth(24);
    parts.AddFrame(3, 1, rows);
    ASSERT_TRUE(parts.RemapFrames());
    // The indices are 9, 10 and 15. The first pixel of a pair goes into the high half, giving
    // 0x9A, and the odd last one leaves the low half zero, giving 0xF0.
    EXPECT_EQ(parts.FrameBytes(0), (Bytes{0x9A, 0xF0}));
    EXPECT_EQ(parts.frames.Get(0)->bitsPerPixel, 4);
    EXPECT_EQ(parts.mapper.CurrentDepth(), 4);
  }
  {
    ConversionParts parts;
    parts.mapper.SetPalette(SystemPalette, 16);
    parts.mapper.SetSourceDepth(24);
    // The transparent index 255 does not fit in 4 bits, so the same three pixels now take a byte
    // each.
    parts.mapper.SetTransparentColour(0, 255, 0, 255);
    parts.AddFrame(3, 1, rows);
    ASSERT_TRUE(parts.RemapFrames());
    EXPECT_EQ(parts.FrameBytes(0), (Bytes{9, 255, 15}));
    // The rows hold one byte per pixel, and the frame declares it.
    EXPECT_EQ(parts.frames.Get(0)->bitsPerPixel, 8);
    EXPECT_EQ(parts.frames.Get(0)->transparentValue, 0xFFu);
    EXPECT_EQ(parts.mapper.CurrentDepth(), 8);
  }
}

TEST(RemapFrames, RefusesAFrameShorterThanItsRows) {
  ConversionParts parts;
  parts.mapper.SetPalette(SystemPalette, SystemPaletteCount);
  parts.mapper.SetSourceDepth(24);
  // That is 9 bytes where 2 x 2 pixels need 12. The pass has to compare the sizes before it reads,
  // and a refusal must leave dithering switched off.
  const Bytes rows = Flat({1, 2, 3}, 3);  // three pixels where the header claims 2 x 2
  parts.AddFrame(2, 2, rows);
  EXPECT_FALSE(parts.RemapFrames());
  EXPECT_EQ(parts.FrameBytes(0), rows);
  EXPECT_EQ(parts.frames.Get(0)->bitsPerPixel, 24);
  EXPECT_FALSE(parts.mapper.Dithering());
}

// A zero width or a zero height counts as success and not as damage, and the header still moves to
// the new depth.
TEST(RemapFrames, EmptyFramesConvertToEmptyData) {
  ConversionParts parts;
  parts.mapper.SetPalette(SystemPalette, SystemPaletteCount);
  parts.mapper.SetSourceDepth(24);
  parts.AddFrame(0, 5, {});
  parts.AddFrame(7, 0, {});
  ASSERT_TRUE(parts.RemapFrames());
  EXPECT_EQ(parts.frames.DataSize(0), 0u);
  EXPECT_EQ(parts.frames.DataSize(1), 0u);
  EXPECT_EQ(parts.frames.Get(1)->bitsPerPixel, 8);
}

// ---- FinishFrame and AdoptTargetDepth --------------------------------------------

struct FinishCase {
  // The fields up to key are the mapper's settings. The rest is what the frame must hold after
  // FinishFrame, and adoptedDepth what the mapper must report after AdoptTargetDepth.
  std::string name;
  int32_t depth;
  bool palette;
  uint32_t mode;
  Rgb key;
  uint8_t flags;
  uint8_t bitsPerPixel;
  uint32_t transparentValue;
  int32_t adoptedDepth;
};

void PrintTo(const FinishCase& c, std::ostream* os) { *os << c.name; }

class FinishFrameCase : public testing::TestWithParam<FinishCase> {};

TEST_P(FinishFrameCase, DescribesTheConvertedFrame) {
  const FinishCase& c = GetParam();
  ConversionParts parts;
  if (c.palette) parts.mapper.SetPalette(SystemPalette, SystemPaletteCount);
  parts.mapper.SetMode(c.mode);
  // The key is set only in the cases whose mode asks for it; the others leave it empty in the
  // table.
  if (c.mode & ColourKey) parts.mapper.SetTransparentColour(c.key.red, c.key.green, c.key.blue, 255);
  parts.mapper.SetTargetDepth(c.depth);
  parts.mapper.SetSourceAlpha(true);  // as a decoder of an image with alpha leaves it

  BitmapFrame frame;
  frame.transparentValue = 0x1234;  // stale value: replaced in every case
  parts.mapper.FinishFrame(frame);
  EXPECT_EQ(frame.flags, c.flags);
  EXPECT_EQ(frame.bitsPerPixel, c.bitsPerPixel);
  EXPECT_EQ(frame.transparentValue, c.transparentValue);

  // Called after FinishFrame, the order in which the two are checked here. Besides the depth it
  // clears the source alpha set above, since the converted data has none.
  parts.mapper.AdoptTargetDepth();
  EXPECT_EQ(parts.mapper.CurrentDepth(), c.adoptedDepth);
  EXPECT_FALSE(parts.mapper.SourceAlpha());
}

// For KeyWithoutPalette the parts are 0xA0, 0x0C and 0x02, together 0xAE. A 4-bit target with
// transparency is declared as 8 bits with the value 0xFF, and the mapper adopts 8 as well, whereas
// an opaque 2-bit target stays at 2.
const FinishCase FinishCases[] = {
    {"Opaque", 8, true, 0, {}, 0, 8, 0, 8},
    {"KeyWithPalette", 8, true, ColourKey, {1, 2, 3}, FrameTransparent, 8, 0xFF, 8},
    // 0xA0 | (0x60 >> 3) & 0x1C | 0x80 >> 6: the 3-3-2 packing of the key.
    {"KeyWithoutPalette", 8, false, ColourKey, {0xA0, 0x60, 0x80}, FrameTransparent, 8, 0xAE, 8},
    {"AlphaAtSixteenBits", 16, false, AlphaKey, {}, FrameTransparent, 16, 1, 16},
    {"PackedWithTransparency", 4, true, AlphaKey, {}, FrameTransparent, 8, 0xFF, 8},
    {"PackedOpaque", 2, true, 0, {}, 0, 2, 0, 2},
};

INSTANTIATE_TEST_SUITE_P(States, FinishFrameCase, testing::ValuesIn(FinishCases),
                         [](const testing::TestParamInfo<FinishCase>& info) { return info.param.name; });

}  // namespace
