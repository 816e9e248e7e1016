// The JPEG decoder: information read, image read into SystemPalette indices (or 24-bit
// RGB), the system's own YCbCr conversion, box upsampling, damaged and unsupported files.
#include "decoders/jpeg_converter.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "convert/system_palette.h"
#include "pipeline/conversion_pipeline.h"
#include "support/jpeg_writer.h"
#include "support/temp_dir.h"

namespace {

using zad::ImageFile;
using zad::ImageInfo;
using zad::JpegConverter;
using zadtest::JpegComponents;
using zadtest::JpegOptions;
using zadtest::JpegSpace;
using zadtest::TempDir;
using Rgb = std::array<int, 3>;

// The decoder's colour formulas in floating point, each fraction truncated toward zero,
// for the expectations.
Rgb FormulaRgb(int y, int cb, int cr) {
  auto clamp = [](double v) { return static_cast<int>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
  const double d = cr - 128;
  const double e = cb - 128;
  return {clamp(y + d + std::trunc(4 * d / 10)),
          clamp(y - std::trunc(344 * e / 1000) - std::trunc(714 * d / 1000) - 1),
          clamp(y + e + std::trunc(77 * e / 100))};
}

// What a pixel of the library's component rows must become.
Rgb ExpectedRgb(const JpegComponents& decoded, size_t pixel) {
  const uint8_t* s = decoded.samples.data() + pixel * decoded.components;
  if (decoded.components == 1) return {s[0], s[0], s[0]};
  if (decoded.colourSpace == JCS_YCbCr) return FormulaRgb(s[0], s[1], s[2]);
  return {s[0], s[1], s[2]};
}

// The first SystemPalette entry at the least squared distance.
int Nearest(const Rgb& colour) {
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < zad::SystemPaletteCount; ++i) {
    long distance = 0;
    for (int c = 0; c < 3; ++c) {
      const long delta = colour[c] - zad::SystemPalette[3 * i + c];
      distance += delta * delta;
    }
    if (bestDistance < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

enum class Target { SystemPalette, Rgb24 };

// A JPEG file on disk and a converter set up as the conversion run sets one up, or with
// a 24-bit target that keeps every decoded colour.
struct JpegRead {
  TempDir dir;
  ImageFile file;
  std::unique_ptr<JpegConverter> converter = std::make_unique<JpegConverter>(0);
  bool result = false;

  JpegRead(const std::vector<uint8_t>& bytes, Target target) {
    const std::string path = dir.File("image.jpg");
    zadtest::WriteFileBytes(path, bytes);
    file.Open(path.c_str(), zad::ModeRead | zad::ModeBinary);
    converter->SetMode(zad::ConvertOnRead);
    if (target == Target::SystemPalette) {
      converter->SetPalette(zad::SystemPalette, zad::SystemPaletteCount, 0);
    } else {
      converter->SetTargetDepth(24);
    }
  }
  bool ReadImage() { return result = converter->ReadImage(file, static_cast<int32_t>(file.GetLength())); }
  const zad::BitmapFrame* Frame() const { return converter->GetFrame(0); }
  // Pixel i of a 24-bit frame, stored blue, green, red.
  Rgb Pixel24(size_t i) const {
    const uint8_t* p = Frame()->data.get() + 3 * i;
    return {p[2], p[1], p[0]};
  }
};

std::u16string ErrorText(const JpegConverter& converter) {
  return std::u16string(reinterpret_cast<const char16_t*>(converter.ErrorText()));
}

JpegOptions Options(JpegSpace space) {
  JpegOptions options;
  options.space = space;
  return options;
}

std::vector<uint8_t> PatternJpeg(int width, int height, const JpegOptions& options) {
  return zadtest::WriteJpeg(width, height,
                            zadtest::PatternSamples(width, height, zadtest::InputComponents(options.space)),
                            options);
}

TEST(JpegColour, TheSystemsYCbCrFormulas) {
  const struct {
    int y, cb, cr;
    Rgb rgb;
  } cases[] = {
      {128, 128, 128, {128, 127, 128}},  // the -1 in green applies to every pixel
      {100, 200, 50, {0, 130, 227}},
      {76, 85, 255, {253, 0, 0}},
      {255, 255, 255, {255, 121, 255}},
      {0, 0, 0, {0, 134, 0}},
      {90, 253, 3, {0, 135, 255}},  // 344 * 125 / 1000 is exactly 43
  };
  for (const auto& c : cases) {
    uint8_t rgb[3];
    zad::YCbCrToRgb(c.y, c.cb, c.cr, rgb);
    EXPECT_EQ((Rgb{rgb[0], rgb[1], rgb[2]}), c.rgb) << c.y << "," << c.cb << "," << c.cr;
    EXPECT_EQ(FormulaRgb(c.y, c.cb, c.cr), c.rgb) << "the test's own formula agrees";
  }
}

TEST(JpegReadInfo, ReportsTheHeaderAndRewinds) {
  JpegOptions progressive;
  progressive.progressive = true;
  JpegOptions arithmetic;
  arithmetic.arithmetic = true;
  const struct {
    const char* name;
    JpegOptions options;
    int bitsPerPixel;
  } cases[] = {
      {"YCbCr", Options(JpegSpace::YCbCr), 24}, {"greyscale", Options(JpegSpace::Grey), 8},
      {"RGB", Options(JpegSpace::Rgb), 24},     {"CMYK", Options(JpegSpace::Cmyk), 32},
      {"YCCK", Options(JpegSpace::Ycck), 32},   {"progressive", progressive, 24},
      {"arithmetic", arithmetic, 24},
  };
  for (const auto& c : cases) {
    JpegRead read(PatternJpeg(37, 21, c.options), Target::SystemPalette);
    ImageInfo info;
    ASSERT_TRUE(read.converter->ReadInfo(read.file, &info)) << c.name;
    EXPECT_EQ(info.width, 37) << c.name;
    EXPECT_EQ(info.height, 21) << c.name;
    EXPECT_EQ(info.bitsPerPixel, c.bitsPerPixel) << c.name;
    uint8_t first[2] = {};
    EXPECT_EQ(read.file.Read(first, 2), 2u);
    EXPECT_EQ(first[0], 0xFF) << c.name << ": the file is back at offset 0";
    EXPECT_EQ(first[1], 0xD8) << c.name;
    EXPECT_EQ(read.converter->FrameCount(), 0u);
  }
}

// Streams that begin as a JPEG but hold no image: both reads fail, with no message and
// no frame.
TEST(JpegReads, StreamsWithoutAnImageFail) {
  std::vector<uint8_t> cutInSegment = PatternJpeg(16, 16, Options(JpegSpace::YCbCr));
  cutInSegment.resize(30);  // ends inside the header's marker segments
  std::vector<uint8_t> hugeSegment = {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF, 'E', 'x'};  // APP1 cut short
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"tables only", zadtest::WriteJpegTables()},
      {"header cut short", cutInSegment},
      {"segment longer than the file", hugeSegment},
  };
  for (const auto& c : cases) {
    JpegRead read(c.bytes, Target::SystemPalette);
    ImageInfo info{-1, -1, -1};
    EXPECT_FALSE(read.converter->ReadInfo(read.file, &info)) << c.name;
    EXPECT_EQ(info.width, -1) << c.name << ": the information is not touched";
    EXPECT_EQ(info.bitsPerPixel, -1) << c.name;
    uint8_t first = 0;
    EXPECT_EQ(read.file.Read(&first, 1), 1u) << c.name;
    EXPECT_EQ(first, c.bytes[0]) << c.name << ": the file is back at offset 0";
    read.file.Seek(0, zad::SeekStart);
    EXPECT_FALSE(read.ReadImage()) << c.name;
    EXPECT_EQ(read.converter->FrameCount(), 0u) << c.name;
    EXPECT_EQ(read.converter->Status() & zad::StatusErrorText, 0u) << c.name << ": no message";
  }
}

// A header that parses but whose image the read would refuse for its store: the
// information read fails the same way, and leaves the information as it was.
TEST(JpegReadInfo, AnImageRefusedForItsCostLeavesTheInformationAlone) {
  JpegOptions options = Options(JpegSpace::YCbCr);
  options.progressive = true;
  JpegRead read(zadtest::WithFrameSize(PatternJpeg(16, 16, options), 13384, 13384), Target::SystemPalette);
  ImageInfo info{-1, -1, -1};
  EXPECT_FALSE(read.converter->ReadInfo(read.file, &info));
  EXPECT_EQ(info.width, -1);
  EXPECT_EQ(info.height, -1);
  EXPECT_EQ(info.bitsPerPixel, -1);
}

// Every kind of image the library decodes: each frame pixel is the nearest SystemPalette
// entry of the formula's colour, computed from the library's own component rows; with a
// 24-bit target the frame holds that colour exactly.
TEST(JpegReadImage, MatchesEveryPixelOfTheComponentRows) {
  auto with = [](JpegSpace space, int h, int v) {
    JpegOptions options = Options(space);
    options.lumaH = h;
    options.lumaV = v;
    return options;
  };
  JpegOptions progressive = with(JpegSpace::YCbCr, 2, 2);
  progressive.progressive = true;
  JpegOptions greyProgressive = Options(JpegSpace::Grey);
  greyProgressive.progressive = true;
  JpegOptions restarts = with(JpegSpace::YCbCr, 2, 1);
  restarts.restartInterval = 3;
  JpegOptions separateScans = Options(JpegSpace::YCbCr);
  separateScans.separateScans = true;
  JpegOptions arithmetic = with(JpegSpace::YCbCr, 2, 2);
  arithmetic.arithmetic = true;
  JpegOptions arithmeticProgressive = arithmetic;
  arithmeticProgressive.progressive = true;
  const struct {
    const char* name;
    JpegOptions options;
    int width, height;
  } cases[] = {
      {"baseline 4:4:4", with(JpegSpace::YCbCr, 1, 1), 40, 24},
      {"baseline 4:2:2", with(JpegSpace::YCbCr, 2, 1), 41, 23},
      {"baseline 4:2:0", with(JpegSpace::YCbCr, 2, 2), 37, 29},
      {"greyscale", Options(JpegSpace::Grey), 33, 17},
      {"RGB with an Adobe marker", Options(JpegSpace::Rgb), 24, 16},
      {"progressive 4:2:0", progressive, 48, 40},
      {"progressive greyscale", greyProgressive, 20, 12},
      {"restart intervals", restarts, 64, 32},
      {"sequential, one scan per component", separateScans, 40, 24},
      {"arithmetic coded", arithmetic, 40, 24},
      {"arithmetic coded, progressive", arithmeticProgressive, 40, 24},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> jpeg = PatternJpeg(c.width, c.height, c.options);
    JpegComponents decoded;
    ASSERT_TRUE(zadtest::DecodeJpegComponents(jpeg, decoded)) << c.name;
    const size_t pixels = static_cast<size_t>(c.width) * c.height;

    JpegRead matched(jpeg, Target::SystemPalette);
    ASSERT_TRUE(matched.ReadImage()) << c.name;
    ASSERT_EQ(matched.converter->FrameCount(), 1u) << c.name;
    const zad::BitmapFrame* frame = matched.Frame();
    EXPECT_EQ(frame->width, c.width) << c.name;
    EXPECT_EQ(frame->height, c.height) << c.name;
    EXPECT_EQ(frame->bitsPerPixel, 8) << c.name;
    EXPECT_EQ(frame->flags, 0) << c.name;
    EXPECT_EQ(frame->transparentValue, 0u) << c.name;
    EXPECT_EQ(matched.converter->GetFrameSize(0), pixels) << c.name;
    EXPECT_EQ(matched.converter->Status(), zad::StatusImageComplete) << c.name;
    EXPECT_EQ(matched.converter->CurrentDepth(), 8) << c.name << ": read back as indices";
    size_t wrong = 0;
    for (size_t i = 0; i < pixels; ++i) wrong += frame->data[i] != Nearest(ExpectedRgb(decoded, i));
    EXPECT_EQ(wrong, 0u) << c.name << ": pixels not the nearest palette colour";

    JpegRead exact(jpeg, Target::Rgb24);
    ASSERT_TRUE(exact.ReadImage()) << c.name;
    wrong = 0;
    for (size_t i = 0; i < pixels; ++i) wrong += exact.Pixel24(i) != ExpectedRgb(decoded, i);
    EXPECT_EQ(wrong, 0u) << c.name << ": pixels not the formula's colour";
  }
}

// Subsampled chroma is replicated over the pixels it covers (box upsampling): with a
// constant luma, every pixel of a chroma sample's box has the same colour, while
// neighbouring boxes, whose chroma differs, do not.
TEST(JpegReadImage, ReplicatesEachChromaSample) {
  const struct {
    const char* name;
    int h, v;
  } cases[] = {{"4:2:2", 2, 1}, {"4:2:0", 2, 2}};
  for (const auto& c : cases) {
    const int width = 32;
    const int height = 16;
    std::vector<uint8_t> ycc(width * height * 3);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const int box = x / c.h + y / c.v;
        uint8_t* p = &ycc[(y * width + x) * 3];
        p[0] = 120;
        p[1] = box % 2 ? 70 : 190;
        p[2] = box % 2 ? 180 : 90;
      }
    }
    JpegOptions options;
    options.inputIsYCbCr = true;
    options.lumaH = c.h;
    options.lumaV = c.v;
    options.quality = 95;
    JpegRead read(zadtest::WriteJpeg(width, height, ycc, options), Target::Rgb24);
    ASSERT_TRUE(read.ReadImage()) << c.name;
    int differingBoxes = 0;
    for (int y = 0; y < height; y += c.v) {
      for (int x = 0; x < width; x += c.h) {
        const Rgb corner = read.Pixel24(y * width + x);
        for (int dy = 0; dy < c.v; ++dy) {
          for (int dx = 0; dx < c.h; ++dx) {
            EXPECT_EQ(read.Pixel24((y + dy) * width + x + dx), corner) << c.name << " at " << x + dx << "," << y + dy;
          }
        }
        if (x + c.h < width && read.Pixel24(y * width + x + c.h) != corner) ++differingBoxes;
      }
    }
    EXPECT_GT(differingBoxes, (width / c.h - 1) * (height / c.v) / 2) << c.name << ": the chroma does vary";
  }
}

// A sequential file cut inside its entropy-coded data still converts: the blocks after
// the cut decode to samples of 128, which the formulas turn into (128, 127, 128).
TEST(JpegReadImage, ConvertsATruncatedFileWithGreyBlocksAfterTheCut) {
  const int width = 64;
  const int height = 64;
  std::vector<uint8_t> jpeg = PatternJpeg(width, height, Options(JpegSpace::YCbCr));
  const size_t data = zadtest::EntropyDataOffset(jpeg);
  ASSERT_GT(data, 0u);
  jpeg.resize(data + (jpeg.size() - data) / 3);
  const Rgb grey = {128, 127, 128};
  const int greyRowsFrom = height / 2;  // well after the cut at a third of the data

  JpegRead exact(jpeg, Target::Rgb24);
  ASSERT_TRUE(exact.ReadImage());
  EXPECT_NE(exact.Pixel24(0), grey) << "the image before the cut is decoded";
  for (int y = greyRowsFrom; y < height; ++y) {
    for (int x = 0; x < width; ++x) ASSERT_EQ(exact.Pixel24(y * width + x), grey) << x << "," << y;
  }

  JpegRead matched(jpeg, Target::SystemPalette);
  ASSERT_TRUE(matched.ReadImage());
  const uint8_t* last = matched.Frame()->data.get() + (height - 1) * width;
  for (int x = 0; x < width; ++x) EXPECT_EQ(last[x], Nearest(grey));
}

TEST(JpegReadImage, FourComponentImagesAreUnsupported) {
  for (JpegSpace space : {JpegSpace::Cmyk, JpegSpace::Ycck}) {
    JpegRead read(PatternJpeg(16, 16, Options(space)), Target::SystemPalette);
    EXPECT_FALSE(read.ReadImage());
    EXPECT_EQ(ErrorText(*read.converter), u"Unsupported Image Type");
    EXPECT_NE(read.converter->Status() & zad::StatusErrorText, 0u);
    EXPECT_EQ(read.converter->Status() & zad::StatusImageComplete, 0u);
    EXPECT_EQ(read.converter->FrameCount(), 0u);
    EXPECT_EQ(read.converter->GetFrame(0), nullptr);
  }
}

// A later scan of a multi-scan image whose marker segment is damaged makes the decoding
// fail before any row is delivered.
TEST(JpegReadImage, ADamagedLaterScanIsUnsupported) {
  JpegOptions options;
  options.progressive = true;
  std::vector<uint8_t> jpeg = PatternJpeg(32, 32, options);
  // The second SOS: give it a component count the frame does not have.
  size_t second = 0;
  for (size_t i = zadtest::EntropyDataOffset(jpeg); i + 4 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
      second = i;
      break;
    }
  }
  ASSERT_GT(second, 0u);
  jpeg[second + 4] = 9;
  JpegRead read(jpeg, Target::SystemPalette);
  EXPECT_FALSE(read.ReadImage());
  EXPECT_EQ(ErrorText(*read.converter), u"Unsupported Image Type");
  EXPECT_EQ(read.converter->FrameCount(), 0u);
}

// Every scan of a multi-scan image costs a pass over all its blocks, and a repeated scan
// can take a few bytes: a stream of more scans than any encoder writes is refused, with
// the reason in words. A
// repeated refinement scan of a flat image changes nothing, so up to the limit the frame
// is the original's.
TEST(JpegReadImage, MoreScansThanTheLimitAreUnsupported) {
  JpegOptions options = Options(JpegSpace::Grey);
  options.progressive = true;
  const std::vector<uint8_t> flat = zadtest::WriteJpeg(16, 16, std::vector<uint8_t>(16 * 16, 100), options);
  JpegRead original(flat, Target::SystemPalette);
  ASSERT_TRUE(original.ReadImage());
  const std::vector<uint8_t> originalPixels(original.Frame()->data.get(), original.Frame()->data.get() + 16 * 16);

  JpegRead atLimit(zadtest::WithScans(flat, zad::JpegMaxScans), Target::SystemPalette);
  ASSERT_TRUE(atLimit.ReadImage());
  EXPECT_EQ(std::vector<uint8_t>(atLimit.Frame()->data.get(), atLimit.Frame()->data.get() + 16 * 16),
            originalPixels);

  JpegRead beyond(zadtest::WithScans(flat, zad::JpegMaxScans + 1), Target::SystemPalette);
  EXPECT_FALSE(beyond.ReadImage());
  EXPECT_EQ(ErrorText(*beyond.converter), u"unsupported: more than 500 scans");
  EXPECT_TRUE(beyond.converter->OverLimit());
  EXPECT_EQ(beyond.converter->FrameCount(), 0u);
}

// The pixel bound as a progressive image's header states it, before the library sets
// up its whole-image buffers. (What every decoder does at the bound:
// tests/decoder_protocol_test.cpp.)
TEST(JpegReadImage, AProgressiveImageBeyondThePixelBoundIsRefusedAfterItsHeader) {
  JpegOptions options;
  options.progressive = true;
  JpegRead read(zadtest::WithFrameSize(PatternJpeg(16, 16, options), 65500, 65500), Target::SystemPalette);
  EXPECT_FALSE(read.ReadImage());
  EXPECT_TRUE(read.converter->OverLimit());
  EXPECT_EQ(ErrorText(*read.converter), u"unsupported: 65500 x 65500 pixels; a splash bitmap has at most 2^28 pixels");
}

}  // namespace

namespace {

// With the conversion pipeline attached, the decoder's rows are matched on a second
// thread and encoded as they are matched; the frame, and what EncodeFrames makes of it, are the same
// as when everything happens afterwards on one thread.
TEST(JpegReadImage, ConvertingWhileReadingGivesTheSameFrameAndEncoding) {
  JpegOptions subsampled = Options(JpegSpace::YCbCr);
  subsampled.lumaH = subsampled.lumaV = 2;
  JpegOptions progressive = subsampled;
  progressive.progressive = true;
  std::vector<uint8_t> cut = PatternJpeg(96, 200, subsampled);
  cut.resize(cut.size() * 2 / 3);
  const struct {
    const char* what;
    std::vector<uint8_t> jpeg;
    int force;
  } cases[] = {
      {"4:2:0, taller than the row slots", PatternJpeg(96, 200, subsampled), 8},
      {"progressive", PatternJpeg(131, 77, progressive), 8},
      {"grey, one row", PatternJpeg(300, 1, Options(JpegSpace::Grey)), 8},
      {"cut short", cut, 8},
      {"encoded only when smaller", PatternJpeg(96, 200, subsampled), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    JpegRead plain(c.jpeg, Target::SystemPalette);
    JpegRead early(c.jpeg, Target::SystemPalette);
    early.converter->AttachSinks(std::make_unique<zad::ConversionPipeline>(
        early.converter->Frames(), early.converter->Mapper(), early.converter->Encoder()));
    ASSERT_TRUE(plain.ReadImage());
    ASSERT_TRUE(early.ReadImage());
    const std::vector<uint8_t> rows(plain.Frame()->data.get(),
                                    plain.Frame()->data.get() + plain.converter->GetFrameSize(0));
    EXPECT_EQ(std::vector<uint8_t>(early.Frame()->data.get(), early.Frame()->data.get() + early.converter->GetFrameSize(0)),
              rows);
    EXPECT_EQ(early.converter->EncodeFrames(c.force), plain.converter->EncodeFrames(c.force));
    ASSERT_EQ(early.converter->GetFrameSize(0), plain.converter->GetFrameSize(0));
    EXPECT_EQ(early.Frame()->flags, plain.Frame()->flags);
    EXPECT_EQ(0, std::memcmp(early.Frame()->data.get(), plain.Frame()->data.get(), plain.converter->GetFrameSize(0)));
  }
}

}  // namespace
