/*
 * The caller asks RowSpace where to write a row, fills it, then calls Rows. With a thread running,
 * that space is one of 64 reused slots and Rows publishes it for MatchSlotRow; otherwise it is the
 * mapper's row buffer, matched before Rows returns. Both paths end in MatchIntoFrame, and a thread
 * that stops early leaves its remaining rows to StopThread.
 */
#include "pipeline/match_sink.h"

#include <new>

namespace zad {

void MatchSink::Begin(const BitmapFrame& frame) {
  // An earlier matching thread must end first, since it reads the frame and stride replaced below.
  End(Ending::Cut);
  frame_ = &frame;
  stride_ = mapper_.TargetRowBytes(frame.width);
  encoder_.BeginRows(frame, stride_, mapper_.TargetDepth());
  threaded_ = StartThread();
}

bool MatchSink::StartThread() {
  if (!RowPipeline::ThreadsAvailable()) return false;
  slotBytes_ = 3 * frame_->width;  // RGB, the widest row a decoder makes here
  try {
    slots_.assign(static_cast<size_t>(RowSlots) * slotBytes_, 0);
    slotIsRgb_.assign(RowSlots, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return rows_.Start(frame_->height, RowSlots, RowSlots / 4, MatchSlotRow, this);
}

uint8_t* MatchSink::RowSpace(uint32_t y) {
  if (threaded_) {
    if (rows_.WaitForSlot(y)) return Slot(y);
    // The thread stopped early: the rows below y are matched here first, so that the encoder still
    // gets them in order.
    StopThread(y);
  }
  return mapper_.RowBuffer();
}

void MatchSink::Rows(uint32_t count) {
  if (frame_ == nullptr) return;
  if (threaded_) {
    const uint32_t y = count - 1;
    // For y = 40, 7 converted rows give 33 > 32, so the row turns RGB here; 8 leave it to the
    // matching thread.
    const bool matchingLags = y - rows_.Converted() > RowSlots / 2;
    if (matchingLags && toRgb_ != nullptr) toRgb_(Slot(y), frame_->width);
    slotIsRgb_[y % RowSlots] = matchingLags ? 1 : 0;
    rows_.Publish(count);
  } else {
    if (toRgb_ != nullptr) toRgb_(mapper_.RowBuffer(), frame_->width);
    MatchIntoFrame(mapper_.RowBuffer(), count - 1);
  }
}

void MatchSink::End(Ending ending) {
  if (threaded_ && ending == Ending::Complete) StopThread(frame_->height);
  // Joins a thread still running before its slots are released; after StopThread it does nothing.
  rows_.Abandon();
  threaded_ = false;
  slots_ = std::vector<uint8_t>();
  slotIsRgb_ = std::vector<uint8_t>();
  frame_ = nullptr;
}

void MatchSink::MatchIntoFrame(const uint8_t* rgb, uint32_t y) {
  uint8_t* frameRow = frame_->data.get() + static_cast<size_t>(y) * stride_;
  mapper_.ConvertRow(rgb, frameRow, frame_->width);
  encoder_.EncodeConvertedRow(frameRow, y);
}

void MatchSink::SlotToRgb(uint32_t y) {
  if (toRgb_ != nullptr && slotIsRgb_[y % RowSlots] == 0) toRgb_(Slot(y), frame_->width);
}

void MatchSink::MatchSlotRow(void* sink, uint32_t y) {
  MatchSink& self = *static_cast<MatchSink*>(sink);
  self.SlotToRgb(y);
  self.MatchIntoFrame(self.Slot(y), y);
}

void MatchSink::StopThread(uint32_t made) {
  // The slots still hold every row the thread did not reach: it was never more than
  // RowSlots rows behind.
  for (uint32_t y = rows_.Finish(); y < made; ++y) MatchSlotRow(this, y);
  threaded_ = false;
}

}  // namespace zad
