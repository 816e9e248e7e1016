// Whole-frame conversion passes: the remap of every frame to the target depth with error
// diffusion, and the bookkeeping that makes converted frames describe themselves and
// read back at their new depth.
#include <new>

#include "convert/image_converter.h"

namespace zad {
namespace {

// The marker that the target writers store for a transparent pixel, as a pixel value.
uint32_t TransparentMarker(int32_t targetDepth, bool palette, const ColourRecord& key) {
  if (targetDepth < 8 || (targetDepth == 8 && palette)) return 0xFF;
  if (targetDepth == 8) {
    // The 3-3-2 packing of the key, as the 8-bit writer without a palette stores it.
    return static_cast<uint32_t>((key.red & 0xE0) | ((key.green >> 3) & 0x1C) | ((key.blue >> 6) & 0x03));
  }
  return 1;  // red 0, green 0, blue 1
}

}  // namespace

bool ImageConverter::RemapFrames() {
  // Palette depths need a palette to match against; 24 and 32 bits are not produced here.
  if ((targetDepth_ < 16 && targetPalette_ == nullptr) || targetDepth_ > 16) return false;
  SetTargetDepth(targetDepth_);  // writers for the transparency bits now in force

  for (uint32_t f = 0; f < frameCount_; ++f) {
    FrameEntry& entry = frames_[f];
    BitmapFrame& frame = *entry.frame;
    if (!AllocDitherRows(frame.width)) return false;
    sourceRowBytes_ = BytesPerRow(frame.width, sourceAlpha_, currentDepth_);
    const uint32_t targetRowBytes = TargetRowBytes(frame.width);

    // The old data must hold every source row (encoded data holds none), and the new
    // buffer must be obtainable; otherwise this frame keeps its data.
    uint32_t sourceSize = 0;
    uint32_t targetSize = 0;
    const bool readable = (frame.flags & FrameEncoded) == 0 &&
                          FrameDataSize(frame.height, sourceRowBytes_, sourceSize) &&
                          sourceSize <= entry.dataSize;
    // Zeroed, so that the unused bits of a packed row's last byte are defined.
    FrameData converted;
    if (readable && FrameDataSize(frame.height, targetRowBytes, targetSize)) {
      converted = AllocateFrameData(targetSize);
    }
    if (converted == nullptr) {
      FreeDitherRows();
      return false;
    }

    const uint8_t* source = frame.data.get();
    for (uint32_t y = 0; y < frame.height; ++y) {
      DitherRow(frame.width, source + static_cast<size_t>(y) * sourceRowBytes_,
                converted.get() + static_cast<size_t>(y) * targetRowBytes);
    }
    FreeDitherRows();  // errors never pass from one frame to the next
    FinishFrame(frame);
    entry.dataSize = targetSize;
    frame.data = std::move(converted);
  }
  AdoptTargetDepth();
  return true;
}

void ImageConverter::FinishFrame(BitmapFrame& frame) {
  const bool transparency = (mode_ & TransparencyBits) != 0;
  if (transparency) {
    frame.flags |= FrameTransparent;
    frame.transparentValue = TransparentMarker(targetDepth_, targetPalette_ != nullptr, transparentKey_);
  } else {
    frame.transparentValue = 0;
  }
  // Packed depths with transparency hold one byte per pixel: the frame declares what
  // its rows hold, so that its size and depth agree.
  frame.bitsPerPixel = static_cast<uint8_t>(transparency && targetDepth_ < 8 ? 8 : targetDepth_);
}

void ImageConverter::AdoptTargetDepth() {
  const bool transparency = (mode_ & TransparencyBits) != 0;
  sourceAlpha_ = false;  // converted rows carry no alpha
  SetSourceDepth(transparency && targetDepth_ <= 8 ? 8 : targetDepth_);
}

}  // namespace zad
