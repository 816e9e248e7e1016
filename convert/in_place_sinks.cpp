/*
 * Begin fixes the frame and target stride with which Rows converts one buffered row per call.
 */
#include "convert/in_place_sinks.h"

namespace zad {

void MatchRowsInPlace::Begin(const BitmapFrame& frame) {
  frame_ = &frame;
  stride_ = mapper_.TargetRowBytes(frame.width);
}

void MatchRowsInPlace::Rows(uint32_t count) {
  if (frame_ == nullptr) return;
  uint8_t* row = mapper_.RowBuffer();
  if (toRgb_ != nullptr) toRgb_(row, frame_->width);
  // The count includes this row: 1 writes at offset 0, 3 at two strides; it must not be 0.
  mapper_.ConvertRow(row, frame_->data.get() + static_cast<size_t>(count - 1) * stride_, frame_->width);
}

}  // namespace zad
