// Every file in data/regressions (inputs that once crashed, leaked, tripped a sanitizer
// or allocated far beyond their frame) goes through every decoder on the conversion
// run's road, and through the whole run via the exports as every image type into every
// output kind. Each must end cleanly: either a consistent frame and a written output, or
// a failure that leaves the pixel array and the output file alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "convert/image_converter.h"
#include "convert/image_type.h"
#include "decoders/decoder_factory.h"
#include "convert/system_palette.h"
#include "io/image_file.h"
#include "support/temp_dir.h"
#include "zadsplash.h"

namespace {

namespace fs = std::filesystem;

// What an entry holds until the run writes it: no palette index looks like this.
constexpr int32_t Untouched = -0x5A5A5A5B;
constexpr size_t GuardEntries = 16;

// Every image type the library reads.
const int32_t ImageTypes[] = {ImageBmp, ImageJpeg, ImagePng, ImageGif, ImageWebp};

std::vector<std::string> RegressionFiles() {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(ZADSPLASH_TEST_DATA "/regressions")) {
    if (entry.is_regular_file() && entry.path().extension() != ".md") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The frame a decoder makes of the file on the run's road, as width × height; 0 × 0
// when the image read fails. Checks what every later pass relies on.
struct Decoded {
  bool read = false;
  uint32_t width = 0;
  uint32_t height = 0;
};

Decoded Decode(int32_t imageType, const std::string& path) {
  Decoded result;
  auto converter = zad::CreateDecoder(imageType);
  if (imageType == ImageJpeg) converter->SetMode(zad::ConvertOnRead);
  converter->SetPalette(zad::SystemPalette, zad::SystemPaletteCount, 0);
  zad::ImageFile file;
  file.Open(path.c_str(), zad::ModeRead | zad::ModeBinary);
  zad::ImageInfo info;
  converter->ReadInfo(file, &info);
  result.read = converter->ReadImage(file, static_cast<int32_t>(file.GetLength()));
  EXPECT_EQ(converter->FrameCount(), result.read ? 1u : 0u);
  if (result.read) {
    const zad::BitmapFrame* frame = converter->GetFrame(0);
    EXPECT_NE(frame, nullptr);
    if (frame == nullptr) return result;
    result.width = frame->width;
    result.height = frame->height;
    EXPECT_GT(result.width * result.height, 0u);
    if (imageType != ImageJpeg) {
      EXPECT_TRUE(converter->RemapFrames());
    }
    // One palette index per pixel before the encoding, as the host receives them.
    EXPECT_EQ(converter->GetFrameSize(0), result.width * result.height);
    EXPECT_TRUE(converter->EncodeFrames(8));
    EXPECT_NE(converter->GetFrame(0)->flags & zad::FrameEncoded, 0);
  }
  converter->ReleaseFrames();
  return result;
}

class Regression : public testing::TestWithParam<std::string> {};

TEST_P(Regression, EveryDecoderEndsCleanly) {
  for (const int32_t imageType : ImageTypes) {
    SCOPED_TRACE(zad::ImageTypeName(imageType));
    Decode(imageType, GetParam());
  }
}

TEST_P(Regression, TheWholeRunKeepsItsPromises) {
  zadtest::TempDir dir;
  for (const int32_t imageType : ImageTypes) {
    const Decoded decoded = Decode(imageType, GetParam());
    const size_t pixels = size_t{decoded.width} * decoded.height;
    for (int kind : {OutputSource, OutputBinary, OutputHex}) {
      SCOPED_TRACE(std::string(zad::ImageTypeName(imageType)) + " into kind " + std::to_string(kind));
      const std::string output = dir.File("out" + std::to_string(kind));
      std::vector<int32_t> array(pixels + GuardEntries, Untouched);
      ZadSplashInput(GetParam().c_str(), imageType);
      ZadSplashOutput(output.c_str());
      EXPECT_EQ(ConvertImage(kind, array.data()) != 0, decoded.read);
      EXPECT_EQ(zadtest::FileExists(output), decoded.read);
      const size_t filled = decoded.read ? pixels : 0;
      for (size_t i = 0; i < array.size(); ++i) {
        if (i < filled) {
          ASSERT_TRUE(array[i] <= 247 || array[i] == 255) << "entry " << i << " holds " << array[i];
          ASSERT_GE(array[i], 0) << "entry " << i;
        } else {
          ASSERT_EQ(array[i], Untouched) << "entry " << i;
        }
      }
      std::error_code ignored;
      fs::remove(output, ignored);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, Regression, testing::ValuesIn(RegressionFiles()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = fs::path(info.param).filename().string();
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
