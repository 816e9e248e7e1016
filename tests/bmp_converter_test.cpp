#include "decoders/bmp_converter.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "support/bmp_writer.h"
#include "support/temp_dir.h"

namespace {

using namespace zad;
using zadtest::BmpColour;
using zadtest::BmpSpec;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t StatusComplete =
    StatusHeaderRead | StatusColourTableRead | StatusImageRead | StatusImageComplete;

// A bitmap file on disk, opened the way the conversion run opens its input.
class OpenBmp {
 public:
  explicit OpenBmp(const Bytes& bytes) {
    path_ = dir_.File("image.bmp");
    zadtest::WriteFileBytes(path_, bytes);
    opened_ = file_.Open(path_.c_str(), ModeRead | ModeBinary);
  }
  ImageFile& File() { return file_; }
  bool Opened() const { return opened_; }

 private:
  zadtest::TempDir dir_;
  std::string path_;
  ImageFile file_;
  bool opened_ = false;
};

struct Decoded {
  std::unique_ptr<BmpConverter> converter = std::make_unique<BmpConverter>(0);
  bool ok = false;

  const BitmapFrame* Frame() const { return converter->GetFrame(0); }
  Bytes FrameBytes() const {
    const BitmapFrame* frame = Frame();
    if (frame == nullptr) return {};
    return Bytes(frame->data.get(), frame->data.get() + converter->GetFrameSize(0));
  }
  BmpColour PaletteEntry(int i) const {
    const uint8_t* p = converter->SourcePalette() + 3 * i;
    return {p[0], p[1], p[2]};
  }
};

Decoded Decode(const Bytes& bytes) {
  Decoded decoded;
  OpenBmp bmp(bytes);
  EXPECT_TRUE(bmp.Opened());
  decoded.ok = decoded.converter->ReadImage(bmp.File(), static_cast<int32_t>(bytes.size()));
  return decoded;
}

Decoded Decode(const BmpSpec& spec) { return Decode(zadtest::BuildBmp(spec)); }

std::vector<BmpColour> Ramp(int count) {
  std::vector<BmpColour> table;
  for (int i = 0; i < count; ++i) {
    table.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2)});
  }
  return table;
}

// A file whose colours-used field counts the table it holds.
BmpSpec Spec(uint32_t headerSize, int32_t width, int32_t height, uint16_t bitCount,
             std::vector<Bytes> rows, std::vector<BmpColour> table = {}) {
  BmpSpec spec;
  spec.headerSize = headerSize;
  spec.width = width;
  spec.height = height;
  spec.bitCount = bitCount;
  spec.rows = std::move(rows);
  spec.colourUsed = static_cast<uint32_t>(table.size());
  spec.table = std::move(table);
  spec.padByte = 0xEE;  // padding read as pixels would show
  return spec;
}

BmpSpec WithColoursUsed(BmpSpec spec, uint32_t used) {
  spec.colourUsed = used;
  return spec;
}

BmpSpec WithCompression(BmpSpec spec, uint32_t compression, std::vector<uint32_t> masks = {}) {
  spec.compression = compression;
  spec.masks = std::move(masks);
  return spec;
}

// ---- Frames by header size and depth -------------------------------------------------

struct FrameCase {
  const char* name;
  BmpSpec spec;
  int32_t depth;  // the source depth the pixel readers are chosen for
  Bytes frame;    // the expected frame data, top row first
};

std::vector<FrameCase> FrameCases() {
  return {
      {"1-bit, 10 wide: 2 bytes a row",
       Spec(40, 10, 2, 1, {{0xC0, 0x40}, {0x01, 0x80}}, Ramp(2)), 1,
       {0xC0, 0x40, 0x01, 0x80}},
      {"2-bit, 5 wide", Spec(40, 5, 2, 2, {{0x1B, 0xC0}, {0xE4, 0x40}}, Ramp(4)), 2,
       {0x1B, 0xC0, 0xE4, 0x40}},
      {"4-bit, 3 wide", Spec(40, 3, 2, 4, {{0x12, 0x30}, {0x45, 0x60}}, Ramp(16)), 4,
       {0x12, 0x30, 0x45, 0x60}},
      {"8-bit, 5 wide: 5 bytes and 3 of padding a row",
       Spec(40, 5, 3, 8, {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 12, 13, 14, 15}}, Ramp(16)), 8,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"16-bit, compression 0: 5-5-5",
       Spec(40, 3, 2, 16, {{0xFF, 0x7F, 0x21, 0x08, 0x00, 0x80}, {1, 2, 3, 4, 5, 6}}), 15,
       {0xFF, 0x7F, 0x21, 0x08, 0x00, 0x80, 1, 2, 3, 4, 5, 6}},
      {"16-bit, bit fields 5-6-5",
       WithCompression(Spec(40, 1, 2, 16, {{0xFF, 0xFF}, {0x21, 0x08}}), BmpBitFields,
                       {0xF800, 0x07E0, 0x001F}),
       16, {0xFF, 0xFF, 0x21, 0x08}},
      {"16-bit, bit fields 5-5-5",
       WithCompression(Spec(40, 1, 1, 16, {{0x21, 0x08}}), BmpBitFields, {0x7C00, 0x03E0, 0x001F}),
       15, {0x21, 0x08}},
      {"16-bit, bit fields 4-4-4: read as 5-6-5",
       WithCompression(Spec(40, 1, 1, 16, {{0x21, 0x08}}), BmpBitFields, {0x0F00, 0x00F0, 0x000F}),
       16, {0x21, 0x08}},
      {"16-bit, bit fields declared, rows where the masks would be: 5-6-5",
       WithCompression(Spec(40, 1, 1, 16, {{0x00, 0x7C}}), BmpBitFields), 16, {0x00, 0x7C}},
      {"24-bit, 1 wide: 3 bytes and 1 of padding, stored red first",
       Spec(40, 1, 2, 24, {{0x30, 0x20, 0x10}, {0x03, 0x02, 0x01}}), 24,
       {0x10, 0x20, 0x30, 0x01, 0x02, 0x03}},
      {"32-bit, 3 wide: 12 bytes a row, 9 in the frame",
       Spec(40, 3, 2, 32,
            {{0x30, 0x20, 0x10, 0xAA, 0x33, 0x22, 0x11, 0xBB, 0x03, 0x02, 0x01, 0xCC},
             {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}),
       24, {0x10, 0x20, 0x30, 0x11, 0x22, 0x33, 0x01, 0x02, 0x03, 3, 2, 1, 7, 6, 5, 11, 10, 9}},
      {"32-bit, bit fields: blue, green, red, reserved",
       WithCompression(Spec(40, 1, 1, 32, {{0x30, 0x20, 0x10, 0xFF}}), BmpBitFields,
                       {0x00FF0000, 0x0000FF00, 0x000000FF}),
       24, {0x10, 0x20, 0x30}},
      {"OS/2 1-bit, 3 wide", Spec(12, 3, 2, 1, {{0xA0}, {0x40}}, Ramp(2)), 1, {0xA0, 0x40}},
      {"OS/2 8-bit", Spec(12, 2, 1, 8, {{0x00, 0xFF}}, Ramp(256)), 8, {0x00, 0xFF}},
      {"OS/2 16-bit: 5-5-5, the header has no compression",
       Spec(12, 1, 1, 16, {{0x21, 0x08}}), 15, {0x21, 0x08}},
      {"OS/2 24-bit", Spec(12, 2, 1, 24, {{1, 2, 3, 4, 5, 6}}), 24, {3, 2, 1, 6, 5, 4}},
  };
}

TEST(BmpImageRead, EachHeaderSizeAndDepthGivesItsFrame) {
  for (const FrameCase& c : FrameCases()) {
    SCOPED_TRACE(c.name);
    const Decoded d = Decode(c.spec);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.converter->FrameCount(), 1u);
    const BitmapFrame* frame = d.Frame();
    EXPECT_EQ(frame->width, c.spec.width);
    EXPECT_EQ(frame->height, c.spec.height);
    EXPECT_EQ(frame->bitsPerPixel, c.depth == 15 ? 16 : c.depth);
    EXPECT_EQ(frame->flags, 0);
    EXPECT_EQ(d.converter->CurrentDepth(), c.depth);
    EXPECT_EQ(d.converter->SourceRowBytes(), c.frame.size() / frame->height);
    EXPECT_EQ(d.FrameBytes(), c.frame);
    EXPECT_EQ(d.converter->Status(), StatusComplete);
  }
}

// The same image stored top row first, or with a longer header, decodes to the same
// frame, depth and source palette.
TEST(BmpImageRead, TopDownRowsAndLongerHeadersGiveTheSameFrame) {
  for (const FrameCase& c : FrameCases()) {
    if (c.spec.headerSize != 40) continue;
    const Decoded plain = Decode(c.spec);
    ASSERT_TRUE(plain.ok) << c.name;
    BmpSpec topDown = c.spec;
    topDown.height = -topDown.height;
    BmpSpec v4 = c.spec;
    v4.headerSize = 108;
    BmpSpec v5 = c.spec;
    v5.headerSize = 124;
    BmpSpec v5TopDown = v5;
    v5TopDown.height = -v5TopDown.height;
    const struct {
      const char* variant;
      BmpSpec spec;
    } variants[] = {{"top-down", topDown}, {"108", v4}, {"124", v5}, {"124 top-down", v5TopDown}};
    for (const auto& v : variants) {
      SCOPED_TRACE(std::string(c.name) + ", " + v.variant);
      const Decoded d = Decode(v.spec);
      ASSERT_TRUE(d.ok);
      EXPECT_EQ(d.Frame()->width, plain.Frame()->width);
      EXPECT_EQ(d.Frame()->height, plain.Frame()->height);
      EXPECT_EQ(d.Frame()->bitsPerPixel, plain.Frame()->bitsPerPixel);
      EXPECT_EQ(d.converter->CurrentDepth(), plain.converter->CurrentDepth());
      EXPECT_EQ(d.FrameBytes(), plain.FrameBytes());
      EXPECT_EQ(d.converter->SourcePaletteCount(), plain.converter->SourcePaletteCount());
      EXPECT_EQ(Bytes(d.converter->SourcePalette(), d.converter->SourcePalette() + 768),
                Bytes(plain.converter->SourcePalette(), plain.converter->SourcePalette() + 768));
    }
  }
}

// ---- Colours through the source readers -------------------------------------------

TEST(BmpImageRead, PixelsReadBackAsTheFileMeantThem) {
  const std::vector<BmpColour> two = {{10, 20, 30}, {200, 100, 50}};
  const struct {
    const char* name;
    BmpSpec spec;
    uint32_t x;  // the pixel of the top row that is read
    BmpColour colour;
  } cases[] = {
      {"1-bit index 1", Spec(40, 2, 1, 1, {{0x40}}, two), 1, {200, 100, 50}},
      {"OS/2 1-bit: 3-byte entries", Spec(12, 2, 1, 1, {{0x40}}, two), 1, {200, 100, 50}},
      {"4-bit low nibble", Spec(40, 2, 1, 4, {{0x01}}, two), 1, {200, 100, 50}},
      {"8-bit index beyond the table reads black", Spec(40, 2, 1, 8, {{1, 200}}, two), 1, {0, 0, 0}},
      {"16-bit, compression 0: 5-5-5", Spec(40, 2, 1, 16, {{0xFF, 0x7F, 0x21, 0x08}}), 1, {16, 8, 8}},
      {"16-bit white, 5-5-5", Spec(40, 2, 1, 16, {{0xFF, 0x7F, 0x21, 0x08}}), 0, {248, 248, 248}},
      {"OS/2 16-bit: 5-5-5", Spec(12, 2, 1, 16, {{0xFF, 0x7F, 0x21, 0x08}}), 1, {16, 8, 8}},
      {"16-bit bit fields: 5-6-5",
       WithCompression(Spec(40, 2, 1, 16, {{0xFF, 0xFF, 0x21, 0x08}}), BmpBitFields), 1, {8, 4, 8}},
      {"16-bit bit fields with 5-5-5 masks: white",
       WithCompression(Spec(124, 2, 1, 16, {{0xFF, 0x7F, 0x21, 0x08}}), BmpBitFields, {0x7C00, 0x03E0, 0x001F}),
       0, {248, 248, 248}},
      {"24-bit", Spec(40, 2, 1, 24, {{1, 2, 3, 0x30, 0x20, 0x10}}), 1, {0x10, 0x20, 0x30}},
      {"32-bit", Spec(40, 2, 1, 32, {{1, 2, 3, 4, 0x30, 0x20, 0x10, 0xFF}}), 1, {0x10, 0x20, 0x30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = Decode(c.spec);
    ASSERT_TRUE(d.ok);
    ColourRecord colour;
    d.converter->ReadColour(d.Frame()->data.get(), c.x, colour);
    EXPECT_EQ((BmpColour{static_cast<uint8_t>(colour.red), static_cast<uint8_t>(colour.green),
                         static_cast<uint8_t>(colour.blue)}),
              c.colour);
    ColourRecord first;
    d.converter->ReadColour(d.Frame()->data.get(), 0, first);
    const ColourRecord reported = d.converter->FirstPixelColour();
    EXPECT_EQ(reported.red, first.red);
    EXPECT_EQ(reported.green, first.green);
    EXPECT_EQ(reported.blue, first.blue);
  }
}

TEST(BmpImageRead, FirstPixelColourWithoutAFrameIsZero) {
  BmpSpec spec = Spec(40, 1, 1, 24, {{0x30, 0x20, 0x10}});
  spec.compression = 1;
  const Decoded refused = Decode(spec);
  ASSERT_FALSE(refused.ok);
  BmpConverter fresh(0);
  for (const BmpConverter* converter : {refused.converter.get(), &fresh}) {
    const ColourRecord colour = converter->FirstPixelColour();
    EXPECT_EQ(colour.red, 0);
    EXPECT_EQ(colour.green, 0);
    EXPECT_EQ(colour.blue, 0);
    EXPECT_EQ(colour.alpha, 0);
  }
}

// ---- Colour tables --------------------------------------------------------------------

struct TableCase {
  const char* name;
  BmpSpec spec;
  int32_t count;                    // the source palette count
  std::vector<BmpColour> expected;  // the first entries; every later one is black
};

TEST(BmpImageRead, ColourTablesFillTheSourcePalette) {
  const std::vector<BmpColour> red_blue = {{255, 0, 0}, {0, 0, 255}};
  std::vector<BmpColour> first256 = Ramp(300);
  first256.resize(256);
  const TableCase cases[] = {
      {"8-bit, colours used 0: 256 entries",
       WithColoursUsed(Spec(40, 1, 1, 8, {{9}}, Ramp(256)), 0), 256, Ramp(256)},
      {"4-bit, colours used 3: exactly 3 entries",
       WithColoursUsed(Spec(40, 1, 1, 4, {{0x20}}, Ramp(16)), 3), 3, Ramp(3)},
      {"1-bit, colours used 0: 2 entries",
       WithColoursUsed(Spec(40, 1, 1, 1, {{0x80}}, red_blue), 0), 2, red_blue},
      {"OS/2 1-bit: 3-byte entries from offset 26", Spec(12, 1, 1, 1, {{0x80}}, red_blue), 2, red_blue},
      {"OS/2 4-bit: 16 entries derived", Spec(12, 1, 1, 4, {{0x10}}, Ramp(16)), 16, Ramp(16)},
      {"more than 256 entries: the first 256 are kept",
       WithColoursUsed(Spec(40, 1, 1, 8, {{200}}, Ramp(300)), 300), 256, first256},
      {"24-bit with a table: copied", Spec(40, 1, 1, 24, {{1, 2, 3}}, red_blue), 2, red_blue},
      {"24-bit without a table", Spec(40, 1, 1, 24, {{1, 2, 3}}), 0, {}},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = Decode(c.spec);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.converter->SourcePaletteCount(), c.count);
    for (int i = 0; i < 256; ++i) {
      const BmpColour expected = i < static_cast<int>(c.expected.size()) ? c.expected[i] : BmpColour{};
      ASSERT_EQ(d.PaletteEntry(i), expected) << "entry " << i;
    }
    // The pixels still come from where the file says they start.
    ASSERT_EQ(d.FrameBytes().size(), zadtest::BmpRowBytes(1, c.spec.bitCount == 32 ? 24 : c.spec.bitCount));
    EXPECT_EQ(d.FrameBytes()[0], c.spec.bitCount == 24 ? c.spec.rows[0][2] : c.spec.rows[0][0]);
  }
}

// ---- Refusals -------------------------------------------------------------------------

struct Refusal {
  const char* name;
  Bytes file;
};

Bytes BuildWith(BmpSpec spec, void (*change)(BmpSpec&)) {
  change(spec);
  return zadtest::BuildBmp(spec);
}

TEST(BmpImageRead, RefusesWhatItCannotDecodeWithoutFrameOrStatus) {
  const BmpSpec base = Spec(40, 2, 2, 8, {{1, 2}, {3, 4}}, Ramp(4));
  Bytes notBm = zadtest::BuildBmp(base);
  notBm[0] = 'X';
  Bytes headerSize64 = zadtest::BuildBmp(base);
  headerSize64[14] = 64;
  const Refusal cases[] = {
      {"not BM", notBm},
      {"header size 64", headerSize64},
      {"bit count 0", BuildWith(base, [](BmpSpec& s) { s.bitCount = 0; })},
      {"bit count 3", BuildWith(base, [](BmpSpec& s) { s.bitCount = 3; })},
      {"bit count 15", BuildWith(base, [](BmpSpec& s) { s.bitCount = 15; })},
      {"bit count 48", BuildWith(base, [](BmpSpec& s) { s.bitCount = 48; })},
      {"OS/2 bit count 5", BuildWith(base, [](BmpSpec& s) { s.headerSize = 12; s.bitCount = 5; })},
      {"run-length 8", BuildWith(base, [](BmpSpec& s) { s.compression = 1; })},
      {"run-length 4", BuildWith(base, [](BmpSpec& s) { s.bitCount = 4; s.compression = 2; })},
      {"compression 4", BuildWith(base, [](BmpSpec& s) { s.compression = 4; })},
      {"compression 6", BuildWith(base, [](BmpSpec& s) { s.bitCount = 32; s.compression = 6; })},
      {"width 0", BuildWith(base, [](BmpSpec& s) { s.width = 0; })},
      {"width -2", BuildWith(base, [](BmpSpec& s) { s.width = -2; })},
      {"width 65536", BuildWith(base, [](BmpSpec& s) { s.width = 65536; })},
      {"height 0", BuildWith(base, [](BmpSpec& s) { s.height = 0; })},
      {"height 65536", BuildWith(base, [](BmpSpec& s) { s.height = 65536; })},
      {"height -65536", BuildWith(base, [](BmpSpec& s) { s.height = -65536; })},
      {"height INT32_MIN", BuildWith(base, [](BmpSpec& s) { s.height = INT32_MIN; })},
      {"OS/2 width 0", BuildWith(base, [](BmpSpec& s) { s.headerSize = 12; s.width = 0; })},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = Decode(c.file);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.converter->FrameCount(), 0u);
    EXPECT_EQ(d.converter->GetFrame(0), nullptr);
    EXPECT_EQ(d.converter->Status(), 0u);
  }
}

TEST(BmpImageRead, AFrameTooLargeForItsSizeFieldFailsAfterTheTable) {
  // 65535 × 65535 pixels of 3 bytes: far beyond a 32-bit data size. The header alone
  // must not lead to an allocation attempt of that size.
  const Decoded d = Decode(Spec(40, 65535, -65535, 24, {}));
  EXPECT_FALSE(d.ok);
  EXPECT_EQ(d.converter->FrameCount(), 0u);
  EXPECT_EQ(d.converter->Status(), StatusHeaderRead | StatusColourTableRead);
}

// ---- Short files ----------------------------------------------------------------------

Bytes Cut(Bytes bytes, size_t length) {
  bytes.resize(length);
  return bytes;
}

TEST(BmpImageRead, FilesTooShortForTheirHeadersAreRefused) {
  const Bytes v3 = zadtest::BuildBmp(Spec(40, 1, 1, 24, {{1, 2, 3}}));
  const Bytes v5 = zadtest::BuildBmp(Spec(124, 1, 1, 24, {{1, 2, 3}}));
  const Bytes os2 = zadtest::BuildBmp(Spec(12, 1, 1, 24, {{1, 2, 3}}));
  const Refusal cases[] = {
      {"empty", {}},
      {"inside the file header", Cut(v3, 10)},
      {"file header only", Cut(v3, 14)},
      {"inside a 40-byte header", Cut(v3, 14 + 39)},
      {"inside a 124-byte header", Cut(v5, 14 + 100)},
      {"inside a 12-byte header", Cut(os2, 14 + 11)},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = Decode(c.file);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.converter->FrameCount(), 0u);
    EXPECT_EQ(d.converter->Status(), 0u);
  }
}

TEST(BmpImageRead, WhatAShortFileDoesNotSupplyStaysBlack) {
  // 2 of 256 entries
  BmpSpec tableOnly = WithColoursUsed(Spec(40, 1, 1, 8, {}, {{10, 20, 30}, {40, 50, 60}}), 0);
  BmpSpec hugeCount = WithColoursUsed(tableOnly, 0xFFFFFFFF);
  BmpSpec os2TableOnly = Spec(12, 1, 1, 8, {}, {{10, 20, 30}, {40, 50, 60}});
  const struct {
    const char* name;
    Bytes file;
    std::vector<BmpColour> palette;  // entries present; the others must be black
    Bytes frame;
  } cases[] = {
      {"table cut after 2 entries", zadtest::BuildBmp(tableOnly), {{10, 20, 30}, {40, 50, 60}}, {0}},
      {"colours used 2^32-1, table cut after 2", zadtest::BuildBmp(hugeCount),
       {{10, 20, 30}, {40, 50, 60}}, {0}},
      {"OS/2 table cut after 2 entries", zadtest::BuildBmp(os2TableOnly), {{10, 20, 30}, {40, 50, 60}},
       {0}},
      // Bottom-up: the file's first row is the frame's last.
      {"8-bit cut inside the second file row",
       Cut(zadtest::BuildBmp(Spec(40, 3, 3, 8, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, Ramp(2))),
           54 + 8 + 4 + 2),
       Ramp(2), {0, 0, 0, 4, 5, 0, 7, 8, 9}},
      {"24-bit cut inside a pixel",
       Cut(zadtest::BuildBmp(Spec(40, 2, 2, 24, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}})),
           54 + 4),
       {}, {0, 0, 0, 0, 0, 0, 9, 8, 7, 0, 0, 10}},
      {"32-bit cut inside a pixel",
       Cut(zadtest::BuildBmp(Spec(40, 2, 2, 32, {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}})),
           54 + 8 + 2),
       {}, {0, 2, 1, 0, 0, 0, 11, 10, 9, 15, 14, 13}},
      {"top-down, cut after the first row",
       Cut(zadtest::BuildBmp(Spec(40, 2, -2, 8, {{1, 2}, {3, 4}}, Ramp(2))), 54 + 8 + 4), Ramp(2),
       {1, 2, 0, 0}},
      {"pixel offset beyond the file",
       [] {
         BmpSpec s = Spec(40, 2, 1, 8, {{1, 2}}, Ramp(2));
         Bytes bytes = zadtest::BuildBmp(s);
         bytes[10] = 0x00;
         bytes[11] = 0x10;  // 4096
         return bytes;
       }(),
       Ramp(2), {0, 0}},
      {"pixel offset beyond what a seek reaches",
       [] {
         Bytes bytes = zadtest::BuildBmp(Spec(40, 2, 1, 8, {{1, 2}}, Ramp(2)));
         bytes[13] = 0x80;
         return bytes;
       }(),
       Ramp(2), {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = Decode(c.file);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.FrameBytes(), c.frame);
    for (int i = 0; i < 256; ++i) {
      const BmpColour expected = i < static_cast<int>(c.palette.size()) ? c.palette[i] : BmpColour{};
      ASSERT_EQ(d.PaletteEntry(i), expected) << "entry " << i;
    }
    EXPECT_EQ(d.converter->Status(), StatusComplete);
  }
}

// ---- Status and notifications --------------------------------------------------------

struct Heard {
  std::vector<uint16_t> statuses;
  std::vector<uint16_t> ids;
  ImageConverter* converter = nullptr;
};
Heard heard;

void Listen(uint16_t id, uint16_t status, ImageConverter* converter) {
  heard.statuses.push_back(status);
  heard.ids.push_back(id);
  heard.converter = converter;
}

TEST(BmpImageRead, NotifiesAfterHeadersTableAndImage) {
  heard = Heard{};
  BmpConverter converter(7);
  converter.SetNotifyCallback(Listen);
  OpenBmp bmp(zadtest::BuildBmp(Spec(40, 1, 1, 24, {{1, 2, 3}})));
  ASSERT_TRUE(converter.ReadImage(bmp.File(), 0));
  const std::vector<uint16_t> statuses = {0x04, 0x0C, 0x3C};
  EXPECT_EQ(heard.statuses, statuses);
  EXPECT_EQ(heard.ids, std::vector<uint16_t>(3, 7));
  EXPECT_EQ(heard.converter, &converter);
  EXPECT_EQ(converter.InputFile(), &bmp.File());
  EXPECT_EQ(converter.Header().biBitCount, 24);
  EXPECT_EQ(converter.Header().bfOffBits, 54u);
}

// ---- Information read -----------------------------------------------------------------

TEST(BmpInfoRead, ReportsTheHeaderAsStatedAndRewinds) {
  Bytes unknownSize = zadtest::BuildBmp(Spec(40, 3, 2, 8, {{1, 2, 3}, {4, 5, 6}}));
  unknownSize[14] = 64;
  Bytes notBm = zadtest::BuildBmp(Spec(40, 3, 2, 8, {{1, 2, 3}, {4, 5, 6}}));
  notBm[0] = 'P';
  const struct {
    const char* name;
    Bytes file;
    bool understood;
    ImageInfo info;
  } cases[] = {
      {"40-byte 8-bit", zadtest::BuildBmp(Spec(40, 3, 2, 8, {{1, 2, 3}, {4, 5, 6}})), true, {3, 2, 8}},
      {"16-bit stays 16", zadtest::BuildBmp(Spec(40, 1, 1, 16, {{0, 0}})), true, {1, 1, 16}},
      {"top-down: the height as stated", zadtest::BuildBmp(Spec(40, 1, -4, 24, {{1, 2, 3}})), true,
       {1, -4, 24}},
      {"124-byte 32-bit", zadtest::BuildBmp(Spec(124, 300, 200, 32, {})), true, {300, 200, 32}},
      {"OS/2 1-bit", zadtest::BuildBmp(Spec(12, 40000, 3, 1, {})), true, {40000, 3, 1}},
      {"unknown header size", unknownSize, false, {}},
      {"not BM", notBm, false, {}},
      {"short", Cut(zadtest::BuildBmp(Spec(40, 3, 2, 8, {})), 27), false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenBmp bmp(c.file);
    BmpConverter converter(0);
    ImageInfo info;
    EXPECT_EQ(converter.ReadInfo(bmp.File(), &info), c.understood);
    if (c.understood) {
      EXPECT_EQ(info.width, c.info.width);
      EXPECT_EQ(info.height, c.info.height);
      EXPECT_EQ(info.bitsPerPixel, c.info.bitsPerPixel);
    }
    uint8_t head[2] = {};
    ASSERT_EQ(bmp.File().Read(head, 2), 2u) << "back at offset 0";
    EXPECT_EQ(head[0], c.file[0]);
    EXPECT_EQ(head[1], c.file[1]);
    EXPECT_EQ(converter.FrameCount(), 0u);
    EXPECT_EQ(converter.Status(), 0u);
  }
}

TEST(BmpInfoRead, WithoutARecordLeavesTheFileAlone) {
  const Bytes file = zadtest::BuildBmp(Spec(40, 3, 2, 8, {{1, 2, 3}, {4, 5, 6}}));
  OpenBmp bmp(file);
  uint8_t skipped[5];
  ASSERT_EQ(bmp.File().Read(skipped, 5), 5u);
  BmpConverter converter(0);
  EXPECT_FALSE(converter.ReadInfo(bmp.File(), nullptr));
  uint8_t next = 0;
  ASSERT_EQ(bmp.File().Read(&next, 1), 1u);
  EXPECT_EQ(next, file[5]);
}

TEST(BmpInfoRead, DoesNotReplaceTheImageRead) {
  const Bytes file = zadtest::BuildBmp(Spec(40, 2, 1, 8, {{1, 2}}, Ramp(2)));
  OpenBmp bmp(file);
  BmpConverter converter(0);
  ImageInfo info;
  ASSERT_TRUE(converter.ReadInfo(bmp.File(), &info));
  ASSERT_TRUE(converter.ReadImage(bmp.File(), 0));
  const BitmapFrame* frame = converter.GetFrame(0);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->data[0], 1);
  EXPECT_EQ(frame->data[1], 2);
}

}  // namespace
