#include "pipeline/remap_window.h"

#include <algorithm>
#include <new>

namespace zad {

bool RemapWindow::Prepare(const BitmapFrame& frame) {
  Discard();
  if (!mapper_.ConvertsToTarget() || frame.height == 0) return false;
  mapper_.SetTargetDepth(mapper_.TargetDepth());  // writers for the transparency bits now in force
  if (!remap_.PrepareAside(frame)) return false;
  sourceBytes_ = mapper_.SourceRowBytes();
  targetBytes_ = remap_.TargetRowBytes();
  // With a second thread, the decoder may run up to the source slots ahead of the
  // dithering, and the dithering twice as far ahead of the encoding.
  threaded_ = RowPipeline::ThreadPaysFor(uint64_t{frame.width} * frame.height);
  sourceSlots_ = threaded_ ? std::min<uint32_t>(SourceSlots, frame.height) : 1;
  targetSlots_ = threaded_ ? std::min<uint32_t>(2 * SourceSlots, frame.height) : 1;
  try {
    sources_.assign(static_cast<size_t>(sourceSlots_) * sourceBytes_, 0);
    targets_.assign(static_cast<size_t>(targetSlots_) * targetBytes_, 0);
  } catch (const std::bad_alloc&) {
    Discard();
    return false;
  }
  // The rows are encoded as they are dithered: only rows of one byte a pixel.
  encoder_.BeginRows(frame, targetBytes_, mapper_.TargetDepth());
  if (encoder_.RowsFrame() != &frame) {
    Discard();
    return false;
  }
  // Rows are taken in batches of about 64 K pixels, and at most a sixteenth of the
  // frame, so that a small image's dithering starts while most of its rows decode.
  batch_ = std::max<uint32_t>(1, std::min<uint32_t>(65536 / std::max<uint32_t>(1, frame.width), frame.height / 16));
  generation_ = mapper_.Generation();
  handed_ = 0;
  return true;
}

void RemapWindow::Begin() {
  if (!Active() || !threaded_) return;
  rows_.SetConsumer(EncodeRow, targetSlots_);
  threaded_ = rows_.Start(remap_.Frame()->height, sourceSlots_, batch_, DitherRow, this);
}

uint8_t* RemapWindow::RowSpace(uint32_t y) {
  if (threaded_) {
    if (rows_.WaitForSlot(y)) {
      // Woken once the dithering has freed slots: it sets the pace, so the rows it
      // has dithered are encoded here meanwhile (else it encodes them itself while it
      // waits for the decoder).
      if (rows_.WaitedForSlot()) rows_.Consume(1);
      return Source(y);
    }
    StopThread(y);
  }
  return Source(y);
}

void RemapWindow::Rows(uint32_t count) {
  // Rows already handed are not handed again (a decoder may tell its last count twice).
  if (!Active() || count <= handed_) return;
  const uint32_t first = handed_;
  handed_ = count;
  if (threaded_) {
    rows_.Publish(count);
    return;
  }
  for (uint32_t y = first; y < count; ++y) {
    DitherRow(this, y);
    EncodeRow(this, y);
  }
}

void RemapWindow::DitherRow(void* window, uint32_t y) {
  RemapWindow& self = *static_cast<RemapWindow*>(window);
  self.remap_.RowInto(self.Source(y), self.Target(y));
}

void RemapWindow::EncodeRow(void* window, uint32_t y) {
  RemapWindow& self = *static_cast<RemapWindow*>(window);
  self.encoder_.EncodeConvertedRow(self.Target(y), y);
}

void RemapWindow::StopThread(uint32_t made) {
  // Finish encodes every row the thread dithered; the source slots still hold every
  // row it did not reach, which was never more than the slots behind.
  for (uint32_t y = rows_.Finish(); y < made; ++y) {
    DitherRow(this, y);
    EncodeRow(this, y);
  }
  threaded_ = false;
}

FrameRemap* RemapWindow::Finished(const FrameEntry& entry) {
  const BitmapFrame* frame = remap_.Frame();
  if (frame == nullptr) return nullptr;
  if (threaded_) StopThread(handed_);
  FrameData encoding;
  uint32_t size = 0;
  const bool usable = entry.frame.get() == frame && handed_ == frame->height &&
                      mapper_.Generation() == generation_ && encoder_.TakeRows(*frame, encoding, size);
  if (!usable) {
    Discard();
    return nullptr;
  }
  remap_.TakeFinalData(std::move(encoding), size, true);
  sources_ = std::vector<uint8_t>();
  targets_ = std::vector<uint8_t>();
  return &remap_;
}

void RemapWindow::Discard() {
  rows_.Abandon();
  threaded_ = false;
  sources_ = std::vector<uint8_t>();
  targets_ = std::vector<uint8_t>();
  const BitmapFrame* frame = remap_.Frame();
  if (frame == nullptr) return;
  if (encoder_.RowsFrame() == frame) encoder_.DropRows();
  remap_.Abandon();
}

}  // namespace zad
