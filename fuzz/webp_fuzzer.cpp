// libFuzzer target for the WebP decoder: the input is written to a file and taken along
// the road of a conversion run (information read, image read, remap onto the system
// palette, run-length encoding), checking what a successful read promises and what a
// refusal says.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "decoders/webp_converter.h"
#include "exports/system_palette.h"
#include "fuzz/frame_checks.h"
#include "fuzz/scratch_file.h"

namespace {

// Canvases with more pixels than this are skipped: a frame of any 16-bit size (within
// the 2^28-pixel limit) is allowed by design, but the allocation would dominate the run.
constexpr uint64_t MaxFuzzedPixels = 1u << 20;
// Matching every pixel against the palette is slow; larger frames stop after decoding.
constexpr uint32_t MaxRemappedPixels = 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zadfuzz::ScratchFile scratch("webp-fuzz");
  zad::ImageFile file;
  Require(file.Open(scratch.Fill(data, size), zad::ModeRead | zad::ModeBinary));

  zad::WebpConverter converter(0);
  converter.SetPalette(zad::SystemPalette, zad::SystemPaletteCount, 0);
  zad::ImageInfo info;
  const bool header = converter.ReadInfo(file, &info);
  if (header && uint64_t(info.width) * uint64_t(info.height) > MaxFuzzedPixels) return 0;
  if (!converter.ReadImage(file, static_cast<int32_t>(file.GetLength()))) {
    Require(converter.FrameCount() == 0 && converter.GetFrame(0) == nullptr);
    Require(converter.Refusal()[0] != 0);
    converter.ReleaseFrames();
    return 0;
  }
  // The canvas that the header states is the frame; a converted image's rows were
  // decoded at least in part.
  Require(header && converter.Refusal()[0] == 0);
  const zad::BitmapFrame* frame = converter.GetFrame(0);
  Require(frame != nullptr && frame->width == info.width && frame->height == info.height);
  Require(converter.DecodedRows() > 0 && converter.DecodedRows() <= frame->height);
  zadfuzz::CheckFrameAndConvert(converter, MaxRemappedPixels, true);
  converter.ReleaseFrames();
  return 0;
}
