#include "convert/frame_remap.h"

#include <utility>

#include "convert/in_place_sinks.h"
#include "convert/row_sink.h"

namespace zad {

bool FrameRemap::Prepare(const FrameEntry& entry) {
  Abandon();
  BitmapFrame& frame = *entry.frame;
  lastWrittenBefore_ = mapper_.LastWritten();
  if (!mapper_.AllocDitherRows(frame.width)) return false;
  const uint32_t sourceRowBytes = ColourMapper::BytesPerRow(frame.width, mapper_.SourceAlpha(), mapper_.CurrentDepth());
  mapper_.SetSourceRowBytes(sourceRowBytes);
  const uint32_t targetRowBytes = mapper_.TargetRowBytes(frame.width);

  // The old data must hold every source row (encoded data holds none), and the new
  // buffer must be obtainable; otherwise this frame keeps its data.
  uint32_t sourceSize = 0;
  uint32_t targetSize = 0;
  const bool readable = (frame.flags & FrameEncoded) == 0 &&
                        FrameDataSize(frame.height, sourceRowBytes, sourceSize) && sourceSize <= entry.dataSize;
  // Zeroed, so that the unused bits of a packed row's last byte are defined.
  FrameData converted;
  if (readable && FrameDataSize(frame.height, targetRowBytes, targetSize)) converted = AllocateFrameData(targetSize);
  if (converted == nullptr) {
    mapper_.FreeDitherRows();
    return false;
  }
  frame_ = &frame;
  holdsRows_ = true;
  converted_ = std::move(converted);
  sourceRowBytes_ = sourceRowBytes;
  targetRowBytes_ = targetRowBytes;
  targetSize_ = targetSize;
  return true;
}

bool FrameRemap::PrepareFilling(const BitmapFrame& frame) {
  const FrameEntry* entry = frames_.Pending();
  return entry != nullptr && entry->frame.get() == &frame && Prepare(*entry);
}

void FrameRemap::FinishRows() {
  if (holdsRows_) mapper_.FreeDitherRows();
  holdsRows_ = false;
}

void FrameRemap::Complete(FrameEntry& entry) {
  FinishRows();  // errors never pass from one frame to the next
  BitmapFrame& frame = *entry.frame;
  mapper_.FinishFrame(frame);
  entry.dataSize = targetSize_;
  frame.data = std::move(converted_);
  frame_ = nullptr;
}

void FrameRemap::Abandon() {
  if (frame_ == nullptr) return;
  FinishRows();
  converted_.reset();
  frame_ = nullptr;
  mapper_.SetLastWritten(lastWrittenBefore_);
}

bool RemapFrames(FrameList& frames, ColourMapper& mapper, EarlyRemap& early) {
  if (!mapper.ConvertsToTarget()) {
    early.Discard();
    return false;
  }
  // An early remap serves a list holding just its frame; with more frames, they are
  // all remapped here in order, as always.
  FrameRemap* finished = nullptr;
  if (frames.Count() == 1) {
    finished = early.Finished(frames.Entry(0));
  } else {
    early.Discard();
  }
  mapper.SetTargetDepth(mapper.TargetDepth());  // writers for the transparency bits now in force

  FrameRemap remap(frames, mapper);
  for (uint32_t f = 0; f < frames.Count(); ++f) {
    FrameEntry& entry = frames.Entry(f);
    if (finished != nullptr && finished->Frame() == entry.frame.get()) {
      finished->Complete(entry);
      continue;
    }
    if (!remap.Prepare(entry)) return false;
    for (uint32_t y = 0; y < entry.frame->height; ++y) remap.Row(y);
    remap.Complete(entry);
  }
  mapper.AdoptTargetDepth();
  return true;
}

bool RemapFrames(FrameList& frames, ColourMapper& mapper) {
  RemapAfterRead nothingEarly;
  return RemapFrames(frames, mapper, nothingEarly);
}

}  // namespace zad
