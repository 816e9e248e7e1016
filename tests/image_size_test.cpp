// ZadSplashImageSize: the size it reads from a header is the size of the array that
// ConvertImage fills, for every layout of every type; a failed query writes nothing,
// and no query changes a setting or a file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "exports/image_dll.h"
#include "support/bmp_writer.h"
#include "support/gif_writer.h"
#include "support/jpeg_writer.h"
#include "support/png_writer.h"
#include "support/temp_dir.h"
#include "support/webp_writer.h"
#include "zadsplash.h"

namespace {

using zadtest::BuildBmp;
using zadtest::PatternedBmpSpec;
using zadtest::TempDir;
using Bytes = std::vector<uint8_t>;

// A value put into places before a call, so that a later look tells whether the call wrote there.
// The first test fills the pixel array with it and the refusal tests put it in width and height.
// It works only while no converted pixel entry equals it: such an entry would be reported as not
// filled.
constexpr int32_t Sentinel = 0x5A5A5A5A;
constexpr size_t Guard = 32;  // entries past the image that must stay untouched

// Samples follow i * 29 % 256. As 29 is odd, the values repeat only after 256 samples; sample 9,
// for instance, is 261 % 256 = 5. The interlaced flag changes the layout of the file but not the
// size the query has to report.
Bytes Png(uint32_t width, uint32_t height, int colourType, bool interlaced) {
  zadtest::PngImage image;
  image.width = width;
  image.height = height;
  image.colourType = colourType;
  image.interlaced = interlaced;
  // Widening width first makes the whole product a size_t, so it is not formed in 32 bits.
  const size_t samples = size_t{width} * height * zadtest::PngChannels(colourType);
  for (size_t i = 0; i < samples; ++i) image.samples.push_back(static_cast<uint16_t>(i * 29 % 256));
  return zadtest::EncodePng(image);
}

// A GIF screen of width × height holding an image of imageWidth × imageHeight at
// (left, top).
Bytes Gif(uint16_t width, uint16_t height, uint16_t imageWidth, uint16_t imageHeight, uint16_t left, uint16_t top) {
  zadtest::GifImage gif;
  gif.screenWidth = width;
  gif.screenHeight = height;
  // Two entries of three bytes, black and then white. Every index is 1, so the image part is white
  // throughout.
  gif.globalTable = {0, 0, 0, 255, 255, 255};
  gif.left = left;
  gif.top = top;
  gif.width = imageWidth;
  gif.height = imageHeight;
  // Sized by the image and not by the screen, because a GIF frame carries indices for its own
  // rectangle only.
  gif.indices.assign(size_t{imageWidth} * imageHeight, 1);
  return zadtest::EncodeGif(gif);
}

// The result serves both as a complete file and as the frame handed to AssembleWebpAnimation,
// where the canvas size is given separately.
Bytes Webp(uint32_t width, uint32_t height, zadtest::WebpCoding coding) {
  zadtest::WebpStill still;
  still.picture = zadtest::MakeRgbaPicture(width, height, 2, true);
  still.coding = coding;
  still.alpha = true;
  return zadtest::EncodeWebp(still);
}

// Luma factors of 2 x 2 make the coded units 16 x 16 pixels, so the sizes in the table do not fill
// them: 33 x 21 is coded as 48 x 32, and 19 x 26 as 32 x 32. The query must give the size stated
// in the header, not the padded one.
Bytes Jpeg(int width, int height, bool progressive) {
  zadtest::JpegOptions options;
  options.lumaH = 2;
  options.lumaV = 2;
  options.progressive = progressive;
  return zadtest::WriteJpeg(width, height, zadtest::PatternSamples(width, height, 3), options);
}

// The image is a function, so its bytes are built when the test runs and not while the table is
// initialised. Width and height are the expected answers and are positive even where the BMP
// states a negative height.
struct SizeCase {
  const char* name;
  int imageType;
  std::function<Bytes()> image;
  int width;
  int height;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// place of the raw bytes of the struct.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

// The BMP widths leave rows that need padding to four bytes: 13 pixels of 24 bits are 39 bytes
// stored as 40, and 9 pixels of 8 bits are 9 stored as 12. A negative height marks rows stored
// from the top, so -11 must come back as 11.
const SizeCase SizeCases[] = {
    {"BmpBottomUp24", ImageBmp, [] { return BuildBmp(PatternedBmpSpec(13, 7, 24)); }, 13, 7},
    {"BmpTopDown8", ImageBmp, [] { return BuildBmp(PatternedBmpSpec(9, -11, 8)); }, 9, 11},
    {"BmpTopDown24", ImageBmp, [] { return BuildBmp(PatternedBmpSpec(6, -5, 24)); }, 6, 5},
    {"PngRgb", ImagePng, [] { return Png(17, 3, zadtest::PngTypeRgb, false); }, 17, 3},
    {"PngInterlacedRgba", ImagePng, [] { return Png(11, 14, zadtest::PngTypeRgba, true); }, 11, 14},
    {"JpegBaseline", ImageJpeg, [] { return Jpeg(33, 21, false); }, 33, 21},
    {"JpegProgressive", ImageJpeg, [] { return Jpeg(19, 26, true); }, 19, 26},
    // The logical screen, whatever part of it the image covers.
    {"GifSmallerImage", ImageGif, [] { return Gif(23, 9, 4, 2, 6, 5); }, 23, 9},
    {"WebpLossy", ImageWebp, [] { return Webp(21, 15, zadtest::WebpCoding::Lossy); }, 21, 15},
    // The canvas, whatever part of it the first frame covers.
    {"WebpAnimationSmallerFrame", ImageWebp,
     [] { return zadtest::AssembleWebpAnimation(30, 20, {{Webp(9, 7, zadtest::WebpCoding::Lossless), 4, 2}}); }, 30,
     20},
};

class ImageSize : public testing::TestWithParam<SizeCase> {};

// The query's answer alone sizes the array for the conversion that follows on the same object. Too
// small an answer shows as overwritten guard entries, too large a one as entries still holding the
// sentinel.
TEST_P(ImageSize, IsTheSizeConvertImageFills) {
  const SizeCase& c = GetParam();
  TempDir dir;
  // Declared after dir, so it is destroyed before dir is.
  zadtest::CurrentDirectory storeFiles(dir.Path());  // a progressive JPEG may need store files
  const std::string input = dir.File("image");
  zadtest::WriteFileBytes(input, c.image());
  zad::ImageDll dll;
  dll.SetInput(input.c_str(), c.imageType);
  dll.SetOutput(dir.File("out.bin").c_str());
  int32_t width = 0, height = 0;
  // Has to stop the test on failure: the array below is sized from these two values.
  ASSERT_TRUE(dll.ReadImageSize(&width, &height)) << dll.LastError();
  EXPECT_STREQ(dll.LastError(), "");
  EXPECT_EQ(width, c.width);
  EXPECT_EQ(height, c.height);

  // An array of exactly that size is filled to its end and not beyond.
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  // One int32_t per pixel plus the guard: the 13 x 7 case gets 91 + 32 = 123 entries.
  std::vector<int32_t> pixels(count + Guard, Sentinel);
  ASSERT_TRUE(dll.RunConversion(OutputBinary, pixels.data())) << dll.LastError();
  EXPECT_EQ(dll.LastWritten().width, width);
  EXPECT_EQ(dll.LastWritten().height, height);
  for (size_t i = 0; i < count; ++i) ASSERT_NE(pixels[i], Sentinel) << "entry " << i << " was not filled";
  for (size_t i = count; i < pixels.size(); ++i) ASSERT_EQ(pixels[i], Sentinel) << "entry " << i << " was written";
}

// The case name becomes the last part of the test's name, so each must be unique and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Layouts, ImageSize, testing::ValuesIn(SizeCases),
                         [](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

// One input that both the query and the conversion must refuse. An empty reason selects the
// message about an unknown type, which is put together in the test.
struct RefusedCase {
  const char* name;
  std::function<void(const TempDir&)> prepare;  // writes {DIR}/image, or not
  int imageType;
  std::string reason;  // after the folder's path and "/image: " unless it names no file
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// The name has no extension, so only the stated type and the content tell the format.
void WriteImage(const TempDir& dir, const Bytes& bytes) { zadtest::WriteFileBytes(dir.File("image"), bytes); }

// Works on its own copy of the bytes. A size beyond the end would append zeros instead of cutting,
// so callers must pass a smaller one.
Bytes Cut(Bytes bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

// The reasons are compared as whole strings, so a reworded message must be changed here too. An
// ASSERT inside a prepare function leaves only that function; the test body still goes on.
const RefusedCase RefusedCases[] = {
    {"MissingFile", [](const TempDir&) {}, ImagePng, "No such file or directory"},
    {"Folder", [](const TempDir& d) { std::filesystem::create_directory(d.File("image")); }, ImageBmp,
     "Is a directory"},
    // No writer ever opens it: a query that waited for one would never return.
    {"Fifo", [](const TempDir& d) { ASSERT_EQ(mkfifo(d.File("image").c_str(), 0600), 0); }, ImagePng,
     "not a regular file (a FIFO, device or socket)"},
    {"UnknownType", [](const TempDir& d) { WriteImage(d, BuildBmp(PatternedBmpSpec(2, 2, 24))); }, 5, ""},
    {"BmpStatedAsGif", [](const TempDir& d) { WriteImage(d, BuildBmp(PatternedBmpSpec(2, 2, 24))); }, ImageGif,
     "the content is a BMP image, not GIF"},
    {"BmpCutInsideItsHeader", [](const TempDir& d) { WriteImage(d, Cut(BuildBmp(PatternedBmpSpec(2, 2, 24)), 24)); },
     ImageBmp, "truncated: the file ends inside its header"},
    {"BmpOfNoPixels", [](const TempDir& d) { WriteImage(d, BuildBmp(PatternedBmpSpec(0, 3, 24))); }, ImageBmp,
     "damaged: the header states 0 x 3 pixels"},
    {"PngWiderThan65535",
     [](const TempDir& d) {
       auto chunks = zadtest::SplitPngChunks(Png(2, 2, zadtest::PngTypeGrey, false));
       // Only IHDR, the first chunk of a PNG, is replaced. The pixel data is still that of a 2 x 2
       // image, so no image 70000 pixels wide has to be encoded.
       chunks[0] = zadtest::MakePngChunk("IHDR", zadtest::PngIhdrData(70000, 2, 8, zadtest::PngTypeGrey, false));
       WriteImage(d, zadtest::JoinPngChunks(chunks));
     },
     ImagePng, "unsupported: 70000 x 2 pixels; a splash bitmap is at most 65535 pixels wide and high"},
    {"BmpStatedAsWebp", [](const TempDir& d) { WriteImage(d, BuildBmp(PatternedBmpSpec(2, 2, 24))); }, ImageWebp,
     "the content is a BMP image, not WebP"},
    {"WebpCanvasWiderThan65535",
     [](const TempDir& d) {
       // The canvas size stands apart from the frame's, so a 2 x 2 frame is enough to state a
       // width of 70000.
       Bytes webp = zadtest::AssembleWebpAnimation(70000, 2, {{Webp(2, 2, zadtest::WebpCoding::Lossless), 0, 0}});
       WriteImage(d, webp);
     },
     ImageWebp, "unsupported: 70000 x 2 pixels; a splash bitmap is at most 65535 pixels wide and high"},
    {"PngStatedAsJpeg", [](const TempDir& d) { WriteImage(d, Png(2, 2, zadtest::PngTypeGrey, false)); }, ImageJpeg,
     "the content is a PNG image, not JPEG"},
    {"JpegWithoutFrameHeader", [](const TempDir& d) { WriteImage(d, zadtest::WriteJpegTables()); }, ImageJpeg,
     "damaged: the image ends before its frame header"},
    // Within the pixel bound, but the conversion would refuse its store: so does the query.
    {"ProgressiveJpegOverTheStoreBound",
     [](const TempDir& d) {
       zadtest::JpegOptions options;  // 4:4:4, six bytes of coefficients a pixel
       options.progressive = true;
       // Only the stated size changes, so the file stays small. 13384 x 13384 x 6 is 1,074,788,736
       // bytes, just over 1024 MiB, which the message rounds up to 1025.
       WriteImage(d, zadtest::WithFrameSize(zadtest::WriteJpeg(16, 16, zadtest::PatternSamples(16, 16, 3), options),
                                            13384, 13384));
     },
     ImageJpeg, "image too large: 13384 x 13384 in several scans needs 1025 MiB of store"},
    // Headers that the image read refuses on their own: the query refuses them too.
    {"BmpOf7BitsAPixel",
     [](const TempDir& d) {
       zadtest::BmpSpec spec;
       spec.width = spec.height = 2;
       spec.bitCount = 7;
       WriteImage(d, zadtest::BuildBmp(spec));
     },
     ImageBmp, "unsupported variant: 7 bits per pixel"},
    {"BmpOf0BitsAPixel",
     [](const TempDir& d) {
       zadtest::BmpSpec spec;
       spec.width = spec.height = 2;
       spec.bitCount = 0;
       WriteImage(d, zadtest::BuildBmp(spec));
     },
     ImageBmp, "unsupported variant: 0 bits per pixel"},
    {"BmpMasksSharingBits",
     [](const TempDir& d) {
       zadtest::BmpSpec spec;
       spec.width = spec.height = 2;
       spec.bitCount = 16;
       spec.compression = 3;
       // Red covers bits 10 to 15 and green bits 5 to 10, so both claim bit 10 (0x0400). Blue,
       // bits 0 to 4, overlaps neither.
       spec.masks = {0xFC00, 0x07E0, 0x001F};
       WriteImage(d, zadtest::BuildBmp(spec));
     },
     ImageBmp,
     "unsupported variant: colour masks that share bits (red 0x0000FC00, green 0x000007E0, blue 0x0000001F)"},
    {"PngOfBitDepth3",
     [](const TempDir& d) {
       auto chunks = zadtest::SplitPngChunks(Png(2, 2, zadtest::PngTypeGrey, false));
       // The size stays 2 x 2, which leaves the depth as the only thing to refuse: PNG allows 1,
       // 2, 4, 8 or 16 bits for grey.
       chunks[0] = zadtest::MakePngChunk("IHDR", zadtest::PngIhdrData(2, 2, 3, zadtest::PngTypeGrey, false));
       WriteImage(d, zadtest::JoinPngChunks(chunks));
     },
     ImagePng, "damaged: bit depth 3 with colour type 0"},
    {"CmykJpeg",
     [](const TempDir& d) {
       // CMYK input takes four samples a pixel, hence the 4 given to PatternSamples below.
       const zadtest::JpegOptions options{zadtest::JpegSpace::Cmyk};
       WriteImage(d, zadtest::WriteJpeg(8, 8, zadtest::PatternSamples(8, 8, 4), options));
     },
     ImageJpeg, "unsupported variant: CMYK JPEG (four colour components)"},
    {"JpegOf501Scans",
     [](const TempDir& d) {
       zadtest::JpegOptions options;
       options.progressive = true;
       // One scan more than the 500 in the message, on an image small enough that its size is no
       // reason to refuse it.
       WriteImage(d, zadtest::WithScans(zadtest::WriteJpeg(16, 16, zadtest::PatternSamples(16, 16, 3), options), 501));
     },
     ImageJpeg, "unsupported: more than 500 scans"},
    {"JpegWhoseScansPassOverTooMuchStore",
     [](const TempDir& d) {
       zadtest::JpegOptions options;
       options.progressive = true;
       // Eight pixels less each way than the case refused for its store: 13376 x 13376 x 6 is
       // 1,073,504,256 bytes, just under 1 GiB. The refusal therefore has to come from the scans'
       // passes added together.
       const Bytes jpeg = zadtest::WriteJpeg(16, 16, zadtest::PatternSamples(16, 16, 3), options);
       // 1 GiB of store, and its every-component scan 30 times: 30 GiB of passes.
       WriteImage(d, zadtest::WithScanRepeated(zadtest::WithFrameSize(jpeg, 13376, 13376), 0, 40));
     },
     ImageJpeg, "too costly: the scans of 13376 x 13376 pass over more than 16384 MiB of store"},
};

class ImageSizeRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(ImageSizeRefused, WritesNothingAndSaysWhy) {
  const RefusedCase& c = GetParam();
  TempDir dir;
  c.prepare(dir);
  const std::string input = dir.File("image");
  zad::ImageDll dll;
  dll.SetInput(input.c_str(), c.imageType);
  // Starting from the sentinel shows that a failed query leaves both places as they were, without
  // even zeroing them.
  int32_t width = Sentinel, height = Sentinel;
  EXPECT_FALSE(dll.ReadImageSize(&width, &height));
  EXPECT_EQ(width, Sentinel);
  EXPECT_EQ(height, Sentinel);
  // For type 5 the expected text names the number and no path; every other case starts with the
  // input path.
  const std::string reason =
      c.reason.empty() ? "unknown image type " + std::to_string(c.imageType) + " (0 BMP, 1 JPEG, 2 PNG, 3 GIF, 4 WebP, 255 by content)"
                       : input + ": " + c.reason;
  EXPECT_EQ(dll.LastError(), reason);
  // The conversion refuses the file with the same words.
  dll.SetOutput(dir.File("out").c_str());
  EXPECT_FALSE(dll.RunConversion(OutputBinary, nullptr));
  EXPECT_EQ(dll.LastError(), reason);
  // A refused conversion must not leave even an empty output file behind.
  EXPECT_FALSE(zadtest::FileExists(dir.File("out")));
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageSizeRefused, testing::ValuesIn(RefusedCases),
                         [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// The image is a valid BMP of the stated type, so the null pointer is the only reason for the
// failure. Each position is tried in turn, and the place that was given must stay unwritten too.
TEST(ImageSizeQuery, NeedsBothPlaces) {
  TempDir dir;
  zadtest::WriteFileBytes(dir.File("image"), BuildBmp(PatternedBmpSpec(4, 4, 24)));
  zad::ImageDll dll;
  dll.SetInput(dir.File("image").c_str(), ImageBmp);
  int32_t width = Sentinel;
  EXPECT_FALSE(dll.ReadImageSize(&width, nullptr));
  EXPECT_FALSE(dll.ReadImageSize(nullptr, &width));
  EXPECT_EQ(width, Sentinel);
  EXPECT_STRNE(dll.LastError(), "");
}

TEST(ImageSizeQuery, ChangesNoSettingAndNoFile) {
  TempDir dir;
  const Bytes bmp = BuildBmp(PatternedBmpSpec(5, 3, 24));
  zadtest::WriteFileBytes(dir.File("image"), bmp);
  zad::ImageDll dll;
  dll.SetInput(dir.File("image").c_str(), ImageBmp);
  dll.SetOutput(dir.File("out.hex").c_str());
  int32_t width = 0, height = 0;
  ASSERT_TRUE(dll.ReadImageSize(&width, &height));
  EXPECT_EQ(dll.InputPath(), dir.File("image"));
  EXPECT_EQ(dll.OutputPath(), dir.File("out.hex"));
  EXPECT_EQ(dll.ImageType(), ImageBmp);
  EXPECT_EQ(zadtest::ReadFileBytes(dir.File("image")), bmp);
  EXPECT_FALSE(zadtest::FileExists(dir.File("out.hex")));
  // Counts the folder's entries: only the image may be there, so a leftover file under any name is
  // noticed, not just the output.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1)
      << "the query created a file";
  // The settings convert as before.
  EXPECT_TRUE(dll.RunConversion(OutputHex, nullptr));
}

// Through the exported functions, as a host calls them: the size query between the
// setters and the conversion, on the same global settings.
TEST(ImageSizeQuery, ThroughTheExports) {
  // The settings are global to the process, so a test that uses the exports has to set its own
  // input and output first, as this one does.
  TempDir dir;
  zadtest::WriteFileBytes(dir.File("image.png"), Png(21, 8, zadtest::PngTypeRgb, true));
  ZadSplashInput(dir.File("image.png").c_str(), ImagePng);
  ZadSplashOutput(dir.File("out.c").c_str());
  int width = 0, height = 0;
  // Stops here on failure, since the array would otherwise be sized from an answer that was never
  // given.
  ASSERT_TRUE(ZadSplashImageSize(&width, &height)) << ZadSplashLastError();
  EXPECT_EQ(width, 21);
  EXPECT_EQ(height, 8);
  // ConvertImage is passed no length, so the array must hold the full width x height, here 21 x 8
  // = 168 entries.
  std::vector<int> pixels(static_cast<size_t>(width) * height);
  EXPECT_TRUE(ConvertImage(OutputSource, pixels.data())) << ZadSplashLastError();
}

}  // namespace
