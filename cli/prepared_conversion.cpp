#include "cli/prepared_conversion.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "convert/colour_mapper.h"
#include "convert/frame_encoder.h"
#include "convert/frame_list.h"
#include "convert/frame_remap.h"
#include "convert/system_palette.h"
#include "exports/bitmap_writing.h"
#include "exports/failure_reason.h"
#include "exports/output_writers.h"

namespace zad::cli {
namespace {

constexpr int32_t ColourDepth = 24;

// The 24-bit reader takes red, green, blue; with alpha a pixel is a little-endian word
// with alpha on top: in memory blue, green, red, alpha.
void FillRow(const ColourImage& image, uint32_t y, uint8_t* row) {
  const uint8_t* in = image.pixels.data() + static_cast<size_t>(y) * image.width * ColourImageChannels;
  for (uint32_t x = 0; x < image.width; ++x, in += ColourImageChannels) {
    if (image.transparency) {
      const uint8_t pixel[4] = {in[2], in[1], in[0], in[3]};
      std::memcpy(row + 4 * static_cast<size_t>(x), pixel, 4);
    } else {
      std::memcpy(row + 3 * static_cast<size_t>(x), in, 3);
    }
  }
}

// The prepared colours as the frame a decoder would leave, at 24 bits (with alpha when
// the image has transparency), mapped onto the system palette: with dither by the remap
// pass, without by matching each row as it is filled, as JPEG rows are matched.
bool MapImage(const ColourImage& image, bool dither, FrameList& frames, ColourMapper& mapper) {
  mapper.SetPalette(SystemPalette, SystemPaletteCount);
  mapper.SetSourceAlpha(image.transparency);
  mapper.SetSourceDepth(ColourDepth);
  const uint32_t rowBytes = ColourMapper::BytesPerRow(image.width, image.transparency, ColourDepth);
  const uint32_t frameRowBytes = dither ? rowBytes : mapper.TargetRowBytes(image.width);
  const uint64_t frameBytes = uint64_t{frameRowBytes} * image.height;
  if (frameBytes > UINT32_MAX) return false;
  BitmapFrame* frame = frames.Create(static_cast<uint32_t>(frameBytes), ColourDepth);
  std::vector<uint8_t> row;
  try {
    row.resize(rowBytes);
  } catch (const std::bad_alloc&) {
    frame = nullptr;
  }
  if (frame == nullptr) return false;
  frame->flags = image.grey ? FrameGrey : 0;
  frame->width = static_cast<uint16_t>(image.width);
  frame->height = static_cast<uint16_t>(image.height);
  for (uint32_t y = 0; y < image.height; ++y) {
    uint8_t* frameRow = frame->data.get() + static_cast<size_t>(y) * frameRowBytes;
    uint8_t* source = dither ? frameRow : row.data();
    FillRow(image, y, source);
    if (!dither) mapper.ConvertRow(source, frameRow, image.width);
  }
  frames.CountPending();
  if (dither) return RemapFrames(frames, mapper);
  mapper.FinishFrame(*frame);
  mapper.AdoptTargetDepth();
  return true;
}

}  // namespace

bool ConvertPrepared(const ColourImage& image, const PreparedOutput& output, std::vector<uint8_t>* indices,
                     WrittenBitmap& written, std::string& error) {
  FrameList frames;
  ColourMapper mapper;
  FrameEncoder encoder(mapper.Simd());
  if (!MapImage(image, output.dither, frames, mapper) || frames.Count() != 1) {
    error = OutOfMemoryReason();
    return false;
  }
  const BitmapFrame& frame = *frames.Get(0);
  if (indices != nullptr) indices->assign(frame.data.get(), frame.data.get() + size_t{image.width} * image.height);
  encoder.EncodeFrames(frames, BitsPerPix, mapper.EncodingLayout());
  const uint32_t size = frames.DataSize(0);
  if ((frame.flags & FrameEncoded) == 0) {
    error = OutOfMemoryReason();
    return false;
  }
  OutputStream stream;
  const char* prefix = output.symbolPrefix.empty() ? DefaultSymbolPrefix : output.symbolPrefix.c_str();
  const RunOutcome outcome =
      WriteBitmap(stream, output.path.c_str(), static_cast<int32_t>(output.form), frame, size, prefix, written);
  if (outcome == RunOutcome::Converted) return true;
  error = WriteFailure(outcome, output.path, size, stream);
  return false;
}

}  // namespace zad::cli
