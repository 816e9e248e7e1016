#include "pipeline/remap_sink.h"

#include <algorithm>

namespace zad {

bool RemapSink::Settings::operator==(const Settings& other) const {
  return mode == other.mode && currentDepth == other.currentDepth && targetDepth == other.targetDepth &&
         palette == other.palette && paletteCount == other.paletteCount && sourceAlpha == other.sourceAlpha &&
         key[0] == other.key[0] && key[1] == other.key[1] && key[2] == other.key[2];
}

RemapSink::Settings RemapSink::CurrentSettings() const {
  Settings settings;
  settings.mode = converter_.Mode();
  settings.currentDepth = converter_.CurrentDepth();
  settings.targetDepth = converter_.TargetDepth();
  settings.palette = converter_.TargetPalette();
  settings.paletteCount = converter_.PaletteCount();
  settings.sourceAlpha = converter_.SourceAlpha();
  settings.key[0] = converter_.TransparentKey().red;
  settings.key[1] = converter_.TransparentKey().green;
  settings.key[2] = converter_.TransparentKey().blue;
  return settings;
}

void RemapSink::Begin(const BitmapFrame& frame) {
  Discard();
  const FrameEntry* entry = converter_.frames_.Pending();
  if (!converter_.ConvertWhileReading() || entry == nullptr || entry->frame.get() != &frame ||
      !converter_.RemapAllowed() || !RowPipeline::ThreadsAvailable()) {
    return;
  }
  if (frame.height == 0) return;
  converter_.SetTargetDepth(converter_.TargetDepth());
  lastWrittenBefore_ = converter_.mapper_.LastWritten();
  if (!converter_.PrepareRemap(*entry, job_)) return;  // RemapFrames meets the same lack again
  settings_ = CurrentSettings();
  if (!rows_.Start(frame.height, 0, RowBatch(frame), RemapRow, this)) {
    Discard();
    return;
  }
  converter_.BeginEncodingRows(frame, job_.targetRowBytes);
}

void RemapSink::Rows(uint32_t count) {
  if (!rows_.Running()) return;
  rows_.Publish(count);
  if (converter_.encoder_.RowsFrame() != nullptr) EncodeRows(rows_.Converted());
}

void RemapSink::End(Ending ending) {
  if (ending == Ending::Cut) Discard();
}

void RemapSink::EncodeRows(uint32_t ready) {
  FrameEncoder& encoder = converter_.encoder_;
  const uint8_t* rows = job_.converted.get();
  for (uint32_t y = encoder.RowsEncoded(); y < ready && encoder.RowsFrame() != nullptr; ++y) {
    encoder.EncodeConvertedRow(rows + static_cast<size_t>(y) * job_.targetRowBytes, y);
  }
}

// Rows are taken in batches of about 64 K pixels, and at most a sixteenth of the frame,
// so that a small image's dithering starts while most of its rows are still decoding
// (a whole 320 x 240 frame would otherwise be one batch, dithered after its decoding).
uint32_t RemapSink::RowBatch(const BitmapFrame& frame) {
  const uint32_t byPixels = 65536 / std::max<uint32_t>(1, frame.width);
  return std::max<uint32_t>(1, std::min<uint32_t>(byPixels, frame.height / 16));
}

void RemapSink::EncodeBehind() {
  const FrameEncoder& encoder = converter_.encoder_;
  if (job_.frame == nullptr || !rows_.Running() || encoder.RowsFrame() != job_.frame) return;
  const BitmapFrame& frame = *job_.frame;
  while (encoder.RowsFrame() != nullptr && encoder.RowsEncoded() < frame.height) {
    const uint32_t y = encoder.RowsEncoded();
    const uint32_t ready = rows_.WaitConverted(std::min<uint32_t>(frame.height, y + RowBatch(frame)));
    if (ready <= y) break;  // stopped short: EncodeFrames walks the frame itself
    EncodeRows(ready);
  }
}

void RemapSink::RemapRow(void* sink, uint32_t y) {
  RemapSink& self = *static_cast<RemapSink*>(sink);
  self.converter_.RemapRow(self.job_, y);
}

bool RemapSink::Finish(const FrameEntry& entry) {
  if (job_.frame == nullptr) return false;
  const uint32_t rows = rows_.Finish();
  const bool usable =
      entry.frame.get() == job_.frame && rows == job_.frame->height && CurrentSettings() == settings_;
  if (!usable) Discard();
  return usable;
}

ImageConverter::RemapJob RemapSink::TakeJob() {
  ImageConverter::RemapJob job = std::move(job_);
  job_ = ImageConverter::RemapJob();
  return job;
}

void RemapSink::Discard() {
  rows_.Abandon();
  if (job_.frame == nullptr) return;
  if (converter_.encoder_.RowsFrame() == job_.frame) converter_.encoder_.DropRows();
  converter_.FreeDitherRows();
  job_ = ImageConverter::RemapJob();
  converter_.mapper_.SetLastWritten(lastWrittenBefore_);
}

}  // namespace zad
