#include "prepare/colour_mapping.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "convert/dither_search.h"
#include "convert/frame_remap.h"
#include "convert/system_palette.h"

namespace zad {
namespace {

constexpr int32_t ColourDepth = 24;

// The 24-bit reader takes red, green, blue; with alpha a pixel is a little-endian word
// with alpha on top: in memory blue, green, red, alpha. A canvas pixel is transparent.
void FillRow(const ColourImage& image, const FlatCanvas& canvas, bool alpha, uint32_t y, uint8_t* row) {
  const uint8_t* in = image.pixels.data() + static_cast<size_t>(y) * image.width * ColourImageChannels;
  for (uint32_t x = 0; x < image.width; ++x, in += ColourImageChannels) {
    if (alpha) {
      const uint8_t pixel[4] = {in[2], in[1], in[0], canvas.IsCanvas(x, y, in[3]) ? uint8_t{0} : in[3]};
      std::memcpy(row + 4 * static_cast<size_t>(x), pixel, 4);
    } else {
      std::memcpy(row + 3 * static_cast<size_t>(x), in, 3);
    }
  }
}

}  // namespace

bool MapColours(const ColourImage& image, const DitherChoice& dither, uint64_t maxRecordBytes,
                const FlatCanvas& canvas, FrameList& frames, ColourMapper& mapper, const FrameEncoder& encoder,
                ColourMapping& mapping) {
  mapping = ColourMapping();
  mapping.used = dither;
  // The nearest colour matches each row as it is filled; every other mode dithers the
  // whole frame afterwards.
  const bool remap = dither.mode != DitherMode::None;
  if (dither.mode != DitherMode::Auto && remap && !mapper.SetDither(dither)) return false;
  const bool withCanvas = canvas.Any(image.width, image.height);
  const bool alpha = image.transparency || withCanvas;
  mapper.SetPalette(SystemPalette, SystemPaletteCount);
  mapper.SetSourceAlpha(alpha);
  mapper.SetSourceDepth(ColourDepth);
  const uint32_t rowBytes = ColourMapper::BytesPerRow(image.width, alpha, ColourDepth);
  const uint32_t frameRowBytes = remap ? rowBytes : mapper.TargetRowBytes(image.width);
  uint32_t frameBytes = 0;
  if (!FrameDataSize(image.height, frameRowBytes, frameBytes)) return false;
  BitmapFrame* frame = frames.Create(frameBytes, ColourDepth);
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
    uint8_t* source = remap ? frameRow : row.data();
    FillRow(image, canvas, alpha, y, source);
    if (!remap) mapper.ConvertRow(source, frameRow, image.width);
  }
  frames.CountPending();
  if (dither.mode == DitherMode::Auto) {
    DitherOutcome outcome;
    const bool mapped = RemapWithAutoDither(frames, mapper, encoder, maxRecordBytes, outcome);
    mapping.used = outcome.choice;
    if (!mapped) {
      // Refused for the budget when every candidate was mapped and measured and none
      // fitted; any other failure is the memory's.
      const bool nothingFits =
          maxRecordBytes != NoRecordBudget && !outcome.candidates.empty() &&
          std::none_of(outcome.candidates.begin(), outcome.candidates.end(),
                       [](const DitherCandidate& candidate) { return candidate.fits; });
      if (nothingFits) mapping.reason = outcome.reason;
      return false;
    }
  } else if (remap) {
    if (!RemapFrames(frames, mapper)) return false;
  } else {
    mapper.FinishFrame(*frame);
    mapper.AdoptTargetDepth();
  }
  if (withCanvas) PaintCanvas(image, canvas, *frames.Get(0));
  return true;
}

}  // namespace zad
