// libFuzzer target for the run-length encoded pixels of RLE8 and RLE4 bitmaps. The
// input's first three bytes choose the frame (width and height of 1 to 256, bit 0 of
// the third: RLE4); the rest are the codes, placed behind a fixed header and colour
// table, so that every mutation lands in the code stream. The decode must stay within
// the frame and finish whatever the codes say; the frame then goes through the rest of a
// conversion run.

#include <cstdint>
#include <vector>

#include "decoders/bmp_converter.h"
#include "convert/system_palette.h"
#include "fuzz/frame_checks.h"
#include "fuzz/scratch_file.h"
#include "support/bmp_writer.h"

namespace {


constexpr size_t ChoiceBytes = 3;
// Matching every pixel against the palette is slow; larger frames stop after decoding.
constexpr uint32_t MaxRemappedPixels = 4096;

zadtest::BmpSpec SpecFor(const uint8_t* data, size_t size) {
  zadtest::BmpSpec spec;
  spec.width = data[0] + 1;
  spec.height = data[1] + 1;
  const bool fourBits = (data[2] & 1) != 0;
  spec.bitCount = fourBits ? 4 : 8;
  spec.compression = fourBits ? 2 : 1;
  for (int i = 0; i < (1 << spec.bitCount); ++i) {
    spec.table.push_back({static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3)});
  }
  spec.codes.assign(data + ChoiceBytes, data + size);
  return spec;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < ChoiceBytes) return 0;
  static zadfuzz::ScratchFile scratch("bmp-rle-fuzz");
  const zadtest::BmpSpec spec = SpecFor(data, size);
  const std::vector<uint8_t> file = zadtest::BuildBmp(spec);
  zad::ImageFile image;
  Require(image.Open(scratch.Fill(file.data(), file.size()), zad::ModeRead | zad::ModeBinary));

  zad::BmpConverter converter(0);
  converter.SetPalette(zad::SystemPalette, zad::SystemPaletteCount, 0);
  // Every code stream decodes: what the codes do not reach is index 0.
  Require(converter.ReadImage(image, static_cast<int32_t>(file.size())));
  Require(converter.CurrentDepth() == spec.bitCount);
  zadfuzz::CheckFrameAndConvert(converter, MaxRemappedPixels, false);
  converter.ReleaseFrames();
  return 0;
}
