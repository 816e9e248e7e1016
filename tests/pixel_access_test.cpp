/*
 * Checks how ColourMapper sizes, reads and writes rows of pixels by comparing its results with
 * bytes and colours worked out by hand. Most tests walk a table of cases, and a case that needs a
 * mapper makes a new one, so no setting carries over. A mapper is first set up with palette, alpha
 * flag, key and mode; the source or target depth then settles how pixels are laid out, and only
 * after that are single pixels read or written. The mode has to be in place before the target
 * depth is set, because transparency bits change the layout of the packed depths.
 */
#include "convert/pixel_access.h"

#include <gtest/gtest.h>

#include <vector>

#include "convert/system_palette.h"
#include "support/conversion_parts.h"

namespace {

using namespace zad;
using zadtest::SetSourceEntry;
using Bytes = std::vector<uint8_t>;

TEST(PixelAccess, BytesPerRowByDepth) {
  // Bits are rounded up to whole bytes: 9 pixels at 1 bit need 2 bytes, and 5 pixels at 2 bits are
  // 10 bits, also 2 bytes. Alpha adds one byte per pixel at depths 8 and 24 (7 pixels: 14 and 28)
  // but nothing at 32, which already has room for it. The unlisted depth 12 counts as one byte per
  // pixel.
  struct Case {
    uint32_t width;
    bool alpha;
    int32_t depth;
    uint32_t bytes;
  } const cases[] = {
      {0, false, 1, 0},  {0, true, 32, 0},   {1, false, 1, 1},   {8, false, 1, 1},  {9, false, 1, 2},
      {5, false, 2, 2},  {3, false, 4, 2},   {4, false, 4, 2},   {7, false, 8, 7},  {7, true, 8, 14},
      {7, false, 15, 14}, {7, false, 16, 14}, {7, false, 24, 21}, {7, true, 24, 28}, {7, false, 32, 28},
      {7, true, 32, 28}, {7, false, 12, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColourMapper::BytesPerRow(c.width, c.alpha, c.depth), c.bytes)
        << "width " << c.width << " alpha " << c.alpha << " depth " << c.depth;
  }
}

// Every reader, on a row of bytes. Palette entry i reads as (i, 255 - i, i ^ 0x55).
// Depths without alpha must leave the record's alpha (preset to 0x5A) alone.
TEST(PixelAccess, ReadersByDepth) {
  // The first pixel sits in the highest bits of a byte: 0x1B is 00 01 10 11, so pixels 0 to 3 read
  // 0, 1, 2, 3. Depths 15 and 16 store the low byte first and shift each field up without filling
  // the low bits, so a full 5-bit field reads 31 * 8 = 248 and the 6-bit green 63 * 4 = 252. Plain
  // 24-bit pixels hold red first, while 24 with alpha and 32 hold blue first.
  struct Case {
    int32_t depth;
    bool alpha;
    Bytes row;
    uint32_t x;
    // The raw value carries alpha in its top byte where the pixel has one: index 9 with alpha 0x80
    // gives 0x80000009. Depth 32 does so even with the alpha flag off.
    uint32_t raw;
    int red, green, blue, alphaOut;
  } const cases[] = {
      {1, false, {0x80, 0x01}, 0, 1, 1, 254, 0x54, 0x5A},
      {1, false, {0x80, 0x01}, 1, 0, 0, 255, 0x55, 0x5A},
      {1, false, {0x80, 0x01}, 15, 1, 1, 254, 0x54, 0x5A},
      {2, false, {0x1B}, 0, 0, 0, 255, 0x55, 0x5A},
      {2, false, {0x1B}, 1, 1, 1, 254, 0x54, 0x5A},
      {2, false, {0x1B}, 2, 2, 2, 253, 0x57, 0x5A},
      {2, false, {0x1B, 0xC0}, 4, 3, 3, 252, 0x56, 0x5A},
      {4, false, {0x3C}, 0, 3, 3, 252, 0x56, 0x5A},
      {4, false, {0x3C}, 1, 12, 12, 243, 0x59, 0x5A},
      {8, false, {7, 200}, 1, 200, 200, 55, 200 ^ 0x55, 0x5A},
      {8, true, {5, 0, 9, 0x80}, 0, 5, 5, 250, 0x50, 0},
      {8, true, {5, 0, 9, 0x80}, 1, 0x80000009u, 9, 246, 0x5C, 0x80},
      {15, false, {0xFF, 0x7F}, 0, 0x7FFF, 248, 248, 248, 0x5A},
      {15, false, {0, 0, 0x00, 0x7C}, 1, 0x7C00, 248, 0, 0, 0x5A},
      {15, false, {0xE0, 0x03}, 0, 0x03E0, 0, 248, 0, 0x5A},
      {15, false, {0x01, 0x00}, 0, 0x0001, 0, 0, 8, 0x5A},
      {16, false, {0xFF, 0xFF}, 0, 0xFFFF, 248, 252, 248, 0x5A},
      {16, false, {0, 0, 0x21, 0x08}, 1, 0x0821, 8, 4, 8, 0x5A},
      {16, false, {0x00, 0xF8}, 0, 0xF800, 248, 0, 0, 0x5A},
      {16, false, {0xE0, 0x07}, 0, 0x07E0, 0, 252, 0, 0x5A},
      {24, false, {0, 0, 0, 0x10, 0x20, 0x30}, 1, 0x102030, 0x10, 0x20, 0x30, 0x5A},
      {24, true, {0, 0, 0, 0, 0x33, 0x22, 0x11, 0x80}, 1, 0x80112233u, 0x11, 0x22, 0x33, 0x80},
      {32, false, {0x33, 0x22, 0x11, 0x80}, 0, 0x80112233u, 0x11, 0x22, 0x33, 0x80},
      {32, true, {0x33, 0x22, 0x11, 0x00}, 0, 0x00112233u, 0x11, 0x22, 0x33, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "depth " << c.depth << " alpha " << c.alpha << " x " << c.x);
    ColourMapper mapper;
    // For any i the three channels differ from each other, so a reader that swaps channels fails,
    // as does one that picks the wrong entry.
    for (int i = 0; i < 256; ++i) SetSourceEntry(mapper, i, i, 255 - i, i ^ 0x55);
    // The reader depends on flag and depth together: at depth 8 pixel 1 is byte 1 without alpha,
    // but bytes 2 and 3 with it.
    mapper.SetSourceAlpha(c.alpha);
    mapper.SetSourceDepth(c.depth);
    EXPECT_EQ(mapper.CurrentDepth(), c.depth);
    EXPECT_EQ(mapper.ReadRaw(c.row.data(), c.x), c.raw);
    ColourRecord colour;
    colour.alpha = 0x5A;
    mapper.ReadColour(c.row.data(), c.x, colour);
    EXPECT_EQ(colour.red, c.red);
    EXPECT_EQ(colour.green, c.green);
    EXPECT_EQ(colour.blue, c.blue);
    EXPECT_EQ(colour.alpha, c.alphaOut);
  }
}

TEST(PixelAccess, SourceAlphaSetsTheAlphaKeyAndUnlistedDepthsKeepTheReaders) {
  ColourMapper mapper;
  mapper.SetSourceAlpha(true);
  mapper.SetSourceDepth(32);
  EXPECT_EQ(mapper.Mode() & TransparencyBits, static_cast<uint32_t>(AlphaKey));

  ColourMapper plain;
  plain.SetSourceDepth(8);
  EXPECT_EQ(plain.Mode(), 0u);
  // Depth 12 has no reader of its own, so the choice made for depth 8 must survive the call.
  plain.SetSourceDepth(12);
  const uint8_t row[] = {1, 2, 3};
  EXPECT_EQ(plain.ReadRaw(row, 2), 3u) << "still the 8-bit reader";
}

// Before any depth is chosen (or after only unlisted ones), rows read as black and
// writes store nothing, rather than calling through an empty slot.
TEST(PixelAccess, SlotsBeforeAnyDepthIsChosenAreInert) {
  ColourMapper mapper;
  mapper.SetSourceDepth(3);
  mapper.SetTargetDepth(3);
  const uint8_t source[2] = {0xFF, 0xFF};
  uint8_t target[2] = {0xEE, 0xEE};
  ColourRecord colour;
  // Starting from 9 shows that the read really stores black instead of leaving the record as it
  // was.
  colour.red = colour.green = colour.blue = 9;
  EXPECT_EQ(mapper.ReadRaw(source, 1), 0u);
  mapper.ReadColour(source, 1, colour);
  EXPECT_EQ(colour.red + colour.green + colour.blue, 0);
  // The colour is black by now, so a writer that stored anything would replace the 0xEE sentinel.
  mapper.WriteColour(target, 1, colour);
  mapper.WriteTransparent(target, 0);
  EXPECT_EQ(target[0], 0xEE);
  EXPECT_EQ(target[1], 0xEE);
}

// Palettes for the packed depths: 2 entries black/white, 4 greys, 16 greys 17 apart.
Bytes Greys(int count) {
  // The count must be at least 2, since the level is divided by count - 1. Four entries give 0,
  // 85, 170 and 255; with sixteen, entry 9 is 9 * 255 / 15 = 153, the grey used in the 4-bit
  // cases.
  Bytes palette;
  for (int i = 0; i < count; ++i) {
    const uint8_t level = static_cast<uint8_t>(i * 255 / (count - 1));
    palette.insert(palette.end(), {level, level, level});
  }
  return palette;
}

// Every writer at pixel x of a row of sentinel bytes; the whole row is compared, so a
// writer that touches a neighbour fails.
TEST(PixelAccess, WritersByDepth) {
  enum PaletteKind { NoPalette, GreyPalette, System };
  struct Case {
    int32_t depth;
    PaletteKind palette;
    uint32_t x;
    // Packed cases start from both clear and set bits, because a writer that only sets bits would
    // pass on 0x00 but fail on 0xFF, where black at pixel 1 must give 0xBF.
    Bytes before;
    int red, green, blue;
    // Without a palette, depth 8 packs 3-3-2: (0xA0, 0x60, 0x80) is 101 011 10, or 0xAE. Depth 16
    // packs 5-6-5: (0x12, 0x34, 0x56) becomes 2, 13, 10, or 0x11AA, stored low byte first. Depth
    // 24 stores blue first, depth 32 stores 0xFF, red, green, blue.
    Bytes colourRow;       // after WriteColour at x
    // The marker is 255 with a palette. Without one, depth 8 writes the key packed 3-3-2: (0x68,
    // 0x58, 0xC0) is 011 010 11, or 0x6B. The wider depths write black with the lowest blue bit
    // set, which is why the 1 comes first at depth 24 and last at 32.
    Bytes transparentRow;  // after WriteTransparent at x (empty: not checked)
  } const cases[] = {
      {1, GreyPalette, 1, {0x00}, 255, 255, 255, {0x40}, {}},
      {1, GreyPalette, 1, {0xFF}, 0, 0, 0, {0xBF}, {}},
      {2, GreyPalette, 1, {0xFF}, 170, 170, 170, {0xEF}, {}},
      {2, GreyPalette, 1, {0x00}, 90, 80, 85, {0x10}, {}},
      {4, GreyPalette, 2, {0xEE, 0x0F}, 153, 153, 153, {0xEE, 0x9F}, {}},
      {4, GreyPalette, 1, {0xF0, 0xEE}, 153, 153, 153, {0xF9, 0xEE}, {}},
      {8, System, 1, {0xEE, 0xEE, 0xEE}, 200, 100, 50, {0xEE, 68, 0xEE}, {0xEE, 255, 0xEE}},
      {8, NoPalette, 1, {0xEE, 0xEE, 0xEE}, 0xA0, 0x60, 0x80, {0xEE, 0xAE, 0xEE}, {0xEE, 0x6B, 0xEE}},
      {16, NoPalette, 1, Bytes(6, 0xEE), 0x12, 0x34, 0x56, {0xEE, 0xEE, 0xAA, 0x11, 0xEE, 0xEE},
       {0xEE, 0xEE, 0x01, 0x00, 0xEE, 0xEE}},
      {16, NoPalette, 1, Bytes(6, 0xEE), 255, 255, 255, {0xEE, 0xEE, 0xFF, 0xFF, 0xEE, 0xEE}, {}},
      {24, NoPalette, 1, Bytes(9, 0xEE), 0x12, 0x34, 0x56, {0xEE, 0xEE, 0xEE, 0x56, 0x34, 0x12, 0xEE, 0xEE, 0xEE},
       {0xEE, 0xEE, 0xEE, 0x01, 0x00, 0x00, 0xEE, 0xEE, 0xEE}},
      {32, NoPalette, 1, Bytes(12, 0xEE), 0x12, 0x34, 0x56,
       {0xEE, 0xEE, 0xEE, 0xEE, 0xFF, 0x12, 0x34, 0x56, 0xEE, 0xEE, 0xEE, 0xEE},
       {0xEE, 0xEE, 0xEE, 0xEE, 0x00, 0x00, 0x00, 0x01, 0xEE, 0xEE, 0xEE, 0xEE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "depth " << c.depth << " colour " << c.red << "," << c.green << ","
                                      << c.blue);
    ColourMapper mapper;
    const Bytes greys = Greys(c.depth == 1 ? 2 : c.depth == 2 ? 4 : 16);
    if (c.palette == GreyPalette) mapper.SetPalette(greys.data(), static_cast<int32_t>(greys.size() / 3));
    if (c.palette == System) mapper.SetPalette(SystemPalette, SystemPaletteCount);
    if (c.palette == NoPalette) mapper.SetTargetDepth(c.depth);
    // For palette cases this also checks that the entry count alone chose the depth: 2, 4 and 16
    // entries give 1, 2 and 4 bits.
    ASSERT_EQ(mapper.TargetDepth(), c.depth);
    // The key only matters to the 3-3-2 marker; setting it by hand keeps the mode clear.
    mapper.SetTransparentColour(0x68, 0x58, 0xC0, 0);
    // Setting the key also turned on its mode bit, under which packed depths use a whole byte per
    // pixel; pixel 1 would then fall outside the one-byte rows above. Clearing the mode and
    // setting the depth again brings back the packed writers.
    mapper.SetMode(0);
    mapper.SetTargetDepth(c.depth);

    Bytes row = c.before;
    ColourRecord colour;
    colour.red = c.red;
    colour.green = c.green;
    colour.blue = c.blue;
    mapper.WriteColour(row.data(), c.x, colour);
    EXPECT_EQ(row, c.colourRow);
    if (!c.transparentRow.empty()) {
      row = c.before;
      mapper.WriteTransparent(row.data(), c.x);
      EXPECT_EQ(row, c.transparentRow);
    }
  }
}

// At depth 16 the record keeps what the pixel can hold, with the low bits dropped: 0x13 becomes
// 0x10, 0x37 becomes 0x34 and 0x5F becomes 0x58. Alpha is passed on although the pixel has no
// place for it.
TEST(PixelAccess, ColourRecordedAsLastWritten) {
  ColourRecord colour;
  colour.red = 0x13;
  colour.green = 0x37;
  colour.blue = 0x5F;
  colour.alpha = 0x42;

  ColourMapper packed565;
  packed565.SetTargetDepth(16);
  uint8_t row[8] = {};
  packed565.WriteColour(row, 0, colour);
  EXPECT_EQ(packed565.LastWritten().red, 0x10);
  EXPECT_EQ(packed565.LastWritten().green, 0x34);
  EXPECT_EQ(packed565.LastWritten().blue, 0x58);
  EXPECT_EQ(packed565.LastWritten().alpha, 0x42);

  ColourMapper packed332;
  packed332.SetTargetDepth(8);
  packed332.WriteColour(row, 0, colour);
  EXPECT_EQ(packed332.LastWritten().red, 0x13) << "the whole record, unchanged";
  EXPECT_EQ(packed332.LastWritten().blue, 0x5F);

  for (int32_t depth : {24, 32}) {
    ColourMapper wide;
    wide.SetTargetDepth(depth);
    wide.WriteColour(row, 0, colour);
    EXPECT_EQ(wide.LastWritten().red, 0) << "not recorded at depth " << depth;
  }
}

// With any transparency bit set, depths up to 8 write one whole byte per pixel, 255
// for transparent pixels, and rows are sized to match.
TEST(PixelAccess, TransparencyOverridesPackedDepths) {
  const Bytes greys = Greys(16);
  for (uint32_t bit : {static_cast<uint32_t>(AlphaKey), static_cast<uint32_t>(ColourKey),
                       static_cast<uint32_t>(IndexKey)}) {
    SCOPED_TRACE(bit);
    ColourMapper mapper;
    mapper.SetPalette(greys.data(), 16);
    // Packed, five 4-bit pixels are 20 bits and take 3 bytes; this is the contrast for the 5 bytes
    // expected once a bit is set.
    EXPECT_EQ(mapper.TargetRowBytes(5), 3u);
    mapper.SetMode(bit);
    mapper.SetTargetDepth(4);
    EXPECT_EQ(mapper.TargetRowBytes(5), 5u);
    EXPECT_EQ(mapper.TargetRowBytesStored(), 5u);

    Bytes row(5, 0xEE);
    ColourRecord colour;
    colour.red = colour.green = colour.blue = 153;
    mapper.WriteColour(row.data(), 3, colour);
    mapper.WriteTransparent(row.data(), 1);
    EXPECT_EQ(row, (Bytes{0xEE, 255, 0xEE, 9, 0xEE}));
  }

  // Without a palette every opaque pixel is index 0, at the packed depths and at 8.
  for (int32_t depth : {1, 2, 4, 8}) {
    ColourMapper mapper;
    // The mode bit also turns off 3-3-2 packing at depth 8, which would have stored 0xDB for this
    // grey.
    mapper.SetMode(ColourKey);
    mapper.SetTargetDepth(depth);
    Bytes row(2, 0xEE);
    ColourRecord colour;
    colour.red = colour.green = colour.blue = 200;
    mapper.WriteColour(row.data(), 0, colour);
    mapper.WriteTransparent(row.data(), 1);
    EXPECT_EQ(row, (Bytes{0, 255})) << "depth " << depth;
  }
}

TEST(PixelAccess, TargetRowBytesByDepth) {
  struct Case {
    int32_t depth;
    uint32_t width, bytes;
  } const cases[] = {
      {1, 9, 2}, {1, 8, 1}, {2, 5, 2}, {4, 3, 2}, {8, 7, 7}, {16, 7, 14}, {24, 7, 21}, {32, 7, 28}, {12, 7, 7},
      {1, 0, 0}, {32, 0, 0},
  };
  for (const Case& c : cases) {
    ColourMapper mapper;
    mapper.SetTargetDepth(c.depth);
    // This call has to come before the next check, which expects the stored size to equal the
    // result just computed.
    EXPECT_EQ(mapper.TargetRowBytes(c.width), c.bytes) << "depth " << c.depth << " width " << c.width;
    EXPECT_EQ(mapper.TargetRowBytesStored(), c.bytes);
  }
}

TEST(PixelAccess, RowBufferHoldsFourBytesPerUnit) {
  ColourMapper mapper;
  ASSERT_TRUE(mapper.AllocRowBuffer(10));
  // Sanitizer builds catch a buffer shorter than 40 bytes here.
  uint8_t* buffer = mapper.RowBuffer();
  buffer[0] = 1;
  buffer[39] = 2;
  // A mapper that already holds a buffer must accept another request; the pointer fetched earlier
  // is not used after it.
  ASSERT_TRUE(mapper.AllocRowBuffer(3));
}

}  // namespace
