// What a successful BMP or PNG image read promises, and the rest of a conversion run
// over its frame, checked the same way by both decoder targets.
#pragma once

#include <cstdint>

#include "convert/image_converter.h"
#include "convert/system_palette.h"
#include "fuzz/scratch_file.h"

namespace zadfuzz {

// One counted frame whose size matches its rows at the source depth. Frames of at most
// maxRemappedPixels (matching every pixel is slow) are then remapped to 8-bit system
// palette indices, with 255 allowed where the format can mark pixels transparent, and
// run-length encoded.
inline void CheckFrameAndConvert(zad::ImageConverter& converter, uint32_t maxRemappedPixels,
                                 bool transparencyPossible) {
  Require(converter.FrameCount() == 1);
  const zad::BitmapFrame* frame = converter.GetFrame(0);
  Require(frame != nullptr && frame->width != 0 && frame->height != 0);
  Require(converter.GetFrameSize(0) == static_cast<uint64_t>(frame->height) * converter.SourceRowBytes());
  Require(converter.SourceRowBytes() ==
          zad::ImageConverter::BytesPerRow(frame->width, converter.SourceAlpha(), converter.CurrentDepth()));
  Require(converter.SourcePaletteCount() >= 0 && converter.SourcePaletteCount() <= 256);

  if (static_cast<uint32_t>(frame->width) * frame->height > maxRemappedPixels) return;
  Require(converter.RemapFrames());
  const zad::BitmapFrame* remapped = converter.GetFrame(0);
  Require(remapped->bitsPerPixel == 8);
  Require(converter.GetFrameSize(0) == static_cast<uint32_t>(remapped->width) * remapped->height);
  for (uint32_t i = 0; i < converter.GetFrameSize(0); ++i) {
    const uint8_t index = remapped->data[i];
    Require(index < zad::SystemPaletteCount || (transparencyPossible && index == zad::TransparentIndex));
  }
  converter.EncodeFrames(0);
}

}  // namespace zadfuzz
