// The three output forms, byte for byte, from hand-made encoded frames, written whole
// or while the data is made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "exports/bitmap_writing.h"
#include "exports/output_stream.h"
#include "exports/output_writers.h"
#include "support/child_process.h"
#include "support/output_formats.h"
#include "support/temp_dir.h"

namespace {

using zad::BitmapFrame;
using zad::OutputStream;
using zadtest::ReadFileBytes;
using zadtest::ReadText;
using zadtest::TempDir;

// The frame owns its own copy of data. The dimensions need not agree with the data's length: tests
// pass, for example, 300 by 1 with 18 bytes, because the writers are told the byte count
// separately.
BitmapFrame MakeFrame(uint8_t flags, uint16_t width, uint16_t height, const std::vector<uint8_t>& data) {
  BitmapFrame frame;
  frame.flags = flags;
  frame.bitsPerPixel = 8;
  frame.width = width;
  frame.height = height;
  frame.transparentValue = 0xFF;  // never written: every form stores 0
  // One byte more than the data, so that an empty vector still asks for a non-zero allocation.
  frame.data = zad::AllocateFrameData(data.size() + 1);
  for (size_t i = 0; i < data.size(); ++i) frame.data[i] = data[i];
  return frame;
}

// Writes frame to path as kind, opened the way the conversion run opens it.
bool WriteFile(const std::string& path, int kind, const BitmapFrame& frame, uint32_t size) {
  OutputStream out;
  // Only C source is appended as text. The other kinds, unknown ones included, replace the file in
  // binary, so an unknown kind gets past the opening and has to be refused by WriteOutput.
  if (!out.Open(path.c_str(), kind == OutputSource ? OutputStream::AppendText : OutputStream::ReplaceBinary)) {
    return false;
  }
  const bool written = zad::WriteOutput(out, kind, frame, size, zad::BitsPerPix);
  // Close stands first so that it runs even after a failed write; the other way round, && would
  // skip it. Its result counts too, since a loss may show only when the file closes.
  return out.Close() && written;
}

// Six bytes for a frame of four pixels: the size handed to the writers is this byte count, not
// width times height.
const std::vector<uint8_t> TwoByTwo = {0x81, 0x05, 0x05, 0x81, 0x05, 0x05};

TEST(OutputWriters, TwoByTwoFrameInAllThreeForms) {
  TempDir dir;
  const BitmapFrame frame = MakeFrame(0x01, 2, 2, TwoByTwo);

  ASSERT_TRUE(WriteFile(dir.File("a.c"), OutputSource, frame, 6));
  // The count is padded to three columns, while the values are hex without leading zeros, 0x5 and
  // not 0x05. A comma follows the last value as well.
  EXPECT_EQ(ReadText(dir.File("a.c")),
            "ROMDATA PEGUBYTE CustomSplash_BitmapData[  6] = {\r\n"
            "0x81, 0x5, 0x5, 0x81, 0x5, 0x5, };\r\n"
            "ZadBitmap CustomSplash_Bitmap={0x1, 8, 2, 2, 0x00000000,(PEGUBYTE *)CustomSplash_BitmapData};\r\n");

  ASSERT_TRUE(WriteFile(dir.File("a.bin"), OutputBinary, frame, 6));
  // Ten header bytes come before the data: flags, bits per pixel, width and height with the low
  // byte first, then four zeros, although MakeFrame set transparentValue to 0xFF.
  EXPECT_EQ(ReadFileBytes(dir.File("a.bin")),
            (std::vector<uint8_t>{0x01, 0x08, 0x02, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x81, 0x05,
                                  0x05, 0x81, 0x05, 0x05}));

  ASSERT_TRUE(WriteFile(dir.File("a.hex"), OutputHex, frame, 6));
  // The first record sets the upper address to 0x4001. The 10 header bytes and 6 data bytes then
  // fill exactly one 16-byte record. Each checksum brings the record's byte sum to zero modulo
  // 256: 02+04+40+01 is 0x47, which gives b9. The last record has no line end.
  EXPECT_EQ(ReadText(dir.File("a.hex")),
            ":020000044001b9\r\n"
            ":1000000001080200020000000000810505810505cd\r\n"
            ":00000001ff");
}

TEST(OutputWriters, SourceNamesComeFromThePrefixAndOnlyIdentifiersAreTaken) {
  TempDir dir;
  const BitmapFrame frame = MakeFrame(0x01, 2, 2, TwoByTwo);
  OutputStream out;
  ASSERT_TRUE(out.Open(dir.File("a.c").c_str(), OutputStream::AppendText));
  // WriteOutput is called directly here because WriteFile passes no prefix and so gets the default
  // names.
  EXPECT_TRUE(zad::WriteOutput(out, OutputSource, frame, 6, zad::BitsPerPix, "logo_2"));
  ASSERT_TRUE(out.Close());
  EXPECT_EQ(ReadText(dir.File("a.c")),
            "ROMDATA PEGUBYTE logo_2_BitmapData[  6] = {\r\n"
            "0x81, 0x5, 0x5, 0x81, 0x5, 0x5, };\r\n"
            "ZadBitmap logo_2_Bitmap={0x1, 8, 2, 2, 0x00000000,(PEGUBYTE *)logo_2_BitmapData};\r\n");

  // A prefix of exactly MaxSymbolPrefix characters is accepted and one character more is refused,
  // which pins the limit from both sides.
  const std::string longest(zad::MaxSymbolPrefix, 'a');
  for (const char* good : {"a", "_", "Splash_01", "_x9", longest.c_str()}) EXPECT_TRUE(zad::IsSymbolPrefix(good)) << good;
  const std::string tooLong(zad::MaxSymbolPrefix + 1, 'a');
  for (const char* bad : {"", "9lives", "two words", "a-b", "a.b", "caf\xc3\xa9", tooLong.c_str()}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(zad::IsSymbolPrefix(bad));
    OutputStream refused;
    ASSERT_TRUE(refused.Open(dir.File("bad.c").c_str(), OutputStream::AppendText));
    // The prefix has to be checked before the first byte goes out: the file stays empty after a
    // refusal. All bad prefixes append to the same path, so a byte left by one of them would also
    // fail those after it.
    EXPECT_FALSE(zad::WriteSource(refused, frame, 6, zad::BitsPerPix, bad));
    ASSERT_TRUE(refused.Close());
    EXPECT_TRUE(ReadFileBytes(dir.File("bad.c")).empty());
  }
  EXPECT_FALSE(zad::IsSymbolPrefix(nullptr));
}

TEST(OutputWriters, SourceClosesOnItsOwnLineAfterWholeLines) {
  std::vector<uint8_t> sixteen;
  // Multiples of 17 run from 0x0 to 0xff, so the line holds both one-digit and two-digit values.
  for (uint8_t v = 0; v < 16; ++v) sixteen.push_back(static_cast<uint8_t>(v * 17));
  // The eighth value is followed by a comma without a space, and the sixteenth by a comma and the
  // line end. The comparison is exact, so this spacing is part of the format.
  const std::string wholeLine =
      "0x0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff,\r\n";
  // The structure's line depends on the flags and dimensions but not on the data size, so all
  // three cases share it.
  const std::string tail = "ZadBitmap CustomSplash_Bitmap={0x1, 8, 300, 1, 0x00000000,(PEGUBYTE *)CustomSplash_BitmapData};\r\n";
  const struct {
    uint32_t size;
    std::string body;
  } cases[] = {
      {0, "ROMDATA PEGUBYTE CustomSplash_BitmapData[  0] = {\r\n};\r\n"},
      {16, "ROMDATA PEGUBYTE CustomSplash_BitmapData[ 16] = {\r\n" + wholeLine + "};\r\n"},
      {18, "ROMDATA PEGUBYTE CustomSplash_BitmapData[ 18] = {\r\n" + wholeLine + "0x0, 0x11, };\r\n"},
  };
  // The frame holds 18 bytes in all cases; the size argument alone decides how many are written.
  // With 0 or 16 the brace gets its own line, with 18 it follows the two left-over values.
  std::vector<uint8_t> data = sixteen;
  data.push_back(0x00);
  data.push_back(0x11);
  for (const auto& c : cases) {
    TempDir dir;
    const BitmapFrame frame = MakeFrame(0x01, 300, 1, data);
    ASSERT_TRUE(WriteFile(dir.File("s.c"), OutputSource, frame, c.size));
    EXPECT_EQ(ReadText(dir.File("s.c")), c.body + tail) << "size " << c.size;
  }
}

TEST(OutputWriters, SourceSizeIsPaddedToThreeColumnsOnly) {
  TempDir dir;
  std::vector<uint8_t> data(1234, 0x7F);
  const BitmapFrame frame = MakeFrame(0x01, 1, 1, data);
  ASSERT_TRUE(WriteFile(dir.File("s.c"), OutputSource, frame, 1234));
  const std::string text = ReadText(dir.File("s.c"));
  // rfind with position 0 can match only at the start, so this checks that the text begins with
  // the array's line. Four digits simply outgrow the three columns.
  EXPECT_EQ(text.rfind("ROMDATA PEGUBYTE CustomSplash_BitmapData[1234] = {\r\n", 0), 0u);
  // 77 whole lines, then two values and the closing brace on one line.
  EXPECT_NE(text.find(",\r\n0x7f, 0x7f, };\r\nZadBitmap"), std::string::npos);
}

TEST(OutputWriters, SourceAppendsAfterWhatTheFileHolds) {
  TempDir dir;
  const std::string path = dir.File("twice.c");
  // The earlier text ends in a bare line feed. It has to stay as it is: only the appended text
  // gets CR LF.
  zadtest::WriteFileBytes(path, {'/', '/', ' ', 'x', '\n'});
  const BitmapFrame first = MakeFrame(0x01, 2, 2, TwoByTwo);
  const BitmapFrame second = MakeFrame(0x09, 5, 1, {0x04, 0x07});
  ASSERT_TRUE(WriteFile(path, OutputSource, first, 6));
  ASSERT_TRUE(WriteFile(path, OutputSource, second, 2));
  // Both bitmaps carry the same default names, as an append does not look for names already used.
  EXPECT_EQ(ReadText(path),
            "// x\n"
            "ROMDATA PEGUBYTE CustomSplash_BitmapData[  6] = {\r\n"
            "0x81, 0x5, 0x5, 0x81, 0x5, 0x5, };\r\n"
            "ZadBitmap CustomSplash_Bitmap={0x1, 8, 2, 2, 0x00000000,(PEGUBYTE *)CustomSplash_BitmapData};\r\n"
            "ROMDATA PEGUBYTE CustomSplash_BitmapData[  2] = {\r\n"
            "0x4, 0x7, };\r\n"
            "ZadBitmap CustomSplash_Bitmap={0x9, 8, 5, 1, 0x00000000,(PEGUBYTE *)CustomSplash_BitmapData};\r\n");
}

// The write step tells where an appended bitmap lands: the line its array begins on and
// its place among the file's bitmaps, counted from the earlier text as it is copied (or,
// for a file without a name written in place, read), also for a mark that straddles the
// copy's pieces of 64 KiB; "ZadBitmap " counts only where a line begins, as the writer
// puts it.
TEST(OutputWriters, AnAppendTellsItsLineAndItsPlaceAmongTheBitmaps) {
  TempDir dir;
  const BitmapFrame frame = MakeFrame(0x01, 2, 2, TwoByTwo);
  std::string earlier = "/* ZadBitmap in a comment */\r\n";
  // The filler ends at offset 65532 and the line end takes two bytes, so the mark begins at 65534:
  // two of its letters lie in the first 64 KiB and the rest in the next piece.
  earlier += std::string(64 * 1024 - earlier.size() - 4, 'x') + "\r\nZadBitmap other_Bitmap={...};\n";  // across a piece
  const size_t lines = static_cast<size_t>(std::count(earlier.begin(), earlier.end(), '\n'));
  const auto append = [&frame](const std::string& path) {
    zad::OutputStream stream;
    zad::WrittenBitmap written;
    // WriteBitmap opens the stream itself from the path. EXPECT is used because ASSERT would need
    // a lambda that returns nothing.
    EXPECT_EQ(zad::WriteBitmap(stream, path.c_str(), OutputSource, frame, 6, "CustomSplash", written),
              zad::RunOutcome::Converted);
    return written;
  };
  const std::string path = dir.File("s.c");
  zadtest::WriteFileBytes(path, std::vector<uint8_t>(earlier.begin(), earlier.end()));
  zad::WrittenBitmap written = append(path);
  EXPECT_EQ(written.sourceLine, lines + 1);
  // The earlier bitmap is the first and the appended one the second. The ZadBitmap inside the
  // comment does not begin its line and is not counted.
  EXPECT_EQ(written.sourceBitmap, 2u);
  written = append(path);  // after the first, which ends with its line end
  EXPECT_EQ(written.sourceLine, lines + 4);
  EXPECT_EQ(written.sourceBitmap, 3u);
  EXPECT_EQ(append(dir.File("new.c")).sourceLine, 1u);
  // The other forms have no place to tell.
  zad::OutputStream stream;
  zad::WrittenBitmap binary;
  ASSERT_EQ(zad::WriteBitmap(stream, dir.File("b.bin").c_str(), OutputBinary, frame, 6, "CustomSplash", binary),
            zad::RunOutcome::Converted);
  // Lines and places count from 1, which leaves 0 to mean that there is none.
  EXPECT_EQ(binary.sourceLine, 0u);
  EXPECT_EQ(binary.sourceBitmap, 0u);

#if defined(__linux__)
  // A file without a name, reached through a descriptor's path, is appended to in place:
  // its earlier text is read for the count.
  const std::string gone = dir.File("gone.c");
  zadtest::WriteFileBytes(gone, std::vector<uint8_t>(earlier.begin(), earlier.end()));
  // The open handle keeps the file's contents alive once its name is removed, and its descriptor
  // gives the path used below. It must stay open until the size has been checked.
  std::FILE* held = std::fopen(gone.c_str(), "rb");
  ASSERT_NE(held, nullptr);
  std::remove(gone.c_str());
  written = append("/proc/self/fd/" + std::to_string(fileno(held)));
  EXPECT_EQ(written.sourceLine, lines + 1);
  EXPECT_EQ(written.sourceBitmap, 2u);
  // The file has no name left to read it by, so its length is taken through the handle.
  std::fseek(held, 0, SEEK_END);
  EXPECT_GT(std::ftell(held), static_cast<long>(earlier.size())) << "appended after the earlier text";
  std::fclose(held);
#endif
}

TEST(OutputWriters, FlagsAndDimensionsReachEveryForm) {
  const struct {
    uint8_t flags;
    uint16_t width;
    uint16_t height;
    const char* structLine;
    std::vector<uint8_t> header;
  } cases[] = {
      {0x09, 300, 2, "={0x9, 8, 300, 2, 0x00000000,", {0x09, 0x08, 0x2C, 0x01, 0x02, 0x00, 0, 0, 0, 0}},
      {0x11, 1, 65535, "={0x11, 8, 1, 65535, 0x00000000,", {0x11, 0x08, 0x01, 0x00, 0xFF, 0xFF, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const BitmapFrame frame = MakeFrame(c.flags, c.width, c.height, {0x05, 0xFF});
    ASSERT_TRUE(WriteFile(dir.File("f.c"), OutputSource, frame, 2));
    EXPECT_NE(ReadText(dir.File("f.c")).find(c.structLine), std::string::npos) << c.structLine;

    ASSERT_TRUE(WriteFile(dir.File("f.bin"), OutputBinary, frame, 2));
    // The binary file must equal this record of 12 bytes, and the HEX image must begin with the
    // same bytes.
    std::vector<uint8_t> record = c.header;
    record.push_back(0x05);
    record.push_back(0xFF);
    EXPECT_EQ(ReadFileBytes(dir.File("f.bin")), record);

    ASSERT_TRUE(WriteFile(dir.File("f.hex"), OutputHex, frame, 2));
    const std::string hex = ReadText(dir.File("f.hex"));
    std::string payload;
    char pair[3];
    for (uint8_t b : record) {
      std::snprintf(pair, sizeof pair, "%02x", b);
      payload += pair;
    }
    // The address record takes 15 characters and its line end 2, so the data record starts at 17.
    // The 9 characters of its prefix and the payload's digits are compared; the zero filling and
    // the checksum are not.
    EXPECT_EQ(hex.substr(17, 9 + payload.size()), ":10000000" + payload);
  }
}

TEST(OutputWriters, TwentyBytePayloadFillsTheLastRecordWithZeros) {
  TempDir dir;
  std::vector<uint8_t> data;
  // Ten data bytes after the 10-byte header make 20: the first record takes 16, and the second
  // holds the last 4 and twelve zeros. It still states a length of 0x10 and its checksum covers
  // the zeros.
  for (uint8_t v = 0xA0; v < 0xAA; ++v) data.push_back(v);
  const BitmapFrame frame = MakeFrame(0x01, 4, 2, data);
  ASSERT_TRUE(WriteFile(dir.File("t.hex"), OutputHex, frame, 10));
  EXPECT_EQ(ReadText(dir.File("t.hex")),
            ":020000044001b9\r\n"
            ":1000000001080400020000000000a0a1a2a3a4a512\r\n"
            ":10001000a6a7a8a900000000000000000000000042\r\n"
            ":00000001ff");
}

TEST(OutputWriters, HexRecordCountFollowsTheFormulaAtEverySize) {
  const struct {
    uint64_t payload;
    uint64_t records;
  } cases[] = {
      {10, 2},
      {16, 2},
      {17, 3},
      {4094 * 16, 4095},
      {4094 * 16 + 1, 4097},
      {4095 * 16, 4097},
      {4096 * 16, 4098},
      {4798 * 16, 4800},
      {4799 * 16, 4801},
      {8190 * 16, 8193},
  };
  // With d the payload in 16-byte records, rounded up, the expected counts are d + 1 + d / 4095 in
  // whole division. For 4094 * 16 + 1 bytes d is 4095, which gives 4097; for 8190 * 16 it gives
  // 8190 + 1 + 2 = 8193. The end-of-file record is not included.
  for (const auto& c : cases) EXPECT_EQ(zad::HexRecordCount(c.payload), c.records) << c.payload;
}

TEST(OutputWriters, HexImagesAtSegmentEndsAndBeyondTheOldTable) {
  const struct {
    uint32_t dataBytes;
    size_t records;  // the end-of-file record not counted
    std::vector<uint16_t> uppers;
    std::string lastRecord;
  } cases[] = {
      // 4095 data records: one more data record of zeros at FFF0 completes the segment.
      {4095 * 16 - 10, 4097, {0x4001}, "10fff0000000000000000000000000000000000001"},
      // 4096 data records: the image ends with the next segment's address record.
      {4096 * 16 - 10, 4098, {0x4001, 0x4002}, "020000044002b8"},
      // Far beyond 4800 records: the segments simply continue.
      {3 * 65536 + 1000, 12356, {0x4001, 0x4002, 0x4003, 0x4004}, ""},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> data(c.dataBytes);
    // The i / 251 term keeps the pattern from repeating every 256 bytes. Without it each 64 KiB
    // segment would hold the same bytes, and swapped segments would pass unnoticed.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 251);
    const BitmapFrame frame = MakeFrame(0x01, 640, 480, data);
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.File("big.hex"), OutputHex, frame, c.dataBytes));
    const zadtest::ParsedHex hex = zadtest::ParseHex(ReadText(dir.File("big.hex")));
    ASSERT_EQ(hex.error, "") << c.dataBytes;
    EXPECT_EQ(hex.records.size(), c.records) << c.dataBytes;
    EXPECT_EQ(hex.records.size(), zad::HexRecordCount(10 + uint64_t{c.dataBytes}));
    EXPECT_EQ(hex.upperAddresses, c.uppers) << c.dataBytes;
    // An empty lastRecord means that the case leaves the last record unchecked.
    if (!c.lastRecord.empty()) {
      EXPECT_EQ(hex.records.back(), c.lastRecord) << c.dataBytes;
    }

    // The header for 640 by 480, low bytes first: 640 is 0x0280 and 480 is 0x01E0.
    std::vector<uint8_t> payload = {0x01, 0x08, 0x80, 0x02, 0xE0, 0x01, 0, 0, 0, 0};
    payload.insert(payload.end(), data.begin(), data.end());
    // This has to stop the test when it fails, because the comparison below reads as many bytes
    // from the image as the payload has.
    ASSERT_GE(hex.image.size(), payload.size());
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), hex.image.begin())) << c.dataBytes;
    for (size_t i = payload.size(); i < hex.image.size(); ++i) ASSERT_EQ(hex.image[i], 0) << i;
  }
}

// The bytes a writer gives, in memory.
class MemoryOutput final : public zad::ByteOutput {
 public:
  bool Write(const void* bytes, size_t count) override {
    const auto* p = static_cast<const uint8_t*>(bytes);
    // The parameter hides the member of the same name, hence this->.
    this->bytes.insert(this->bytes.end(), p, p + count);
    return true;
  }
  bool Rewrite(uint64_t offset, const void* bytes, size_t count) override {
    // A rewrite may only replace bytes already written. It does not extend the output, and memcpy
    // would otherwise run past the vector's end.
    if (offset + count > this->bytes.size()) return false;
    std::memcpy(this->bytes.data() + offset, bytes, count);
    return true;
  }
  std::vector<uint8_t> bytes;
};

// Written while the data is made, in pieces of any size, the binary record and the HEX
// image hold the bytes of the whole-frame writers: across segment ends, for data that
// does not fill the first record, and with the header's room written out of the buffer.
TEST(StreamedWriter, WritesTheWholeFrameWritersBytesInPiecesOfAnySize) {
  // The sizes sit around the edges once the 10 header bytes are added: 5, 6 and 7 give payloads of
  // 15, 16 and 17 bytes, and 4095 * 16 - 9 puts a single byte into a segment's last record.
  const uint32_t sizes[] = {0, 1, 5, 6, 7, 22, 1000, 4095 * 16 - 10, 4095 * 16 - 9, 4096 * 16 - 10, 4096 * 16 + 3,
                            3 * 65536 + 1000};
  // UINT32_MAX stands for all the data in one call, since the loop below cuts a piece to what is
  // left.
  const uint32_t pieces[] = {1, 16, 777, UINT32_MAX};
  for (const int kind : {OutputBinary, OutputHex}) {
    for (const uint32_t size : sizes) {
      std::vector<uint8_t> data(size);
      for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13 + i / 97);
      const BitmapFrame frame = MakeFrame(0x11, 321, 123, data);
      MemoryOutput whole;
      ASSERT_TRUE(zad::WriteOutput(whole, kind, frame, size, zad::BitsPerPix));
      for (const uint32_t piece : pieces) {
        if (piece == 1 && size > 70000) continue;  // a few hundred thousand calls teach nothing more
        SCOPED_TRACE(testing::Message() << "kind " << kind << ", " << size << " bytes in pieces of " << piece);
        MemoryOutput streamed;
        zad::StreamedWriter writer(streamed, kind);
        ASSERT_TRUE(writer.Begin());
        // For size 0 the loop does not run, so Finish must also work straight after Begin, without
        // a call of Data.
        for (uint64_t made = 0; made < size;) {
          made += std::min<uint64_t>(piece, size - made);
          // Data takes the start of the frame's data and the total made so far, not the new piece
          // and its length.
          writer.Data(frame.data.get(), made);
        }
        ASSERT_TRUE(writer.Finish(frame, size, zad::BitsPerPix));
        EXPECT_EQ(streamed.bytes, whole.bytes);
      }
    }
  }
}

TEST(StreamedWriter, RewritesTheHeaderInTheFileAndRefusesAFrameOfOtherData) {
  TempDir dir;
  std::vector<uint8_t> data(200000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i % 251);
  const BitmapFrame frame = MakeFrame(0x09, 1000, 200, data);
  for (const int kind : {OutputBinary, OutputHex}) {
    SCOPED_TRACE(kind);
    ASSERT_TRUE(WriteFile(dir.File("whole.out"), kind, frame, 200000));
    OutputStream out;
    ASSERT_TRUE(out.Open(dir.File("streamed.out").c_str(), OutputStream::ReplaceBinary));
    zad::StreamedWriter writer(out, kind);
    ASSERT_TRUE(writer.Begin());
    // The two calls give running totals, so the second one adds only the last 50000 bytes.
    writer.Data(frame.data.get(), 150000);
    writer.Data(frame.data.get(), 200000);
    ASSERT_TRUE(writer.Finish(frame, 200000, zad::BitsPerPix));
    ASSERT_TRUE(out.Close());
    EXPECT_EQ(ReadFileBytes(dir.File("streamed.out")), ReadFileBytes(dir.File("whole.out")));

    MemoryOutput partial;
    zad::StreamedWriter cut(partial, kind);
    ASSERT_TRUE(cut.Begin());
    cut.Data(frame.data.get(), 1000);
    // Finish compares the total given to Data with the frame's size: 1000 bytes against 200000 is
    // refused.
    EXPECT_FALSE(cut.Finish(frame, 200000, zad::BitsPerPix)) << "the data given is not the frame's";
  }
  MemoryOutput source;
  EXPECT_FALSE(zad::StreamedWriter(source, OutputSource).Begin()) << "C source names its size first";
}

TEST(OutputWriters, HexImagesMustEndInsideTheAddressSpace) {
  // From 0x40010000 the image has 0xBFFF0000 bytes of addresses: about 3 GiB of payload.
  EXPECT_TRUE(zad::HexImageFits(0));
  // 2u << 30 is 0x80000000 and lies below the 0xBFFF0000 bytes available; 0xC0000000 exceeds them
  // by 0x10000.
  EXPECT_TRUE(zad::HexImageFits(2u << 30));
  EXPECT_FALSE(zad::HexImageFits(0xC0000000u));
  EXPECT_FALSE(zad::HexImageFits(UINT32_MAX));
}

TEST(OutputWriters, UnknownKindWritesNothingAndFails) {
  TempDir dir;
  const BitmapFrame frame = MakeFrame(0x01, 2, 2, TwoByTwo);
  for (int kind : {-1, 3, 7}) {
    EXPECT_FALSE(zad::IsOutputKind(kind));
    // The file itself opens, so the failure comes from the writer, which must not have put out a
    // byte by then.
    EXPECT_FALSE(WriteFile(dir.File("k.out"), kind, frame, 6)) << kind;
    EXPECT_EQ(ReadFileBytes(dir.File("k.out")).size(), 0u) << kind;
  }
}

TEST(OutputStream, TextGetsCrLfOnEveryLineWhateverItsLength) {
  TempDir dir;
  // Longer than any internal buffer, so that line ends fall on buffer boundaries.
  std::string text;
  // This makes 10000 line feeds among 50000 characters, 60000 bytes once written. A line end comes
  // every 6 bytes, so its position shifts against buffers whose size is a power of two.
  for (int i = 0; i < 30000; ++i) text += (i % 3 == 0) ? "\n" : "ab";
  OutputStream out;
  ASSERT_TRUE(out.Open(dir.File("t.txt").c_str(), OutputStream::AppendText));
  ASSERT_TRUE(out.WriteText(text.data(), text.size()));
  ASSERT_TRUE(out.Close());
  std::string expected;
  for (char c : text) expected += (c == '\n') ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(ReadText(dir.File("t.txt")), expected);
}

TEST(OutputStream, ReportsFilesThatCannotBeOpenedOrWritten) {
  TempDir dir;
  OutputStream out;
  EXPECT_FALSE(out.Open("", OutputStream::ReplaceBinary));
  EXPECT_FALSE(out.Open(nullptr, OutputStream::AppendText));
  EXPECT_FALSE(out.Open(dir.File("missing/out.bin").c_str(), OutputStream::ReplaceBinary));
  EXPECT_FALSE(out.Open(dir.Path().c_str(), OutputStream::AppendText)) << "a folder";
  EXPECT_FALSE(out.Open("/dev/full", OutputStream::ReplaceBinary)) << "a device";
  // The failed openings above must leave the stream closed, so writing and closing both report
  // failure.
  EXPECT_FALSE(out.Write("x", 1)) << "nothing open";
  EXPECT_FALSE(out.Close()) << "nothing open";
  EXPECT_FALSE(zadtest::FileExists(dir.File("missing")));

  // Files that cannot grow beyond 8 bytes: the loss shows at the latest when the file
  // closes, and the unfinished file does not take the output's place.
  const BitmapFrame frame = MakeFrame(0x01, 2, 2, TwoByTwo);
  for (int kind : {OutputSource, OutputBinary, OutputHex}) {
    const std::string path = dir.File("limited.out");
    // The result is turned round into a number for the child: 1 when the write succeeded, so the 0
    // expected below means that WriteFile reported the loss. Even the shortest form, the 16-byte
    // binary record, exceeds the 8-byte limit.
    const auto write = [&] { return WriteFile(path, kind, frame, 6) ? 1 : 0; };
    EXPECT_EQ(zadtest::RunInChild(write, zadtest::ChildLimits{10, 8}), 0) << kind;
    EXPECT_FALSE(zadtest::FileExists(path)) << kind;
  }
  // The folder has to be wholly empty, which also catches a leftover under some other name than
  // the output's.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "no unfinished file is left";
}

}  // namespace
