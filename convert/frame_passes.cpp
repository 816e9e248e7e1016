// Whole-frame conversion passes: the remap of every frame to the target depth with error
// diffusion, and the bookkeeping that makes converted frames describe themselves and
// read back at their new depth.
#include <new>

#include "convert/image_converter.h"
#include "pipeline/remap_sink.h"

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

bool ImageConverter::RemapAllowed() const {
  // Palette depths need a palette to match against; 24 and 32 bits are not produced here.
  return !((targetDepth_ < 16 && matcher_.Palette() == nullptr) || targetDepth_ > 16);
}

bool ImageConverter::RemapFrames() {
  if (!RemapAllowed()) {
    remapSink_->Discard();
    return false;
  }
  // An early remap serves a converter holding just its frame; with more frames, they
  // are all remapped here in order, as always.
  bool early = false;
  if (frames_.Count() == 1) {
    // The rows the second thread has dithered are encoded while it finishes the rest.
    remapSink_->EncodeBehind();
    early = remapSink_->Finish(frames_.Entry(0));
  } else {
    remapSink_->Discard();
  }
  SetTargetDepth(targetDepth_);  // writers for the transparency bits now in force

  for (uint32_t f = 0; f < frames_.Count(); ++f) {
    FrameEntry& entry = frames_.Entry(f);
    if (early && entry.frame.get() == remapSink_->Frame()) {
      RemapJob job = remapSink_->TakeJob();
      CompleteRemap(entry, job);
      continue;
    }
    RemapJob job;
    if (!PrepareRemap(entry, job)) return false;
    for (uint32_t y = 0; y < entry.frame->height; ++y) RemapRow(job, y);
    CompleteRemap(entry, job);
  }
  AdoptTargetDepth();
  return true;
}

bool ImageConverter::PrepareRemap(const FrameEntry& entry, RemapJob& job) {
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
  job.frame = &frame;
  job.converted = std::move(converted);
  job.sourceRowBytes = sourceRowBytes_;
  job.targetRowBytes = targetRowBytes;
  job.targetSize = targetSize;
  return true;
}

void ImageConverter::CompleteRemap(FrameEntry& entry, RemapJob& job) {
  FreeDitherRows();  // errors never pass from one frame to the next
  BitmapFrame& frame = *entry.frame;
  FinishFrame(frame);
  entry.dataSize = job.targetSize;
  frame.data = std::move(job.converted);
}

void ImageConverter::FinishFrame(BitmapFrame& frame) {
  const bool transparency = (mode_ & TransparencyBits) != 0;
  if (transparency) {
    frame.flags |= FrameTransparent;
    frame.transparentValue = TransparentMarker(targetDepth_, matcher_.Palette() != nullptr, matcher_.Key());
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
