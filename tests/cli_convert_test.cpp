// zadsplash convert and info, run as a user runs them: the files the program writes are
// byte for byte those of the library's exports called directly, its preview holds the
// indices the exports hand a host, show draws that same preview back from every form,
// and each refusal comes with its message and exit code.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "support/bmp_writer.h"
#include "support/cli_runner.h"
#include "support/gif_writer.h"
#include "support/webp_writer.h"
#include "support/jpeg_writer.h"
#include "support/output_formats.h"
#include "support/palette_png.h"
#include "support/png_writer.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "convert/palette_matching.h"
#include "convert/system_palette.h"
#include "zadsplash.h"

namespace {

using zadtest::BmpSpec;
using zadtest::FileExists;
using zadtest::ProgramResult;
using zadtest::ReadFileBytes;
using zadtest::RunCli;
using zadtest::TempDir;

using Bytes = std::vector<uint8_t>;

// A 24-bit bitmap whose pixels come from colour(x, y) as 0xRRGGBB.
BmpSpec Bmp24(int32_t width, int32_t height, const std::function<uint32_t(int32_t, int32_t)>& colour) {
  // Pixels go in top row first, x running inside y, three bytes apiece in the order red, green,
  // blue: 0x7A3D91 is appended as 7A, 3D, 91. Palette8 fills its rows in the same order, so a
  // coordinate means the same place in both kinds of bitmap.
  Bytes rgb;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t c = colour(x, y);
      // The casts keep the low eight bits of each shifted value, so bits of the colour above
      // 0xFFFFFF are dropped instead of spilling into another channel.
      rgb.insert(rgb.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
    }
  }
  return zadtest::Bmp24Spec(width, height, rgb);
}

// A smooth test picture in which each channel climbs at its own rate and wraps at 256. The
// coordinates must not be negative: a negative remainder would set the high bits of the word and
// disturb the other channels.
uint32_t Gradient(int32_t x, int32_t y) {
  // Each remainder fits in eight bits, so the three shifted parts do not overlap. At (1, 2) they
  // are 9, 26 and 15, giving 0x091A0F.
  return static_cast<uint32_t>((x * 9 % 256) << 16 | (y * 13 % 256) << 8 | ((x + y) * 5 % 256));
}

// A picture with hardly any runs, for the tests that need a large encoding. It depends on nothing
// but the coordinates, so a repeated call gives the same image and files from separate runs can be
// compared byte for byte. The arithmetic is unsigned, where overflow simply wraps.
uint32_t Noise(int32_t x, int32_t y) {
  uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
  // The high bits are folded into the low ones before the multiplication, because a product
  // carries differences upward and not down. The mask at the end then keeps 24 bits that depend on
  // the whole word.
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return h & 0xFFFFFF;
}

// An 8-bit bitmap with a four-entry colour table and its rows stored top first. WithCompression
// and WithMasks start from it, and some of the messages they expect depend on those two
// properties: run-length coding is refused for its row order, or for its 8 bits per pixel.
BmpSpec Palette8(int32_t width, int32_t height) {
  BmpSpec spec;
  spec.width = width;
  spec.height = -height;  // rows stored top row first
  spec.bitCount = 8;
  // Both varying bytes stay in range for i up to 3: the first runs 0, 80, 160, 240 and the last
  // 255, 195, 135, 75. A fifth entry would wrap the first to 64.
  for (int i = 0; i < 4; ++i) spec.table.push_back({static_cast<uint8_t>(i * 80), 200, static_cast<uint8_t>(255 - i * 60)});
  for (int32_t y = 0; y < height; ++y) {
    Bytes row;
    // Runs of three pixels, moved on by one index in each row: row 0 starts 0 0 0 1 1 1 2 2 2 and
    // row 1 starts 1 1 1 2 2 2. The remainder keeps the index inside the four table entries.
    for (int32_t x = 0; x < width; ++x) row.push_back(static_cast<uint8_t>((x / 3 + y) % 4));
    spec.rows.push_back(row);
  }
  return spec;
}

// A PNG of a grey gradient; its header chunk can then be rewritten.
Bytes GreyPng(uint32_t width, uint32_t height) {
  // Grey needs one sample for each pixel, so the loop below appends exactly width x height values.
  zadtest::PngImage image;
  image.width = width;
  image.height = height;
  image.colourType = zadtest::PngTypeGrey;
  // The samples are stored in 16 bits but stay below 256, the range of an 8-bit sample. Sample 36
  // is 252 and sample 37 wraps to 3.
  for (uint32_t i = 0; i < width * height; ++i) image.samples.push_back(static_cast<uint16_t>(i * 7 % 256));
  return zadtest::EncodePng(image);
}

// The PNG with its IHDR replaced: the stated size changes, the CRC is made right or left
// as the old chunk had it.
Bytes PngWithHeader(uint32_t width, uint32_t height, bool keepOldCrc) {
  // The pixel data stays that of a 4 x 4 image whatever size the new header states, so a width of
  // 70000 costs no memory here. What is tested with it must therefore be decided from the header.
  std::vector<zadtest::PngChunk> chunks = zadtest::SplitPngChunks(GreyPng(4, 4));
  const int at = zadtest::FindPngChunk(chunks, "IHDR");
  // Taken before the chunk is replaced, since the assignment below overwrites the CRC together
  // with the data.
  const uint32_t oldCrc = chunks[at].crc;
  chunks[at] = zadtest::MakePngChunk("IHDR", zadtest::PngIhdrData(width, height, 8, zadtest::PngTypeGrey, false));
  // MakePngChunk has given the new data its own CRC; putting the old one back makes the chunk
  // disagree with its contents.
  if (keepOldCrc) chunks[at].crc = oldCrc;
  return zadtest::JoinPngChunks(chunks);
}

// The outcome of one library call: whether it reported success, and the palette indices it handed
// back. The tests hold the program's preview against these indices.
struct ExportRun {
  bool converted = false;
  std::vector<int32_t> pixels;
};

// What a host gets from the library for the same request, called in this process.
ExportRun ConvertThroughExports(const std::string& image, int type, const std::string& output, int kind,
                                size_t pixelCount) {
  ExportRun run;
  // Filled with -1, which no 8-bit palette index equals, so a pixel that the library leaves
  // unwritten shows up as a difference when it is compared with the preview.
  run.pixels.assign(pixelCount, -1);
  // The image and the output are stated in calls of their own, and ConvertImage is given neither,
  // so both calls have to come before it.
  ZadSplashInput(image.c_str(), type);
  ZadSplashOutput(output.c_str());
  // ConvertImage receives the buffer without its length. The caller's pixelCount must therefore be
  // the width times the height of the whole bitmap, as 45 * 17 for a 45 x 17 image.
  run.converted = ConvertImage(kind, run.pixels.data()) != 0;
  return run;
}

// One output form under its two names: the extension from which the program works out the form,
// and the kind that the export is told. Both must mean the same form, or the byte comparison
// compares unlike files.
struct FormCase {
  const char* extension;
  int kind;
};
// The extensions have no dot, so the tests can put them into file names and use them as trace text
// too. Binary has to stay in the list: the end of the image test reads the reference.bin that its
// loop made.
const FormCase Forms[] = {{"c", OutputSource}, {"bin", OutputBinary}, {"hex", OutputHex}};

// One input image with what is needed to convert it both ways. The program gets just the path and
// finds the type from the content, while the exports have to be told type and pixel count.
struct ImageCase {
  // Becomes the last part of the test's name, where GoogleTest takes letters, digits and
  // underscores but no spaces or dashes.
  const char* name;
  // A function and not the bytes, so that an image is built when its test runs and not while the
  // tests are being registered.
  std::function<Bytes()> make;
  int type;
  // The pixels of the whole bitmap. For an image placed on a larger screen or canvas that means
  // the screen: 31 * 14 for the GIF, not the 26 x 11 of the image inside it.
  size_t pixels;
  // Left empty, the test requires standard error to be empty as well.
  const char* warning = "";  // what the library says was degraded, after "IMAGE: "
};

// GoogleTest finds this overload by the argument's namespace and uses it to show the parameter in
// a failure; otherwise it would print the raw bytes of the struct.
void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }

// Holds nothing of its own; it ties the ImageCase parameter to the test, and each test makes its
// own temporary folder.
class ConvertImageFile : public testing::TestWithParam<ImageCase> {};

// For each form the program and the library convert the same image into separate files, which must
// match byte for byte. The preview is then checked against the library's indices, against what
// show draws from the output, and against a run with the dithering spelled out. Reading from
// standard input comes last, because it is compared with a file the loop leaves behind.
TEST_P(ConvertImageFile, WritesWhatTheExportsWriteAndShowDrawsItsPreviewBack) {
  const ImageCase& c = GetParam();
  TempDir dir;
  // The name has no extension, so the program can learn the image's type from its bytes alone.
  const std::string image = dir.File("image");
  zadtest::WriteFileBytes(image, c.make());
  for (const FormCase& form : Forms) {
    SCOPED_TRACE(form.extension);
    const std::string output = dir.File(std::string("splash.") + form.extension);
    // A file apart from the program's own output. Source is appended to an existing file, so
    // sharing one path would mix the two results.
    const std::string reference = dir.File(std::string("reference.") + form.extension);
    const std::string preview = dir.File(std::string("convert-") + form.extension + ".png");
    const std::string shown = dir.File(std::string("show-") + form.extension + ".png");

    const ProgramResult run = RunCli({"convert", image, "-o", output, "--preview", preview});
    // An assertion that ends the test, since the reads below need the files of this run; the
    // message shows what the program wrote to standard error.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The whole of standard error is compared, so an unexpected warning fails the test just as a
    // missing one does.
    EXPECT_EQ(run.err, *c.warning == 0 ? "" : "zadsplash convert: warning: " + image + ": " + c.warning + "\n");
    const ExportRun host = ConvertThroughExports(image, c.type, reference, form.kind, c.pixels);
    ASSERT_TRUE(host.converted);
    // Compared inside EXPECT_TRUE, so that a difference prints the sentence and not the contents
    // of both files.
    EXPECT_TRUE(ReadFileBytes(output) == ReadFileBytes(reference)) << "the program's file differs from the exports'";

    const zadtest::PalettePng png = zadtest::ReadPalettePng(preview);
    ASSERT_TRUE(png.valid);
    // The sizes have to agree before the next check: std::equal with three iterators reads as many
    // values from the host's buffer as the preview holds.
    ASSERT_EQ(png.indices.size(), host.pixels.size());
    // The preview's bytes are compared with 32-bit values, so the -1 of an unwritten pixel does
    // not turn into 255 and pass for a transparent one.
    EXPECT_TRUE(std::equal(png.indices.begin(), png.indices.end(), host.pixels.begin()))
        << "the preview does not hold the indices that the host receives";

    // No --index is needed, also for C source, as this output file holds a single bitmap.
    const ProgramResult show = RunCli({"show", output, "-o", shown});
    ASSERT_EQ(show.exitCode, 0) << show.err;
    EXPECT_TRUE(ReadFileBytes(shown) == ReadFileBytes(preview)) << "show does not reproduce the convert preview";

    // The library's rule stated as --dither runs the library's stages on the colours
    // decoded into memory: the same bytes and indices.
    const std::string stated = dir.File(std::string("stated.") + form.extension);
    // JPEG is matched to the nearest colours by default and the other types are diffused, so the
    // stated mode has to follow the type to give the same bytes as the reference.
    const ProgramResult again = RunCli({"convert", image, "-o", stated, "-p", dir.File("stated.png"), "--verify",
                                        "--dither", c.type == ImageJpeg ? "none" : "fs"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(ReadFileBytes(stated) == ReadFileBytes(reference)) << "the stages in memory wrote other bytes";
    EXPECT_TRUE(ReadFileBytes(dir.File("stated.png")) == ReadFileBytes(preview));
  }
  // Standard input is judged by the library's rule from as many first bytes as a file
  // (a WebP's "WEBP" lies beyond the first 8).
  const ProgramResult piped = RunCli({"convert", "-", "-o", dir.File("piped.bin")}, {}, image);
  // The image arrived through RunCli's third argument, the file that becomes standard input; the
  // second, empty here, holds environment settings.
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  // reference.bin is left from the binary round of the loop above, so this comparison has to
  // follow the loop.
  EXPECT_TRUE(ReadFileBytes(dir.File("piped.bin")) == ReadFileBytes(dir.File("reference.bin")));
}

// The alpha of FadingPng's column x: rising from 0 across the left half, then opaque.
uint32_t FadingAlpha(uint32_t x, uint32_t width) { return x < width / 2 ? x * 255 / (width / 2) : 255; }

// An RGBA PNG whose left half fades out: alpha below 128 becomes the transparent 255.
Bytes FadingPng(uint32_t width, uint32_t height) {
  // The colours come from Gradient and just the alpha depends on the column, so the background
  // test can compute the same pixels again and blend them itself.
  zadtest::PngImage image;
  image.width = width;
  image.height = height;
  image.colourType = zadtest::PngTypeRgba;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t rgb = Gradient(static_cast<int32_t>(x), static_cast<int32_t>(y));
      // With a width of 40 the ramp spans 20 columns: column 10 gets 10 * 255 / 20 = 127 and
      // becomes transparent, column 11 gets 140 and stays. For a width of 1 the half is 0, no
      // column lies below it, and the division is not reached.
      const uint16_t alpha = static_cast<uint16_t>(FadingAlpha(x, width));
      // Red needs no mask because Gradient leaves the top eight bits zero. Green does, since the
      // shift by 8 still has red above it.
      image.samples.insert(image.samples.end(), {static_cast<uint16_t>(rgb >> 16), static_cast<uint16_t>(rgb >> 8 & 0xFF),
                                                 static_cast<uint16_t>(rgb & 0xFF), alpha});
    }
  }
  return zadtest::EncodePng(image);
}

// A GIF whose image, interlaced, sits inside a larger screen: a transparent index in the
// image and the transparent screen around it.
Bytes PlacedGif(uint16_t width, uint16_t height) {
  // The width must exceed 5 and the height 3, or nothing is left for the image inside the screen.
  // The smallest call, 9 x 6, leaves an image of 4 x 3.
  zadtest::GifImage image;
  image.screenWidth = width;
  image.screenHeight = height;
  // Sixteen entries of three bytes. The last is 240, 65, 75, so no channel leaves the range of a
  // byte.
  for (uint32_t i = 0; i < 16; ++i) image.globalTable.insert(image.globalTable.end(), {uint8_t(i * 16), uint8_t(200 - i * 9), uint8_t(i * 5)});
  image.transparentIndex = 0;
  image.interlaced = true;
  // The image keeps a margin on all four sides: 3 columns on the left, 2 rows at the top, and from
  // the sizes below 2 columns on the right and 1 row at the bottom. On a 31 x 14 screen it covers
  // columns 3 to 28 and rows 2 to 12.
  image.left = 3;
  image.top = 2;
  image.width = static_cast<uint16_t>(width - 5);
  image.height = static_cast<uint16_t>(height - 3);
  // One factor is widened first, as two 16-bit values would otherwise be multiplied as signed int.
  // Since 7 and 16 share no factor, sixteen pixels in a row use all sixteen indices, among them
  // the transparent 0.
  for (uint32_t i = 0; i < uint32_t{image.width} * image.height; ++i) image.indices.push_back(static_cast<uint8_t>(i * 7 % 16));
  return zadtest::EncodeGif(image);
}

// The alpha choice goes both to the picture and to the coding, so that the pixels made and the way
// they are stored agree.
Bytes WebpStill(uint32_t width, uint32_t height, zadtest::WebpCoding coding, bool alpha) {
  zadtest::WebpStill still;
  still.picture = zadtest::MakeRgbaPicture(width, height, 21, alpha);
  still.coding = coding;
  still.alpha = alpha;
  return zadtest::EncodeWebp(still);
}

// An animation whose first frame, lossy, lies inside a larger canvas.
Bytes PlacedWebpAnimation(uint32_t width, uint32_t height) {
  // The first frame is 6 columns and 4 rows smaller than the canvas, so part of the canvas stays
  // uncovered in the converted bitmap. Its offsets are even because WebP stores frame offsets
  // halved. The second frame fills the canvas; it is the one that the expected warning counts as
  // left out.
  return zadtest::AssembleWebpAnimation(
      width, height,
      {{WebpStill(width - 6, height - 4, zadtest::WebpCoding::Lossy, false), 4, 2},
       {WebpStill(width, height, zadtest::WebpCoding::Lossless, false), 0, 0}});
}

// The colour space decides how many samples a pixel has, and the pattern is made with that count.
// A fixed three would not fill the pixels of a space with another count.
Bytes Jpeg(int width, int height, zadtest::JpegOptions options) {
  const int components = zadtest::InputComponents(options.space);
  return zadtest::WriteJpeg(width, height, zadtest::PatternSamples(width, height, components), options);
}

// Several scans and a luma sampling factor of 2 in both directions together, so one image takes
// both paths through the decoder.
zadtest::JpegOptions Progressive() {
  zadtest::JpegOptions options;
  options.progressive = true;
  options.lumaH = options.lumaV = 2;
  return options;
}

zadtest::JpegOptions Arithmetic() {
  zadtest::JpegOptions options;
  options.arithmetic = true;
  return options;
}

// Leaves the other options at their defaults, so a case built with it differs from the baseline
// JPEG in its colour space alone.
zadtest::JpegOptions Space(zadtest::JpegSpace space) {
  zadtest::JpegOptions options;
  options.space = space;
  return options;
}

// The figure that ends a case must be the width times the height given to its maker, because the
// export writes into a buffer of that size. The types vary in what the library has to do: row
// order, transparency, interlacing, progressive and arithmetic coding, and an image smaller than
// its canvas.
INSTANTIATE_TEST_SUITE_P(
    Images, ConvertImageFile,
    testing::Values(ImageCase{"BmpGradient24", [] { return zadtest::BuildBmp(Bmp24(45, 17, Gradient)); }, ImageBmp, 45 * 17},
                    ImageCase{"BmpPalette8TopDown", [] { return zadtest::BuildBmp(Palette8(30, 9)); }, ImageBmp, 30 * 9},
                    ImageCase{"BmpNoise300", [] { return zadtest::BuildBmp(Bmp24(300, 300, Noise)); }, ImageBmp, 300 * 300},
                    ImageCase{"PngWithTransparency", [] { return FadingPng(40, 12); }, ImagePng, 40 * 12},
                    ImageCase{"PngGrey", [] { return GreyPng(19, 7); }, ImagePng, 19 * 7},
                    ImageCase{"JpegBaseline", [] { return Jpeg(33, 21, {}); }, ImageJpeg, 33 * 21},
                    ImageCase{"JpegProgressive", [] { return Jpeg(40, 24, Progressive()); }, ImageJpeg, 40 * 24},
                    ImageCase{"JpegArithmetic", [] { return Jpeg(17, 9, Arithmetic()); }, ImageJpeg, 17 * 9},
                    ImageCase{"GifPlacedInterlaced", [] { return PlacedGif(31, 14); }, ImageGif, 31 * 14},
                    ImageCase{"WebpLosslessAlpha", [] { return WebpStill(29, 13, zadtest::WebpCoding::Lossless, true); },
                              ImageWebp, 29 * 13},
                    ImageCase{"WebpAnimationPlaced", [] { return PlacedWebpAnimation(36, 20); }, ImageWebp, 36 * 20,
                              "1 later frame is left out: only the first is converted"}),
    [](const testing::TestParamInfo<ImageCase>& info) { return info.param.name; });

// Counts by looking at the start of each line, so a match further along a line does not count. The
// tests use it on Intel HEX text, where a record is a line that begins with a colon.
size_t CountLinesStartingWith(const std::string& path, const std::string& start) {
  const Bytes bytes = ReadFileBytes(path);
  const std::string text(bytes.begin(), bytes.end());
  size_t count = 0;
  // An empty file does not enter the loop and gives 0. After a final newline pos equals the size,
  // so no empty last line is counted.
  for (size_t pos = 0; pos < text.size();) {
    // Near the end compare looks at the characters that remain, so a line shorter than the wanted
    // start is simply unequal.
    if (text.compare(pos, start.size(), start) == 0) ++count;
    const size_t end = text.find('\n', pos);
    // The last line may lack a newline. It has been counted by then, and there is nothing after it
    // to go to.
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return count;
}

// More than 4096 full records means more than 4096 * 16 = 65536 data bytes, so the image crosses a
// 64 KiB boundary. The figures in the summary are checked against counts taken from the file
// itself.
TEST(Convert, SummaryOfAnIntelHexImageBeyond4096Records) {
  TempDir dir;
  const std::string image = dir.File("noise.bmp");
  zadtest::WriteBmp(image, Bmp24(300, 300, Noise));
  const ProgramResult run = RunCli({"convert", image, "-o", dir.File("noise.hex")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // After the colon an Intel HEX record states its byte count in two hexadecimal digits, so ":10"
  // picks out the records that carry 16 bytes.
  const size_t dataRecords = CountLinesStartingWith(dir.File("noise.hex"), ":10");
  ASSERT_GT(dataRecords, 4096u);
  // The lone colon counts the records that hold no data too, such as the address and end records.
  // The summary's number is this larger one.
  const size_t records = CountLinesStartingWith(dir.File("noise.hex"), ":");
  EXPECT_NE(run.out.find(image + " (BMP, 300 x 300) -> " + dir.File("noise.hex") + ": Intel HEX, 300 x 300"),
            std::string::npos)
      << run.out;
  // The low digits of the end address are left open, as they depend on the encoded size. Starting
  // at 0x40010000, more than 65536 bytes must reach past 0x4001FFFF, which explains the expected
  // 0x4002.
  EXPECT_NE(run.out.find(std::to_string(records) + " records, 0x40010000-0x4002"), std::string::npos) << run.out;
  // Raw means one byte for each pixel: 300 * 300 = 90000.
  EXPECT_NE(run.out.find("against 90000 raw"), std::string::npos) << run.out;
}

// Without --verify the summary comes from the run's own figures instead of the file read
// back; both must say the same (--verify adds that it verified), also for Intel HEX
// images around the end of the first 64 KiB segment (noise images whose encoding needs
// about 4096 data records), and for C source appended after other text, where the run
// counts the lines and bitmaps before it.
TEST(Convert, SummaryFromTheRunEqualsTheSummaryFromTheFileReadBack) {
  // Three reports of the same bitmap are brought to a common form and compared: the run's own
  // summary, that of a run with --verify, and for C source the description from show. For the
  // binary and HEX forms the first two must agree in full.
  TempDir dir;
  // One line ends in CR LF and the next in LF, so the line numbers of the summary have to come out
  // right after either ending.
  const std::string earlier = "/* screens */\r\n#include \"device.h\"\n";
  for (int32_t width : {3, 250, 252, 253, 254, 255, 256, 257, 300}) {
    const std::string image = dir.File("noise" + std::to_string(width) + ".bmp");
    zadtest::WriteBmp(image, Bmp24(width, 255, Noise));
    for (const char* extension : {".bin", ".hex", ".c"}) {
      // The same name serves all widths. The binary and HEX outputs are replaced by the next run,
      // whereas the source file grows and is deleted at the end of its round.
      const std::string output = dir.File("out" + std::string(extension));
      const bool source = std::string(extension) == ".c";
      // Source starts from a file with foreign text and one bitmap, so the quick run adds bitmap 2
      // and the verified run bitmap 3.
      if (source) {
        zadtest::WriteFileBytes(output, Bytes(earlier.begin(), earlier.end()));
        ASSERT_EQ(RunCli({"convert", image, "-o", output, "--name", "first", "-q"}).exitCode, 0);
      }
      std::vector<std::string> quickArgs = {"convert", image, "-o", output};
      std::vector<std::string> verifiedArgs = {"convert", image, "-o", output, "--verify"};
      // The two runs need different names, because a source file that already declares a name
      // refuses it a second time.
      if (source) {
        quickArgs.insert(quickArgs.end(), {"--name", "quick"});
        verifiedArgs.insert(verifiedArgs.end(), {"--name", "checked"});
      }
      const ProgramResult quick = RunCli(quickArgs);
      ASSERT_EQ(quick.exitCode, 0) << quick.err;
      // Filled for source alone and before the verified run: show describes the last bitmap of the
      // file, which at this point is still that of the quick run.
      std::string shownText;
      if (source) {
        // The reader's description of the bitmap the run just appended.
        const ProgramResult shown = RunCli({"show", output, "-o", dir.File("shown.png")});
        ASSERT_EQ(shown.exitCode, 0) << shown.err;
        // Cuts away the path in front of the first colon and space, then everything from the
        // preview on. What is left is the description, closed with a newline again so that it can
        // be compared with a summary line.
        shownText = shown.out.substr(shown.out.find(": ") + 2);
        shownText = shownText.substr(0, shownText.find("; preview")) + "\n";
      }
      const ProgramResult verified = RunCli(verifiedArgs);
      ASSERT_EQ(verified.exitCode, 0) << verified.err;
      std::string expected = verified.out;
      // The verified summary must contain this phrase. If it were missing, find would return npos
      // and replace would throw, which fails the test as well.
      expected.replace(expected.find("; read back and verified"), std::string("; read back and verified").size(), "");
      if (source) {
        // The bitmap already in the file counts as the first, so this checks that the run took
        // earlier contents into account without reading its own output back.
        ASSERT_NE(quick.out.find("bitmap 2 of 2 (line "), std::string::npos) << quick.out;
        // The run adds the dither it used, which the file does not record.
        std::string described = quick.out.substr(quick.out.find(": C source") + 2);
        // The +2 of the line above steps over the colon and the space, so both texts start at \"C
        // source\".
        described = described.substr(0, described.find("; dither")) + "\n";
        EXPECT_EQ(described, shownText) << width;
        // The verified run came after the quick one, into the same file.
        ASSERT_NE(expected.find("bitmap 3 of 3 (line "), std::string::npos) << expected;
        // Name, bitmap number and line necessarily differ between these two runs, so the
        // comparison starts at the part that follows them.
        EXPECT_EQ(quick.out.substr(quick.out.find(", 8 bits")), expected.substr(expected.find(", 8 bits"))) << width;
        std::remove(output.c_str());
      } else {
        // Here both runs wrote the same image to the same path, so the summaries can be compared
        // from the first character.
        EXPECT_EQ(quick.out, expected) << width << extension;
      }
    }
  }
}

// Source output is added to the file, not written over it. Indices count from 1, and without
// --index show takes the last bitmap. The two images differ in size as well as in content, so a
// mix-up cannot pass.
TEST(Convert, TwoRunsIntoOneSourceFileAreShownOneByOne) {
  TempDir dir;
  zadtest::WriteBmp(dir.File("a.bmp"), Bmp24(16, 8, Gradient));
  zadtest::WriteBmp(dir.File("b.bmp"), Palette8(11, 5));
  const std::string source = dir.File("splash.c");
  ASSERT_EQ(RunCli({"convert", dir.File("a.bmp"), "-o", source, "-p", dir.File("a.png")}).exitCode, 0);
  // The second bitmap needs a name of its own, since the first took the default one.
  const ProgramResult second =
      RunCli({"convert", dir.File("b.bmp"), "-o", source, "-p", dir.File("b.png"), "--name", "second"});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  // The summary counts the bitmaps in the file after the run, the new one included.
  EXPECT_NE(second.out.find("bitmap 2 of 2"), std::string::npos) << second.out;

  ASSERT_EQ(RunCli({"show", source, "--index", "1", "-o", dir.File("show-1.png")}).exitCode, 0);
  ASSERT_EQ(RunCli({"show", source, "-o", dir.File("show-last.png")}).exitCode, 0);
  EXPECT_TRUE(ReadFileBytes(dir.File("show-1.png")) == ReadFileBytes(dir.File("a.png")));
  EXPECT_TRUE(ReadFileBytes(dir.File("show-last.png")) == ReadFileBytes(dir.File("b.png")));
}

// The same command is given twice. The first run creates the file and the second finds its names
// declared there and must leave the file alone, for a chosen name as for the default.
TEST(Convert, ABitmapWhoseNamesTheSourceFileDeclaresIsRefused) {
  TempDir dir;
  zadtest::WriteBmp(dir.File("a.bmp"), Bmp24(16, 8, Gradient));
  const std::string source = dir.File("screens.c");
  const struct {
    std::vector<std::string> naming;
    std::string names;
  } cases[] = {{{"--name", "boot"}, "boot_BitmapData and boot_Bitmap"},
               {{}, "CustomSplash_BitmapData and CustomSplash_Bitmap"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names);
    // Takes away the file of the case before, so that the first run of this case meets no earlier
    // declarations.
    std::remove(source.c_str());
    std::vector<std::string> args = {"convert", dir.File("a.bmp"), "-o", source};
    args.insert(args.end(), c.naming.begin(), c.naming.end());
    ASSERT_EQ(RunCli(args).exitCode, 0);
    // Read between the two runs, as the state that the refused run has to preserve.
    const Bytes first = ReadFileBytes(source);
    const ProgramResult again = RunCli(args);
    // Exit code 1 and not 2: the command line is valid in itself, and it is the content of the
    // output file that stands in the way.
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err, "zadsplash convert: " + source + ": already declares " + c.names +
                             "; give the bitmap another name with --name NAME, or replace the file with --replace "
                             "(nothing written)\n");
    EXPECT_TRUE(ReadFileBytes(source) == first) << "the file keeps its bytes";
  }
}

// What a device's graphics library declares for the C source: enough to compile it.
const char DeviceHeader[] =
    "#define ROMDATA const\n"
    "typedef unsigned char PEGUBYTE;\n"
    "typedef struct {\n"
    "  unsigned char flags, bitsPerPixel;\n"
    "  unsigned short width, height;\n"
    "  unsigned long transparent;\n"
    "  PEGUBYTE* data;\n"
    "} ZadBitmap;\n";

// Prints each bitmap as its binary record would hold it.
const std::string PrintBitmaps = std::string("#include <stdio.h>\n#include \"device.h\"\n#include \"screens.c\"\n") +
                                 zadtest::PrintBitmapFunction +
                                 "int main(void) {\n"
                                 "  Print(&logo_Bitmap, sizeof logo_BitmapData);\n"
                                 "  Print(&Boot2_Bitmap, sizeof Boot2_BitmapData);\n"
                                 "  Print(&CustomSplash_Bitmap, sizeof CustomSplash_BitmapData);\n"
                                 "  return 0;\n"
                                 "}\n";

// Three bitmaps go into one source file, which a C compiler then builds into a small program that
// prints them. Its output must equal what the binary records of the same images hold. That ties
// the two forms together through a real compiler and not through the project's own reader.
TEST(Convert, NamedBitmapsInOneSourceFileCompileAndHoldTheirRecords) {
  TempDir dir;
  zadtest::WriteBmp(dir.File("a.bmp"), Bmp24(16, 8, Gradient));
  zadtest::WriteBmp(dir.File("b.bmp"), Palette8(11, 5));
  zadtest::WriteFileBytes(dir.File("c.png"), FadingPng(7, 3));
  const std::string source = dir.File("screens.c");
  // The order matters: the program prints logo, Boot2 and CustomSplash in that order, and the
  // expected text is collected in the order of this list.
  const struct {
    const char* image;
    std::vector<std::string> naming;
  } runs[] = {{"a.bmp", {"--name", "logo"}}, {"b.bmp", {"-n", "Boot2"}}, {"c.png", {}}};
  std::string expected;
  for (const auto& run : runs) {
    std::vector<std::string> args = {"convert", dir.File(run.image), "-o", source, "-p", dir.File(run.image + std::string(".png"))};
    args.insert(args.end(), run.naming.begin(), run.naming.end());
    const ProgramResult converted = RunCli(args);
    ASSERT_EQ(converted.exitCode, 0) << converted.err;
    // Without a naming option the name is the default. Otherwise it is the second word, after
    // --name or -n.
    const std::string name = run.naming.empty() ? "CustomSplash" : run.naming[1];
    EXPECT_NE(converted.out.find(name + "_Bitmap)"), std::string::npos) << converted.out;
    // The image is converted once more as a binary record. The file is rewritten for the next
    // image, so its bytes are turned into text at once.
    ASSERT_EQ(RunCli({"convert", dir.File(run.image), "-o", dir.File("record.bin")}).exitCode, 0);
    expected += zadtest::PrintedRecord(ReadFileBytes(dir.File("record.bin")));
  }
  // The array ends in a zero byte as a string literal does; subtracting 1 keeps it out of the
  // header file.
  zadtest::WriteFileBytes(dir.File("device.h"), Bytes(DeviceHeader, DeviceHeader + sizeof DeviceHeader - 1));
  zadtest::WriteFileBytes(dir.File("print.c"), Bytes(PrintBitmaps.begin(), PrintBitmaps.end()));
  // With -Werror a mere warning about the written source stops the test. The -I option lets the
  // compiler find device.h in the temporary folder.
  const ProgramResult compiled = zadtest::RunProgram(
      ZADSPLASH_C_COMPILER, {"-std=c99", "-Wall", "-Wextra", "-Werror", "-I", dir.Path(), "-o", dir.File("print"), dir.File("print.c")});
  ASSERT_EQ(compiled.exitCode, 0) << compiled.err;
  const ProgramResult printed = zadtest::RunProgram(dir.File("print"), {});
  // The printed text covers all three bitmaps at once, so a wrong order or a missing one fails
  // here too.
  EXPECT_EQ(printed.out, expected);

  // show finds every bitmap of the file, whatever its names.
  for (size_t i = 0; i < 3; ++i) {
    const std::string shown = dir.File("shown.png");
    // show counts from 1 while i counts from 0.
    const ProgramResult show = RunCli({"show", source, "-i", std::to_string(i + 1), "-o", shown});
    ASSERT_EQ(show.exitCode, 0) << show.err;
    // The earlier conversions left a preview named after each image, such as a.bmp.png, and show
    // has to reproduce it.
    EXPECT_TRUE(ReadFileBytes(shown) == ReadFileBytes(dir.File(runs[i].image + std::string(".png"))));
  }
}

// Each form is converted once with its summary and once without. The files must be equal, which
// shows that -q affects the messages and not the result.
TEST(Convert, QuietConvertAndShowPrintNothingAndWriteTheSameFiles) {
  TempDir dir;
  zadtest::WriteBmp(dir.File("a.bmp"), Bmp24(9, 4, Gradient));
  for (const char* extension : {".c", ".bin", ".hex"}) {
    SCOPED_TRACE(extension);
    // The two runs write to separate files. In one source file the second would add to the first,
    // or be refused for using the same name.
    const std::string loud = dir.File(std::string("loud") + extension);
    const std::string quiet = dir.File(std::string("quiet") + extension);
    const ProgramResult told = RunCli({"convert", dir.File("a.bmp"), "-o", loud, "-p", dir.File("loud.png")});
    // The option stands before the image here, whereas --quiet follows the file for show below, so
    // both spellings and both positions are covered.
    const ProgramResult silent = RunCli({"convert", "-q", dir.File("a.bmp"), "-o", quiet, "-p", dir.File("quiet.png")});
    ASSERT_EQ(told.exitCode, 0) << told.err;
    ASSERT_EQ(silent.exitCode, 0) << silent.err;
    EXPECT_NE(told.out, "");
    // Joining the two streams checks with one comparison that neither received anything.
    EXPECT_EQ(silent.out + silent.err, "");
    EXPECT_TRUE(ReadFileBytes(loud) == ReadFileBytes(quiet));
    EXPECT_TRUE(ReadFileBytes(dir.File("loud.png")) == ReadFileBytes(dir.File("quiet.png")));
    const ProgramResult shown = RunCli({"show", quiet, "--quiet", "-o", dir.File("shown.png")});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(shown.out + shown.err, "");
    EXPECT_TRUE(ReadFileBytes(dir.File("shown.png")) == ReadFileBytes(dir.File("quiet.png")));
  }
}

// The extension .img says nothing about the form, so these runs depend on --format alone. Long and
// short words for a form must give the file that the exports write.
TEST(Convert, FormatOptionForAnyFileName) {
  TempDir dir;
  zadtest::WriteBmp(dir.File("a.bmp"), Bmp24(5, 5, Gradient));
  // The buffer of 25 indices is for the 5 x 5 image. The indices are not looked at; the call is
  // made for the file it writes.
  ConvertThroughExports(dir.File("a.bmp"), ImageBmp, dir.File("reference.bin"), OutputBinary, 25);
  ConvertThroughExports(dir.File("a.bmp"), ImageBmp, dir.File("reference.c"), OutputSource, 25);
  // The forms' names and their extensions' words name the same form.
  const struct {
    const char* format;
    const char* reference;
  } cases[] = {{"binary", "reference.bin"}, {"bin", "reference.bin"}, {"source", "reference.c"}, {"c", "reference.c"}};
  for (const auto& c : cases) {
    // The format word is part of the file name, so that \"source\" and \"c\" do not write into the
    // same file, where the second would find its names taken.
    const std::string output = dir.File(std::string("splash-") + c.format + ".img");
    const ProgramResult run = RunCli({"convert", dir.File("a.bmp"), "--format", c.format, "-o", output});
    ASSERT_EQ(run.exitCode, 0) << c.format << ": " << run.err;
    EXPECT_TRUE(ReadFileBytes(output) == ReadFileBytes(dir.File(c.reference))) << c.format;
  }
}

// A failing conversion: how the files are made, the command line, and the expected
// exit code and standard error (with {IMAGE}, {OUTPUT} and {DIR} standing for paths).
struct FailureCase {
  // Serves as the name of the generated test, so it has to be unique in the table and made of
  // letters and digits.
  const char* name;
  // Runs in the fresh folder before the program does. Cases that fail on the command line leave it
  // empty, because the files they name are not reached.
  std::function<void(const TempDir&)> prepare;
  std::vector<std::string> args;
  // The table uses 1 where a file or its content is at fault and 2 where the command line is; the
  // latter messages end with the help hint.
  int exitCode;
  // The complete text with its final newline, as the test compares it for equality.
  std::string err;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Puts the paths of this test's folder in place of the placeholders, in arguments and messages
// alike. The tables can thus be written before any folder exists. Text without a placeholder comes
// back as it was.
std::string Expand(std::string text, const TempDir& dir) {
  const std::pair<const char*, std::string> names[] = {
      {"{IMAGE}", dir.File("image")}, {"{OUTPUT}", dir.File("out.bin")}, {"{DIR}", dir.Path()}};
  for (const auto& [name, value] : names) {
    // The search goes on behind the inserted path and not at its start, so the loop ends even if a
    // path should contain the placeholder itself.
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size())) {
      text.replace(at, std::string(name).size(), value);
    }
  }
  return text;
}

class ConvertFailure : public testing::TestWithParam<FailureCase> {};

// The words, the exit code and the streams are all checked: the message goes to standard error and
// standard output stays empty. Arguments and expected message pass through the same Expand, so
// they name the same paths.
TEST_P(ConvertFailure, IsToldInWordsAndExitCode) {
  const FailureCase& c = GetParam();
  TempDir dir;
  c.prepare(dir);
  std::vector<std::string> args;
  // Nearly all cases name their files by placeholder; an argument such as /dev/zero passes through
  // unchanged.
  for (const std::string& arg : c.args) args.push_back(Expand(arg, dir));
  const ProgramResult run = RunCli(args);
  EXPECT_EQ(run.exitCode, c.exitCode);
  EXPECT_EQ(run.err, Expand(c.err, dir));
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(FileExists(dir.File("out.bin"))) << "a failed conversion left an output file";
}

// Both helpers write to the path that Expand puts in for {IMAGE}. If one of the names changes, the
// other has to change with it.
void WriteImage(const TempDir& dir, const Bytes& bytes) { zadtest::WriteFileBytes(dir.File("image"), bytes); }
void WriteImageBmp(const TempDir& dir, const BmpSpec& spec) { zadtest::WriteBmp(dir.File("image"), spec); }

// Palette8 is an 8-bit bitmap with its top row first, which decides the messages: value 1, RLE8,
// is refused for the row order, value 2, RLE4, for the 8 bits, and value 4 as JPEG data inside a
// BMP.
BmpSpec WithCompression(uint32_t compression) {
  BmpSpec spec = Palette8(4, 2);
  spec.compression = compression;
  return spec;
}

// 16-bit pixels under the given bit-field masks.
BmpSpec WithMasks(std::vector<uint32_t> masks) {
  BmpSpec spec = Palette8(2, 2);
  // Bit-field masks belong to 16 or 32 bits per pixel, and a 16-bit bitmap has no colour table. So
  // the depth changes and the table goes before compression 3, bit fields, is set.
  spec.bitCount = 16;
  spec.table.clear();
  spec.compression = 3;
  spec.masks = std::move(masks);
  return spec;
}

BmpSpec WithBitCount(uint16_t bits) {
  // The pixels are made for 24 bits and the header alone is altered afterwards, as the refusal is
  // expected from the stated depth.
  BmpSpec spec = Bmp24(2, 2, Gradient);
  spec.bitCount = bits;
  return spec;
}

BmpSpec WithSize(int32_t width, int32_t height) {
  // Starts from a single pixel and restates the size, so a header claiming 65535 x 65535 needs no
  // pixels behind it. A negative height means rows stored top first; the message gives it without
  // the sign.
  BmpSpec spec = Bmp24(1, 1, Gradient);
  spec.width = width;
  spec.height = height;
  spec.rows.clear();  // rows that the file lacks read as black; the size is refused first
  return spec;
}

// The command line that the failure cases share. It is defined ahead of the table because objects
// of one source file are initialised in the order of their definitions, and the table copies it
// while being built.
const std::vector<std::string> ConvertToOut = {"convert", "{IMAGE}", "-o", "{OUTPUT}"};

// Works on a copy, so the shared command line stays the same for the next case. The extra words go
// to the end, after the output.
std::vector<std::string> ConvertWith(std::initializer_list<std::string> extra) {
  std::vector<std::string> args = ConvertToOut;
  args.insert(args.end(), extra);
  return args;
}

// Ends the usage errors, those with exit code 2. A failing image or output gets its message
// without it.
const std::string ConvertHelpHint = "Try 'zadsplash convert --help'.\n";

// A size can be refused at two points. --resize accepts up to 2^30 pixels, so 16385 x 16384 =
// 268451840 is a valid option and fails later, with exit code 1, because it exceeds the bitmap's
// bound of 2^28 = 268435456. Likewise 32768 x 32768 is exactly 2^30 and still passes the option's
// own check.
const FailureCase FailureCases[] = {
    {"StatedTypeDisagrees", [](const TempDir& d) { WriteImageBmp(d, Bmp24(2, 2, Gradient)); }, ConvertWith({"--type", "png"}),
     1, "zadsplash convert: {IMAGE}: the content is a BMP image, not PNG\n"},
    {"NotAnImage", [](const TempDir& d) { WriteImage(d, Bytes{'h', 'e', 'l', 'l', 'o', '\n'}); }, ConvertToOut, 1,
     "zadsplash convert: {IMAGE}: the content is not a BMP, JPEG, PNG, GIF or WebP image\n"},
    {"NotAnImageOfTheStatedType", [](const TempDir& d) { WriteImage(d, Bytes{'h', 'e', 'l', 'l', 'o', '\n'}); },
     ConvertWith({"-t", "jpeg"}), 1,
     "zadsplash convert: {IMAGE}: the content is not a BMP, JPEG, PNG, GIF or WebP image\n"},
    {"StatedGifIsABmp", [](const TempDir& d) { WriteImageBmp(d, Bmp24(2, 2, Gradient)); }, ConvertWith({"--type", "gif"}),
     1, "zadsplash convert: {IMAGE}: the content is a BMP image, not GIF\n"},
    {"StatedWebpIsAGif", [](const TempDir& d) { WriteImage(d, PlacedGif(9, 6)); }, ConvertWith({"--type", "webp"}), 1,
     "zadsplash convert: {IMAGE}: the content is a GIF image, not WebP\n"},
    {"WebpCutBeforeItsRows",
     [](const TempDir& d) {
       // The picture is large enough that 60 bytes end well before its data does. The expected
       // message speaks of the rows and not the header, so the cut has to leave the header whole.
       Bytes webp = WebpStill(90, 60, zadtest::WebpCoding::Lossy, false);
       webp.resize(60);
       WriteImage(d, webp);
     },
     ConvertToOut, 1, "zadsplash convert: {IMAGE}: truncated: the file ends before the first rows of its image\n"},
    {"GifCutInItsHeader", [](const TempDir& d) { WriteImage(d, Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}); },
     ConvertToOut, 1, "zadsplash convert: {IMAGE}: truncated: the file ends inside its header\n"},
    {"GifWithoutAnImage",
     [](const TempDir& d) {
       // A screen of 4 x 4 with a table of two colours but no image block after it. The header is
       // in order, so the failure is about the missing image.
       zadtest::GifImage none;
       none.screenWidth = none.screenHeight = 4;
       none.globalTable = {0, 0, 0, 255, 255, 255};
       none.hasImage = false;
       WriteImage(d, zadtest::EncodeGif(none));
     },
     ConvertWith({"--type", "gif"}), 1, "zadsplash convert: {IMAGE}: damaged: the file holds no image\n"},
    {"CompressedBmpJpeg", [](const TempDir& d) { WriteImageBmp(d, WithCompression(4)); }, ConvertToOut, 1,
     "zadsplash convert: {IMAGE}: unsupported variant: compressed BMP (JPEG)\n"},
    {"CompressedBmpRle8TopDown", [](const TempDir& d) { WriteImageBmp(d, WithCompression(1)); }, ConvertToOut, 1,
     "zadsplash convert: {IMAGE}: unsupported variant: run-length encoded rows stored top row first\n"},
    {"CompressedBmpRle4At8Bits", [](const TempDir& d) { WriteImageBmp(d, WithCompression(2)); }, ConvertToOut, 1,
     "zadsplash convert: {IMAGE}: unsupported variant: compressed BMP (RLE4) at 8 bits per pixel\n"},
    {"BmpMaskNotOneRun", [](const TempDir& d) { WriteImageBmp(d, WithMasks({0xF00F, 0x0F00, 0x00F0})); }, ConvertToOut, 1,
     "zadsplash convert: {IMAGE}: unsupported variant: a colour mask whose bits are not one run (red 0x0000F00F, "
     "green 0x00000F00, blue 0x000000F0)\n"},
    {"BmpMasksOverlap", [](const TempDir& d) { WriteImageBmp(d, WithMasks({0xFC00, 0x07E0, 0x001F})); }, ConvertToOut, 1,
     "zadsplash convert: {IMAGE}: unsupported variant: colour masks that share bits (red 0x0000FC00, "
     "green 0x000007E0, blue 0x0000001F)\n"},
    {"BmpOfTwelveBits", [](const TempDir& d) { WriteImageBmp(d, WithBitCount(12)); }, ConvertToOut, 1,
     "zadsplash convert: {IMAGE}: unsupported variant: 12 bits per pixel\n"},
    {"BmpWiderThan65535", [](const TempDir& d) { WriteImageBmp(d, WithSize(65536, 2)); }, ConvertToOut, 1,
     "zadsplash convert: {IMAGE}: unsupported: 65536 x 2 pixels; a splash bitmap is at most 65535 pixels wide and "
     "high\n"},
    {"BmpBeyondThePixelBound", [](const TempDir& d) { WriteImageBmp(d, WithSize(65535, 65535)); }, ConvertToOut, 1,
     "zadsplash convert: {IMAGE}: unsupported: 65535 x 65535 pixels; a splash bitmap has at most 2^28 pixels\n"},
    // The prepared road holds the library's bound too, before the image is decoded: such
    // a bitmap took 8.4 GB and 40 seconds from a 69-byte PNG.
    {"ResizedBeyondThePixelBound", [](const TempDir& d) { WriteImageBmp(d, WithSize(2, 2)); },
     ConvertWith({"--resize", "16385x16384"}), 1,
     "zadsplash convert: {IMAGE}: unsupported: 16385 x 16384 pixels; a splash bitmap has at most 2^28 pixels\n"},
    {"FittedBeyondThePixelBound", [](const TempDir& d) { WriteImageBmp(d, WithSize(2, 2)); },
     ConvertWith({"--fit", "32768x32768"}), 1,
     "zadsplash convert: {IMAGE}: unsupported: 32768 x 32768 pixels; a splash bitmap has at most 2^28 pixels\n"},
    {"BmpHigherThan65535", [](const TempDir& d) { WriteImageBmp(d, WithSize(3, -70000)); }, ConvertToOut, 1,
     "zadsplash convert: {IMAGE}: unsupported: 3 x 70000 pixels; a splash bitmap is at most 65535 pixels wide and "
     "high\n"},
    {"BmpOfNoPixels", [](const TempDir& d) { WriteImageBmp(d, WithSize(0, 4)); }, ConvertToOut, 1,
     "zadsplash convert: {IMAGE}: damaged: the header states 0 x 4 pixels\n"},
    {"BmpCutInsideItsHeader",
     [](const TempDir& d) {
       // The file header takes 14 bytes, which leaves 16 of the 30 for the information header, too
       // few for its fields.
       Bytes bytes = zadtest::BuildBmp(Bmp24(2, 2, Gradient));
       bytes.resize(30);
       WriteImage(d, bytes);
     },
     ConvertToOut, 1, "zadsplash convert: {IMAGE}: truncated: the file ends inside its header\n"},
    {"PngWiderThan65535", [](const TempDir& d) { WriteImage(d, PngWithHeader(70000, 4, false)); }, ConvertToOut, 1,
     "zadsplash convert: {IMAGE}: unsupported: 70000 x 4 pixels; a splash bitmap is at most 65535 pixels wide and "
     "high\n"},
    {"PngCutInsideItsHeader",
     [](const TempDir& d) {
       // After the signature of 8 bytes and the chunk's length and type of 4 each, 20 bytes reach
       // just to the end of the width; the height is cut off.
       Bytes bytes = GreyPng(4, 4);
       bytes.resize(20);
       WriteImage(d, bytes);
     },
     ConvertToOut, 1, "zadsplash convert: {IMAGE}: truncated: the file ends inside its header\n"},
    {"PngStatedAsBmp", [](const TempDir& d) { WriteImage(d, GreyPng(4, 4)); }, ConvertWith({"--type", "bmp"}), 1,
     "zadsplash convert: {IMAGE}: the content is a PNG image, not BMP\n"},
    {"JpegCmyk", [](const TempDir& d) { WriteImage(d, Jpeg(8, 8, Space(zadtest::JpegSpace::Cmyk))); }, ConvertToOut, 1,
     "zadsplash convert: {IMAGE}: unsupported variant: CMYK JPEG (four colour components)\n"},
    {"JpegYcck", [](const TempDir& d) { WriteImage(d, Jpeg(8, 8, Space(zadtest::JpegSpace::Ycck))); }, ConvertToOut, 1,
     "zadsplash convert: {IMAGE}: unsupported variant: CMYK JPEG (four colour components)\n"},
    {"JpegTablesOnly", [](const TempDir& d) { WriteImage(d, zadtest::WriteJpegTables()); }, ConvertToOut, 1,
     "zadsplash convert: {IMAGE}: damaged: the image ends before its frame header\n"},
    {"JpegStatedAsPng", [](const TempDir& d) { WriteImage(d, Jpeg(8, 8, {})); }, ConvertWith({"--type", "png"}), 1,
     "zadsplash convert: {IMAGE}: the content is a JPEG image, not PNG\n"},
    {"MissingImage", [](const TempDir&) {}, ConvertToOut, 1, "zadsplash convert: {IMAGE}: No such file or directory\n"},
    {"ImageIsAFolder", [](const TempDir& d) { std::filesystem::create_directory(d.File("image")); }, ConvertToOut, 1,
     "zadsplash convert: {IMAGE}: Is a directory\n"},
    {"ImageIsAFifo", [](const TempDir& d) { ASSERT_EQ(mkfifo(d.File("image").c_str(), 0600), 0); }, ConvertToOut, 1,
     "zadsplash convert: {IMAGE}: not a regular file (a FIFO, device or socket)\n"},
    {"ImageIsADevice", [](const TempDir&) {}, {"convert", "/dev/zero", "-o", "{OUTPUT}"}, 1,
     "zadsplash convert: /dev/zero: not a regular file (a FIFO, device or socket)\n"},
    {"OutputFolderMissing", [](const TempDir& d) { WriteImageBmp(d, Bmp24(2, 2, Gradient)); },
     {"convert", "{IMAGE}", "-o", "{DIR}/none/out.bin"}, 1,
     "zadsplash convert: {DIR}/none/out.bin: cannot be written: the folder {DIR}/none does not exist\n"},
    {"OutputIsAFolder",
     [](const TempDir& d) {
       // The image is valid and the folder's name ends in .bin, so neither the content nor an
       // unknown form can fail first.
       WriteImageBmp(d, Bmp24(2, 2, Gradient));
       std::filesystem::create_directory(d.File("folder.bin"));
     },
     {"convert", "{IMAGE}", "-o", "{DIR}/folder.bin"}, 1,
     "zadsplash convert: {DIR}/folder.bin: cannot be written: it is a folder\n"},
    {"NoImageGiven", [](const TempDir&) {}, {"convert", "-o", "{OUTPUT}"}, 2,
     "zadsplash convert: no IMAGE given\n" + ConvertHelpHint},
    {"TwoImagesGiven", [](const TempDir&) {}, {"convert", "a.bmp", "b.bmp", "-o", "{OUTPUT}"}, 2,
     "zadsplash convert: several IMAGEs need -O DIR (one output file each)\n" + ConvertHelpHint},
    {"NoOutputGiven", [](const TempDir&) {}, {"convert", "{IMAGE}"}, 2,
     "zadsplash convert: no OUTPUT given (-o OUTPUT, or -O DIR)\n" + ConvertHelpHint},
    {"OutputOfUnknownForm", [](const TempDir&) {}, {"convert", "{IMAGE}", "-o", "{DIR}/out.txt"}, 2,
     "zadsplash convert: cannot tell the form of '{DIR}/out.txt' from its extension (.c, .h, .bin, .hex); give "
     "--format\n" +
         ConvertHelpHint},
    {"UnknownFormat", [](const TempDir&) {}, ConvertWith({"--format", "srec"}), 2,
     "zadsplash convert: unknown format 'srec' (source, binary or hex; or c, bin)\n" + ConvertHelpHint},
    {"UnknownType", [](const TempDir&) {}, ConvertWith({"--type", "tiff"}), 2,
     "zadsplash convert: unknown type 'tiff' (bmp, jpeg, png, gif or webp)\n" + ConvertHelpHint},
    {"NameNotAnIdentifier", [](const TempDir&) {}, {"convert", "{IMAGE}", "-o", "{DIR}/a.c", "--name", "2nd-logo"}, 2,
     "zadsplash convert: --name takes a C identifier of 1 to 52 letters, digits and '_', not starting with a digit, "
     "not '2nd-logo'\n" +
         ConvertHelpHint},
    {"NameTooLong", [](const TempDir&) {}, {"convert", "{IMAGE}", "-o", "{DIR}/a.c", "--name", std::string(53, 'x')}, 2,
     "zadsplash convert: --name takes a C identifier of 1 to 52 letters, digits and '_', not starting with a digit, "
     "not '" + std::string(53, 'x') + "'\n" +
         ConvertHelpHint},
    {"NameForABinaryRecord", [](const TempDir&) {}, ConvertWith({"--name", "logo"}), 2,
     "zadsplash convert: --name applies to C source only\n" + ConvertHelpHint},
    {"UnknownOption", [](const TempDir&) {}, ConvertWith({"--sharpen"}), 2,
     "zadsplash convert: unknown option '--sharpen'\n" + ConvertHelpHint},
};

// The table's entries are handed over one by one, and the name of the case becomes part of the
// test's name, so a single failure can be run on its own.
INSTANTIATE_TEST_SUITE_P(Cases, ConvertFailure, testing::ValuesIn(FailureCases),
                         [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// Every file under the folder with its bytes (links followed), to show that a refused
// command changed nothing.
std::map<std::string, Bytes> FolderContents(const TempDir& dir) {
  // The map is keyed by path, so comparing two of them shows a file that was added, removed or
  // changed. Folders are passed over: an empty one would not show.
  std::map<std::string, Bytes> contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path())) {
    if (entry.is_regular_file()) contents[entry.path().string()] = ReadFileBytes(entry.path().string());
  }
  return contents;
}

// An output or preview that would replace an input image, or the output for the
// preview, however the path names it: refused before anything is written.
TEST(Convert, OverwritingAnInputOrTheOutputIsRefusedAndTouchesNothing) {
  // One command that would write over a file it also needs, with the reason expected for the
  // refusal. The cases reach the same file by equal names, links and detours through folders.
  struct Case {
    const char* name;
    std::vector<std::string> args;  // after "convert"; {IMAGE}, {OUTPUT}, {DIR} as above
    // The reason that follows the program's name, with the hint to use --force and the help line
    // already appended.
    std::string says;
  };
  const std::string again = " (give --force to replace it)\n" + ConvertHelpHint;
  // Cases where the form cannot be told from the name, as for an output called image, give -f too.
  // Otherwise the missing form would be refused before the clash is looked at.
  const Case cases[] = {
      {"OutputIsTheImage", {"{IMAGE}", "-o", "{IMAGE}", "-f", "binary"},
       "the output {IMAGE} is the image {IMAGE}" + again},
      {"OutputIsAHardLinkOfTheImage", {"{IMAGE}", "-o", "{DIR}/hard.bin"},
       "the output {DIR}/hard.bin is the image {IMAGE}" + again},
      {"OutputIsASymbolicLinkToTheImage", {"{IMAGE}", "-o", "{DIR}/soft.hex"},
       "the output {DIR}/soft.hex is the image {IMAGE}" + again},
      {"OutputIsTheImageByAnotherPath", {"{IMAGE}", "-o", "{DIR}/./sub/../image", "-f", "hex"},
       "the output {DIR}/./sub/../image is the image {IMAGE}" + again},
      {"PreviewIsTheImage", {"{IMAGE}", "-o", "{OUTPUT}", "-p", "{DIR}/hard.bin"},
       "the preview {DIR}/hard.bin is the image {IMAGE}" + again},
      {"PreviewIsTheExistingOutput", {"{IMAGE}", "-o", "{DIR}/old.c", "-p", "{DIR}/old.c"},
       "the preview {DIR}/old.c is the output {DIR}/old.c" + again},
      {"PreviewIsTheOutputYetToBeMade", {"{IMAGE}", "-o", "{DIR}/new.bin", "-p", "{DIR}/sub/../new.bin"},
       "the preview {DIR}/sub/../new.bin is the output {DIR}/new.bin" + again},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, because the forced run at the end does replace files that the
    // next case needs.
    TempDir dir;
    zadtest::WriteBmp(dir.File("image"), Bmp24(6, 5, Gradient));
    // A hard link is a second name for the same file and has no target to follow, so comparing
    // resolved paths would not find it.
    std::filesystem::create_hard_link(dir.File("image"), dir.File("hard.bin"));
    std::filesystem::create_symlink(dir.File("image"), dir.File("soft.hex"));
    // The folder exists so that paths like sub/../image lead somewhere; they name the image
    // without matching its path as text.
    std::filesystem::create_directory(dir.File("sub"));
    zadtest::WriteFileBytes(dir.File("old.c"), Bytes{'/', '/', '\n'});
    // Taken after all files are laid out and before the program runs. The symbolic link counts
    // with the bytes of the image it leads to.
    const std::map<std::string, Bytes> before = FolderContents(dir);
    std::vector<std::string> args = {"convert"};
    for (const std::string& arg : c.args) args.push_back(Expand(arg, dir));
    const ProgramResult run = RunCli(args);
    // Exit code 2 marks a usage error: the clash is recognised from the command line, before the
    // image is converted.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "zadsplash convert: " + Expand(c.says, dir));
    EXPECT_TRUE(FolderContents(dir) == before) << "a refused command changed a file";

    // The same command with --force has to succeed, which shows that the clash was the one thing
    // in its way.
    args.push_back("--force");
    const ProgramResult forced = RunCli(args);
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
  }
}

TEST(Convert, ForcedOutputReplacesItsOwnImageWithTheConversion) {
  TempDir dir;
  zadtest::WriteBmp(dir.File("image"), Bmp24(6, 5, Gradient));
  // The reference has to be made first, since the run below replaces the image it is made from.
  // The 30 indices are for the 6 x 5 pixels.
  ConvertThroughExports(dir.File("image"), ImageBmp, dir.File("reference.bin"), OutputBinary, 30);
  // The extension of the output tells no form, so -f names it. The result can match the reference
  // just if the image was read before it was overwritten.
  const ProgramResult run = RunCli({"convert", dir.File("image"), "-o", dir.File("image"), "-f", "binary", "--force"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(ReadFileBytes(dir.File("image")) == ReadFileBytes(dir.File("reference.bin")));
}

// Standard input and output carry exactly what files would: the same record, the same
// summary (on standard error when standard output carries the record), and --verify
// checks what went into a pipe without reading the pipe back.
TEST(ConvertStreams, StandardInputAndOutputCarryWhatFilesCarry) {
  // The conversion from file to file comes first as the measure. Then standard input, standard
  // output and both together are tried in each form, and finally a folder for temporary files is
  // checked to be empty.
  TempDir dir;
  zadtest::WriteFileBytes(dir.File("a.png"), FadingPng(21, 6));
  for (const FormCase& form : Forms) {
    const std::string format = form.kind == OutputSource ? "source" : form.kind == OutputBinary ? "binary" : "hex";
    SCOPED_TRACE(format);
    const std::string reference = dir.File(std::string("reference.") + form.extension);
    const ProgramResult fromFile = RunCli({"convert", dir.File("a.png"), "-o", reference, "-p", dir.File("ref.png")});
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
    // Drops the images' paths in front of the first colon and space, as these differ between the
    // runs, and keeps the description of the record.
    const std::string described = fromFile.out.substr(fromFile.out.find(": ") + 2);

    const std::string fromInput = dir.File(std::string("stdin.") + form.extension);
    // The dash stands for standard input, and the last argument of RunCli names the file that is
    // fed into it.
    const ProgramResult read = RunCli({"convert", "-", "-o", fromInput, "-p", dir.File("stdin.png")}, {}, dir.File("a.png"));
    ASSERT_EQ(read.exitCode, 0) << read.err;
    EXPECT_TRUE(ReadFileBytes(fromInput) == ReadFileBytes(reference));
    EXPECT_TRUE(ReadFileBytes(dir.File("stdin.png")) == ReadFileBytes(dir.File("ref.png")));
    // The description is taken up to its first semicolon, and the rest is written out again here
    // because the preview has another name in this run.
    EXPECT_EQ(read.out, "standard input (PNG, 21 x 6) -> " + fromInput + ": " + described.substr(0, described.find(";")) +
                            "; dither fs; preview " + dir.File("stdin.png") + "\n");

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"convert", dir.File("a.png"), "-o", "-", "-f", format, "--verify"},
          std::vector<std::string>{"convert", "-", "-o", "-", "--format", format}}) {
      SCOPED_TRACE(args[1]);
      // Both commands are given the image on standard input, but the first names the file instead
      // and has no dash to read by.
      const ProgramResult written = RunCli(args, {}, dir.File("a.png"));
      ASSERT_EQ(written.exitCode, 0) << written.err;
      // Standard output must hold the record and nothing else. A summary printed there would show
      // as extra bytes.
      EXPECT_TRUE(Bytes(written.out.begin(), written.out.end()) == ReadFileBytes(reference));
      const std::string image = args[1] == "-" ? "standard input" : dir.File("a.png");
      // The summary moves to standard error, names the stream in place of a path, and ends with
      // the verification just for the command that asked for it.
      EXPECT_EQ(written.err, image + " (PNG, 21 x 6) -> standard output: " + described.substr(0, described.find(";")) +
                                 "; dither fs" + (args.back() == "--verify" ? "; read back and verified\n" : "\n"));
    }
  }
  // Without temporary files left behind in the temporary folder the program was given.
  const std::string temporary = dir.File("tmp");
  std::filesystem::create_directory(temporary);
  // The program is pointed at an empty folder through TMPDIR. A HEX record with a budget, from
  // stream to stream, must work and leave nothing there.
  const ProgramResult again =
      RunCli({"convert", "-", "-o", "-", "-f", "hex", "--max-size", "1M"}, {"TMPDIR=" + temporary}, dir.File("a.png"));
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_TRUE(std::filesystem::is_empty(temporary));
}

TEST(ConvertStreams, VerifyIntoAPipeChecksTheWrittenBytesWithoutReadingThePipe) {
  TempDir dir;
  zadtest::WriteBmp(dir.File("a.bmp"), Bmp24(13, 7, Gradient));
  ASSERT_EQ(RunCli({"convert", dir.File("a.bmp"), "-o", dir.File("reference.hex")}).exitCode, 0);
  const std::string pipe = dir.File("pipe.hex");
  // A FIFO is named like a file but its bytes can be read once. If the program read its output
  // back from the pipe, the reader would miss bytes or the program would wait.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  Bytes received;
  // The reader runs in a thread of its own because opening a FIFO blocks until the other end is
  // opened too; in one thread the test would wait for itself.
  std::thread reader([&] { received = ReadFileBytes(pipe); });
  const ProgramResult run = RunCli({"convert", dir.File("a.bmp"), "-o", pipe, "--verify"});
  // The thread fills the shared buffer, so it has to finish before the buffer is compared.
  reader.join();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(received == ReadFileBytes(dir.File("reference.hex")));
  EXPECT_NE(run.out.find("-> " + pipe + ": Intel HEX, 13 x 7"), std::string::npos) << run.out;
}

TEST(ConvertStreams, AReaderThatLeavesEarlyIsToldAndNoTemporaryFileStays) {
  TempDir dir;
  zadtest::WriteBmp(dir.File("noise.bmp"), Bmp24(300, 300, Noise));  // far more than a pipe holds
  const std::string pipe = dir.File("pipe.hex");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // An empty folder for temporary files, handed over as TMPDIR, so that anything left behind after
  // the broken write can be seen.
  std::filesystem::create_directory(dir.File("tmp"));
  // Takes 16 bytes and closes the pipe. The rest does not fit into the pipe's buffer, so the
  // program is still writing when its reader has gone.
  std::thread reader([&] {
    std::FILE* stream = std::fopen(pipe.c_str(), "rb");
    char start[16];
    if (stream != nullptr) {
      EXPECT_EQ(std::fread(start, 1, sizeof start, stream), sizeof start);
      std::fclose(stream);
    }
  });
  const ProgramResult run = RunCli({"convert", dir.File("noise.bmp"), "-o", pipe}, {"TMPDIR=" + dir.File("tmp")});
  reader.join();
  // An ordinary exit with code 1 is wanted. Writing to a pipe without a reader raises SIGPIPE,
  // which by default would end the process without a message.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "zadsplash convert: " + pipe + ": was closed by its reader before the bitmap was complete\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("tmp")));
}

TEST(ConvertStreams, StandardOutputNeedsAFormatAndStandardInputIsReadOnce) {
  // The image need not exist: the missing format is found from the command line, before a file is
  // opened.
  const ProgramResult noFormat = RunCli({"convert", "a.png", "-o", "-"});
  EXPECT_EQ(noFormat.exitCode, 2);
  EXPECT_EQ(noFormat.err, "zadsplash convert: standard output (-o -) needs --format (source, binary or hex)\n" +
                              ConvertHelpHint);
  TempDir dir;
  // With -O the output is named after the image, and a dash gives no name. The message concerns
  // that, and the command fails before anything is read.
  const ProgramResult twice = RunCli({"convert", "-", "-", "-O", dir.Path()});
  EXPECT_EQ(twice.exitCode, 2);
  EXPECT_EQ(twice.err, "zadsplash convert: standard input (-) gives no name for a file in " + dir.Path() +
                           "; convert it with -o\n" + ConvertHelpHint);
  // Nothing is fed in here, so the content is empty. It gets the same message as any other content
  // that is not an image.
  const ProgramResult empty = RunCli({"convert", "-", "-o", dir.File("a.bin")});
  EXPECT_EQ(empty.exitCode, 1);
  EXPECT_EQ(empty.err, "zadsplash convert: standard input: the content is not a BMP, JPEG, PNG, GIF or WebP image\n");
  // The library's reason names the file it read; the user reads of standard input.
  Bytes cut = zadtest::BuildBmp(Bmp24(2, 2, Gradient));
  // At 30 bytes the cut lies inside the information header, as in the failure case for a file;
  // here the message has to speak of standard input.
  cut.resize(30);
  zadtest::WriteFileBytes(dir.File("cut.bmp"), cut);
  const ProgramResult damaged = RunCli({"convert", "-", "-o", dir.File("a.bin")}, {}, dir.File("cut.bmp"));
  EXPECT_EQ(damaged.exitCode, 1);
  EXPECT_EQ(damaged.err, "zadsplash convert: standard input: truncated: the file ends inside its header\n");
  // Neither the empty input nor the damaged one may have created the output.
  EXPECT_FALSE(FileExists(dir.File("a.bin")));
}

// The record's size (10-byte header and encoded data) against --max-size: at the budget
// it is written and the summary tells the room left; one byte over, nothing is written
// and an earlier output stays as it was, in every form.
TEST(ConvertBudget, ARecordOverTheBudgetWritesNothing) {
  TempDir dir;
  zadtest::WriteBmp(dir.File("a.bmp"), Bmp24(40, 30, Noise));
  ASSERT_EQ(RunCli({"convert", dir.File("a.bmp"), "-o", dir.File("reference.bin")}).exitCode, 0);
  // The binary file is the record itself, header included, so its size is the figure that the
  // budget is held against, also for the forms whose files are longer.
  const uint64_t record = ReadFileBytes(dir.File("reference.bin")).size();
  // The 1K budgets below must be too small for the record; otherwise the runs that are expected to
  // fail would succeed.
  ASSERT_GT(record, 1024u);
  for (const FormCase& form : Forms) {
    SCOPED_TRACE(form.extension);
    const std::string output = dir.File(std::string("out.") + form.extension);
    const std::string reference = dir.File(std::string("reference.") + form.extension);
    ASSERT_EQ(RunCli({"convert", dir.File("a.bmp"), "-o", reference}).exitCode, 0);
    // An earlier output of four bytes. It has to survive the refused runs unchanged, for source as
    // well, where a run would otherwise add to the file.
    zadtest::WriteFileBytes(output, Bytes{'o', 'l', 'd', '\n'});
    const std::map<std::string, Bytes> before = FolderContents(dir);
    // The first budget is one byte short, the closest refusal there is. The other two show that
    // the suffix may be written in either case.
    for (const std::string& budget : {std::to_string(record - 1), std::string("1K"), std::string("1k")}) {
      const ProgramResult over = RunCli({"convert", dir.File("a.bmp"), "-o", output, "--max-size", budget});
      EXPECT_EQ(over.exitCode, 1);
      const uint64_t bytes = budget == std::to_string(record - 1) ? record - 1 : 1024;
      // The message gives the record, the excess and the budget in plain bytes. A record of 1500
      // bytes under 1K would be 476 more than the budget of 1024.
      EXPECT_EQ(over.err, "zadsplash convert: " + dir.File("a.bmp") + ": the record takes " + std::to_string(record) +
                              " bytes, " + std::to_string(record - bytes) + " more than the budget of " +
                              std::to_string(bytes) + "; nothing written\n");
      EXPECT_EQ(over.out, "");
      EXPECT_TRUE(FolderContents(dir) == before) << budget;
    }
    // The old text goes before the runs that succeed, as source would be appended to it and the
    // comparison with the reference below would fail.
    std::filesystem::remove(output);
    // A record may fill its budget exactly, with 0 bytes left; with 1000 more the summary has to
    // say 1000.
    for (const uint64_t budget : {record, record + 1000}) {
      const ProgramResult within = RunCli({"convert", dir.File("a.bmp"), "-o", output, "--max-size", std::to_string(budget)});
      ASSERT_EQ(within.exitCode, 0) << within.err;
      EXPECT_NE(within.out.find("; record " + std::to_string(record) + " bytes, " + std::to_string(budget - record) +
                                " of " + std::to_string(budget) + " left\n"),
                std::string::npos)
          << within.out;
      // Removed after each run, because the next one uses the same name for its bitmap and would
      // be refused by a source file that declares it.
      std::filesystem::remove(output);
    }
    // The suffix M stands for 1024 * 1024, which the summary writes out as 1048576.
    const ProgramResult large = RunCli({"convert", dir.File("a.bmp"), "-o", output, "--max-size", "1M"});
    ASSERT_EQ(large.exitCode, 0) << large.err;
    EXPECT_NE(large.out.find(" of 1048576 left"), std::string::npos) << large.out;
    EXPECT_TRUE(ReadFileBytes(output) == ReadFileBytes(reference));
  }
  // These miss in different ways: below 1, an unknown suffix, a suffix without a number, letters
  // after the suffix, a sign, a fraction, and a number that is too large.
  for (const char* wrong : {"0", "12G", "K", "1KB", "-5", "1.5K", "99999999999999"}) {
    const ProgramResult refused = RunCli({"convert", dir.File("a.bmp"), "-o", dir.File("x.bin"), "--max-size", wrong});
    EXPECT_EQ(refused.exitCode, 2) << wrong;
    EXPECT_EQ(refused.err, std::string("zadsplash convert: --max-size takes a byte count from 1, with K or M for 1024 or "
                                       "1024 x 1024, not '") + wrong + "'\n" + ConvertHelpHint);
  }
}

// Several images into one folder: each written as the exports write it, one summary
// line each, a bad image told and passed over.
TEST(ConvertBatch, EveryImageIntoTheFolderAndABadOneDoesNotStopTheRest) {
  // The bad image stands between two good ones, so the third file shows that the run went on after
  // it. The whole is done with no format, with binary and with source.
  TempDir dir;
  zadtest::WriteBmp(dir.File("first.bmp"), Bmp24(9, 4, Gradient));
  zadtest::WriteFileBytes(dir.File("broken.png"), Bytes{'n', 'o', 't'});
  // The name holds two dots. Only the last extension is exchanged, so the output is called
  // third.image with the new extension.
  zadtest::WriteFileBytes(dir.File("third.image.png"), GreyPng(5, 3));
  std::filesystem::create_directory(dir.File("out"));
  const std::vector<std::string> images = {dir.File("first.bmp"), dir.File("broken.png"), dir.File("third.image.png")};
  // An empty format means that the option is left out; the expected extension .hex shows the
  // default for a folder.
  const struct {
    std::vector<std::string> format;
    const char* extension;
    int kind;
  } forms[] = {{{}, ".hex", OutputHex}, {{"-f", "binary"}, ".bin", OutputBinary}, {{"--format", "source"}, ".c", OutputSource}};
  for (const auto& form : forms) {
    SCOPED_TRACE(form.extension);
    std::vector<std::string> args = {"convert"};
    args.insert(args.end(), images.begin(), images.end());
    args.insert(args.end(), {"-O", dir.File("out")});
    args.insert(args.end(), form.format.begin(), form.format.end());
    const ProgramResult run = RunCli(args);
    // One failed image is enough for exit code 1, although the other two were written.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "zadsplash convert: " + dir.File("broken.png") + ": the content is not a BMP, JPEG, PNG, GIF or WebP image\n");
    const std::string first = dir.File("out/first") + form.extension;
    const std::string third = dir.File("out/third.image") + form.extension;
    // The first line has to begin with the first image, so find must return 0 and not merely find
    // it somewhere.
    EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1).find(dir.File("first.bmp") + " (BMP, 9 x 4) -> " + first + ": "), 0u)
        << run.out;
    EXPECT_NE(run.out.find("\n" + dir.File("third.image.png") + " (PNG, 5 x 3) -> " + third + ": "), std::string::npos)
        << run.out;
    // Two lines for three images: the bad one is told on standard error alone.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2);
    EXPECT_FALSE(FileExists(dir.File("out/broken") + form.extension));
    // C source names each bitmap from its image's file name, so that the files compile
    // together: what a single conversion with that --name writes.
    if (form.kind == OutputSource) {
      // The name has to be a C identifier, so the dot in third.image becomes an underscore. The
      // references are made under these names to have the same bytes.
      ASSERT_EQ(RunCli({"convert", images[0], "-o", dir.File("ref1.c"), "--name", "first", "-q"}).exitCode, 0);
      ASSERT_EQ(RunCli({"convert", images[2], "-o", dir.File("ref3.c"), "--name", "third_image", "-q"}).exitCode, 0);
    } else {
      // The buffers hold the images' pixels: 9 x 4 = 36 and 5 x 3 = 15.
      ConvertThroughExports(images[0], ImageBmp, dir.File("ref1") + form.extension, form.kind, 36);
      ConvertThroughExports(images[2], ImagePng, dir.File("ref3") + form.extension, form.kind, 15);
    }
    EXPECT_TRUE(ReadFileBytes(first) == ReadFileBytes(dir.File("ref1") + form.extension));
    EXPECT_TRUE(ReadFileBytes(third) == ReadFileBytes(dir.File("ref3") + form.extension));
  }
}

// These clashes can be seen before an image is converted, so not even the harmless part of a
// command may be carried out. The folder is compared once, after all the commands have been
// refused.
TEST(ConvertBatch, CommandLinesThatCannotWorkAreRefusedBeforeAnyFile) {
  TempDir dir;
  zadtest::WriteBmp(dir.File("a.bmp"), Bmp24(3, 3, Gradient));
  std::filesystem::create_directory(dir.File("sub"));
  // The same name in another folder and with another extension. Both images would become a.hex in
  // one output folder.
  zadtest::WriteBmp(dir.File("sub/a.png"), Bmp24(3, 3, Gradient));
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"convert", "{DIR}/a.bmp", "{DIR}/sub/a.png", "-O", "{DIR}/out"},
       "the output folder {DIR}/out does not exist (-O DIR)"},
      {{"convert", "{DIR}/a.bmp", "{DIR}/sub/a.png", "-O", "{DIR}"},
       "{DIR}/sub/a.png and {DIR}/a.bmp would both be written to {DIR}/a.hex"},
      {{"convert", "{DIR}/a.bmp", "-O", "{DIR}", "-o", "{DIR}/x.bin"}, "give -o OUTPUT or -O DIR, not both"},
      {{"convert", "{DIR}/a.bmp", "-O", "{DIR}", "-p", "{DIR}/x.png"}, "--preview takes one IMAGE converted with -o"},
      {{"convert", "{DIR}/a.bmp", "-O", "{DIR}", "-f", "srec"}, "unknown format 'srec' (source, binary or hex; or c, bin)"},
      {{"convert", "{DIR}/sub/a.png", "-O", "{DIR}/sub", "-f", "binary", "--name", "x"}, "--name applies to C source only"},
  };
  // One snapshot serves all cases, because none of them may change anything.
  const std::map<std::string, Bytes> before = FolderContents(dir);
  for (const auto& c : cases) {
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(Expand(arg, dir));
    const ProgramResult run = RunCli(args);
    EXPECT_EQ(run.exitCode, 2) << c.err;
    EXPECT_EQ(run.err, "zadsplash convert: " + Expand(c.err, dir) + "\n" + ConvertHelpHint);
  }
  EXPECT_TRUE(FolderContents(dir) == before);
  // An output that is one of the images (here its own): refused unless --force.
  zadtest::WriteBmp(dir.File("sub/b.hex"), Bmp24(3, 3, Gradient));
  // The image b.hex already has the extension of the default form, so in its own folder its output
  // is the image itself. The other image in the command has no such clash.
  const ProgramResult clash = RunCli({"convert", dir.File("sub/a.png"), dir.File("sub/b.hex"), "-O", dir.File("sub")});
  EXPECT_EQ(clash.exitCode, 2);
  EXPECT_EQ(clash.err, "zadsplash convert: the output " + dir.File("sub/b.hex") + " is the image " + dir.File("sub/b.hex") +
                           " (give --force to replace it)\n" + ConvertHelpHint);
  // The first image could have been converted, but the clash of the second stops the command
  // before either is written.
  EXPECT_FALSE(FileExists(dir.File("sub/a.hex")));
  const ProgramResult forced =
      RunCli({"convert", dir.File("sub/a.png"), dir.File("sub/b.hex"), "-O", dir.File("sub"), "--force"});
  EXPECT_EQ(forced.exitCode, 0) << forced.err;
  // Both images have the same pixels, so equal outputs show that b.hex, an image before, now holds
  // the conversion.
  EXPECT_TRUE(ReadFileBytes(dir.File("sub/a.hex")) == ReadFileBytes(dir.File("sub/b.hex")));
}

// The palette index of each colour: a flat image of it converted without dithering.
uint8_t IndexOf(const TempDir& dir, uint32_t rgb) {
  // One pixel is enough: error diffusion passes error on to later pixels, and the first has
  // received none, so it takes the entry nearest to the colour itself. The probe files are
  // overwritten by the next call.
  zadtest::WriteBmp(dir.File("probe.bmp"), Bmp24(1, 1, [rgb](int32_t, int32_t) { return rgb; }));
  const ProgramResult run = RunCli({"convert", dir.File("probe.bmp"), "-o", dir.File("probe.bin"), "-p", dir.File("probe.png")});
  // EXPECT and not ASSERT, because an assertion that returns early cannot be used in a function
  // with a result. If no index could be read, at(0) throws instead of returning a made-up value.
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return zadtest::ReadPalettePng(dir.File("probe.png")).indices.at(0);
}

// The distinct indices of a preview. A single element means a flat bitmap, and looking for 255
// tells whether any pixel is transparent.
std::set<uint8_t> IndicesOf(const std::string& preview) {
  const zadtest::PalettePng png = zadtest::ReadPalettePng(preview);
  EXPECT_TRUE(png.valid);
  return std::set<uint8_t>(png.indices.begin(), png.indices.end());
}

// A flat image reveals the dithering by its indices: one index if its colour was matched, several
// if error was spread. The image type, the scaling and the option are varied, and the summary has
// to name the mode that the pixels show.
TEST(ConvertPrepared, DitheringChosenForEveryType) {
  TempDir dir;
  // A flat colour the palette lacks: diffused it becomes a pattern of several indices,
  // matched it is one.
  const uint32_t lacking = 0x7A3D91;
  zadtest::WriteBmp(dir.File("flat.bmp"), Bmp24(24, 16, [lacking](int32_t, int32_t) { return lacking; }));
  // Without --dither the library's rule (diffused, but JPEG matched) unless the image is
  // scaled: a scaled image is diffused whatever its type. The summary names the dither.
  const struct {
    const char* image;
    std::vector<std::string> options;
    // Whether the preview should consist of one index; the expected word in the summary follows
    // from it too.
    bool single;
  } cases[] = {
      {"flat.bmp", {}, false},
      {"flat.bmp", {"--dither", "none"}, true},
      {"flat.bmp", {"--dither", "fs"}, false},
      {"flat.jpg", {}, true},
      {"flat.jpg", {"--dither", "fs"}, false},
      {"flat.jpg", {"--dither", "none"}, true},
      {"flat.jpg", {"--rotate", "180"}, true},
      {"flat.bmp", {"--rotate", "180"}, false},
      {"flat.jpg", {"--resize", "24x16"}, false},
      {"flat.jpg", {"--fit", "30x20"}, false},
      {"flat.jpg", {"--fill", "20x20"}, false},
      {"flat.jpg", {"--fill", "20x20", "--dither", "none"}, true},
      {"flat.bmp", {"--fill", "20x20", "--dither", "none"}, true},
  };
  zadtest::JpegOptions options;
  // The highest quality, so that compression changes the flat colour as little as possible. The
  // samples are the same 7A 3D 91 as in the bitmap.
  options.quality = 100;
  std::vector<uint8_t> samples;
  for (int i = 0; i < 24 * 16; ++i) samples.insert(samples.end(), {0x7A, 0x3D, 0x91});
  zadtest::WriteFileBytes(dir.File("flat.jpg"), zadtest::WriteJpeg(24, 16, samples, options));
  for (const auto& c : cases) {
    std::vector<std::string> args = {"convert", dir.File(c.image), "-o", dir.File("out.bin"), "-p", dir.File("out.png")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // The options come in pairs of name and value, so the second may be read whenever the list is
    // not empty.
    SCOPED_TRACE(std::string(c.image) + " " + (c.options.empty() ? "" : c.options[0] + " " + c.options[1]));
    const ProgramResult run = RunCli(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Two truths are compared, so the check works both ways: a pattern where one index was
    // expected fails, and so does a flat result where diffusion was expected.
    EXPECT_EQ(IndicesOf(dir.File("out.png")).size() == 1, c.single);
    EXPECT_NE(run.out.find(c.single ? "; dither none" : "; dither fs"), std::string::npos) << run.out;
  }
  // Matched, every pixel takes the colour's nearest entry, and the rows encode as runs.
  const ProgramResult matched =
      RunCli({"convert", dir.File("flat.bmp"), "-o", dir.File("one.bin"), "-p", dir.File("one.png"), "--dither", "none"});
  // 384 is 24 * 16 at one byte a pixel, and 32 bytes over 16 rows are 2 for a whole row of 24
  // equal pixels.
  EXPECT_NE(matched.out.find("32 bytes encoded against 384 raw"), std::string::npos) << matched.out;
  EXPECT_EQ(IndicesOf(dir.File("one.png")), std::set<uint8_t>{IndexOf(dir, lacking)});
}

// The modes beyond fs and none, as the command line reaches them: the strength's ends
// are the two old modes byte for byte, ordered keeps a cube colour flat, and auto fits
// the budget it is given (or says the smallest record it could make) and names its
// choice.
TEST(ConvertPrepared, DitherModesAndStrengths) {
  TempDir dir;
  zadtest::WriteBmp(dir.File("ramp.bmp"), Bmp24(64, 48, Gradient));
  zadtest::WriteBmp(dir.File("cube.bmp"), Bmp24(32, 8, [](int32_t, int32_t) { return uint32_t{0x3399CC}; }));
  // Converts one image of the folder with the given options. The output names are reused without
  // harm, because binary output replaces a file and does not add to it.
  const auto convert = [&](const std::string& image, const std::string& output, std::vector<std::string> options) {
    std::vector<std::string> args = {"convert", dir.File(image), "-o", dir.File(output)};
    args.insert(args.end(), options.begin(), options.end());
    return RunCli(args);
  };
  // At strength 0 no error or threshold has an effect, so diffusion and ordered dithering both
  // come down to the nearest colours. At 100 diffusion must be the plain mode.
  const struct {
    std::vector<std::string> options;
    std::vector<std::string> sameAs;
  } ends[] = {
      {{"--dither", "fs", "--dither-strength", "0"}, {"--dither", "none"}},
      {{"--dither", "fs", "--dither-strength", "100"}, {"--dither", "fs"}},
      {{"--dither", "ordered", "--dither-strength", "0"}, {"--dither", "none"}},
  };
  for (const auto& c : ends) {
    // The options are name, value, name, value, so positions 1 and 3 hold the mode and the
    // strength.
    SCOPED_TRACE(c.options[1] + " " + c.options[3]);
    ASSERT_EQ(convert("ramp.bmp", "a.bin", c.options).exitCode, 0);
    ASSERT_EQ(convert("ramp.bmp", "b.bin", c.sameAs).exitCode, 0);
    EXPECT_TRUE(ReadFileBytes(dir.File("a.bin")) == ReadFileBytes(dir.File("b.bin")));
  }
  const ProgramResult ordered = convert("cube.bmp", "cube.bin", {"--dither", "ordered", "-p", dir.File("cube.png")});
  ASSERT_EQ(ordered.exitCode, 0) << ordered.err;
  EXPECT_EQ(IndicesOf(dir.File("cube.png")).size(), 1u);
  // The semicolon after the mode belongs to the check: it shows that neither a strength nor the
  // mark of auto follows.
  EXPECT_NE(ordered.out.find("; dither ordered;"), std::string::npos) << ordered.out;

  // The budget halfway between the nearest colours' record and the diffusion's.
  ASSERT_EQ(convert("ramp.bmp", "none.bin", {"--dither", "none"}).exitCode, 0);
  ASSERT_EQ(convert("ramp.bmp", "fs.bin", {"--dither", "fs"}).exitCode, 0);
  // Taken from the two real records, so the budget stays meaningful if the encoding changes:
  // records of 1000 and 2001 bytes would give 1500. Plain diffusion is then meant to be too large,
  // and the nearest colours still fit.
  const size_t budget = (ReadFileBytes(dir.File("none.bin")).size() + ReadFileBytes(dir.File("fs.bin")).size()) / 2;
  const ProgramResult fitted = convert("ramp.bmp", "auto.bin", {"--dither", "auto", "--max-size", std::to_string(budget)});
  ASSERT_EQ(fitted.exitCode, 0) << fitted.err;
  EXPECT_LE(ReadFileBytes(dir.File("auto.bin")).size(), budget);
  // Which mode auto picks is left open. The summary must give a mode, perhaps with a strength,
  // then the mark of auto and the record's size against the budget.
  EXPECT_TRUE(std::regex_search(fitted.out, std::regex("; dither [a-z]+( [0-9]+)? \\(auto\\); record")))
      << fitted.out;
  // The record's header takes 10 of the 20 bytes, and the other 10 cannot hold 48 rows, so no mode
  // can fit.
  const ProgramResult tight = convert("ramp.bmp", "tight.bin", {"--dither", "auto", "--max-size", "20"});
  EXPECT_EQ(tight.exitCode, 1);
  EXPECT_NE(tight.err.find("no dithering fits the budget of 20 bytes: the smallest record is "), std::string::npos)
      << tight.err;
  EXPECT_FALSE(FileExists(dir.File("tight.bin")));
}

// The system colour nearest to rgb by the library's reference search, and its index.
struct SystemColour {
  // The palette entry's own colour, which equals the colour asked for only if the palette holds
  // it. The tests use that to tell whether a warning is due.
  uint32_t rgb;
  uint8_t index;
};
SystemColour NearestSystemColour(uint32_t rgb) {
  const uint8_t index = zad::NearestPaletteIndex(zad::SystemPalette, zad::SystemPaletteCount, rgb >> 16 & 0xFF,
                                                 rgb >> 8 & 0xFF, rgb & 0xFF);
  // The palette is a flat row of bytes, three to an entry, so entry 2 starts at byte 6.
  const uint8_t* entry = zad::SystemPalette + 3 * index;
  // The bytes are widened before they are shifted, and the result has the 0xRRGGBB form that the
  // other helpers take.
  return SystemColour{uint32_t{entry[0]} << 16 | uint32_t{entry[1]} << 8 | entry[2], index};
}

std::string HexOf(uint32_t rgb) {
  // Room for the hash sign, six digits and the closing zero. The colour must be at most 0xFFFFFF,
  // or snprintf would cut off its end. 0x2080F0 becomes #2080F0.
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", rgb);
  return text;
}

// --background blends every pixel onto the colour's nearest system colour, but the fully
// transparent ones, which take its index, flat: the bitmap is what the blended image
// converts to with those pixels transparent (they send and receive no error), each then
// given that index; it is opaque. A colour the palette lacks is named in a warning.
TEST(ConvertPrepared, BackgroundBlendsAlphaOntoAFlatCanvas) {
  // The test blends the picture itself, converts that, and puts the canvas index where it left
  // pixels transparent. The program's --background must arrive at the same indices from the
  // unblended image, in each form.
  TempDir dir;
  const uint32_t width = 40, height = 12;
  zadtest::WriteFileBytes(dir.File("fading.png"), FadingPng(width, height));
  for (const uint32_t background : {0x2080F0u, 0x0066CCu}) {
    SCOPED_TRACE(HexOf(background));
    // The blending uses the palette's colour and not the one asked for, so the canvas the test
    // mixes with is the one that the bitmap can show.
    const SystemColour canvas = NearestSystemColour(background);
    zadtest::PngImage blended;
    blended.width = width;
    blended.height = height;
    blended.colourType = zadtest::PngTypeRgba;
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        const uint32_t rgb = Gradient(static_cast<int32_t>(x), static_cast<int32_t>(y));
        const uint32_t alpha = FadingAlpha(x, width);
        for (int c = 0; c < 3; ++c) {
          const uint32_t colour = (rgb >> (16 - 8 * c)) & 0xFF;
          const uint32_t under = (canvas.rgb >> (16 - 8 * c)) & 0xFF;
          // Adding 127 before dividing by 255 rounds to the nearest value. Colour 20 over 0 at
          // alpha 140 gives 2800 + 127 = 2927, and so 11, where plain division would give 10.
          blended.samples.push_back(static_cast<uint16_t>((colour * alpha + under * (255 - alpha) + 127) / 255));
        }
        // Only an alpha of 0 stays transparent; the rest is opaque after blending. With 40 columns
        // column 1 already has alpha 12, so this concerns column 0 alone.
        blended.samples.push_back(alpha == 0 ? 0 : 255);
      }
    }
    zadtest::WriteFileBytes(dir.File("blended.png"), zadtest::EncodePng(blended));
    ASSERT_EQ(RunCli({"convert", dir.File("blended.png"), "-o", dir.File("reference.bin"), "-p", dir.File("reference.png")})
                  .exitCode,
              0);
    std::vector<uint8_t> expected = zadtest::ReadPalettePng(dir.File("reference.png")).indices;
    // One transparent pixel in each of the 12 rows. The count also shows that 255 stands for
    // nothing else here, so the replacement below cannot touch an opaque pixel.
    ASSERT_EQ(std::count(expected.begin(), expected.end(), 255), static_cast<std::ptrdiff_t>(height));
    // The transparent pixels took no part in the diffusion, so giving them the canvas index
    // afterwards leaves their neighbours' indices valid.
    std::replace(expected.begin(), expected.end(), uint8_t{255}, canvas.index);

    const std::string warning = background == canvas.rgb
                                    ? ""
                                    : "zadsplash convert: warning: " + dir.File("fading.png") + ": " + HexOf(background) +
                                          " is not a system colour: using " + HexOf(canvas.rgb) + ", index " +
                                          std::to_string(canvas.index) + "\n";
    // Checks the test's own premise: the first background is missing from the palette and the
    // second is in it, so that one round expects the warning and the other expects silence.
    ASSERT_NE(background == canvas.rgb, background == 0x2080F0u);
    for (const FormCase& form : Forms) {
      SCOPED_TRACE(form.extension);
      char colour[8];
      // The colour is given in small letters while the warning is expected in capitals, so the
      // spelling of the digits must not matter.
      std::snprintf(colour, sizeof colour, "#%06x", background);
      // The name starts after the hash sign and so differs between the two backgrounds; a shared
      // source file would already hold the first round's bitmap.
      const std::string output = dir.File(std::string(colour + 1) + "." + form.extension);
      const ProgramResult run = RunCli({"convert", dir.File("fading.png"), "-o", output, "-p", dir.File("out.png"),
                                        "--background", colour, "--verify"});
      ASSERT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(run.err, warning);
      EXPECT_NE(run.out.find("flags 0x01,"), std::string::npos) << run.out;
      EXPECT_EQ(zadtest::ReadPalettePng(dir.File("out.png")).indices, expected);
    }
  }
  // Without it the library's rule: alpha below 128 is transparent.
  ASSERT_EQ(RunCli({"convert", dir.File("fading.png"), "-o", dir.File("keyed.bin"), "-p", dir.File("keyed.png"),
                    "--dither", "fs"})
                .exitCode,
            0);
  // The count in a set is 0 or 1, so this says that some pixel is transparent when no background
  // is given.
  EXPECT_EQ(IndicesOf(dir.File("keyed.png")).count(255), 1u);
}

// The letterbox of --fit is one index, and no error crosses into or out of it: the
// picture's indices are those of the same picture converted on its own (--resize to its
// size inside the screen), the canvas all the background's system colour.
TEST(ConvertPrepared, FitLetterboxIsFlat) {
  // Noise makes the test strict: if error crossed the border in either direction, the indices near
  // it would change.
  TempDir dir;
  zadtest::WriteBmp(dir.File("wide.bmp"), Bmp24(40, 20, Noise));
  zadtest::WriteBmp(dir.File("tall.bmp"), Bmp24(10, 40, Noise));
  const SystemColour canvas = NearestSystemColour(0xD70A53);
  // 40 x 20 shrinks by 0.8 to 32 x 16 and leaves (32 - 16) / 2 = 8 rows above it. 10 x 40 becomes
  // 8 x 32 with (32 - 8) / 2 = 12 columns to its left.
  const struct {
    const char* image;
    const char* inside;
    uint32_t left, top, width, height;
  } cases[] = {{"wide.bmp", "32x16", 0, 8, 32, 16}, {"tall.bmp", "8x32", 12, 0, 8, 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    // The picture scaled to the same size but without a canvas around it, which gives the indices
    // that the inner part must have.
    const ProgramResult alone = RunCli({"convert", dir.File(c.image), "-o", dir.File("alone.bin"), "-p",
                                        dir.File("alone.png"), "--resize", c.inside, "--dither", "fs"});
    ASSERT_EQ(alone.exitCode, 0) << alone.err;
    const std::vector<uint8_t> picture = zadtest::ReadPalettePng(dir.File("alone.png")).indices;
    // No dithering is stated here. A scaled image is diffused by default, so the result can be
    // compared with the fs stated above.
    const ProgramResult fitted = RunCli({"convert", dir.File(c.image), "-o", dir.File("fit.bin"), "-p",
                                         dir.File("fit.png"), "--fit", "32x32", "--background", "#D70A53"});
    ASSERT_EQ(fitted.exitCode, 0) << fitted.err;
    EXPECT_NE(fitted.err.find("#D70A53 is not a system colour: using " + HexOf(canvas.rgb)), std::string::npos);
    const std::vector<uint8_t> bitmap = zadtest::ReadPalettePng(dir.File("fit.png")).indices;
    // Checked before the loop, which reads all 32 x 32 places.
    ASSERT_EQ(bitmap.size(), 32u * 32u);
    // The differences are counted, so that a wrong picture gives one failure and not up to 1024.
    size_t wrong = 0;
    for (uint32_t y = 0; y < 32; ++y) {
      for (uint32_t x = 0; x < 32; ++x) {
        const bool inside = x >= c.left && x < c.left + c.width && y >= c.top && y < c.top + c.height;
        // A place inside is moved back by the margins and looked up in the narrower picture: in
        // the wide case (5, 9) is picture[(9 - 8) * 32 + 5], index 37.
        const uint8_t want = inside ? picture[(y - c.top) * c.width + (x - c.left)] : canvas.index;
        wrong += bitmap[y * 32 + x] != want ? 1 : 0;
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
}

// --fit scales into the screen keeping the aspect ratio and centres the picture on the
// background; --resize scales to the size asked.
TEST(ConvertPrepared, FitCentresOnTheBackgroundAndResizeTakesTheSize) {
  // Both pictures are plain black on white, so the place of the picture can be read from the
  // indices exactly, without any effect of scaling or diffusion on the colours.
  TempDir dir;
  const uint32_t inside = 0x000000, canvas = 0xFFFFFF;  // colours the palette holds
  zadtest::WriteBmp(dir.File("wide.bmp"), Bmp24(40, 20, [](int32_t, int32_t) { return 0x000000; }));
  zadtest::WriteBmp(dir.File("tall.bmp"), Bmp24(10, 40, [](int32_t, int32_t) { return 0x000000; }));
  const uint8_t imageIndex = IndexOf(dir, inside);
  const uint8_t canvasIndex = IndexOf(dir, canvas);
  // If both colours had the same index, the picture could not be told from the canvas and the test
  // would prove nothing.
  ASSERT_NE(imageIndex, canvasIndex);
  // For 320 x 240 the height limits the tall picture: 40 rows grow six times to 240 and 10 columns
  // to 60, which leaves 130 on the left and ends at 190. --resize gives 7 x 30 without keeping the
  // ratio, so its picture covers everything.
  const struct {
    const char* image;
    std::vector<std::string> options;
    uint32_t width, height;
    // The right and bottom edges lie just outside the picture, so the width is right minus left.
    uint32_t left, top, right, bottom;  // the picture's place on the bitmap
  } cases[] = {
      {"wide.bmp", {"--fit", "32x32", "--background", "#ffffff"}, 32, 32, 0, 8, 32, 24},
      {"tall.bmp", {"--fit", "320x240", "--background", "#FFFFFF"}, 320, 240, 130, 0, 190, 240},
      {"wide.bmp", {"--fit", "20x10", "--background", "#ffffff"}, 20, 10, 0, 0, 20, 10},
      {"wide.bmp", {"--resize", "7x30"}, 7, 30, 0, 0, 7, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.image) + " " + c.options[1]);
    std::vector<std::string> args = {"convert", dir.File(c.image), "-o", dir.File("out.hex"), "-p", dir.File("out.png")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramResult run = RunCli(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(": Intel HEX, " + std::to_string(c.width) + " x " + std::to_string(c.height) + ","),
              std::string::npos)
        << run.out;
    const zadtest::PalettePng png = zadtest::ReadPalettePng(dir.File("out.png"));
    ASSERT_TRUE(png.valid);
    // The sizes are checked with assertions because the loop below computes its positions from the
    // expected width and height.
    ASSERT_EQ(png.width, c.width);
    ASSERT_EQ(png.height, c.height);
    size_t wrong = 0;
    for (uint32_t y = 0; y < c.height; ++y) {
      for (uint32_t x = 0; x < c.width; ++x) {
        const bool picture = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
        // The comparison binds more tightly than the outer question mark, so 1 is added for each
        // place whose index is not the expected one.
        wrong += png.indices[y * c.width + x] != (picture ? imageIndex : canvasIndex) ? 1 : 0;
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
}

// --rotate, --flip, --fill and --no-upscale with the nearest pixel: a picture of system
// colours matched without dithering shows exactly where each pixel went.
TEST(ConvertPrepared, GeometryTurnsFlipsAndCrops) {
  // Six different colours mark the six pixels, so a wrong turn, mirror or crop puts a recognisable
  // index in the wrong place. Dithering is off, as it would blur that.
  TempDir dir;
  const uint32_t colours[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x0000FF, 0x00FF00, 0xFFFF00};  // in the palette
  // The colours fill the picture row by row: black, white, red above blue, green, yellow.
  zadtest::WriteBmp(dir.File("art.bmp"), Bmp24(3, 2, [&](int32_t x, int32_t y) { return colours[y * 3 + x]; }));
  uint8_t index[2][3];
  for (int y = 0; y < 2; ++y) {
    // First the row and then the column, the way the expected lists below are written.
    for (int x = 0; x < 3; ++x) index[y][x] = IndexOf(dir, colours[y * 3 + x]);
  }
  const uint8_t black = index[0][0];
  // A quarter turn clockwise makes the left column, read upwards, the new top row. The case with
  // 270 and --flip h fixes the order: its result comes out by turning first and mirroring
  // afterwards. For --fill the turned 3 x 2 picture doubles to 6 x 4, of which columns 1 to 4
  // remain. In 5 x 4 without enlarging, one place is left free on each side.
  const struct {
    std::vector<std::string> options;
    uint32_t width, height;
    // The indices row by row from the top left, as the preview holds them.
    std::vector<uint8_t> expected;
  } cases[] = {
      {{"--rotate", "90"}, 2, 3, {index[1][0], index[0][0], index[1][1], index[0][1], index[1][2], index[0][2]}},
      {{"--rotate", "270", "--flip", "h"}, 2, 3,
       {index[1][2], index[0][2], index[1][1], index[0][1], index[1][0], index[0][0]}},
      {{"--flip", "v"}, 3, 2, {index[1][0], index[1][1], index[1][2], index[0][0], index[0][1], index[0][2]}},
      // Filled into 2 x 2 at four times the size, then the centre: columns 4 to 7 of 12.
      {{"--fill", "4x4", "--scale-filter", "nearest", "--rotate", "180"}, 4, 4,
       {index[1][2], index[1][1], index[1][1], index[1][0], index[1][2], index[1][1], index[1][1], index[1][0],
        index[0][2], index[0][1], index[0][1], index[0][0], index[0][2], index[0][1], index[0][1], index[0][0]}},
      // Never enlarged: the picture as it is, centred on the black canvas.
      {{"--fit", "5x4", "--no-upscale", "--scale-filter", "nearest"}, 5, 4,
       {black, black, black, black, black, black, index[0][0], index[0][1], index[0][2], black,
        black, index[1][0], index[1][1], index[1][2], black, black, black, black, black, black}},
  };
  for (const auto& c : cases) {
    std::string trace;
    for (const std::string& option : c.options) trace += option + " ";
    SCOPED_TRACE(trace);
    std::vector<std::string> args = {"convert", dir.File("art.bmp"), "-o", dir.File("out.bin"), "-p",
                                     dir.File("out.png"), "--dither", "none", "--verify"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramResult run = RunCli(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const zadtest::PalettePng png = zadtest::ReadPalettePng(dir.File("out.png"));
    ASSERT_TRUE(png.valid);
    EXPECT_EQ(png.width, c.width);
    EXPECT_EQ(png.height, c.height);
    // The lists are short, so they are compared with EXPECT_EQ, which prints both in a failure.
    EXPECT_EQ(png.indices, c.expected);
  }
}

TEST(ConvertPrepared, WrongPreparationsAreUsageErrors) {
  // Each mistake is added to a command that is otherwise valid, so the message can come from that
  // option alone. They are wrong values, options that exclude each other, and options that lack
  // the one they apply to.
  const struct {
    std::vector<std::string> options;
    // The sentence alone; the program's name in front and the help hint behind are added in the
    // comparison. The size 0x10 is read as a width of 0 and a height of 10, and not as a
    // hexadecimal number.
    std::string err;
  } cases[] = {
      {{"--dither", "atkinson"}, "--dither takes fs, none, ordered or auto, not 'atkinson'"},
      {{"--background", "white"}, "--background takes a colour #RRGGBB, not 'white'"},
      {{"--fit", "320"}, "--fit takes a size WxH, each from 1 to 65535 and at most 2^30 pixels, not '320'"},
      {{"--resize", "0x10"}, "--resize takes a size WxH, each from 1 to 65535 and at most 2^30 pixels, not '0x10'"},
      {{"--fit", "32x32", "--resize", "10x10"}, "give one of --fit, --fill and --resize"},
      {{"--fill", "32x32", "--fit", "10x10"}, "give one of --fit, --fill and --resize"},
      {{"--fill", "32"}, "--fill takes a size WxH, each from 1 to 65535 and at most 2^30 pixels, not '32'"},
      {{"--rotate", "45"}, "--rotate takes 90, 180 or 270 (degrees clockwise), not '45'"},
      {{"--flip", "x"}, "--flip takes h (left to right), v (top to bottom) or hv, not 'x'"},
      {{"--no-upscale"}, "--no-upscale applies to --fit and --fill"},
      {{"--resize", "10x10", "--no-upscale"}, "--no-upscale applies to --fit and --fill"},
      {{"--rotate", "90", "--scale-filter", "nearest"}, "--scale-filter applies to --fit, --fill and --resize"},
      {{"--fit", "10x10", "--scale-filter", "bicubic"}, "--scale-filter takes smooth or nearest, not 'bicubic'"},
      {{"--dither", "default"}, "--dither takes fs, none, ordered or auto, not 'default'"},
      {{"--dither", "fs", "--dither-strength", "101"}, "--dither-strength takes a percentage from 0 to 100, not '101'"},
      {{"--dither", "fs", "--dither-strength", "-5"}, "--dither-strength takes a percentage from 0 to 100, not '-5'"},
      {{"--dither-strength", "50"}, "--dither-strength needs --dither fs, ordered or auto"},
      {{"--dither", "none", "--dither-strength", "50"}, "--dither-strength needs --dither fs, ordered or auto"},
  };
  TempDir dir;
  zadtest::WriteBmp(dir.File("a.bmp"), Bmp24(3, 3, Gradient));
  for (const auto& c : cases) {
    std::vector<std::string> args = {"convert", dir.File("a.bmp"), "-o", dir.File("out.bin")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramResult run = RunCli(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "zadsplash convert: " + c.err + "\n" + ConvertHelpHint);
    // A usage error must show before the conversion, so there is no output although the image
    // itself is good.
    EXPECT_FALSE(FileExists(dir.File("out.bin")));
  }
}

TEST(Convert, InputPathBeyondWhatTheLibraryOpens) {
  TempDir dir;
  // The name is cut according to the length of the temporary folder's path, so that the whole path
  // passes the limit wherever that folder lies and the file name stays short enough for the file
  // system.
  const std::string image = dir.File(std::string(260, 'a').substr(0, 259 - dir.Path().size()) + ".bmp");
  ASSERT_GE(image.size(), 260u);
  // The image is really there and valid, so the length of its path is the sole reason for the
  // failure.
  zadtest::WriteBmp(image, Bmp24(2, 2, Gradient));
  const ProgramResult run = RunCli({"convert", image, "-o", dir.File("out.bin")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "zadsplash convert: " + image + ": the path is " + std::to_string(image.size()) +
                         " characters long; the library opens paths of up to 259\n");
}

TEST(Convert, PreviewThatCannotBeWrittenFailsAfterTheOutput) {
  TempDir dir;
  zadtest::WriteBmp(dir.File("a.bmp"), Bmp24(3, 3, Gradient));
  // The folder none does not exist, so the preview cannot be created while the output can.
  const std::string preview = dir.File("none/p.png");
  const ProgramResult run = RunCli({"convert", dir.File("a.bmp"), "-o", dir.File("out.bin"), "-p", preview});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "zadsplash convert: " + preview + ": cannot write the preview: No such file or directory\n");
  // The output is written before the preview and is kept: exit code 1 does not mean here that
  // nothing was written.
  EXPECT_TRUE(FileExists(dir.File("out.bin")));
}

TEST(Convert, TheReadmePreviewIsWhatTheBundledExampleConvertsTo) {
  TempDir dir;
  // The folder comes from the build as a macro, which joins with the text behind it once it is a
  // std::string.
  const std::string example = std::string(ZADSPLASH_EXAMPLES) + "/splash.png";
  const ProgramResult run = RunCli({"convert", example, "-o", dir.File("splash.hex"), "-p", dir.File("preview.png")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const zadtest::PalettePng fresh = zadtest::ReadPalettePng(dir.File("preview.png"));
  // Reached from the examples folder, one step up and into docs.
  const zadtest::PalettePng committed = zadtest::ReadPalettePng(std::string(ZADSPLASH_EXAMPLES) + "/../docs/splash-preview.png");
  ASSERT_TRUE(fresh.valid && committed.valid);
  EXPECT_EQ(committed.width, 160u);
  EXPECT_EQ(committed.height, 96u);
  // The decoded indices are compared and not the PNG files, so another compression of the same
  // picture would still pass.
  EXPECT_TRUE(fresh.indices == committed.indices) << "docs/splash-preview.png is out of date: convert the example again";
  EXPECT_TRUE(fresh.palette == committed.palette && fresh.alpha == committed.alpha);
}

// The expected text is what follows the path and the colon, so the cases do not depend on the
// temporary folder.
struct InfoCase {
  const char* name;
  BmpSpec spec;
  const char* says;
};

TEST(Info, ReportsWhatTheInformationReadFinds) {
  // Starts as the palette bitmap and gets the old header of 12 bytes. Its width and height are
  // unsigned 16-bit fields, which cannot express Palette8's negative height, so the height is set
  // positive.
  BmpSpec os2 = Palette8(7, 3);
  os2.headerSize = 12;
  os2.height = 3;
  const InfoCase cases[] = {
      {"24-bit", Bmp24(45, 17, Gradient), "type bmp, width 45, height 17, depth 24\n"},
      {"8-bit top row first", Palette8(30, 9), "type bmp, width 30, height -9, depth 8 (rows stored top first)\n"},
      {"OS/2 header", os2, "type bmp, width 7, height 3, depth 8\n"},
  };
  TempDir dir;
  for (const InfoCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The same file is written anew for each case, under the name that the expected line starts
    // with.
    zadtest::WriteBmp(dir.File("image.bmp"), c.spec);
    const ProgramResult run = RunCli({"info", dir.File("image.bmp")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, dir.File("image.bmp") + ": " + c.says);
  }
}

TEST(Info, ReportsPngJpegGifAndWebpHeaders) {
  // Depth counts the bits of a whole pixel, so RGBA at 8 bits a sample gives 32 and grey gives 8;
  // PNG also states the bits of a sample. The sizes are those of the screen or canvas and not of
  // the image placed on it.
  struct Case {
    const char* name;
    Bytes bytes;
    const char* says;
  };
  const Case cases[] = {
      // Bits per pixel, and the sample's.
      {"grey PNG", GreyPng(13, 6), "type png, width 13, height 6, depth 8 (8 bits a sample)\n"},
      {"RGBA PNG", FadingPng(10, 3), "type png, width 10, height 3, depth 32 (8 bits a sample)\n"},
      {"palette PNG of 2 bits", zadtest::EncodePng([] {
         // Built in a lambda that is called on the spot, since the image needs several fields set
         // and the table wants one expression.
         zadtest::PngImage image;
         image.width = 4;
         image.height = 1;
         image.colourType = zadtest::PngTypePalette;
         // Two bits could address four colours. The palette has two, and the samples use just
         // these.
         image.bitDepth = 2;
         image.palette = {0, 0, 0, 255, 255, 255};
         image.samples = {0, 1, 1, 0};
         return image;
       }()),
       "type png, width 4, height 1, depth 2 (2 bits a sample)\n"},
      {"JPEG", Jpeg(33, 21, {}), "type jpeg, width 33, height 21, depth 24\n"},
      {"grey JPEG", Jpeg(9, 5, Space(zadtest::JpegSpace::Grey)), "type jpeg, width 9, height 5, depth 8\n"},
      // Its header reads; only the conversion refuses it.
      {"CMYK JPEG", Jpeg(8, 16, Space(zadtest::JpegSpace::Cmyk)), "type jpeg, width 8, height 16, depth 32\n"},
      // The logical screen, and the bits of its 16-entry global table.
      {"GIF", PlacedGif(31, 14), "type gif, width 31, height 14, depth 4\n"},
      {"WebP with alpha", WebpStill(17, 9, zadtest::WebpCoding::Lossy, true), "type webp, width 17, height 9, depth 32\n"},
      // The canvas.
      {"WebP animation", PlacedWebpAnimation(36, 20), "type webp, width 36, height 20, depth 24\n"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file has no extension, so info has to tell the type from the content, as convert does.
    zadtest::WriteFileBytes(dir.File("image"), c.bytes);
    const ProgramResult run = RunCli({"info", dir.File("image")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, dir.File("image") + ": " + c.says);
  }
}

TEST(Info, DescribesEveryImageAndFailsWhenOneFails) {
  // The failing images stand after the good one and are of two kinds, content of no known type and
  // a header that breaks off. Both must be reported, so the first failure may not end the run.
  TempDir dir;
  zadtest::WriteBmp(dir.File("a.bmp"), Bmp24(4, 2, Gradient));
  zadtest::WriteFileBytes(dir.File("b.txt"), Bytes{'t', 'e', 'x', 't'});
  Bytes cut = zadtest::BuildBmp(Bmp24(4, 2, Gradient));
  // 20 bytes hold the file header of 14 and the first 6 of the information header, which ends
  // before the height.
  cut.resize(20);
  zadtest::WriteFileBytes(dir.File("c.bmp"), cut);
  const ProgramResult run = RunCli({"info", dir.File("a.bmp"), dir.File("b.txt"), dir.File("c.bmp")});
  EXPECT_EQ(run.exitCode, 1);
  // Standard output has the line of the good image alone, so its reader need not sort out
  // messages.
  EXPECT_EQ(run.out, dir.File("a.bmp") + ": type bmp, width 4, height 2, depth 24\n");
  // The messages come in the order of the arguments, each with the path it concerns.
  EXPECT_EQ(run.err, "zadsplash info: " + dir.File("b.txt") + ": not a BMP, JPEG, PNG, GIF or WebP image\n" +
                         "zadsplash info: " + dir.File("c.bmp") + ": truncated: the file ends inside its header\n");

  const ProgramResult none = RunCli({"info"});
  // A command without an image is a usage error with exit code 2, unlike the 1 for images that
  // could not be described.
  EXPECT_EQ(none.exitCode, 2);
  EXPECT_EQ(none.err, "zadsplash info: no IMAGE given\nTry 'zadsplash info --help'.\n");
}

}  // namespace
