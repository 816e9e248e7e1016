#include "pipeline/index_copy.h"

#include <algorithm>

namespace zad {

void IndexCopy::Start(const FrameList& frames, FrameEncoder& encoder, int32_t* pixels) {
  const BitmapFrame* frame = frames.Get(0);
  if (frame == nullptr) return;
  const uint32_t count = std::min(uint32_t{frame->width} * frame->height, frames.DataSize(0));
  encoder.KeepReplacedRows(true);
  Start(frame->data.get(), count, pixels);
}

void IndexCopy::Start(const uint8_t* indices, uint32_t count, int32_t* pixels) {
  // An earlier copy must end first, because its thread reads the members set below.
  Finish();
  indices_ = indices;
  pixels_ = pixels;
  count_ = pixels != nullptr && indices != nullptr ? count : 0;
  if (count_ == 0) return;
  const uint32_t parts = Parts();
  // 640 x 480 makes 307200 pixels, so 5 parts and a thread; 320 x 240 makes 2 and stays here.
  if (parts > InlineParts && parts_.Start(parts, 0, parts, CopyPart, this)) {
    parts_.Publish(parts);
    return;
  }
  for (uint32_t part = 0; part < parts; ++part) CopyPart(this, part);
  count_ = 0;
}

void IndexCopy::Finish() {
  if (count_ == 0) return;
  const uint32_t parts = Parts();
  for (uint32_t part = parts_.Finish(); part < parts; ++part) CopyPart(this, part);
  count_ = 0;
}

void IndexCopy::CopyPart(void* copy, uint32_t part) {
  const IndexCopy& self = *static_cast<const IndexCopy*>(copy);
  const uint32_t begin = part * PartPixels;
  const uint32_t end = std::min(self.count_, begin + PartPixels);
  for (uint32_t i = begin; i < end; ++i) self.pixels_[i] = self.indices_[i];
}

}  // namespace zad
