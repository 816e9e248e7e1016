// The shared library and a host's own use of the system JPEG library. The shared library
// links its own copy of the JPEG library, hidden, with the converter's memory module (a
// 40000-byte budget and store files for multi-scan images); a host that decodes JPEG
// images with the system library, whether it loaded that library before or after the
// shared library, keeps the system library's own memory module: the same budget and rows
// as a host that never loads us, and no store file from its decoding. The conversions
// give the pixels of this process's decoder (the static library, the same private copy).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "decoders/jpeg_converter.h"
#include "decoders/jpeg_memory.h"
#include "convert/system_palette.h"
#include "support/jpeg_writer.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using zadtest::TempDir;

struct Image {
  int width;
  int height;
  std::vector<uint8_t> jpeg;
};

struct HostRun {
  zadtest::ProgramResult program;
  std::vector<std::string> lines;
  std::vector<uint8_t> pixels;  // the last conversion's pixel array, as bytes
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t begin = 0;
  for (size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
    lines.push_back(text.substr(begin, end - begin));
  }
  return lines;
}

// Runs the host in its own current directory with its own temporary folder.
HostRun RunHost(const Image& image, const std::vector<std::string>& steps) {
  TempDir dir;
  TempDir temporary;
  zadtest::CurrentDirectory inDir(dir.Path());
  zadtest::WriteFileBytes("image.jpg", image.jpeg);
  std::vector<std::string> args = {ZADSPLASH_SHARED_LIBRARY, ZADSPLASH_JPEG_LIBRARY, "image.jpg",
                                   std::to_string(image.width), std::to_string(image.height), "image.pixels",
                                   temporary.Path()};
  args.insert(args.end(), steps.begin(), steps.end());
  HostRun run;
  run.program = zadtest::RunProgram(ZADSPLASH_JPEG_HOST, args);
  run.lines = Lines(run.program.out);
  if (zadtest::FileExists("image.pixels")) run.pixels = zadtest::ReadFileBytes("image.pixels");
  return run;
}

// The pixel array that the conversion run hands the host, from this process's decoder.
std::vector<uint8_t> ExpectedPixels(const Image& image) {
  TempDir dir;
  zadtest::CurrentDirectory inDir(dir.Path());
  zadtest::WriteFileBytes("image.jpg", image.jpeg);
  zad::ImageFile file;
  file.Open("image.jpg", zad::ModeRead | zad::ModeBinary);
  zad::JpegConverter converter(0);
  converter.SetMode(zad::ConvertOnRead);
  converter.SetPalette(zad::SystemPalette, zad::SystemPaletteCount, 0);
  std::vector<int32_t> pixels;
  if (converter.ReadImage(file, 0)) {
    const zad::BitmapFrame* frame = converter.GetFrame(0);
    pixels.assign(frame->data.get(), frame->data.get() + converter.GetFrameSize(0));
  }
  converter.ReleaseFrames();
  const auto* bytes = reinterpret_cast<const uint8_t*>(pixels.data());
  return std::vector<uint8_t>(bytes, bytes + pixels.size() * sizeof(int32_t));
}

// Three components whose whole-image buffers far exceed the converter's budget.
Image LargeProgressive() {
  const int width = 256;
  const int height = 256;
  return {width, height,
          zadtest::RecodeProgressive(zadtest::WriteJpeg(width, height, zadtest::PatternSamples(width, height, 3), {}))};
}

struct HostCase {
  const char* name;
  std::vector<std::string> steps;
};

void PrintTo(const HostCase& hostCase, std::ostream* out) { *out << hostCase.name; }

class JpegLibraryBinding : public testing::TestWithParam<HostCase> {};

TEST_P(JpegLibraryBinding, TheHostsDecodingKeepsTheSystemLibrarysMemoryModule) {
  const Image image = LargeProgressive();
  // A host that never loads the shared library.
  const HostRun alone = RunHost(image, {"load-jpeg", "decode"});
  ASSERT_EQ(alone.program.exitCode, 0) << alone.program.err;
  ASSERT_EQ(alone.lines.size(), 1u) << alone.program.out;
  const std::string ownDecoding = alone.lines[0];
  ASSERT_EQ(ownDecoding.find(" budget=" + std::to_string(zad::JpegMemoryBudget) + " "), std::string::npos)
      << "the system library's own budget must differ from the converter's for this test to tell them apart";
  EXPECT_EQ(ownDecoding.substr(ownDecoding.size() - 7), " files=") << "the system library keeps all in memory";

  // Every decoding of the host gives that line again, every conversion succeeds.
  std::vector<std::string> expected;
  for (const std::string& step : GetParam().steps) {
    if (step == "decode") expected.push_back(ownDecoding);
    if (step == "convert") expected.push_back("converted=1");
  }
  const HostRun run = RunHost(image, GetParam().steps);
  ASSERT_EQ(run.program.exitCode, 0) << run.program.err;
  EXPECT_EQ(run.lines, expected);
  EXPECT_EQ(run.pixels, ExpectedPixels(image));
}

INSTANTIATE_TEST_SUITE_P(
    HostOrders, JpegLibraryBinding,
    testing::Values(
        HostCase{"SystemLibraryFirst", {"load-jpeg", "decode", "load-library", "decode", "convert", "decode"}},
        HostCase{"SharedLibraryFirst", {"load-library", "convert", "load-jpeg", "decode", "convert", "decode"}},
        HostCase{"SharedLibraryGlobal", {"load-library-global", "load-jpeg", "decode", "convert", "decode"}}),
    [](const testing::TestParamInfo<HostCase>& info) { return std::string(info.param.name); });

}  // namespace
