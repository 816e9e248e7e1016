// zadsplash show, run as a user runs it: files written by the library's writers are
// drawn back pixel for pixel; damaged files and wrong command lines are refused with
// a message and the documented exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "exports/output_writers.h"
#include "convert/system_palette.h"
#include "support/cli_runner.h"
#include "support/palette_png.h"
#include "support/splash_fixture.h"
#include "support/temp_dir.h"

namespace {

using zadtest::FileExists;
using zadtest::IndexBitmap;
using zadtest::PalettePng;
using zadtest::PatternBitmap;
using zadtest::ProgramResult;
using zadtest::ReadPalettePng;
using zadtest::RunCli;
using zadtest::TempDir;
using zadtest::WriteFileBytes;
using zadtest::WriteSplash;

using Bytes = std::vector<uint8_t>;

// Goes through bytes, so that line endings and zero bytes in the text reach the file unchanged.
void WriteText(const std::string& path, const std::string& text) { WriteFileBytes(path, Bytes(text.begin(), text.end())); }

// The preview must hold the bitmap's indices over the system palette, index 255 clear.
void ExpectPreviewOf(const std::string& path, const IndexBitmap& bitmap) {
  const PalettePng png = ReadPalettePng(path);
  // An ASSERT in a helper ends the helper only; the calling test records the failure and carries
  // on with its next statement.
  ASSERT_TRUE(png.valid) << path << " is not an 8-bit palette PNG";
  EXPECT_EQ(png.width, bitmap.width);
  EXPECT_EQ(png.height, bitmap.height);
  EXPECT_TRUE(png.indices == bitmap.indices) << "the preview's pixels differ from the bitmap";
  // The size must be known before the comparison below, which reads the first 744 bytes. Entries
  // 248 to 255 are not compared, since the system palette is checked for its 248 colours only.
  ASSERT_EQ(png.palette.size(), 256u * 3);
  EXPECT_TRUE(std::equal(zad::SystemPalette, zad::SystemPalette + 248 * 3, png.palette.begin()));
  // Transparency is required only when the bitmap uses index 255. Then 255 of the 256 alpha values
  // must be 255, which together with the zero at entry 255 means that every other entry is opaque.
  if (std::count(bitmap.indices.begin(), bitmap.indices.end(), 255) > 0) {
    ASSERT_EQ(png.alpha.size(), 256u);
    EXPECT_EQ(png.alpha[255], 0);
    EXPECT_EQ(std::count(png.alpha.begin(), png.alpha.end(), 255), 255);
  }
}

struct FormCase {
  const char* name;
  int kind;
  const char* file;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class ShowEachForm : public testing::TestWithParam<FormCase> {};

// A round trip: the library's writer stores a known bitmap, the program draws it, and the PNG is
// compared with the bitmap in memory. Standard error must stay empty, as the summary with the size
// belongs on standard output.
TEST_P(ShowEachForm, DrawsTheBitmapThatTheWriterStored) {
  TempDir dir;
  const IndexBitmap bitmap = PatternBitmap(37, 6, 3);
  const std::string path = dir.File(GetParam().file);
  ASSERT_TRUE(WriteSplash(path, GetParam().kind, bitmap));

  const ProgramResult run = RunCli({"show", path, "-o", dir.File("preview.png")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("37 x 6"), std::string::npos) << run.out;
  ExpectPreviewOf(dir.File("preview.png"), bitmap);
}

// The last entry repeats the hex form under an upper-case name, so recognising the extension must
// not depend on case. The lambda makes each name part of the test's name, so names must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Forms, ShowEachForm,
                         testing::Values(FormCase{"Source", OutputSource, "splash.c"},
                                         FormCase{"Binary", OutputBinary, "splash.bin"},
                                         FormCase{"Hex", OutputHex, "splash.hex"},
                                         FormCase{"UpperCaseExtension", OutputHex, "SPLASH.HEX"}),
                         [](const testing::TestParamInfo<FormCase>& info) { return info.param.name; });

TEST(Show, FormatOptionOverridesTheExtension) {
  TempDir dir;
  const IndexBitmap bitmap = PatternBitmap(20, 3, 1);
  ASSERT_TRUE(WriteSplash(dir.File("splash.img"), OutputHex, bitmap));
  // The extension .img says nothing about the form, so without --format this command line would be
  // refused. It also covers a value joined with '=' beside one given as a separate word.
  const ProgramResult run = RunCli({"show", "--format=hex", dir.File("splash.img"), "--output", dir.File("p.png")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  ExpectPreviewOf(dir.File("p.png"), bitmap);
}

TEST(Show, HexImageAcrossSeveralAddressRecords) {
  // Noise encodes to about 129 bytes per 128 pixels: well over 4096 data records, so
  // the payload crosses from 0x4001xxxx into 0x4002xxxx.
  TempDir dir;
  const IndexBitmap bitmap = PatternBitmap(300, 300, 9);
  const size_t encoded = zadtest::EncodeBitmap(bitmap).size();
  const uint64_t payload = zad::BitmapHeaderBytes + encoded;
  // At 16 bytes a record, 4096 records fill the 65536 addresses that one address record reaches;
  // adding 15 rounds a partial last record up. If the pattern encoded smaller, the test would pass
  // without ever needing a second address record, so this is asserted first.
  ASSERT_GT((payload + 15) / 16, 4096u);
  ASSERT_TRUE(WriteSplash(dir.File("big.hex"), OutputHex, bitmap));

  const ProgramResult run = RunCli({"show", dir.File("big.hex"), "-o", dir.File("big.png")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  ExpectPreviewOf(dir.File("big.png"), bitmap);
  const std::string records = std::to_string(zad::HexRecordCount(payload) + 1) + " records";
  EXPECT_NE(run.out.find(records), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(std::to_string(encoded) + " bytes encoded"), std::string::npos) << run.out;
  // Only the start of the end address is matched, because its lower digits depend on the encoded
  // size.
  EXPECT_NE(run.out.find("0x40010000-0x4002"), std::string::npos) << run.out;
}

TEST(Show, PicksOneOfTheBitmapsAppendedToASourceFile) {
  TempDir dir;
  const IndexBitmap first = PatternBitmap(12, 4, 1);
  const IndexBitmap second = PatternBitmap(9, 7, 2);
  const std::string path = dir.File("splash.c");
  ASSERT_TRUE(WriteSplash(path, OutputSource, first));
  // Writing to the same C file again appends, so the file now holds both bitmaps. Their sizes
  // differ, so drawing the wrong one fails on width and height as well as on pixels.
  ASSERT_TRUE(WriteSplash(path, OutputSource, second));

  struct Pick {
    std::vector<std::string> index;
    const IndexBitmap* expected;
    const char* says;
  };
  // Bitmaps are numbered from 1 in file order, and without --index the last one is drawn.
  const Pick picks[] = {
      {{}, &second, "bitmap 2 of 2"},
      {{"--index", "1"}, &first, "bitmap 1 of 2"},
      {{"-i", "2"}, &second, "bitmap 2 of 2"},
  };
  for (const Pick& pick : picks) {
    SCOPED_TRACE(pick.says);
    std::vector<std::string> args = {"show", path, "-o", dir.File("p.png")};
    args.insert(args.end(), pick.index.begin(), pick.index.end());
    const ProgramResult run = RunCli(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(pick.says), std::string::npos) << run.out;
    ExpectPreviewOf(dir.File("p.png"), *pick.expected);
  }

  // The number is well formed, yet the file has only two bitmaps. That counts as a wrong command
  // line, exit code 2, not as a damaged file. The preview has a name of its own because p.png
  // already exists from the picks above.
  const ProgramResult beyond = RunCli({"show", path, "--index", "3", "-o", dir.File("q.png")});
  EXPECT_EQ(beyond.exitCode, 2);
  EXPECT_NE(beyond.err.find("holds 2 bitmaps, no bitmap 3"), std::string::npos) << beyond.err;
  EXPECT_FALSE(FileExists(dir.File("q.png")));
}

TEST(Show, FindsTheBitmapAmongOtherCode) {
  TempDir dir;
  const IndexBitmap bitmap = PatternBitmap(10, 2, 5);
  const std::string path = dir.File("screens.c");
  WriteText(path,
            "/* CustomSplash_BitmapData comes last; ZadBitmap CustomSplash_Bitmap={1}; */\n"
            "#include \"device.h\"\n"
            "extern ZadBitmap CustomSplash_Bitmap;\n"
            "static const char* note = \"ROMDATA PEGUBYTE CustomSplash_BitmapData[\";\n"
            "ROMDATA PEGUBYTE OtherLogo[] = {1, 2, 3};\n");
  ASSERT_TRUE(WriteSplash(path, OutputSource, bitmap));
  const ProgramResult run = RunCli({"show", path, "-o", dir.File("p.png")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("bitmap 1 of 1 (line 6, CustomSplash_Bitmap)"), std::string::npos) << run.out;
  ExpectPreviewOf(dir.File("p.png"), bitmap);
}

// One Intel HEX record with its checksum.
std::string HexLine(uint8_t type, uint16_t address, const Bytes& data) {
  // The record's fixed order: byte count, address with the high byte first, type, then the data.
  // The checksum must come last because it covers all of these.
  Bytes bytes = {static_cast<uint8_t>(data.size()), static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
                 type};
  bytes.insert(bytes.end(), data.begin(), data.end());
  uint8_t sum = 0;
  for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
  // The checksum makes all bytes of the record add up to 0 modulo 256. For AddressRecord the bytes
  // 02 00 00 04 40 01 add up to 0x47, so it is 0xb9. A sum of 0 gives 0x100, which the cast turns
  // back into 0.
  bytes.push_back(static_cast<uint8_t>(0x100 - sum));
  std::string line = ":";
  // Two digits and the terminating zero that snprintf writes.
  char digits[3];
  for (uint8_t b : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", b);
    line += digits;
  }
  return line + "\r\n";
}

// A complete 2 x 2 bitmap: the ten header bytes of Header2x2, then one three-byte packet for each
// row. The hex cases below damage the record around it, not the bitmap.
const Bytes TwoByTwoRecord = {0x01, 0x08, 0x02, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                              0x81, 0x05, 0x05, 0x81, 0x05, 0x05};
// Type 4 sets the upper 16 bits of the addresses that follow, here 0x4001, so data at record
// address 0 lies at 0x40010000.
const std::string AddressRecord = HexLine(4, 0, {0x40, 0x01});
// Has no line ending, so a file that stops right after this record has to be accepted as complete;
// cases that put more text behind it add CR LF themselves.
const std::string EndRecord = ":00000001ff";

// The header is taken by value and extended, so the shared Header2x2 stays as it is for the next
// case.
Bytes Record(Bytes header, const Bytes& data) {
  header.insert(header.end(), data.begin(), data.end());
  return header;
}
const Bytes Header2x2 = {0x01, 0x08, 0x02, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00};

std::string Source(const std::string& array, const std::string& bitmap) {
  return "ROMDATA PEGUBYTE CustomSplash_BitmapData[" + array + "};\r\nZadBitmap CustomSplash_Bitmap={" + bitmap +
         ", 0x00000000,(PEGUBYTE *)CustomSplash_BitmapData};\r\n";
}

// The contents are a std::string, not a C string, because the binary cases hold zero bytes. The
// reason is the whole message after the path, without its final line feed.
struct DamageCase {
  const char* name;
  const char* file;
  std::string contents;
  const char* reason;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class ShowDamagedFile : public testing::TestWithParam<DamageCase> {};

TEST_P(ShowDamagedFile, IsReportedAndNotDrawn) {
  const DamageCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.File(c.file);
  WriteText(path, c.contents);
  const ProgramResult run = RunCli({"show", path, "-o", dir.File("p.png")});
  EXPECT_EQ(run.exitCode, 1);
  // The whole of standard error is compared, so a changed word, a second message or a missing line
  // feed fails. Together with the checks below, a refused file leaves no summary and no preview.
  EXPECT_EQ(run.err, "zadsplash show: " + path + ": " + c.reason + "\n");
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(FileExists(dir.File("p.png")));
}

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string WithChecksum(std::string line, char last) {
  // The line ends in two checksum digits, CR and LF, so the third character from the end is the
  // low digit. For TwoByTwoRecord the sum is 0x33 and the checksum 0xcd; writing 'e' there makes
  // it 0xce.
  line[line.size() - 3] = last;  // the checksum's low digit, before CR LF
  return line;
}

// Uses HexLine, AddressRecord and EndRecord while it is initialised at start-up, so it must stay
// below them: objects in one source file are initialised in order of definition. Some numbers: the
// record cut to 31 characters keeps ':' and 15 bytes, 4 of them before the data, so 11 data bytes
// face a count of 16. The gap case puts 8 bytes at address 0 and the rest at 9, leaving 0x40010008
// empty. In the binary cases a packet byte of 0x02 repeats one index over 3 pixels, too many for a
// row of 2.
const DamageCase DamageCases[] = {
    {"HexChecksum", "a.hex", AddressRecord + WithChecksum(HexLine(0, 0, TwoByTwoRecord), 'e') + EndRecord,
     "line 2: checksum 0xce is wrong, the record's bytes give 0xcd"},
    {"HexWithoutEndRecord", "a.hex", AddressRecord + HexLine(0, 0, TwoByTwoRecord), "truncated: no end-of-file record"},
    {"HexRecordCutShort", "a.hex", AddressRecord + HexLine(0, 0, TwoByTwoRecord).substr(0, 31) + "\r\n" + EndRecord,
     "line 2: the record's length does not match its byte count"},
    {"HexNotHexadecimal", "a.hex", AddressRecord + ":10000000zz" + HexLine(0, 0, TwoByTwoRecord).substr(11) + EndRecord,
     "line 2: 'zz' is not a hexadecimal byte"},
    {"HexGapBetweenRecords", "a.hex",
     AddressRecord + HexLine(0, 0, Bytes(TwoByTwoRecord.begin(), TwoByTwoRecord.begin() + 8)) +
         HexLine(0, 9, Bytes(TwoByTwoRecord.begin() + 8, TwoByTwoRecord.end())) + EndRecord,
     "a gap of 1 byte in the data at 0x40010008"},
    {"HexTextAfterEnd", "a.hex", AddressRecord + HexLine(0, 0, TwoByTwoRecord) + EndRecord + "\r\n:00000001ff",
     "line 4: text after the end-of-file record"},
    {"HexUnknownRecordType", "a.hex", AddressRecord + HexLine(7, 0, {1}) + EndRecord, "line 2: unknown record type 0x07"},
    {"BinaryShorterThanHeader", "a.bin", Text(Bytes(Header2x2.begin(), Header2x2.begin() + 9)),
     "truncated: 9 bytes, shorter than the 10-byte header"},
    {"BinaryCutInsideARow", "a.bin", Text(Record(Header2x2, {0x81, 0x05, 0x05, 0x81, 0x05})),
     "truncated: the data ends inside the packet at row 1, column 0"},
    {"BinaryMissingARow", "a.bin", Text(Record(Header2x2, {0x81, 0x05, 0x05, 0x01})),
     "truncated: the data ends inside the packet at row 1, column 0"},
    {"BinaryBytesAfterTheLastRow", "a.bin", Text(Record(Header2x2, {0x01, 0x05, 0x01, 0x05, 0x00})),
     "1 byte of data follows the last row"},
    {"BinaryPacketAcrossRows", "a.bin", Text(Record(Header2x2, {0x02, 0x05, 0x80, 0x05})),
     "a packet of 3 pixels at row 0, column 0 overruns the row of 2"},
    {"BinaryIndexBeyondPalette", "a.bin", Text(Record(Header2x2, {0x01, 0x05, 0x81, 0x05, 0xFA})),
     "index 250 at row 1, column 1 lies beyond the 248-colour palette"},
    {"BinarySixteenBits", "a.bin", Text(Record({0x01, 0x10, 0x02, 0x00, 0x02, 0x00, 0, 0, 0, 0}, {0x03, 0x05})),
     "declares 16 bits per pixel; only 8 is read"},
    {"BinaryHeaderClaimsHugeBitmap", "a.bin", Text(Record({0x01, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, {0x7F, 0x05})),
     "truncated: 2 bytes of data cannot hold 65535 x 65535 pixels"},
    {"BinaryEmptyBitmap", "a.bin", Text({0x01, 0x08, 0x00, 0x00, 0x03, 0x00, 0, 0, 0, 0}),
     "nothing to draw: the bitmap is 0 x 3 pixels"},
    {"SourceFewerValuesThanDeclared", "a.c", Source("  6] = {\r\n0x81, 0x5, 0x5, 0x81, 0x5, ", "0x1, 8, 2, 2"),
     "line 2: 5 values where the declaration promises 6"},
    {"SourceCutInsideTheArray", "a.c", "ROMDATA PEGUBYTE CustomSplash_BitmapData[  6] = {\r\n0x81, 0x5, 0x5,",
     "line 2: expected a byte value or '}', found the end of the file"},
    {"SourceArrayWithoutStructure", "a.c", "ROMDATA PEGUBYTE CustomSplash_BitmapData[  2] = {\r\n0x1, 0x5, };\r\n",
     "line 1: the array is not followed by its ZadBitmap structure"},
    {"SourceStructureWithoutArray", "a.c",
     "ZadBitmap CustomSplash_Bitmap={0x1, 8, 2, 2, 0x00000000,(PEGUBYTE *)CustomSplash_BitmapData};\r\n",
     "line 1: a ZadBitmap structure without its array"},
    {"SourceValueAboveAByte", "a.c", Source("  2] = {\r\n0x1, 0x105, ", "0x1, 8, 2, 1"),
     "line 2: '0x105' is not a number from 0 to 255"},
    {"SourceWidthAbove16Bits", "a.c", Source("  2] = {\r\n0x1, 0x5, ", "0x1, 8, 65536, 1"),
     "line 3: '65536' is not a number from 0 to 65535"},
    {"SourceWithoutBitmap", "a.c", "int main(void) { return 0; }\n",
     "holds no splash bitmap (no array NAME_BitmapData with its ZadBitmap structure NAME_Bitmap)"},
    // Found by fuzzing: each empty literal once cost a nested call, and this many overflowed the stack.
    {"SourceOfQuotesOnly", "a.c", std::string(400000, '\''),
     "holds no splash bitmap (no array NAME_BitmapData with its ZadBitmap structure NAME_Bitmap)"},
    {"SourceBitmapDataDamaged", "a.c", Source("  3] = {\r\n0x3, 0x5, 0x9, ", "0x1, 8, 4, 1"),
     "bitmap at line 1: 1 byte of data follows the last row"},
};

INSTANTIATE_TEST_SUITE_P(Files, ShowDamagedFile, testing::ValuesIn(DamageCases),
                         [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

TEST(Show, MissingFileIsNamedWithTheSystemReason) {
  TempDir dir;
  const ProgramResult run = RunCli({"show", dir.File("none.hex"), "-o", dir.File("p.png")});
  EXPECT_EQ(run.exitCode, 1);
  // The text after the path is the system's own wording for the error, not a reason found by
  // reading the contents.
  EXPECT_EQ(run.err, "zadsplash show: " + dir.File("none.hex") + ": No such file or directory\n");
}

TEST(Show, PreviewThatCannotBeWrittenIsNamed) {
  TempDir dir;
  ASSERT_TRUE(WriteSplash(dir.File("a.bin"), OutputBinary, PatternBitmap(4, 4, 1)));
  // The input is a good file, so the only thing that can fail is opening the preview in a folder
  // that does not exist. The message must name the preview's path, not the input's.
  const std::string preview = dir.File("missing-folder/p.png");
  const ProgramResult run = RunCli({"show", dir.File("a.bin"), "-o", preview});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "zadsplash show: " + preview + ": cannot write the preview: No such file or directory\n");
}

// The message leaves out the program's prefix and the closing hint, which the test adds around it.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  const char* message;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class ShowUsage : public testing::TestWithParam<UsageCase> {};

// The file names here are never created by the test, yet the expected complaint is about the
// command line with exit code 2, not a missing file with exit code 1. The arguments must therefore
// be checked before any file is opened.
TEST_P(ShowUsage, IsRefusedWithExitCodeTwo) {
  const ProgramResult run = RunCli(GetParam().args);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, std::string("zadsplash show: ") + GetParam().message + "\nTry 'zadsplash show --help'.\n");
}

// An option's short and long spellings count as one, so --output after -o is a repetition. The
// form also follows from the name alone, which is why --index can be refused for a.bin without
// reading it.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ShowUsage,
    testing::Values(UsageCase{"NoFile", {"show", "-o", "p.png"}, "no FILE given"},
                    UsageCase{"TwoFiles", {"show", "a.bin", "b.bin", "-o", "p.png"}, "more than one FILE given"},
                    UsageCase{"NoPreview", {"show", "a.bin"}, "no preview given (-o PREVIEW.png)"},
                    UsageCase{"OptionWithoutValue", {"show", "a.bin", "-o"}, "option '-o' needs a value"},
                    UsageCase{"UnknownOption", {"show", "a.bin", "-o", "p.png", "--colour"}, "unknown option '--colour'"},
                    UsageCase{"RepeatedOption", {"show", "a.bin", "-o", "p.png", "--output=q.png"},
                              "option '--output' given twice"},
                    UsageCase{"UnknownExtension", {"show", "a.img", "-o", "p.png"},
                              "cannot tell the form of 'a.img' from its extension (.c, .h, .bin, .hex); give --format"},
                    UsageCase{"UnknownFormat", {"show", "a.img", "-f", "elf", "-o", "p.png"},
                              "unknown format 'elf' (source, binary or hex; or c, bin)"},
                    UsageCase{"IndexOfABinaryRecord", {"show", "a.bin", "--index", "1", "-o", "p.png"},
                              "--index applies to C source only"},
                    UsageCase{"IndexZero", {"show", "a.c", "--index", "0", "-o", "p.png"},
                              "--index takes a bitmap number from 1, not '0'"},
                    UsageCase{"HelpTakesNoValue", {"show", "--help=yes"}, "option '--help' takes no value"}),
    [](const testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

}  // namespace
