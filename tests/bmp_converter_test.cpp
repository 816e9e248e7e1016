/*
 * Runs BmpConverter on small bitmap files that are built in memory, written to a temporary folder
 * and opened again. The cases are mostly rows of tables: a BmpSpec describes the file, Decode
 * performs the whole read, and the Decoded it returns gives the frame, the palette and the status
 * to compare. The tests move from frames by depth through bit-field masks, run-length codes and
 * colour tables to refusals, cut files and the read of the headers alone.
 */
#include "decoders/bmp_converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "io/byte_order.h"
#include "support/bmp_writer.h"
#include "support/temp_dir.h"

namespace {

using namespace zad;
using zadtest::BmpColour;
using zadtest::BmpSpec;
using Bytes = std::vector<uint8_t>;

// The bits that a finished image read leaves set. A file cut short inside its table or pixels
// reaches this value as well, while a refused one stays at 0.
constexpr uint32_t StatusComplete =
    StatusHeaderRead | StatusColourTableRead | StatusImageRead | StatusImageComplete;

// A bitmap file on disk, opened the way the conversion run opens its input.
class OpenBmp {
 public:
  // The file has to be on disk before it is opened. A failed open is kept in a flag, so that the
  // test can report it.
  explicit OpenBmp(const Bytes& bytes) {
    path_ = dir_.File("image.bmp");
    zadtest::WriteFileBytes(path_, bytes);
    opened_ = file_.Open(path_.c_str(), ModeRead | ModeBinary);
  }
  ImageFile& File() { return file_; }
  bool Opened() const { return opened_; }

 private:
  // Members are destroyed in reverse order, so file_ goes before dir_ and the folder outlives the
  // open file.
  zadtest::TempDir dir_;
  std::string path_;
  ImageFile file_;
  bool opened_ = false;
};

// What a decode leaves behind. The converter is held by pointer, so a Decoded can be returned by
// value whether or not the converter itself can be moved.
struct Decoded {
  std::unique_ptr<BmpConverter> converter = std::make_unique<BmpConverter>(0);
  bool ok = false;

  const BitmapFrame* Frame() const { return converter->GetFrame(0); }
  // A copy of the frame's bytes, as many as GetFrameSize says. Without a frame it is empty, so a
  // comparison fails instead of reading through a null pointer.
  Bytes FrameBytes() const {
    const BitmapFrame* frame = Frame();
    if (frame == nullptr) return {};
    return Bytes(frame->data.get(), frame->data.get() + converter->GetFrameSize(0));
  }
  // The palette is packed, three bytes an entry with red first, so entry 2 starts at byte 6. i
  // must stay below 256.
  BmpColour PaletteEntry(int i) const {
    const uint8_t* p = converter->SourcePalette() + 3 * i;
    return {p[0], p[1], p[2]};
  }
};

// The file is closed when this returns, so whatever a test looks at afterwards has to come from
// the converter's own memory. A file that did not open is reported, but the read is still tried.
Decoded Decode(const Bytes& bytes) {
  Decoded decoded;
  OpenBmp bmp(bytes);
  EXPECT_TRUE(bmp.Opened());
  decoded.ok = decoded.converter->ReadImage(bmp.File(), static_cast<int32_t>(bytes.size()));
  return decoded;
}

Decoded Decode(const BmpSpec& spec) { return Decode(zadtest::BuildBmp(spec)); }

// Entry i is (i, 255 - i, i / 2): entry 9 is (9, 246, 4), where swapped channels or a wrong index
// would show. Past 255 the casts wrap, and entry 256 becomes (0, 255, 128), which still differs
// from entry 0.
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
  // The count is taken before the next line moves the table away; in the other order it would
  // count a vector already moved from.
  spec.colourUsed = static_cast<uint32_t>(table.size());
  spec.table = std::move(table);
  spec.padByte = 0xEE;  // padding read as pixels would show
  return spec;
}

// Changes the field and leaves the table as it is, so the two can disagree: 0 beside 256 entries,
// or 2^32-1 beside two.
BmpSpec WithColoursUsed(BmpSpec spec, uint32_t used) {
  spec.colourUsed = used;
  return spec;
}

// Left out, masks replaces those of spec by none. That builds a file which declares bit fields and
// has its rows where the masks would be.
BmpSpec WithCompression(BmpSpec spec, uint32_t compression, std::vector<uint32_t> masks = {}) {
  spec.compression = compression;
  spec.masks = std::move(masks);
  return spec;
}

// A file the image read must refuse, and why.
struct Refusal {
  const char* name;
  Bytes file;
  BmpProblem problem;
};

// The words of a problem with the headers of file.
std::string ProblemWords(BmpProblem problem, const Bytes& file) {
  OpenBmp bmp(file);
  BmpHeaders headers;
  // The words can quote figures from the headers, as the message about too many pixels does, so
  // the headers are read again from the same bytes.
  ReadBmpHeaders(bmp.File(), headers);
  return BmpProblemReason(problem, headers);
}

// Refused before the colour table: no frame, no status bit, and the reason why.
template <size_t N>
void ExpectEachRefused(const Refusal (&cases)[N]) {
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = Decode(c.file);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.converter->FrameCount(), 0u);
    EXPECT_EQ(d.converter->GetFrame(0), nullptr);
    EXPECT_EQ(d.converter->Status(), 0u);
    // A table entry left at None would have its message compared with the words for no problem, so
    // the entry itself is checked first.
    ASSERT_NE(c.problem, BmpProblem::None);
    EXPECT_EQ(d.converter->LastRefusal().found, ProblemWords(c.problem, c.file));
  }
}

// ---- Frames by header size and depth -------------------------------------------------

struct FrameCase {
  // One file and what its frame must be. A depth of 15 stands for 16-bit pixels read as 5-5-5, and
  // 24 also covers the layouts that are unpacked into three bytes a pixel.
  const char* name;
  BmpSpec spec;
  int32_t depth;  // the source depth the pixel readers are chosen for
  Bytes frame;    // the expected frame data, top row first
};

// Two tests walk this table, hence a function. The rows of a spec are listed top first, whichever
// order the file stores them in. Frame rows lose the file's padding: 10 pixels of 1 bit take 2
// bytes. In the 4-4-4 case 0x0821 holds 8, 2 and 1, which times 17 give 0x88, 0x22 and 0x11.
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
      {"16-bit, bit fields 4-4-4: red, green, blue bytes at full range",
       WithCompression(Spec(40, 1, 1, 16, {{0x21, 0x08}}), BmpBitFields, {0x0F00, 0x00F0, 0x000F}),
       24, {0x88, 0x22, 0x11}},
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
    const Bytes file = zadtest::BuildBmp(c.spec);
    const Decoded d = Decode(file);
    ASSERT_TRUE(d.ok);
    // The expected offset is taken from bytes 10 to 13 of the file itself, so the converter has to
    // report the field unchanged.
    EXPECT_EQ(d.converter->Header().bfOffBits, zad::ReadLe32(file.data() + 10)) << "the headers as read";
    ASSERT_EQ(d.converter->FrameCount(), 1u);
    const BitmapFrame* frame = d.Frame();
    EXPECT_EQ(frame->width, c.spec.width);
    EXPECT_EQ(frame->height, c.spec.height);
    // 5-5-5 pixels still occupy two bytes, so depth 15 goes with a frame of 16 bits per pixel.
    EXPECT_EQ(frame->bitsPerPixel, c.depth == 15 ? 16 : c.depth);
    EXPECT_EQ(frame->flags, 0);
    EXPECT_EQ(d.converter->CurrentDepth(), c.depth);
    // The row length follows from the expected bytes: the 32-bit case has 18 over 2 rows, so 9 a
    // row although the file spends 12.
    EXPECT_EQ(d.converter->SourceRowBytes(), c.frame.size() / frame->height);
    EXPECT_EQ(d.FrameBytes(), c.frame);
    EXPECT_EQ(d.converter->Status(), StatusComplete);
  }
}

// The same image stored top row first, or with a longer header, decodes to the same
// frame, depth and source palette.
TEST(BmpImageRead, TopDownRowsAndLongerHeadersGiveTheSameFrame) {
  for (const FrameCase& c : FrameCases()) {
    // The OS/2 cases stay out, since the variants below are all built on the 40-byte header or its
    // longer forms.
    if (c.spec.headerSize != 40) continue;
    // Without masks of its own a bit-field file's longer header would hold the filler
    // as masks.
    const bool longerHeaders = c.spec.compression != BmpBitFields || !c.spec.masks.empty();
    // The bottom-up file with the 40-byte header is the yardstick; the test above holds it against
    // fixed bytes.
    const Decoded plain = Decode(c.spec);
    ASSERT_TRUE(plain.ok) << c.name;
    BmpSpec topDown = c.spec;
    // A negative height marks a file stored top row first. The spec's rows stay as they are, so
    // the picture is the same.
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
      // For the bit-field case without masks this leaves just the top-down variant with the
      // 40-byte header.
      if (!longerHeaders && v.spec.headerSize != 40) continue;
      SCOPED_TRACE(std::string(c.name) + ", " + v.variant);
      const Decoded d = Decode(v.spec);
      ASSERT_TRUE(d.ok);
      EXPECT_EQ(d.Frame()->width, plain.Frame()->width);
      EXPECT_EQ(d.Frame()->height, plain.Frame()->height);
      EXPECT_EQ(d.Frame()->bitsPerPixel, plain.Frame()->bitsPerPixel);
      EXPECT_EQ(d.converter->CurrentDepth(), plain.converter->CurrentDepth());
      EXPECT_EQ(d.FrameBytes(), plain.FrameBytes());
      EXPECT_EQ(d.converter->SourcePaletteCount(), plain.converter->SourcePaletteCount());
      // All 768 bytes are compared, that is 256 entries of three, so the entries beyond the file's
      // table have to agree as well.
      EXPECT_EQ(Bytes(d.converter->SourcePalette(), d.converter->SourcePalette() + 768),
                Bytes(plain.converter->SourcePalette(), plain.converter->SourcePalette() + 768));
    }
  }
}

// ---- Colours through the source readers -------------------------------------------

TEST(BmpImageRead, PixelsReadBackAsTheFileMeantThem) {
  // No channel of either entry is 0, so a pixel that wrongly reads black cannot pass for one of
  // them.
  const std::vector<BmpColour> two = {{10, 20, 30}, {200, 100, 50}};
  // The bytes 0x21, 0x08 make the pixel 0x0821. Under 5-5-5 it holds 2, 1, 1 and reads (16, 8, 8);
  // under 5-6-5 it holds 1, 1, 1 and reads (8, 4, 8). One value thus tells the two layouts apart.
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
    // The frame begins with the top row, so its data pointer serves as the row and x counts
    // pixels, not bytes.
    d.converter->ReadColour(d.Frame()->data.get(), c.x, colour);
    EXPECT_EQ((BmpColour{static_cast<uint8_t>(colour.red), static_cast<uint8_t>(colour.green),
                         static_cast<uint8_t>(colour.blue)}),
              c.colour);
    ColourRecord first;
    d.converter->ReadColour(d.Frame()->data.get(), 0, first);
    // The colour the converter reports for the first pixel must be the one its reader finds at x 0
    // of the top row, in each of these layouts.
    const ColourRecord reported = d.converter->FirstPixelColour();
    EXPECT_EQ(reported.red, first.red);
    EXPECT_EQ(reported.green, first.green);
    EXPECT_EQ(reported.blue, first.blue);
  }
}

TEST(BmpImageRead, FirstPixelColourWithoutAFrameIsZero) {
  BmpSpec spec = Spec(40, 1, 1, 24, {{0x30, 0x20, 0x10}});
  // Run-length 8 does not go with 24 bits, so this file is refused. The test then covers a
  // converter after a failed read as well as one that has read nothing.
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

// ---- Bit-field masks ------------------------------------------------------------------

Bytes Pixels16(std::initializer_list<uint16_t> pixels) {
  // Writes the pixels low byte first, as a BMP stores them: 0x0821 becomes 0x21, 0x08.
  Bytes bytes;
  for (uint16_t p : pixels) bytes.insert(bytes.end(), {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8)});
  return bytes;
}

// The same for four bytes: 0xFF102030 becomes 0x30, 0x20, 0x10, 0xFF.
Bytes Pixels32(std::initializer_list<uint32_t> pixels) {
  Bytes bytes;
  for (uint32_t p : pixels) {
    bytes.insert(bytes.end(), {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p >> 16),
                               static_cast<uint8_t>(p >> 24)});
  }
  return bytes;
}

// A one-row bit-field file of two pixels.
BmpSpec Masked(uint32_t headerSize, uint16_t bitCount, uint32_t compression, std::vector<uint32_t> masks, Bytes row) {
  return WithCompression(Spec(headerSize, 2, 1, bitCount, {std::move(row)}), compression, std::move(masks));
}

// y counts from the top, and rows lie SourceRowBytes apart. The frame must exist, because its
// pointer is used unchecked; callers assert ok first.
BmpColour ColourAt(const Decoded& d, uint32_t x, uint32_t y = 0) {
  ColourRecord colour;
  d.converter->ReadColour(d.Frame()->data.get() + y * d.converter->SourceRowBytes(), x, colour);
  return {static_cast<uint8_t>(colour.red), static_cast<uint8_t>(colour.green), static_cast<uint8_t>(colour.blue)};
}

// Each channel is the bits under its mask: n < 8 of them read as v x 255 / (2^n - 1),
// rounded, but under the two 16-bit layouts 5-5-5 and 5-6-5, shifted up without filling
// their low bits (as stored bitmaps depend on); 8 or more cut to their top 8. The
// expected colours are worked out by hand from the pixel values.
TEST(BmpBitFields, EachMaskLayoutReadsItsChannels) {
  // For 2-3-1 the pixel 0x0025 is 100101 in binary: red 10 is 2 of 3 and gives 170, green 010 is 2
  // of 7 and gives 73 (72.86 rounded), blue 1 of 1 gives 255. In 10-10-10 the pixel 0x3FF800FF has
  // green 512, which loses its low two bits and reads 128, and blue 255, which reads 63.
  const struct {
    const char* name;
    BmpSpec spec;
    int32_t depth;  // the common layouts keep readers of their own
    BmpColour first;
    BmpColour second;
  } cases[] = {
      {"16-bit 5-5-5 after a 40-byte header: shifted",
       Masked(40, 16, BmpBitFields, {0x7C00, 0x03E0, 0x001F}, Pixels16({0x7FFF, 0x0421})), 15, {248, 248, 248},
       {8, 8, 8}},
      {"16-bit 5-6-5: shifted", Masked(40, 16, BmpBitFields, {0xF800, 0x07E0, 0x001F}, Pixels16({0xFFFF, 0x0821})),
       16, {248, 252, 248}, {8, 4, 8}},
      {"32-bit pixels under the 5-6-5 masks: shifted as well",
       Masked(40, 32, BmpBitFields, {0xF800, 0x07E0, 0x001F}, Pixels32({0xFFFFFFFF, 0x00000821})), 24,
       {248, 252, 248}, {8, 4, 8}},
      {"16-bit 1-1-1: 0 or 255", Masked(40, 16, BmpBitFields, {0x0004, 0x0002, 0x0001}, Pixels16({0x0007, 0x0005})),
       24, {255, 255, 255}, {255, 0, 255}},
      {"16-bit 2-3-1: 2 of 3, 2 of 7, 1 of 1",
       Masked(40, 16, BmpBitFields, {0x0030, 0x000E, 0x0001}, Pixels16({0x0025, 0x003F})), 24, {170, 73, 255},
       {255, 255, 255}},
      {"16-bit 4-4-4-4, alpha bit fields after a 40-byte header: 8 of 15 is 136",
       Masked(40, 16, BmpAlphaBitFields, {0x0F00, 0x00F0, 0x000F, 0xF000}, Pixels16({0xF8A5, 0x0FFF})), 24,
       {136, 170, 85}, {255, 255, 255}},
      {"16-bit 4-4-4-4 in a 108-byte header",
       Masked(108, 16, BmpBitFields, {0x0F00, 0x00F0, 0x000F, 0xF000}, Pixels16({0xF8A5, 0x0FFF})), 24,
       {136, 170, 85}, {255, 255, 255}},
      {"16-bit 5-5-5 above an unused low bit: not the shifted layout",
       Masked(40, 16, BmpBitFields, {0xF800, 0x07C0, 0x003E}, Pixels16({0xFFFE, 0x0842})), 24, {255, 255, 255},
       {8, 8, 8}},
      {"16-bit, empty red mask: red 0, green 6 bits",
       Masked(40, 16, BmpBitFields, {0, 0x07E0, 0x001F}, Pixels16({0xFFFF, 0x0821})), 24, {0, 255, 255}, {0, 4, 8}},
      {"32-bit 6-6-6: 32 of 63 is 130",
       Masked(40, 32, BmpBitFields, {0x0003F000, 0x00000FC0, 0x0000003F}, Pixels32({0x0003FFFF, 0x00020041})), 24,
       {255, 255, 255}, {130, 4, 4}},
      {"16-bit, alpha mask sharing red's bits: no part",
       Masked(124, 16, BmpBitFields, {0x0F00, 0x00F0, 0x000F, 0x0F00}, Pixels16({0xF8A5, 0x0FFF})), 24,
       {136, 170, 85}, {255, 255, 255}},
      {"16-bit, all masks empty: 5-6-5 as without masks",
       Masked(40, 16, BmpBitFields, {0, 0, 0}, Pixels16({0xFFFF, 0x0821})), 16, {248, 252, 248}, {8, 4, 8}},
      {"32-bit blue, green, red, reserved",
       Masked(40, 32, BmpBitFields, {0x00FF0000, 0x0000FF00, 0x000000FF}, Pixels32({0xFF102030, 0x00405060})), 24,
       {0x10, 0x20, 0x30}, {0x40, 0x50, 0x60}},
      {"32-bit reordered: red in the low byte",
       Masked(40, 32, BmpBitFields, {0x000000FF, 0x0000FF00, 0x00FF0000}, Pixels32({0x40302010, 0x00060504})), 24,
       {0x10, 0x20, 0x30}, {4, 5, 6}},
      {"32-bit reserved first",
       Masked(40, 32, BmpBitFields, {0xFF000000, 0x00FF0000, 0x0000FF00}, Pixels32({0x102030AA, 0x04050600})), 24,
       {0x10, 0x20, 0x30}, {4, 5, 6}},
      {"32-bit 10-10-10: the top 8 bits", Masked(40, 32, BmpBitFields, {0x3FF00000, 0x000FFC00, 0x000003FF}, Pixels32({0x3FF800FF, 0x004FF003})),
       24, {255, 128, 63}, {1, 255, 0}},
      {"32-bit 10-10-10 in a 124-byte header with alpha bit fields",
       Masked(124, 32, BmpAlphaBitFields, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
              Pixels32({0xFFF800FF, 0x004FF003})),
       24, {255, 128, 63}, {1, 255, 0}},
      {"32-bit, one channel of all 32 bits", Masked(40, 32, BmpBitFields, {0xFFFFFFFF, 0, 0}, Pixels32({0xAB000000, 0x00FFFFFF})),
       24, {0xAB, 0, 0}, {0, 0, 0}},
      {"32-bit, all masks empty: as without masks", Masked(40, 32, BmpBitFields, {0, 0, 0}, Pixels32({0xFF102030, 0})), 24,
       {0x10, 0x20, 0x30}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With a single row both signs describe the same picture, so one set of colours checks the
    // masks for either row order.
    for (int32_t height : {1, -1}) {
      BmpSpec spec = c.spec;
      spec.height = height;
      const Decoded d = Decode(spec);
      ASSERT_TRUE(d.ok);
      EXPECT_EQ(d.converter->CurrentDepth(), c.depth);
      EXPECT_EQ(ColourAt(d, 0), c.first);
      EXPECT_EQ(ColourAt(d, 1), c.second);
    }
  }
}

TEST(BmpBitFields, MasksThatAreNotOneRunOrShareBitsAreRefused) {
  // 0xF00F has set bits at both ends with a gap between them, so it is two runs. 0xFC00 and 0x07E0
  // both contain the bit 0x0400, so they overlap. The pixel values play no part, as the masks
  // alone decide.
  const Refusal cases[] = {
      {"16-bit red in two runs",
       zadtest::BuildBmp(Masked(40, 16, BmpBitFields, {0xF00F, 0x0F00, 0x00F0}, Pixels16({1, 2}))),
       BmpProblem::MaskNotOneRun},
      {"32-bit green in two runs, 108-byte header",
       zadtest::BuildBmp(Masked(108, 32, BmpBitFields, {0xFF000000, 0x00FF00FF, 0x0000FF00}, Pixels32({1, 2}))),
       BmpProblem::MaskNotOneRun},
      {"16-bit red and green sharing a bit",
       zadtest::BuildBmp(Masked(40, 16, BmpBitFields, {0xFC00, 0x07E0, 0x001F}, Pixels16({1, 2}))),
       BmpProblem::MasksOverlap},
      {"32-bit blue inside red, alpha bit fields",
       zadtest::BuildBmp(Masked(40, 32, BmpAlphaBitFields, {0x00FFFF00, 0x000000FF, 0x0000FF00, 0}, Pixels32({1, 2}))),
       BmpProblem::MasksOverlap},
  };
  ExpectEachRefused(cases);
}

// ---- Run-length encoded pixels ---------------------------------------------------------

namespace rle = zadtest::rle;

// Compression 1 goes with 8-bit codes and 2 with 4-bit ones, so bitCount must be one of these. No
// rows are given, because the codes stand in their place. The ramp of 16 entries is where the
// palette count of 16 checked below comes from.
BmpSpec RunLength(uint16_t bitCount, int32_t width, int32_t height, Bytes codes) {
  BmpSpec spec = Spec(40, width, height, bitCount, {}, Ramp(16));
  spec.compression = bitCount == 8 ? 1 : 2;
  spec.codes = std::move(codes);
  return spec;
}

TEST(BmpRunLength, EachCodeFillsTheFrameAsItSays) {
  using rle::Absolute;
  using rle::Codes;
  using rle::Delta;
  using rle::EndOfBitmap;
  using rle::EndOfLine;
  using rle::Run;
  // In the RLE8 delta case Run(1, 1) fills column 0 of the bottom row, and Delta(2, 1) goes on
  // from column 1 to column 3 of the row above, where the 2 lands. With the top row first that is
  // byte 7 of the frame. Cut data follows the same rule: pixels that no code reached are 0.
  const struct {
    const char* name;
    BmpSpec spec;
    // At 4 bits a row of 5 pixels takes 3 bytes and the last low nibble stays 0, so a run of 5
    // with 0x12 gives 0x12, 0x12, 0x10.
    Bytes frame;  // top row first; the file's first row is the bottom one
  } cases[] = {
      {"RLE8 encoded runs and ends of line",
       RunLength(8, 4, 3, Codes({Run(4, 1), EndOfLine(), Run(2, 2), Run(2, 3), EndOfLine(), Run(4, 4), EndOfLine(),
                                 EndOfBitmap()})),
       {4, 4, 4, 4, 2, 2, 3, 3, 1, 1, 1, 1}},
      {"RLE8 absolute run of an odd count, padded",
       RunLength(8, 4, 3, Codes({Absolute(3, {5, 6, 7}), Run(1, 8), EndOfBitmap()})),
       {0, 0, 0, 0, 0, 0, 0, 0, 5, 6, 7, 8}},
      {"RLE8 delta: the pixels it skips are 0",
       RunLength(8, 4, 3, Codes({Run(1, 1), Delta(2, 1), Run(1, 2), EndOfBitmap()})),
       {0, 0, 0, 0, 0, 0, 0, 2, 1, 0, 0, 0}},
      {"RLE8 early ends of line", RunLength(8, 4, 3, Codes({Run(2, 1), EndOfLine(), Run(1, 2), EndOfLine(), Run(4, 3)})),
       {3, 3, 3, 3, 2, 0, 0, 0, 1, 1, 0, 0}},
      {"RLE8 early end of bitmap: later codes play no part",
       RunLength(8, 4, 3, Codes({Run(4, 1), EndOfLine(), Run(1, 2), EndOfBitmap(), Run(4, 9)})),
       {0, 0, 0, 0, 2, 0, 0, 0, 1, 1, 1, 1}},
      {"RLE8 data cut inside an absolute run", RunLength(8, 4, 3, Codes({Run(4, 1), EndOfLine(), {0, 4, 5, 6}})),
       {0, 0, 0, 0, 5, 6, 0, 0, 1, 1, 1, 1}},
      {"RLE8 data cut inside a delta", RunLength(8, 4, 3, Codes({Run(4, 1), {0, 2, 1}})),
       {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}},
      {"RLE8 data cut after a run's count", RunLength(8, 4, 3, Codes({Run(4, 1), {3}})),
       {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}},
      {"RLE8 runs past the end of a row are cut there",
       RunLength(8, 4, 3, Codes({Run(6, 1), Run(2, 2), EndOfLine(), Run(1, 3)})),
       {0, 0, 0, 0, 3, 0, 0, 0, 1, 1, 1, 1}},
      {"RLE8 absolute run past the end of a row",
       RunLength(8, 4, 3, Codes({Absolute(5, {1, 2, 3, 4, 5}), EndOfLine(), Run(1, 6)})),
       {0, 0, 0, 0, 6, 0, 0, 0, 1, 2, 3, 4}},
      {"RLE8 delta beyond the end of a row",
       RunLength(8, 4, 3, Codes({Run(1, 1), Delta(200, 0), Run(2, 2), EndOfLine(), Run(1, 3)})),
       {0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0}},
      {"RLE8 codes past the last row end the image",
       RunLength(8, 4, 3, Codes({Run(4, 1), EndOfLine(), Run(4, 2), EndOfLine(), Run(4, 3), EndOfLine(), Run(4, 9)})),
       {3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1}},
      {"RLE8 delta past the last row ends the image", RunLength(8, 4, 3, Codes({Run(4, 1), Delta(0, 5), Run(4, 9)})),
       {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}},
      {"RLE4 encoded runs alternate the two nibbles",
       RunLength(4, 5, 2, Codes({Run(5, 0x12), EndOfLine(), Run(3, 0x34), Run(2, 0x56)})),
       {0x34, 0x35, 0x60, 0x12, 0x12, 0x10}},
      {"RLE4 absolute runs of an even and an odd count, padded",
       RunLength(4, 5, 2, Codes({Absolute(3, {0x78, 0x90}), Run(2, 0xAB), EndOfLine(), Absolute(5, {0x12, 0x34, 0x50})})),
       {0x12, 0x34, 0x50, 0x78, 0x9A, 0xB0}},
      {"RLE4 delta", RunLength(4, 5, 2, Codes({Run(1, 0x10), Delta(3, 0), Run(1, 0x20)})),
       {0, 0, 0, 0x10, 0x00, 0x20}},
      {"RLE4 run past the end of a row", RunLength(4, 5, 2, Codes({Run(7, 0x12), EndOfLine(), Run(1, 0x30)})),
       {0x30, 0, 0, 0x12, 0x12, 0x10}},
      {"RLE4 data cut inside an absolute run", RunLength(4, 5, 2, Codes({{0, 5, 0x12}})), {0, 0, 0, 0x12, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = Decode(c.spec);
    // Codes that run past a row, or that the file cuts off, still count as a successful read; they
    // shorten what is drawn and do not refuse the file.
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.converter->CurrentDepth(), c.spec.bitCount);
    // The frame keeps the depth of the codes, so decoded 4-bit pixels stay packed two to a byte.
    EXPECT_EQ(d.Frame()->bitsPerPixel, c.spec.bitCount);
    EXPECT_EQ(d.FrameBytes(), c.frame);
    EXPECT_EQ(d.converter->SourcePaletteCount(), 16);
    EXPECT_EQ(d.converter->Status(), StatusComplete);
  }
}

// The decoded indices are read through the palette as an uncompressed file's are.
TEST(BmpRunLength, DecodesToTheFrameOfItsUncompressedTwin) {
  const BmpSpec encoded =
      RunLength(8, 5, 2, rle::Codes({rle::Run(2, 7), rle::Absolute(3, {1, 2, 3}), rle::EndOfLine(), rle::Run(5, 15)}));
  // These rows are listed top first, so the run of 15, which the codes give second, stands first
  // here.
  const BmpSpec plain = Spec(40, 5, 2, 8, {{15, 15, 15, 15, 15}, {7, 7, 1, 2, 3}}, Ramp(16));
  const Decoded a = Decode(encoded);
  const Decoded b = Decode(plain);
  ASSERT_TRUE(a.ok);
  ASSERT_TRUE(b.ok);
  EXPECT_EQ(a.FrameBytes(), b.FrameBytes());
  EXPECT_EQ(a.converter->CurrentDepth(), b.converter->CurrentDepth());
  // Row 1 is the bottom one, the row with several different indices; the top row is 15 throughout.
  for (uint32_t x = 0; x < 5; ++x) EXPECT_EQ(ColourAt(a, x, 1), ColourAt(b, x, 1)) << x;
}

// Codes that consume input but write nothing still end with the file.
TEST(BmpRunLength, EndlessSeemingCodesEndWithTheFile) {
  // Neither kind of step gets anywhere for long. The deltas move by nothing, and the runs fill the
  // row of 4096 with the 17th, as 16 x 255 = 4080; the later ones fall past its end. Only running
  // out of input stops the decoding.
  Bytes codes;
  for (int i = 0; i < 100000; ++i) {
    const Bytes step = i % 2 == 0 ? rle::Delta(0, 0) : rle::Run(0xFF, 1);
    codes.insert(codes.end(), step.begin(), step.end());
  }
  const Decoded d = Decode(RunLength(8, 4096, 4096, codes));
  ASSERT_TRUE(d.ok);
  const Bytes frame = d.FrameBytes();
  // The size is asserted, not just expected, because the last line indexes by it.
  ASSERT_EQ(frame.size(), 4096u * 4096u);
  // 50000 runs of 255 along the bottom row: cut at its end, nothing above it.
  EXPECT_EQ(std::count(frame.begin(), frame.end(), 1), 4096);
  // The last byte of the frame is the right end of the bottom row. Together with the count it
  // shows that the runs were cut at the row's end and did not wrap into another row.
  EXPECT_EQ(frame[frame.size() - 1], 1);
}

// ---- Colour tables --------------------------------------------------------------------

struct TableCase {
  // The count and the entries are checked separately, as the converter keeps a palette of 256
  // entries however few of them the file supplies.
  const char* name;
  BmpSpec spec;
  int32_t count;                    // the source palette count
  std::vector<BmpColour> expected;  // the first entries; every later one is black
};

TEST(BmpImageRead, ColourTablesFillTheSourcePalette) {
  // Pure red and pure blue, so a table read in the wrong channel order would show at once.
  const std::vector<BmpColour> red_blue = {{255, 0, 0}, {0, 0, 255}};
  std::vector<BmpColour> first256 = Ramp(300);
  first256.resize(256);
  // A stated count of 0 means the full table of the depth, 2 entries at 1 bit and 256 at 8. The
  // OS/2 header has no such field, so its 16 entries follow from the 4 bits. At 24 bits the pixels
  // do not need a table, and a count of 0 means there is none.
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
    // The loop goes on past the count, so that unused entries are shown to be black and not merely
    // left alone.
    for (int i = 0; i < 256; ++i) {
      const BmpColour expected = i < static_cast<int>(c.expected.size()) ? c.expected[i] : BmpColour{};
      ASSERT_EQ(d.PaletteEntry(i), expected) << "entry " << i;
    }
    // The pixels still come from where the file says they start.
    ASSERT_EQ(d.FrameBytes().size(), zadtest::BmpRowBytes(1, c.spec.bitCount == 32 ? 24 : c.spec.bitCount));
    // The file stores 24-bit pixels blue first and the frame holds them red first, so the frame's
    // first byte is the third of the file's row: 3 for the row 1, 2, 3. At the palette depths the
    // bytes are the same. A table skipped by the wrong length would put a table byte here.
    EXPECT_EQ(d.FrameBytes()[0], c.spec.bitCount == 24 ? c.spec.rows[0][2] : c.spec.rows[0][0]);
  }
}

// ---- Refusals -------------------------------------------------------------------------

Bytes BuildWith(BmpSpec spec, void (*change)(BmpSpec&)) {
  // spec is a copy, so each case starts again from the same base. The lambdas in the table capture
  // nothing and therefore convert to this plain function pointer.
  change(spec);
  return zadtest::BuildBmp(spec);
}

TEST(BmpImageRead, RefusesWhatItCannotDecodeWithoutFrameOrStatus) {
  const BmpSpec base = Spec(40, 2, 2, 8, {{1, 2}, {3, 4}}, Ramp(4));
  Bytes notBm = zadtest::BuildBmp(base);
  notBm[0] = 'X';
  Bytes headerSize64 = zadtest::BuildBmp(base);
  // Byte 14 follows the 14-byte file header and is the low byte of the header size. Changing it in
  // the finished file leaves everything else laid out for 40 bytes, so the size alone is at fault.
  headerSize64[14] = 64;
  using P = BmpProblem;
  // The limits are tried from both sides of zero. 65536 is the first value that 16 bits cannot
  // hold. INT32_MIN is there because its negation does not fit in an int32_t, which a plain change
  // of sign for a top-down file would trip over.
  const Refusal cases[] = {
      {"not BM", notBm, P::NoSignature},
      {"header size 64", headerSize64, P::HeaderSize},
      {"bit count 0", BuildWith(base, [](BmpSpec& s) { s.bitCount = 0; }), P::BitCount},
      {"bit count 3", BuildWith(base, [](BmpSpec& s) { s.bitCount = 3; }), P::BitCount},
      {"bit count 15", BuildWith(base, [](BmpSpec& s) { s.bitCount = 15; }), P::BitCount},
      {"bit count 48", BuildWith(base, [](BmpSpec& s) { s.bitCount = 48; }), P::BitCount},
      {"OS/2 bit count 5", BuildWith(base, [](BmpSpec& s) { s.headerSize = 12; s.bitCount = 5; }), P::BitCount},
      {"run-length 8 at 4 bits", BuildWith(base, [](BmpSpec& s) { s.bitCount = 4; s.compression = 1; }),
       P::RunLengthBitCount},
      {"run-length 4 at 8 bits", BuildWith(base, [](BmpSpec& s) { s.compression = 2; }), P::RunLengthBitCount},
      {"run-length 8 at 24 bits", BuildWith(base, [](BmpSpec& s) { s.bitCount = 24; s.compression = 1; }),
       P::RunLengthBitCount},
      {"run-length 8 top-down", BuildWith(base, [](BmpSpec& s) { s.height = -2; s.compression = 1; }),
       P::RunLengthTopDown},
      {"run-length 4 top-down", BuildWith(base, [](BmpSpec& s) { s.bitCount = 4; s.height = -2; s.compression = 2; }),
       P::RunLengthTopDown},
      {"compression 4", BuildWith(base, [](BmpSpec& s) { s.compression = 4; }), P::Compression},
      {"compression 5", BuildWith(base, [](BmpSpec& s) { s.bitCount = 32; s.compression = 5; }), P::Compression},
      {"compression 11", BuildWith(base, [](BmpSpec& s) { s.compression = 11; }), P::Compression},
      {"width 0", BuildWith(base, [](BmpSpec& s) { s.width = 0; }), P::NoPixels},
      {"width -2", BuildWith(base, [](BmpSpec& s) { s.width = -2; }), P::NoPixels},
      {"width 65536", BuildWith(base, [](BmpSpec& s) { s.width = 65536; }), P::DimensionsTooLarge},
      {"height 0", BuildWith(base, [](BmpSpec& s) { s.height = 0; }), P::NoPixels},
      {"height 65536", BuildWith(base, [](BmpSpec& s) { s.height = 65536; }), P::DimensionsTooLarge},
      {"height -65536", BuildWith(base, [](BmpSpec& s) { s.height = -65536; }), P::DimensionsTooLarge},
      {"height INT32_MIN", BuildWith(base, [](BmpSpec& s) { s.height = INT32_MIN; }), P::DimensionsTooLarge},
      {"OS/2 width 0", BuildWith(base, [](BmpSpec& s) { s.headerSize = 12; s.width = 0; }), P::NoPixels},
  };
  ExpectEachRefused(cases);
}

// The pixel bound counts the rows of a top-down file as those of a bottom-up one, and an
// image beyond it is the BMP's own problem too, in its words. (What every decoder does
// at the bound: tests/decoder_protocol_test.cpp.)
TEST(BmpImageRead, ThePixelBoundCountsTheRowsOfEitherOrder) {
  // 32768 x 8192 is 2^15 x 2^13 = 2^28 pixels, exactly the bound, which is still accepted. At 1
  // bit a pixel the frame takes 32 MiB.
  const Decoded atTheBound = Decode(zadtest::BmpClaiming(32768, -8192, 1));
  EXPECT_TRUE(atTheBound.ok);
  EXPECT_FALSE(atTheBound.converter->OverLimit());
  // 65535 × 65535 pixels of 3 bytes: far beyond the bound, and a 32-bit data size.
  const Decoded beyond = Decode(zadtest::BmpClaiming(65535, -65535, 24));
  EXPECT_FALSE(beyond.ok);
  // OverLimit sets this refusal apart from the others: it was false for the image at the bound.
  EXPECT_TRUE(beyond.converter->OverLimit());
  EXPECT_EQ(beyond.converter->LastRefusal().found,
            "unsupported: 65535 x 65535 pixels; a splash bitmap has at most 2^28 pixels");
}

// ---- Short files ----------------------------------------------------------------------

Bytes Cut(Bytes bytes, size_t length) {
  // length has to be below the size, since resize would otherwise lengthen the file with zeros.
  bytes.resize(length);
  return bytes;
}

TEST(BmpImageRead, FilesTooShortForTheirHeadersAreRefused) {
  const Bytes v3 = zadtest::BuildBmp(Spec(40, 1, 1, 24, {{1, 2, 3}}));
  const Bytes v5 = zadtest::BuildBmp(Spec(124, 1, 1, 24, {{1, 2, 3}}));
  const Bytes os2 = zadtest::BuildBmp(Spec(12, 1, 1, 24, {{1, 2, 3}}));
  // The cuts are measured from the 14 bytes of the file header: 14 + 39 = 53 bytes lack just the
  // last one of a 40-byte header. An empty file has no signature to find and is reported as such,
  // while one of 10 bytes has the signature and counts as cut.
  const Refusal cases[] = {
      {"empty", {}, BmpProblem::NoSignature},
      {"inside the file header", Cut(v3, 10), BmpProblem::HeaderCut},
      {"file header only", Cut(v3, 14), BmpProblem::HeaderCut},
      {"inside a 40-byte header", Cut(v3, 14 + 39), BmpProblem::HeaderCut},
      {"inside a 124-byte header", Cut(v5, 14 + 100), BmpProblem::HeaderCut},
      {"inside a 12-byte header", Cut(os2, 14 + 11), BmpProblem::HeaderCut},
  };
  ExpectEachRefused(cases);
}

TEST(BmpImageRead, WhatAShortFileDoesNotSupplyStaysBlack) {
  // 2 of 256 entries
  BmpSpec tableOnly = WithColoursUsed(Spec(40, 1, 1, 8, {}, {{10, 20, 30}, {40, 50, 60}}), 0);
  // A count this large must not decide how much is read or reserved. The file supplies two
  // entries, and the result has to equal that of the count 0 above.
  BmpSpec hugeCount = WithColoursUsed(tableOnly, 0xFFFFFFFF);
  BmpSpec os2TableOnly = Spec(12, 1, 1, 8, {}, {{10, 20, 30}, {40, 50, 60}});
  // The cut lengths add up the file's pieces: 54 bytes of headers, 4 for each table entry, then
  // rows padded to 4 bytes. So 54 + 8 + 4 + 2 keeps the first stored row and two pixels of the
  // second, which gives 7, 8, 9 at the bottom of the frame and 4, 5, 0 above it. In the masked
  // case 66 is 54 plus three masks of 4 bytes.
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
      {"16-bit masked 4-4-4, cut inside the second file row",
       Cut(zadtest::BuildBmp(WithCompression(Spec(40, 2, 2, 16, {{0x21, 0x08, 0x32, 0x09}, {0x43, 0x0A, 0x54, 0x0B}}),
                                             BmpBitFields, {0x0F00, 0x00F0, 0x000F})),
           66 + 4 + 2),
       {}, {0x88, 0x22, 0x11, 0, 0, 0, 0xAA, 0x44, 0x33, 0xBB, 0x55, 0x44}},
      {"top-down, cut after the first row",
       Cut(zadtest::BuildBmp(Spec(40, 2, -2, 8, {{1, 2}, {3, 4}}, Ramp(2))), 54 + 8 + 4), Ramp(2),
       {1, 2, 0, 0}},
      {"pixel offset beyond the file",
       [] {
         BmpSpec s = Spec(40, 2, 1, 8, {{1, 2}}, Ramp(2));
         Bytes bytes = zadtest::BuildBmp(s);
         bytes[10] = 0x00;
         // Bytes 10 to 13 hold the offset of the pixels, low byte first, so 0x00 and 0x10 point to
         // 0x1000, far past the end of this small file.
         bytes[11] = 0x10;  // 4096
         return bytes;
       }(),
       Ramp(2), {0, 0}},
      {"pixel offset beyond what a seek reaches",
       [] {
         Bytes bytes = zadtest::BuildBmp(Spec(40, 2, 1, 8, {{1, 2}}, Ramp(2)));
         // Sets the top bit of the 32-bit offset, which makes it at least 2^31 and negative if
         // taken as a signed value.
         bytes[13] = 0x80;
         return bytes;
       }(),
       Ramp(2), {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = Decode(c.file);
    // Headers that are whole are enough for success; a missing table or missing pixels do not
    // refuse the file.
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.FrameBytes(), c.frame);
    for (int i = 0; i < 256; ++i) {
      // The entries that the file did supply must survive the cut; those after them are expected
      // black.
      const BmpColour expected = i < static_cast<int>(c.palette.size()) ? c.palette[i] : BmpColour{};
      ASSERT_EQ(d.PaletteEntry(i), expected) << "entry " << i;
    }
    // The image counts as complete though rows are missing, so the status does not tell a short
    // file from a whole one.
    EXPECT_EQ(d.converter->Status(), StatusComplete);
  }
}

// ---- Information read -----------------------------------------------------------------

TEST(BmpInfoRead, ReportsTheHeaderAsStatedAndRewinds) {
  Bytes unknownSize = zadtest::BuildBmp(Spec(40, 3, 2, 8, {{1, 2, 3}, {4, 5, 6}}));
  // The same change of the header size as in the refusals: 64 is not a size that the converter
  // knows.
  unknownSize[14] = 64;
  Bytes notBm = zadtest::BuildBmp(Spec(40, 3, 2, 8, {{1, 2, 3}, {4, 5, 6}}));
  notBm[0] = 'P';
  // The cases with no rows show that this read needs the headers alone. The short file of 27 bytes
  // stops 13 bytes into its 40-byte header.
  const struct {
    const char* name;
    Bytes file;
    bool understood;
    // Width, height and bits per pixel as the file states them, so a top-down height keeps its
    // sign. Where the file is not understood this stays empty and is not compared.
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
    // Reading the first two bytes shows where the file now stands. The position has to be back at
    // 0 after a failure too, so that the same open file can be read again from its start.
    uint8_t head[2] = {};
    ASSERT_EQ(bmp.File().Read(head, 2), 2u) << "back at offset 0";
    EXPECT_EQ(head[0], c.file[0]);
    EXPECT_EQ(head[1], c.file[1]);
    // Asking for information leaves the converter as it was, with no frame and no status bit,
    // whether or not the file was understood.
    EXPECT_EQ(converter.FrameCount(), 0u);
    EXPECT_EQ(converter.Status(), 0u);
  }
}

}  // namespace
