// libFuzzer target for the PNG reading layer and converter: the input is written to a
// file and taken along the road of a conversion run (information read, image read,
// remap onto the system palette, run-length encoding), checking what a successful
// read promises.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "decoders/png_converter.h"
#include "convert/system_palette.h"
#include "fuzz/frame_checks.h"
#include "fuzz/scratch_file.h"
#include "io/byte_order.h"

namespace {


// Images with more pixels than this are skipped: a frame of any 16-bit size is
// allowed by design, but a few bytes of compressed data can describe one, and the
// allocation would dominate the run.
constexpr uint64_t MaxFuzzedPixels = 1u << 20;
// Matching every pixel against the palette is slow; larger frames stop after decoding.
constexpr uint32_t MaxRemappedPixels = 1024;


// Follows the chunks as libpng does to the first IHDR and judges its size; an input
// without one fails before any allocation.
bool SmallEnough(const uint8_t* data, size_t size) {
  for (size_t at = 8; at + 8 <= size;) {
    const uint32_t length = zad::ReadBe32(data + at);
    if (std::memcmp(data + at + 4, "IHDR", 4) == 0) {
      if (at + 16 > size) return true;
      return uint64_t{zad::ReadBe32(data + at + 8)} * zad::ReadBe32(data + at + 12) <= MaxFuzzedPixels;
    }
    at += 12 + uint64_t{length};
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!SmallEnough(data, size)) return 0;
  static zadfuzz::ScratchFile scratch("png-fuzz");
  zad::ImageFile file;
  Require(file.Open(scratch.Fill(data, size), zad::ModeRead | zad::ModeBinary));

  zad::PngConverter converter(0);
  converter.SetPalette(zad::SystemPalette, zad::SystemPaletteCount, 0);
  zad::ImageInfo info;
  converter.ReadInfo(file, &info);
  if (!converter.ReadImage(file, static_cast<int32_t>(file.GetLength()))) {
    Require(converter.FrameCount() == 0 && converter.GetFrame(0) == nullptr);
    return 0;
  }

  zadfuzz::CheckFrameAndConvert(converter, MaxRemappedPixels, true);
  converter.ReleaseFrames();
  return 0;
}
