#include "pipeline/remap_sink.h"

#include <algorithm>

namespace zad {

void RemapSink::Begin(const BitmapFrame& frame) {
  Discard();
  if (!mapper_.ConvertsToTarget() || !RowPipeline::ThreadsAvailable() || frame.height == 0) return;
  mapper_.SetTargetDepth(mapper_.TargetDepth());
  if (!remap_.PrepareFilling(frame)) return;  // RemapFrames meets the same lack again
  generation_ = mapper_.Generation();
  handed_ = 0;
  if (!rows_.Start(frame.height, 0, RowBatch(frame), RemapRow, this)) {
    Discard();
    return;
  }
  encoder_.BeginRows(frame, remap_.TargetRowBytes(), mapper_.TargetDepth());
}

void RemapSink::Rows(uint32_t count) {
  if (!rows_.Running()) return;
  handed_ = count;
  rows_.Publish(count);
  if (encoder_.RowsFrame() != nullptr) EncodeRows(rows_.Converted());
}

void RemapSink::End(Ending ending) {
  if (ending == Ending::Cut) Discard();
}

void RemapSink::EncodeRows(uint32_t ready) {
  for (uint32_t y = encoder_.RowsEncoded(); y < ready && encoder_.RowsFrame() != nullptr; ++y) {
    encoder_.EncodeConvertedRow(remap_.ConvertedRow(y), y);
  }
}

// Rows are taken in batches of about 64 K pixels, and at most a sixteenth of the frame,
// so that a small image's dithering starts while most of its rows are still decoding
// (a whole 320 x 240 frame would otherwise be one batch, dithered after its decoding).
uint32_t RemapSink::RowBatch(const BitmapFrame& frame) {
  // At 320 x 240 this gives 204 rows by pixels but 15 by height, so 15. A frame under 16 rows high
  // gets batches of 1.
  const uint32_t byPixels = 65536 / std::max<uint32_t>(1, frame.width);
  return std::max<uint32_t>(1, std::min<uint32_t>(byPixels, frame.height / 16));
}

void RemapSink::EncodeBehind() {
  const BitmapFrame* frame = remap_.Frame();
  if (frame == nullptr || !rows_.Running() || encoder_.RowsFrame() != frame) return;
  // Only rows handed over are ever converted: a wait for more would never end.
  const uint32_t handed = std::min<uint32_t>(frame->height, handed_);
  while (encoder_.RowsFrame() != nullptr && encoder_.RowsEncoded() < handed) {
    const uint32_t y = encoder_.RowsEncoded();
    const uint32_t ready = rows_.WaitConverted(std::min<uint32_t>(handed, y + RowBatch(*frame)));
    if (ready <= y) break;  // stopped short: EncodeFrames walks the frame itself
    EncodeRows(ready);
  }
}

void RemapSink::RemapRow(void* sink, uint32_t y) { static_cast<RemapSink*>(sink)->remap_.Row(y); }

FrameRemap* RemapSink::Finished(const FrameEntry& entry) {
  const BitmapFrame* frame = remap_.Frame();
  if (frame == nullptr) return nullptr;
  // The rows the second thread has dithered are encoded while it finishes the rest.
  EncodeBehind();
  const uint32_t rows = rows_.Finish();
  const bool usable = entry.frame.get() == frame && rows == frame->height && mapper_.Generation() == generation_;
  if (!usable) {
    Discard();
    return nullptr;
  }
  return &remap_;
}

void RemapSink::Discard() {
  rows_.Abandon();
  const BitmapFrame* frame = remap_.Frame();
  if (frame == nullptr) return;
  if (encoder_.RowsFrame() == frame) encoder_.DropRows();
  remap_.Abandon();
}

}  // namespace zad
