// Whole-frame conversion passes: the remap of every frame to the target depth with error
// diffusion, and the bookkeeping that makes converted frames describe themselves and
// read back at their new depth.
#include <new>

#include "convert/image_converter.h"
#include "pipeline/remap_sink.h"

namespace zad {


bool ImageConverter::RemapAllowed() const { return mapper_.ConvertsToTarget(); }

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
  SetTargetDepth(mapper_.TargetDepth());  // writers for the transparency bits now in force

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
  const uint32_t sourceRowBytes = BytesPerRow(frame.width, mapper_.SourceAlpha(), mapper_.CurrentDepth());
  mapper_.SetSourceRowBytes(sourceRowBytes);
  const uint32_t targetRowBytes = TargetRowBytes(frame.width);

  // The old data must hold every source row (encoded data holds none), and the new
  // buffer must be obtainable; otherwise this frame keeps its data.
  uint32_t sourceSize = 0;
  uint32_t targetSize = 0;
  const bool readable = (frame.flags & FrameEncoded) == 0 &&
                        FrameDataSize(frame.height, sourceRowBytes, sourceSize) &&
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
  job.sourceRowBytes = sourceRowBytes;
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

}  // namespace zad
