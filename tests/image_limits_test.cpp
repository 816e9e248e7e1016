// The bounds on what an image may cost: a multi-scan JPEG whose whole-image buffers need
// more than 1 GiB of store is refused before any store is opened; the conversion run
// reports it, or an image beyond the pixel bound, as ImageOverLimits with the converter's
// reason, and nothing is written. (How every decoder refuses an image of more than 2^28
// pixels: tests/decoder_protocol_test.cpp.)
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <memory>
#include <string>
#include <vector>

#include "decoders/decoder_factory.h"
#include "decoders/jpeg_converter.h"
#include "decoders/jpeg_memory.h"
#include "exports/image_dll.h"
#include "convert/system_palette.h"
#include "support/bmp_writer.h"
#include "support/folder_watch.h"
#include "support/gif_writer.h"
#include "support/jpeg_writer.h"
#include "support/png_writer.h"
#include "support/temp_dir.h"
#include "support/webp_writer.h"
#include "zadsplash.h"

namespace {

using Bytes = std::vector<uint8_t>;
using zadtest::TempDir;

struct Read {
  bool ok = false;
  bool overLimit = false;
  std::string text;  // the converter's error text, narrowed
};

std::unique_ptr<zad::ImageConverter> ConverterFor(int type) {
  std::unique_ptr<zad::ImageConverter> converter = zad::CreateDecoder(type);
  if (type == ImageJpeg) converter->SetMode(zad::ConvertOnRead);
  return converter;
}

// Reads the image as the conversion run does.
Read ReadImage(int type, const Bytes& bytes) {
  TempDir dir;
  zadtest::WriteFileBytes(dir.File("image"), bytes);
  zad::ImageFile file;
  file.Open(dir.File("image").c_str(), zad::ModeRead | zad::ModeBinary);
  std::unique_ptr<zad::ImageConverter> converter = ConverterFor(type);
  converter->SetPalette(zad::SystemPalette, zad::SystemPaletteCount, 0);
  Read read;
  read.ok = converter->ReadImage(file, static_cast<int32_t>(file.GetLength()));
  read.overLimit = converter->OverLimit();
  for (const uint16_t* unit = converter->ErrorText(); *unit != 0; ++unit) read.text += static_cast<char>(*unit);
  converter->ReleaseFrames();
  return read;
}

std::string PixelReason(const char* size) {
  return std::string("unsupported: ") + size + " pixels; a splash bitmap has at most 2^28 pixels";
}

// The whole-image buffers of a multi-scan image, as the library sizes them when it asks
// for their stores; the header alone tells.
uint64_t WholeImageBytes(const Bytes& jpeg) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&cinfo, TRUE);
  const uint64_t bytes = zad::JpegWholeImageBytes(cinfo);
  jpeg_destroy_decompress(&cinfo);
  return bytes;
}

// The store bound's measure is what the library requests: images whose every buffer goes
// to a store (each larger than the budget) ask for exactly those bytes; an image in one
// scan needs none.
TEST(ImageLimits, TheStoreMeasureIsWhatTheLibraryAsksFor) {
  const auto options = [](int lumaH, int lumaV, bool progressive, bool separateScans) {
    zadtest::JpegOptions o;
    o.lumaH = lumaH;
    o.lumaV = lumaV;
    o.progressive = progressive;
    o.separateScans = separateScans;
    return o;
  };
  const struct {
    const char* name;
    int width, height;
    zadtest::JpegOptions options;
  } cases[] = {
      {"progressive 4:4:4", 256, 256, options(1, 1, true, false)},
      {"progressive 4:2:0, odd size", 517, 389, options(2, 2, true, false)},
      {"progressive 4:2:2, odd size", 403, 301, options(2, 1, true, false)},
      {"sequential, one scan per component", 300, 200, options(1, 1, false, true)},
      {"single scan", 300, 200, options(2, 2, false, false)},
  };
  for (const auto& c : cases) {
    const Bytes jpeg = zadtest::WriteJpeg(c.width, c.height, zadtest::PatternSamples(c.width, c.height, 3), c.options);
    TempDir temporary;
    zadtest::TemporaryFolderSetting setting(temporary.Path());
    ASSERT_TRUE(ReadImage(ImageJpeg, jpeg).ok) << c.name;
    EXPECT_EQ(WholeImageBytes(jpeg), zad::JpegStoreBytes()) << c.name;
  }
}

TEST(ImageLimits, AMultiScanJpegNeedingMoreThan1GiBOfStoreIsRefused) {
  // 4:4:4, three components: 1672 x 1672 blocks of 128 bytes each just fit 1 GiB,
  // 1673 x 1673 do not.
  const Bytes atBound = zadtest::JpegClaiming(13376, 13376, true);
  const Bytes overBound = zadtest::JpegClaiming(13384, 13384, true);
  EXPECT_LE(WholeImageBytes(atBound), zad::JpegMaxStoreBytes);
  EXPECT_GT(WholeImageBytes(overBound), zad::JpegMaxStoreBytes);
  EXPECT_EQ(WholeImageBytes(zadtest::JpegClaiming(13384, 13384, false)), 0u) << "one scan, no store";

  const Read read = ReadImage(ImageJpeg, overBound);
  EXPECT_FALSE(read.ok);
  EXPECT_TRUE(read.overLimit);
  EXPECT_EQ(read.text, "image too large: 13384 x 13384 in several scans needs 1025 MiB of store");
  EXPECT_EQ(zad::JpegStoreCounter(), 0) << "refused before any store was opened";
}

// The run tells a host's tool why: the outcome and the converter's words; neither the
// pixel array nor the output is touched.
TEST(ImageLimits, TheRunReportsTheRefusalWithItsReason) {
  const struct {
    int type;
    Bytes image;
    std::string reason;
  } cases[] = {
      {ImageBmp, zadtest::BmpClaiming(65535, 65535, 1), PixelReason("65535 x 65535")},
      {ImagePng, zadtest::PngClaiming(16385, 16385), PixelReason("16385 x 16385")},
      {ImageGif, zadtest::GifClaiming(65535, 65535), PixelReason("65535 x 65535")},
      {ImageWebp, zadtest::WebpClaiming(65535, 65535), PixelReason("65535 x 65535")},
      {ImageJpeg, zadtest::JpegClaiming(32760, 32760, true), PixelReason("32760 x 32760")},
      {ImageJpeg, zadtest::JpegClaiming(13384, 13384, true),
       "image too large: 13384 x 13384 in several scans needs 1025 MiB of store"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    zadtest::WriteFileBytes(dir.File("image"), c.image);
    zad::ImageDll dll;
    dll.SetInput(dir.File("image").c_str(), c.type);
    dll.SetOutput(dir.File("out.bin").c_str());
    int32_t pixels[4] = {-1, -1, -1, -1};
    EXPECT_FALSE(dll.RunConversion(OutputBinary, pixels)) << c.reason;
    EXPECT_EQ(dll.LastOutcome(), zad::RunOutcome::ImageOverLimits) << c.reason;
    EXPECT_EQ(dll.LastDetail(), c.reason);
    EXPECT_EQ(dll.LastError(), dir.File("image") + ": " + c.reason);
    EXPECT_EQ(pixels[0], -1) << c.reason;
    EXPECT_FALSE(zadtest::FileExists(dir.File("out.bin"))) << c.reason;
  }
}

}  // namespace
