// libFuzzer target for the BMP decoder: the input is written to a file and taken along
// the road of a conversion run (information read, image read, remap onto the system
// palette, run-length encoding), checking what a successful read promises.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "decoders/bmp_converter.h"
#include "convert/system_palette.h"
#include "fuzz/frame_checks.h"
#include "fuzz/scratch_file.h"

namespace {


// Frames larger than this are decoded only up to the header: their allocation is
// allowed by design (a frame's 16-bit sides), but would dominate the run.
constexpr uint64_t MaxFuzzedFrameBytes = 1u << 20;
// Matching every pixel against the palette is slow; larger frames stop after decoding.
constexpr uint32_t MaxRemappedPixels = 256;


bool SmallEnough(const zad::ImageInfo& info) {
  const uint64_t width = info.width < 0 ? -static_cast<int64_t>(info.width) : info.width;
  const uint64_t height = info.height < 0 ? -static_cast<int64_t>(info.height) : info.height;
  return width * height * 4 <= MaxFuzzedFrameBytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zadfuzz::ScratchFile scratch("bmp-fuzz");
  zad::ImageFile file;
  Require(file.Open(scratch.Fill(data, size), zad::ModeRead | zad::ModeBinary));

  zad::BmpConverter converter(0);
  converter.SetPalette(zad::SystemPalette, zad::SystemPaletteCount, 0);
  zad::ImageInfo info;
  if (converter.ReadInfo(file, &info) && !SmallEnough(info)) return 0;
  if (!converter.ReadImage(file, static_cast<int32_t>(file.GetLength()))) {
    Require(converter.FrameCount() == 0);
    return 0;
  }

  // The colour reader of the file's depth gives channel values.
  const zad::ColourRecord first = converter.FirstPixelColour();
  Require(first.red >= 0 && first.red <= 255 && first.blue >= 0 && first.blue <= 255);
  zadfuzz::CheckFrameAndConvert(converter, MaxRemappedPixels, false);
  converter.ReleaseFrames();
  return 0;
}
