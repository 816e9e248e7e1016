// The whole job as a host does it: the shared library loaded with dlopen, its three
// functions looked up by name, images of each type converted into each output form.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/bmp_writer.h"
#include "support/child_process.h"
#include "support/host_conversion.h"
#include "support/output_formats.h"
#include "support/temp_dir.h"
#include "zadsplash.h"

namespace {

using zadtest::ReadFileBytes;

// Small bitmaps are built from lists of colours, converted through the fixture, and checked by the
// palette indices in the pixel array and by the bytes or text of the output file. The binary
// record, a 10-byte header followed by run packets, is the reference that the hex image and the C
// source are compared with. ConvertAgain changes the output kind and keeps the input and output
// path, so it has to follow a Convert in the same test. The later tests provoke failures and look
// at what is left behind.
struct Rgb {
  uint8_t red, green, blue;
};

// A 24-bit bitmap of width × height pixels, colours given top row first.
std::vector<uint8_t> Bmp24(int32_t width, int32_t height, const std::vector<Rgb>& colours) {
  std::vector<uint8_t> rgb;
  for (const Rgb& c : colours) rgb.insert(rgb.end(), {c.red, c.green, c.blue});
  return zadtest::BuildBmp(zadtest::Bmp24Spec(width, height, rgb));
}

std::vector<uint8_t> UniformBmp(int32_t width, int32_t height, Rgb colour) {
  // The product is formed in int32_t before the cast, so both sides must be small and positive;
  // the largest here is 300 × 1.
  return Bmp24(width, height, std::vector<Rgb>(static_cast<size_t>(width * height), colour));
}

using ConversionRun = zadtest::HostConversion;
using zadtest::GuardEntries;
using zadtest::ReadText;
using zadtest::Untouched;

// ---- Byte for byte ----------------------------------------------------------------

TEST_F(ConversionRun, TwoByTwoBitmapInAllThreeForms) {
  // BF 00 BF is palette entry 5 exactly: each row of two becomes the literal 81 05 05.
  const std::string input = Fixture("magenta.bmp", UniformBmp(2, 2, {0xBF, 0x00, 0xBF}));

  ASSERT_TRUE(Convert(input, ImageBmp, File("out.c"), OutputSource, 4));
  EXPECT_EQ(Pixels(), (std::vector<int>{5, 5, 5, 5}));
  // The array size is the encoded length, two rows of three bytes. A literal packet starts with
  // 0x80 plus its length less one, so 0x81 announces two indices.
  EXPECT_EQ(ReadText(File("out.c")),
            "ROMDATA PEGUBYTE CustomSplash_BitmapData[  6] = {\r\n"
            "0x81, 0x5, 0x5, 0x81, 0x5, 0x5, };\r\n"
            "ZadBitmap CustomSplash_Bitmap={0x1, 8, 2, 2, 0x00000000,(PEGUBYTE *)CustomSplash_BitmapData};\r\n");

  ASSERT_TRUE(Convert(input, ImageBmp, File("out.bin"), OutputBinary, 4));
  // The header holds 01 and 08, as the source's descriptor does, then width and height as two
  // bytes each, low byte first, and four zero bytes. With the six encoded bytes that makes 16.
  EXPECT_EQ(ReadFileBytes(File("out.bin")),
            (std::vector<uint8_t>{0x01, 0x08, 0x02, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x81, 0x05,
                                  0x05, 0x81, 0x05, 0x05}));

  ASSERT_TRUE(Convert(input, ImageBmp, File("out.hex"), OutputHex, 4));
  // The 16 bytes fill exactly one data record, behind the one that sets the upper address to 4001.
  // A checksum is the two's complement of the byte sum: 02 + 04 + 40 + 01 is 47 hex, giving b9.
  EXPECT_EQ(ReadText(File("out.hex")),
            ":020000044001b9\r\n"
            ":1000000001080200020000000000810505810505cd\r\n"
            ":00000001ff");
}

TEST_F(ConversionRun, PixelsArriveRowByRowFromTheTop) {
  // Exact palette colours: red 9, green 10 on top; blue 12, white 15 below.
  const std::string input =
      Fixture("four.bmp", Bmp24(2, 2, {{0xFF, 0, 0}, {0, 0xFF, 0}, {0, 0, 0xFF}, {0xFF, 0xFF, 0xFF}}));
  ASSERT_TRUE(Convert(input, ImageBmp, File("four.bin"), OutputBinary, 4));
  // A bitmap of positive height stores its bottom row first, so a missing flip would give 12, 15,
  // 9, 10.
  EXPECT_EQ(Pixels(), (std::vector<int>{9, 10, 12, 15}));
  const std::vector<uint8_t> record = ReadFileBytes(File("four.bin"));
  ASSERT_GE(record.size(), 10u);
  EXPECT_EQ(std::vector<uint8_t>(record.begin(), record.begin() + 6),
            (std::vector<uint8_t>{0x01, 0x08, 0x02, 0x00, 0x02, 0x00}));
}

TEST_F(ConversionRun, UniformColoursTakeTheFirstEqualPaletteEntry) {
  const struct {
    Rgb colour;
    int index;
  } cases[] = {
      {{0xFF, 0xFF, 0xFF}, 15},
      {{0x00, 0x00, 0x00}, 0},
      {{0x33, 0x33, 0x33}, 59},
  };
  for (const auto& c : cases) {
    // Five pixels of three bytes make 15, which the BMP format pads to 16 per row; padding read as
    // samples would shift the later rows.
    const std::string input = Fixture("uniform.bmp", UniformBmp(5, 3, c.colour));
    ASSERT_TRUE(Convert(input, ImageBmp, File("uniform.bin"), OutputBinary, 15));
    EXPECT_EQ(Pixels(), std::vector<int>(15, c.index)) << c.index;
  }
}

TEST_F(ConversionRun, WideFrameStoresItsWidthLittleEndian) {
  const std::string input = Fixture("wide.bmp", UniformBmp(300, 1, {0, 0, 0}));
  ASSERT_TRUE(Convert(input, ImageBmp, File("wide.bin"), OutputBinary, 300));
  // 300 is 012C hex, stored as 2C 01. A repeat packet starts with its length less one: 7F for 128,
  // 2B for 44.
  const std::vector<uint8_t> record = ReadFileBytes(File("wide.bin"));
  // 300 black pixels: two repeat packets of 128 and one of 44.
  EXPECT_EQ(record, (std::vector<uint8_t>{0x01, 0x08, 0x2C, 0x01, 0x01, 0x00, 0, 0, 0, 0, 0x7F, 0x00, 0x7F,
                                          0x00, 0x2B, 0x00}));

  // The hex text replaces the binary in wide.bin, so record had to be read before this call.
  ASSERT_TRUE(ConvertAgain(OutputHex));
  const zadtest::ParsedHex hex = zadtest::ParseHex(ReadText(File("wide.bin")));
  ASSERT_EQ(hex.error, "");
  EXPECT_EQ(std::vector<uint8_t>(hex.image.begin(), hex.image.begin() + 16), record);
}

TEST_F(ConversionRun, SixteenEncodedBytesCloseTheArrayOnItsOwnLine) {
  // Fifteen different exact colours in one row: one literal packet, 16 bytes.
  std::vector<Rgb> row;
  // Listed in palette order, index 0 to 14, so that the expected indices are a plain count. No two
  // neighbours are equal, which keeps repeat packets out of the row.
  const uint8_t fixed[15][3] = {{0x00, 0x00, 0x00}, {0xBF, 0x00, 0x00}, {0x00, 0xBF, 0x00}, {0xBF, 0xBF, 0x00},
                                {0x00, 0x00, 0xBF}, {0xBF, 0x00, 0xBF}, {0x00, 0xBF, 0xBF}, {0xC0, 0xC0, 0xC0},
                                {0x80, 0x80, 0x80}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00},
                                {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}};
  for (const auto& c : fixed) row.push_back({c[0], c[1], c[2]});
  const std::string input = Fixture("fifteen.bmp", Bmp24(15, 1, row));
  ASSERT_TRUE(Convert(input, ImageBmp, File("fifteen.c"), OutputSource, 15));
  std::vector<int> expected;
  for (int i = 0; i < 15; ++i) expected.push_back(i);
  EXPECT_EQ(Pixels(), expected);
  // The first byte 0x8e is 0x80 plus 15 less one. The line break comes after the sixteenth value,
  // so the closing brace starts a new line, whereas after six values it stays on theirs.
  EXPECT_EQ(ReadText(File("fifteen.c")),
            "ROMDATA PEGUBYTE CustomSplash_BitmapData[ 16] = {\r\n"
            "0x8e, 0x0, 0x1, 0x2, 0x3, 0x4, 0x5, 0x6,0x7, 0x8, 0x9, 0xa, 0xb, 0xc, 0xd, 0xe,\r\n"
            "};\r\n"
            "ZadBitmap CustomSplash_Bitmap={0x1, 8, 15, 1, 0x00000000,(PEGUBYTE *)CustomSplash_BitmapData};\r\n");
}

TEST_F(ConversionRun, SourceRunsAppendToTheSameFile) {
  const std::string input = Fixture("magenta.bmp", UniformBmp(2, 2, {0xBF, 0x00, 0xBF}));
  ASSERT_TRUE(Convert(input, ImageBmp, File("twice.c"), OutputSource, 4));
  const std::string once = ReadText(File("twice.c"));
  ASSERT_TRUE(ConvertAgain(OutputSource));
  EXPECT_EQ(ReadText(File("twice.c")), once + once);
}

TEST_F(ConversionRun, LargeImagesGetAsManyHexRecordsAsTheirDataNeeds) {
  // Noise hardly compresses: well over 76758 encoded bytes, beyond 4800 records.
  const int32_t width = 320, height = 256;
  std::vector<Rgb> colours;
  uint32_t state = 12345;
  for (int32_t i = 0; i < width * height; ++i) {
    // Unsigned arithmetic wraps modulo 2^32, and the fixed seed gives the same noise on every run.
    // The lowest byte is left out of the samples because the low bits of such a generator repeat
    // after short periods.
    state = state * 1103515245u + 12345u;
    colours.push_back({uint8_t(state >> 24), uint8_t(state >> 16), uint8_t(state >> 8)});
  }
  const std::string input = Fixture("noise.bmp", Bmp24(width, height, colours));
  ASSERT_TRUE(Convert(input, ImageBmp, File("noise.bin"), OutputBinary, width * height));
  const std::vector<uint8_t> record = ReadFileBytes(File("noise.bin"));
  // Makes sure the image is large enough for the test: 76769 bytes or more need at least 4799 data
  // records, beyond the 4095 after which the formula below counts one more.
  ASSERT_GT(record.size(), 10u + 76758u);
  EXPECT_EQ(zadtest::DecodeRuns(record.data() + 10, record.size() - 10), Pixels());

  ASSERT_TRUE(ConvertAgain(OutputHex));
  const zadtest::ParsedHex hex = zadtest::ParseHex(ReadText(File("noise.bin")));
  ASSERT_EQ(hex.error, "");
  // Rounded up to whole records of 16 bytes. For example, 82698 bytes would need 5169, and 5169 +
  // 5169 / 4095 + 1 gives 5171.
  const size_t dataRecords = (record.size() + 15) / 16;
  EXPECT_EQ(hex.records.size(), dataRecords + dataRecords / 4095 + 1);
  EXPECT_EQ(hex.upperAddresses, (std::vector<uint16_t>{0x4001, 0x4002}));
  EXPECT_EQ(std::vector<uint8_t>(hex.image.begin(), hex.image.begin() + static_cast<std::ptrdiff_t>(record.size())),
            record);
}

// ---- The same path in and out, settings that persist --------------------------------

TEST_F(ConversionRun, TheInputMayBeReplacedByItsOwnRecord) {
  const std::vector<uint8_t> bitmap = UniformBmp(2, 2, {0xBF, 0x00, 0xBF});
  const std::string input = Fixture("self.bmp", bitmap);
  // One path for both requires that the image has been read before the output replaces it.
  ASSERT_TRUE(Convert(input, ImageBmp, input, OutputBinary, 4));
  EXPECT_EQ(Pixels(), (std::vector<int>{5, 5, 5, 5}));
  EXPECT_EQ(ReadFileBytes(input),
            (std::vector<uint8_t>{0x01, 0x08, 0x02, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x81, 0x05,
                                  0x05, 0x81, 0x05, 0x05}));
}

TEST_F(ConversionRun, EncodedDataMatchesThePixelsInEveryForm) {
  // A gradient that the error diffusion spreads over many indices.
  std::vector<Rgb> colours;
  for (int y = 0; y < 7; ++y) {
    // The largest red is 22 × 11 = 242, the largest green 6 × 37 = 222 and the smallest blue 200 -
    // 110 = 90, so no sample wraps in uint8_t.
    for (int x = 0; x < 23; ++x) colours.push_back({uint8_t(x * 11), uint8_t(y * 37), uint8_t(200 - x * 5)});
  }
  const std::string input = Fixture("gradient.bmp", Bmp24(23, 7, colours));
  ASSERT_TRUE(Convert(input, ImageBmp, File("g.bin"), OutputBinary, 23 * 7));
  const std::vector<int> pixels = Pixels();
  const std::vector<uint8_t> record = ReadFileBytes(File("g.bin"));
  ASSERT_GT(record.size(), 10u);
  EXPECT_EQ(zadtest::DecodeRuns(record.data() + 10, record.size() - 10), pixels);

  ASSERT_TRUE(ConvertAgain(OutputHex));
  EXPECT_EQ(Pixels(), pixels) << "the same settings convert the same way again";
  const zadtest::ParsedHex hex = zadtest::ParseHex(ReadText(File("g.bin")));
  ASSERT_EQ(hex.error, "");
  EXPECT_EQ(std::vector<uint8_t>(hex.image.begin(), hex.image.begin() + static_cast<std::ptrdiff_t>(record.size())),
            record);

  // Source output appends, so a path not used before is needed for the file to hold the single
  // definition expected below.
  ASSERT_TRUE(Convert(input, ImageBmp, File("g.c"), OutputSource, 23 * 7));
  std::string error;
  const std::vector<zadtest::ParsedSource> source = zadtest::ParseSource(ReadText(File("g.c")), error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(source.size(), 1u);
  EXPECT_EQ(source[0].declaredSize, record.size() - 10);
  // The source carries the packets without the 10-byte header, whose fields stand in the
  // descriptor instead.
  EXPECT_EQ(source[0].data, std::vector<uint8_t>(record.begin() + 10, record.end()));
  EXPECT_EQ(source[0].flags, 0x01u);
  EXPECT_EQ(source[0].width, 23u);
  EXPECT_EQ(source[0].height, 7u);
}

// ---- Failures: the result says so, and nothing is lost ------------------------------

// What a failed run must leave: a false result, the pixel array as it was (or filled,
// when the image was read), and an earlier output file exactly as it was.
struct FailureCase {
  const char* what;
  std::string input;  // a fixture name, or a path that does not exist
  // Type and kind are plain integers, so that values outside the known ones can be passed as well.
  int type;
  int kind;
  // True where just the output kind is wrong: the pixels are filled before the kind is refused.
  bool pixelsFilled;
};

TEST_F(ConversionRun, FailuresReturnFalseAndLeaveEarlierFilesAlone) {
  const std::vector<uint8_t> bitmap = UniformBmp(2, 2, {0xFF, 0xFF, 0xFF});
  Fixture("good.bmp", bitmap);
  // Twenty bytes end inside the info header, which begins after the 14-byte file header.
  Fixture("short.bmp", std::vector<uint8_t>(bitmap.begin(), bitmap.begin() + 20));
  Fixture("empty.bmp", {});
  Fixture("text.bmp", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
  const FailureCase cases[] = {
      {"image type 4", "good.bmp", 4, OutputBinary, false},
      {"a bitmap stated as a GIF", "good.bmp", ImageGif, OutputBinary, false},
      {"image type -1", "good.bmp", -1, OutputHex, false},
      {"missing input", "missing.bmp", ImageBmp, OutputBinary, false},
      {"empty input", "empty.bmp", ImageBmp, OutputSource, false},
      {"not an image", "text.bmp", ImageBmp, OutputHex, false},
      {"truncated header", "short.bmp", ImageBmp, OutputBinary, false},
      {"output kind 7", "good.bmp", ImageBmp, 7, true},
      {"output kind -1", "good.bmp", ImageBmp, -1, true},
  };
  const std::vector<uint8_t> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r', '\n'};
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Written anew for each case, so that damage done by one cannot show up in the next.
    zadtest::WriteFileBytes(File("kept.out"), earlier);
    EXPECT_FALSE(Convert(File(c.input), c.type, File("kept.out"), c.kind, 4));
    EXPECT_EQ(ReadFileBytes(File("kept.out")), earlier);
    if (c.pixelsFilled) {
      EXPECT_EQ(Pixels(), std::vector<int>(4, 15));
    } else {
      EXPECT_TRUE(PixelsUntouched());
    }
    EXPECT_FALSE(Convert(File(c.input), c.type, File("new.out"), c.kind, 4));
    EXPECT_FALSE(zadtest::FileExists(File("new.out"))) << "no file is created by a failed run";
  }
}

TEST_F(ConversionRun, AnUnusableOutputFailsAfterThePixelsAreFilled) {
  const std::string input = Fixture("good.bmp", UniformBmp(2, 2, {0, 0, 0}));
  // A valid name of dir/long.out, but too long to be stored.
  std::string tooLong = dir_.Path() + "/";
  while (tooLong.size() < 600) tooLong += "./";
  // The "./" steps leave the destination as it is but bring the path past 600 characters. The
  // string must not change from here on, since the table keeps its c_str().
  tooLong += "long.out";
  const struct {
    const char* what;
    const char* output;
  } cases[] = {
      {"null path", nullptr},
      {"empty path", ""},
      {"path of 512 characters or more", tooLong.c_str()},
      {"missing folder", "/nonexistent-folder-for-tests/out.bin"},
      {"a folder", "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int kind : {OutputSource, OutputBinary, OutputHex}) {
      // The library is called directly, so that the null pointer reaches ZadSplashOutput as it is.
      // Refilling the array before each run keeps the pixels of an earlier run from passing for
      // new ones.
      pixels_.assign(4 + GuardEntries, Untouched);
      library_.ZadSplashInput(input.c_str(), ImageBmp);
      library_.ZadSplashOutput(c.output);
      EXPECT_FALSE(library_.ConvertImage(kind, pixels_.data()));
      EXPECT_EQ(Pixels(), std::vector<int>(4, 0));
    }
  }
  // The long path leads to this name, so a file here would mean that it had been used after all.
  EXPECT_FALSE(zadtest::FileExists(File("long.out")));
}

TEST_F(ConversionRun, AnOutputThatCannotBeWrittenCompletelyFails) {
  const std::string input = Fixture("good.bmp", UniformBmp(2, 2, {0, 0, 0}));
  for (int kind : {OutputSource, OutputBinary, OutputHex}) {
    // In a process whose files cannot grow beyond 8 bytes: every output is longer.
    const auto convert = [&] {
      const bool converted = Convert(input, ImageBmp, File("out"), kind, 4);
      // What the child writes to its memory does not reach the parent, so the pixels are checked
      // in the child and both answers return in one number: 1 for converted, 2 for the right
      // pixels. A false success would give 3.
      return (converted ? 1 : 0) | (Pixels() == std::vector<int>(4, 0) ? 2 : 0);
    };
    EXPECT_EQ(zadtest::RunInChild(convert, zadtest::ChildLimits{10, 8}), 2) << kind << ": failed, pixels filled";
    EXPECT_FALSE(zadtest::FileExists(File("out"))) << kind;
  }
}

TEST_F(ConversionRun, ConvertingBeforeAnySettingFails) {
  // The array consists of guard entries alone, as no pixel is expected. Convert is avoided because
  // it would set the paths.
  pixels_.assign(GuardEntries, Untouched);
  EXPECT_FALSE(library_.ConvertImage(OutputBinary, pixels_.data()));
  EXPECT_TRUE(PixelsUntouched());
}

}  // namespace
