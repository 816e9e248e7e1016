// Which memory module serves the installed JPEG library when a host converts a JPEG
// image through the shared library. Loaded on the shared library's behalf (a host that
// dlopens libzadsplash and knows nothing of JPEG), the JPEG library binds to the module
// that the shared library exports: store files jpegmem<n>.tmp in the current directory
// for multi-scan images, their names reused by every conversion. Loaded globally
// beforehand (a host that uses the JPEG library itself), it keeps its own module: no
// files. The pixels are the same either way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoders/jpeg_converter.h"
#include "exports/system_palette.h"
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
  std::vector<std::vector<uint8_t>> pixels;  // each conversion's pixel array, as bytes
};

// Runs the host in its own current directory, converting the images in turn.
HostRun RunHost(const char* mode, const std::vector<Image>& images) {
  TempDir dir;
  zadtest::CurrentDirectory inDir(dir.Path());
  std::vector<std::string> args = {ZADSPLASH_SHARED_LIBRARY, mode};
  for (size_t i = 0; i < images.size(); ++i) {
    const std::string name = "image" + std::to_string(i);
    zadtest::WriteFileBytes(name + ".jpg", images[i].jpeg);
    args.insert(args.end(), {std::to_string(images[i].width), std::to_string(images[i].height), name + ".jpg",
                             name + ".pixels"});
  }
  HostRun run;
  run.program = zadtest::RunProgram(ZADSPLASH_JPEG_HOST, args);
  for (size_t i = 0; i < images.size(); ++i) {
    run.pixels.push_back(zadtest::ReadFileBytes("image" + std::to_string(i) + ".pixels"));
  }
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

Image Baseline(int width, int height) {
  return {width, height, zadtest::WriteJpeg(width, height, zadtest::PatternSamples(width, height, 3), {})};
}

Image Progressive(const Image& baseline) {
  return {baseline.width, baseline.height, zadtest::RecodeProgressive(baseline.jpeg)};
}

TEST(JpegLibraryBinding, TheSharedLibrarysModuleServesUnlessTheLibraryIsGlobal) {
  const Image large = Baseline(256, 256);
  const Image small = Baseline(256, 64);
  const std::vector<uint8_t> largePixels = ExpectedPixels(large);
  const std::vector<uint8_t> smallPixels = ExpectedPixels(small);
  ASSERT_EQ(largePixels.size(), 256u * 256u * 4u);

  // The sizes of the small image's stores when it is converted alone.
  const HostRun alone = RunHost("local", {Progressive(small)});
  ASSERT_EQ(alone.program.exitCode, 0) << alone.program.err;
  const std::string smallStores = alone.program.out.substr(alone.program.out.find(' '));
  EXPECT_EQ(smallStores.find("jpegmem4"), std::string::npos) << alone.program.out;

  const HostRun local = RunHost("local", {Progressive(large), Progressive(small), large});
  ASSERT_EQ(local.program.exitCode, 0) << local.program.err;
  const std::string largeLine = local.program.out.substr(0, local.program.out.find('\n'));
  EXPECT_NE(largeLine.find("converted=1 jpegmem1.tmp:"), std::string::npos) << local.program.out;
  EXPECT_NE(largeLine.find(" jpegmem3.tmp:"), std::string::npos) << local.program.out;
  EXPECT_EQ(largeLine.find("jpegmem4"), std::string::npos) << local.program.out;
  // The second conversion rewrote the same three names, truncated to its own stores;
  // the third, a single-scan image, touched none of them.
  const std::string smallLine = "converted=1" + smallStores;
  EXPECT_EQ(local.program.out, largeLine + "\n" + smallLine + smallLine);
  EXPECT_EQ(local.pixels[0], largePixels);
  EXPECT_EQ(local.pixels[1], smallPixels);
  EXPECT_EQ(local.pixels[2], largePixels) << "the same coefficients in one scan";

  const HostRun global = RunHost("global", {Progressive(large)});
  ASSERT_EQ(global.program.exitCode, 0) << global.program.err;
  EXPECT_EQ(global.program.out, "converted=1\n") << "no store files";
  EXPECT_EQ(global.pixels[0], largePixels);
}

}  // namespace
