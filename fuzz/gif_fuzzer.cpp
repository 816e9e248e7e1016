// libFuzzer target for the GIF decoder: the input is written to a file and taken along
// the road of a conversion run (information read, image read, remap onto the system
// palette, run-length encoding), checking what a successful read promises and what a
// refusal says.

#include <cstdint>

#include "decoders/gif_converter.h"
#include "fuzz/frame_checks.h"
#include "fuzz/scratch_file.h"

namespace {

// Screens with more pixels than this are skipped: a frame of any 16-bit size (within
// the 2^28-pixel limit) is allowed by design, but the allocation would dominate the run.
constexpr uint64_t MaxFuzzedPixels = 1u << 20;
// Matching every pixel against the palette is slow; larger frames stop after decoding.
constexpr uint32_t MaxRemappedPixels = 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zadfuzz::ScratchFile scratch("gif-fuzz");
  zadfuzz::RunStatingDecoder<zad::GifConverter>(scratch, data, size, MaxFuzzedPixels, MaxRemappedPixels,
                                                [](const zad::GifConverter&, const zad::BitmapFrame&) {});
  return 0;
}
