// libFuzzer target for the JPEG decoder: the input is written to a file and read as a
// conversion run reads a JPEG image (information read, then the image read that matches
// every row onto the system palette while decoding; 24-bit rows for larger images),
// followed by the run-length encoding, checking what each read promises. Multi-scan
// images place their coefficients in private store files in the temporary folder, which
// go when the image's memory is released.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "decoders/jpeg_converter.h"
#include "convert/system_palette.h"
#include "fuzz/scratch_file.h"

namespace {


// Larger images are decoded only up to the header: their frames are allowed by design
// (16-bit sides), but decoding them would dominate the run.
constexpr uint64_t MaxFuzzedPixels = 1u << 16;
// Matching every pixel against the palette is slow; larger images are decoded to a
// 24-bit target instead, through the same rows.
constexpr uint64_t MaxMatchedPixels = 1024;


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zadfuzz::ScratchFile scratch("jpeg-fuzz");
  zad::ImageFile file;
  Require(file.Open(scratch.Fill(data, size), zad::ModeRead | zad::ModeBinary));

  zad::JpegConverter converter(0);
  converter.SetMode(zad::ConvertOnRead);
  zad::ImageInfo info{-1, -1, -1};
  const bool header = converter.ReadInfo(file, &info);
  uint8_t first = 0;  // the file is back at offset 0
  Require(size == 0 || (file.Read(&first, 1) == 1 && first == data[0] && file.Seek(0, zad::SeekStart)));
  uint64_t pixels = 0;
  if (header) {
    Require(info.width > 0 && info.height > 0);
    Require(info.bitsPerPixel % 8 == 0 && info.bitsPerPixel >= 8 && info.bitsPerPixel <= 8 * MAX_COMPONENTS);
    pixels = static_cast<uint64_t>(info.width) * static_cast<uint64_t>(info.height);
    if (pixels > MaxFuzzedPixels) return 0;
  } else {
    Require(info.width == -1 && info.height == -1 && info.bitsPerPixel == -1);
  }
  const bool matched = pixels <= MaxMatchedPixels;
  if (matched) {
    converter.SetPalette(zad::SystemPalette, zad::SystemPaletteCount, 0);
  } else {
    converter.SetTargetDepth(24);
  }

  // The image read parses the same header: without one it cannot succeed.
  const bool read = converter.ReadImage(file, static_cast<int32_t>(size));
  Require(header || !read);
  if (!read) {
    Require(converter.FrameCount() == 0 && converter.GetFrame(0) == nullptr);
    return 0;
  }

  // One frame at the target depth, as large as the header said.
  Require(converter.FrameCount() == 1);
  Require((converter.Status() & zad::StatusImageComplete) != 0);
  const zad::BitmapFrame* frame = converter.GetFrame(0);
  Require(frame != nullptr && frame->flags == 0);
  Require(frame->width == info.width && frame->height == info.height);
  Require(frame->bitsPerPixel == (matched ? 8 : 24) && converter.CurrentDepth() == frame->bitsPerPixel);
  Require(converter.GetFrameSize(0) == pixels * (matched ? 1 : 3));
  if (matched) {
    for (uint32_t i = 0; i < pixels; ++i) Require(frame->data[i] < zad::SystemPaletteCount);
  }

  Require(converter.EncodeFrames(1));
  converter.ReleaseFrames();
  return 0;
}
