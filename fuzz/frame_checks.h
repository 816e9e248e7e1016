// What a successful image read promises, and the rest of a conversion run over its
// frame, checked the same way by the decoder targets.
#pragma once

#include <cstdint>
#include <string>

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
  // What the read degraded is told in words, one warning each.
  for (const std::string& warning : converter.LastWarnings()) Require(!warning.empty());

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

// One input along the road of a conversion run, for a decoder that states why it refuses
// an image (LastRefusal().found): the information read, then (unless the header states more than
// maxPixels) the image read, which either counts no frame and gives a reason, or holds
// a frame of the header's size without one and goes through CheckFrameAndConvert;
// checkRead(decoder, frame) adds what the decoder itself promises of a successful read.
template <typename Decoder, typename CheckRead>
void RunStatingDecoder(ScratchFile& scratch, const uint8_t* data, size_t size, uint64_t maxPixels,
                       uint32_t maxRemappedPixels, CheckRead checkRead) {
  zad::ImageFile file;
  Require(file.Open(scratch.Fill(data, size), zad::ModeRead | zad::ModeBinary));
  Decoder decoder(0);
  decoder.SetPalette(zad::SystemPalette, zad::SystemPaletteCount, 0);
  zad::ImageInfo info;
  const bool header = decoder.ReadInfo(file, &info);
  if (header && uint64_t(info.width) * uint64_t(info.height) > maxPixels) return;
  if (!decoder.ReadImage(file, static_cast<int32_t>(file.GetLength()))) {
    Require(decoder.FrameCount() == 0 && decoder.GetFrame(0) == nullptr);
    Require(!decoder.LastRefusal().found.empty());
    decoder.ReleaseFrames();
    return;
  }
  Require(header && decoder.LastRefusal().found.empty());
  const zad::BitmapFrame* frame = decoder.GetFrame(0);
  Require(frame != nullptr && frame->width == info.width && frame->height == info.height);
  checkRead(decoder, *frame);
  CheckFrameAndConvert(decoder, maxRemappedPixels, true);
  decoder.ReleaseFrames();
}

}  // namespace zadfuzz
