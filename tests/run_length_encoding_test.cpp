#include "convert/run_length_encoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/conversion_parts.h"

namespace zad {
namespace {

using Bytes = std::vector<uint8_t>;
using Values = std::vector<uint32_t>;

Values Repeat(uint32_t value, size_t n) { return Values(n, value); }

Values Counting(size_t n) {
  Values values(n);
  for (size_t i = 0; i < n; ++i) values[i] = static_cast<uint32_t>(i);
  return values;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Encodes into a buffer with guard bytes behind the measured size, so that a write past
// the end shows up as a changed guard.
Bytes Encode(int32_t depth, const Values& values) {
  const uint32_t measured = EncodeValues(nullptr, depth, values.data(), static_cast<uint32_t>(values.size()));
  Bytes buffer(measured + 16, 0xEE);
  const uint32_t written =
      EncodeValues(buffer.data(), depth, values.data(), static_cast<uint32_t>(values.size()));
  EXPECT_EQ(written, measured) << "measuring and encoding disagree";
  for (size_t i = measured; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xEE) << "wrote past the end";
  buffer.resize(measured);
  return buffer;
}

struct EncodingCase {
  std::string name;
  int32_t depth;
  Values values;
  Bytes expected;
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class PacketEncoding : public testing::TestWithParam<EncodingCase> {};

TEST_P(PacketEncoding, ProducesTheExpectedBytes) {
  const EncodingCase& c = GetParam();
  EXPECT_EQ(Encode(c.depth, c.values), c.expected);
}

Bytes CountingBytes(size_t from, size_t to) {
  Bytes bytes;
  for (size_t i = from; i < to; ++i) bytes.push_back(static_cast<uint8_t>(i));
  return bytes;
}

const EncodingCase EncodingCases[] = {
    // Byte headers and items (palette depths).
    {"FourEqual", 8, {5, 5, 5, 5}, {0x03, 0x05}},
    {"ThreeDistinct", 8, {1, 2, 3}, {0x82, 0x01, 0x02, 0x03}},
    {"TwoEqualAreLiterals", 8, {7, 7, 9}, {0x82, 0x07, 0x07, 0x09}},
    {"LiteralsThenRepeat", 8, {1, 2, 7, 7, 7}, {0x81, 0x01, 0x02, 0x02, 0x07}},
    {"TwoEqualAtTheEnd", 8, {9, 4, 4}, {0x82, 0x09, 0x04, 0x04}},
    {"RepeatBetweenLiterals", 8, {1, 5, 5, 5, 2}, {0x80, 0x01, 0x02, 0x05, 0x80, 0x02}},
    {"CappedRunLeavesTwoLiterals", 8, Repeat(4, 130), {0x7F, 0x04, 0x81, 0x04, 0x04}},
    {"CappedRunLeavesARepeat", 8, Repeat(4, 131), {0x7F, 0x04, 0x02, 0x04}},
    {"TwoFullRepeats", 8, Repeat(9, 256), {0x7F, 0x09, 0x7F, 0x09}},
    {"LiteralPacketsHoldAtMost128", 8, Counting(129),
     Concat({{0xFF}, CountingBytes(0, 128), {0x80, 0x80}})},
    {"EmptyRow", 8, {}, {}},
    {"SinglePixel", 8, {42}, {0x80, 42}},
    // Pixels of 1, 2 and 4 bits are not packed: one byte per item.
    {"FourBitItemsAreBytes", 4, {1, 2, 3, 3, 3}, {0x81, 0x01, 0x02, 0x02, 0x03}},
    // 24 bits: byte header, the raw value's three bytes, high byte first.
    {"TrueColour", 24, {0x102030, 0x102030, 0x102030, 0x0A0B0C},
     {0x02, 0x10, 0x20, 0x30, 0x80, 0x0A, 0x0B, 0x0C}},
    // 16 bits: little-endian word headers and items; a repeat holds at most 32000.
    {"WordRepeatCap", 16, Repeat(0x1234, 32001), {0xFF, 0x7C, 0x34, 0x12, 0x00, 0x80, 0x34, 0x12}},
    // 32 bits: little-endian 32-bit headers and items.
    {"LongWords", 32, {0xAABBCCDD, 0xAABBCCDD, 0xAABBCCDD, 0x01000000},
     {0x02, 0x00, 0x00, 0x00, 0xDD, 0xCC, 0xBB, 0xAA, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}},
};

INSTANTIATE_TEST_SUITE_P(Rows, PacketEncoding, testing::ValuesIn(EncodingCases),
                         [](const testing::TestParamInfo<EncodingCase>& info) { return info.param.name; });

// An independent reading of the format: decodes one row and checks every packet against
// the format's limits on the way.
struct Layout {
  int32_t depth;
  unsigned headerBytes;
  unsigned itemBytes;
  uint32_t literalFlag;
  uint32_t maxRepeat;
};

uint32_t Get(const Bytes& data, size_t at, unsigned bytes, bool highFirst) {
  uint32_t value = 0;
  for (unsigned i = 0; i < bytes; ++i) {
    const uint32_t byte = data.at(at + i);
    value |= highFirst ? byte << (8 * (bytes - 1 - i)) : byte << (8 * i);
  }
  return value;
}

Values Decode(const Layout& layout, const Bytes& data) {
  Values values;
  const bool itemHighFirst = layout.itemBytes == 3;
  size_t at = 0;
  while (at < data.size()) {
    const uint32_t header = Get(data, at, layout.headerBytes, false);
    at += layout.headerBytes;
    if (header & layout.literalFlag) {
      const uint32_t n = (header & ~layout.literalFlag) + 1;
      EXPECT_LE(n, MaxLiteralItems);
      for (uint32_t i = 0; i < n; ++i, at += layout.itemBytes) {
        values.push_back(Get(data, at, layout.itemBytes, itemHighFirst));
      }
    } else {
      const uint32_t n = header + 1;
      EXPECT_GE(n, MinRepeat);
      EXPECT_LE(n, layout.maxRepeat);
      values.insert(values.end(), n, Get(data, at, layout.itemBytes, itemHighFirst));
      at += layout.itemBytes;
    }
  }
  return values;
}

// Rows of runs of random lengths (many of 1 to 3, some past the caps) survive the round
// trip at every layout, and every packet respects the format's limits.
TEST(PacketEncoding, RandomRowsDecodeBackAtEveryLayout) {
  const Layout layouts[] = {{8, 1, 1, 0x80, 128},
                            {24, 1, 3, 0x80, 128},
                            {16, 2, 2, 0x8000, 32000},
                            {32, 4, 4, 0x8000, 32000}};
  std::mt19937 random(1234);
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.depth);
    const uint32_t mask = layout.itemBytes == 4 ? 0xFFFFFFFFu : (1u << (8 * layout.itemBytes)) - 1;
    for (int trial = 0; trial < 50; ++trial) {
      Values row;
      while (row.size() < 2000) {
        const uint32_t value = random() & mask & (trial % 2 ? 0x3 : 0xFFFFFFFF);
        const size_t run = random() % 8 == 0 ? 1 + random() % 40000 : 1 + random() % 3;
        row.insert(row.end(), run, value);
      }
      ASSERT_EQ(Decode(layout, Encode(layout.depth, row)), row);
    }
  }
}

// Rows of one-byte pixels at the palette depths are encoded span by span rather than
// pixel by pixel; they must give exactly the generic encoder's packets and sizes, for
// the table's byte cases and for rows mixing every run length around the packet caps.
TEST(PacketEncoding, ByteRowsGiveTheGenericEncodersPackets) {
  zadtest::ConversionParts parts;
  parts.mapper.SetTargetDepth(8);
  parts.mapper.SetSourceDepth(8);
  std::vector<Values> rows;
  for (const EncodingCase& c : EncodingCases) {
    if (c.depth <= 8) rows.push_back(c.values);
  }
  std::mt19937 random(99);
  for (int trial = 0; trial < 600; ++trial) {
    const size_t width = trial < 40 ? trial : 1 + random() % 900;
    Values row;
    while (row.size() < width) {
      const uint32_t value = random() % (trial % 3 == 0 ? 2 : 256);
      const size_t run = random() % 6 == 0 ? 1 + random() % 300 : 1 + random() % 3;
      row.insert(row.end(), run, value);
    }
    row.resize(width);
    rows.push_back(row);
  }
  for (const Values& values : rows) {
    const Bytes bytes(values.begin(), values.end());
    const uint32_t count = static_cast<uint32_t>(bytes.size());
    const Bytes expected = Encode(8, values);
    ASSERT_EQ(parts.EncodeRow(nullptr, bytes.data(), count), expected.size());
    Bytes encoded(expected.size() + 16, 0xEE);
    ASSERT_EQ(parts.EncodeRow(encoded.data(), bytes.data(), count), expected.size());
    ASSERT_EQ(Bytes(encoded.begin() + expected.size(), encoded.end()), Bytes(16, 0xEE)) << "wrote past the end";
    encoded.resize(expected.size());
    ASSERT_EQ(encoded, expected) << "row of " << count;
  }
}

}  // namespace
}  // namespace zad

// ---- Encoding the frames of a frame list ----------------------------------------

namespace zad {
namespace {

using zadtest::ConversionParts;

struct FrameCase {
  std::string name;
  int32_t depth;
  uint16_t width;
  uint16_t height;
  Bytes rows;
  int force;
  bool encoded;
  Bytes expected;  // the frame's data afterwards
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class FrameEncoding : public testing::TestWithParam<FrameCase> {};

// Frames as a conversion leaves them: rows at the target depth, read back at that depth.
TEST_P(FrameEncoding, EncodesFramesThatShrinkOrAreForced) {
  const FrameCase& c = GetParam();
  ConversionParts parts;
  parts.mapper.SetTargetDepth(c.depth);
  parts.mapper.SetSourceDepth(c.depth);
  BitmapFrame* frame = parts.AddFrame(c.width, c.height, c.rows);
  frame->flags = FrameTransparent;

  EXPECT_EQ(parts.EncodeFrames(c.force), c.encoded);
  EXPECT_EQ(parts.FrameBytes(0), c.expected);
  EXPECT_EQ(frame->flags, c.encoded ? FrameTransparent | FrameEncoded : FrameTransparent);
}

const FrameCase FrameCases[] = {
    // Rows are encoded one by one: no packet spans the row boundary.
    {"RowsShrink", 8, 4, 2, {5, 5, 5, 5, 1, 2, 3, 3}, 0, true, {0x03, 0x05, 0x83, 0x01, 0x02, 0x03, 0x03}},
    {"RunAcrossRowsIsNotJoined", 8, 2, 3, {4, 4, 4, 4, 4, 4}, 1, true,
     {0x81, 0x04, 0x04, 0x81, 0x04, 0x04, 0x81, 0x04, 0x04}},
    {"GrowingFrameIsLeft", 8, 3, 1, {1, 2, 3}, 0, false, {1, 2, 3}},
    {"EqualSizeIsNotSmaller", 8, 5, 1, {7, 7, 7, 1, 2}, 0, false, {7, 7, 7, 1, 2}},
    {"ForcedEvenWhenGrowing", 8, 3, 1, {1, 2, 3}, 1, true, {0x82, 0x01, 0x02, 0x03}},
    {"EmptyFrameForced", 8, 9, 0, {}, 1, true, {}},
    {"EmptyFrameNotForced", 8, 0, 4, {}, 0, false, {}},
    {"SixteenBitWords", 16, 5, 1, {0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0xCD, 0xAB}, 0, true,
     {0x03, 0x00, 0x34, 0x12, 0x00, 0x80, 0xCD, 0xAB}},
    {"TrueColourInStoredOrder", 24, 4, 1, {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}, 0, true, {0x03, 1, 2, 3}},
    {"LongWords", 32, 3, 1, {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}, 0, true,
     {0x02, 0x00, 0x00, 0x00, 1, 2, 3, 4}},
};

INSTANTIATE_TEST_SUITE_P(Frames, FrameEncoding, testing::ValuesIn(FrameCases),
                         [](const testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

TEST(FrameEncoding, DecidesFrameByFrameAndOnlyOnce) {
  ConversionParts parts;
  parts.mapper.SetTargetDepth(8);
  parts.mapper.SetSourceDepth(8);
  parts.AddFrame(2, 1, {1, 2});          // would grow: left
  parts.AddFrame(6, 1, Bytes(6, 9));     // shrinks
  parts.AddFrame(1, 1, {3});             // would grow: left
  EXPECT_TRUE(parts.EncodeFrames(0));
  EXPECT_EQ(parts.FrameBytes(0), (Bytes{1, 2}));
  EXPECT_EQ(parts.FrameBytes(1), (Bytes{0x05, 0x09}));
  EXPECT_EQ(parts.frames.DataSize(1), 2u);
  EXPECT_EQ(parts.FrameBytes(2), (Bytes{3}));

  // Encoded data is not rows: a second pass, even forced, leaves it alone.
  EXPECT_TRUE(parts.EncodeFrames(1));
  EXPECT_EQ(parts.FrameBytes(1), (Bytes{0x05, 0x09}));
  EXPECT_EQ(parts.FrameBytes(0), (Bytes{0x81, 1, 2}));
  EXPECT_FALSE(parts.EncodeFrames(1));
}

TEST(FrameEncoding, SkipsAFrameShorterThanItsRows) {
  ConversionParts parts;
  parts.mapper.SetTargetDepth(8);
  parts.mapper.SetSourceDepth(8);
  parts.AddFrame(4, 4, Bytes(10, 1));  // 16 pixels claimed, 10 bytes held
  EXPECT_FALSE(parts.EncodeFrames(1));
  EXPECT_EQ(parts.FrameBytes(0), Bytes(10, 1));
}

}  // namespace
}  // namespace zad
