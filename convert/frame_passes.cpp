// Whole-frame conversion passes: the remap of every frame to the target depth with error
// diffusion, and the bookkeeping that makes converted frames describe themselves and
// read back at their new depth.
#include <algorithm>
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

bool ImageConverter::RemapAllowed() const {
  // Palette depths need a palette to match against; 24 and 32 bits are not produced here.
  return !((targetDepth_ < 16 && matcher_.Palette() == nullptr) || targetDepth_ > 16);
}

bool ImageConverter::RemapFrames() {
  if (!RemapAllowed()) {
    DiscardEarlyRemap();
    return false;
  }
  // An early remap serves a converter holding just its frame; with more frames, they
  // are all remapped here in order, as always.
  bool early = false;
  if (frames_.Count() == 1) {
    // The rows the second thread has dithered are encoded while it finishes the rest.
    EncodeBehindEarlyRemap();
    early = FinishEarlyRemap(frames_.Entry(0));
  } else {
    DiscardEarlyRemap();
  }
  SetTargetDepth(targetDepth_);  // writers for the transparency bits now in force

  for (uint32_t f = 0; f < frames_.Count(); ++f) {
    FrameEntry& entry = frames_.Entry(f);
    if (early && entry.frame.get() == earlyRemap_.frame) {
      CompleteRemap(entry, earlyRemap_);
      earlyRemap_ = RemapJob();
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

// ---- The remap behind the decoder ------------------------------------------------
//
// Between BeginFrameRows and FinishEarlyRemap (or DiscardEarlyRemap) the second thread
// owns the dithering state (error rows, row colours, scan direction, last written
// colour, the matching grid) and the new buffer, and reads the frame's published rows;
// the decoder's thread touches none of these and only writes rows not yet published.

bool ImageConverter::RemapSettings::operator==(const RemapSettings& other) const {
  return mode == other.mode && currentDepth == other.currentDepth && targetDepth == other.targetDepth &&
         palette == other.palette && paletteCount == other.paletteCount && sourceAlpha == other.sourceAlpha &&
         key[0] == other.key[0] && key[1] == other.key[1] && key[2] == other.key[2];
}

ImageConverter::RemapSettings ImageConverter::CurrentRemapSettings() const {
  RemapSettings settings;
  settings.mode = mode_;
  settings.currentDepth = currentDepth_;
  settings.targetDepth = targetDepth_;
  settings.palette = matcher_.Palette();
  settings.paletteCount = matcher_.Count();
  settings.sourceAlpha = sourceAlpha_;
  settings.key[0] = matcher_.Key().red;
  settings.key[1] = matcher_.Key().green;
  settings.key[2] = matcher_.Key().blue;
  return settings;
}

void ImageConverter::BeginFrameRows() {
  DiscardEarlyRemap();
  if (!convertWhileReading_ || frames_.Pending() == nullptr || !RemapAllowed() ||
      !RowPipeline::ThreadsAvailable()) {
    return;
  }
  const FrameEntry& entry = *frames_.Pending();
  if (entry.frame->height == 0) return;
  SetTargetDepth(targetDepth_);
  lastWrittenBeforeEarlyRemap_ = lastWritten_;
  if (!PrepareRemap(entry, earlyRemap_)) return;  // RemapFrames meets the same lack again
  earlyRemapSettings_ = CurrentRemapSettings();
  if (!earlyRemapRows_.Start(entry.frame->height, 0, RowBatch(*entry.frame), EarlyRemapRow, this)) {
    DiscardEarlyRemap();
    return;
  }
  BeginEncodingRows(*entry.frame, earlyRemap_.targetRowBytes);
}

void ImageConverter::EncodeRemappedRows(uint32_t ready) {
  const uint8_t* rows = earlyRemap_.converted.get();
  for (uint32_t y = encoder_.RowsEncoded(); y < ready && encoder_.RowsFrame() != nullptr; ++y) {
    EncodeConvertedRow(rows + static_cast<size_t>(y) * earlyRemap_.targetRowBytes, y);
  }
}

// Rows are taken in batches of about 64 K pixels.
uint32_t ImageConverter::RowBatch(const BitmapFrame& frame) { return 65536 / std::max<uint32_t>(1, frame.width); }

void ImageConverter::EncodeBehindEarlyRemap() {
  if (earlyRemap_.frame == nullptr || !earlyRemapRows_.Running() || encoder_.RowsFrame() != earlyRemap_.frame) return;
  const BitmapFrame& frame = *earlyRemap_.frame;
  while (encoder_.RowsFrame() != nullptr && encoder_.RowsEncoded() < frame.height) {
    const uint32_t y = encoder_.RowsEncoded();
    const uint32_t ready = earlyRemapRows_.WaitConverted(std::min<uint32_t>(frame.height, y + RowBatch(frame)));
    if (ready <= y) break;  // stopped short: EncodeFrames walks the frame itself
    EncodeRemappedRows(ready);
  }
}

void ImageConverter::EarlyRemapRow(void* converter, uint32_t y) {
  ImageConverter& self = *static_cast<ImageConverter*>(converter);
  self.RemapRow(self.earlyRemap_, y);
}

bool ImageConverter::FinishEarlyRemap(const FrameEntry& entry) {
  if (earlyRemap_.frame == nullptr) return false;
  const uint32_t rows = earlyRemapRows_.Finish();
  const bool usable = entry.frame.get() == earlyRemap_.frame && rows == earlyRemap_.frame->height &&
                      CurrentRemapSettings() == earlyRemapSettings_;
  if (!usable) DiscardEarlyRemap();
  return usable;
}

void ImageConverter::DiscardEarlyRemap() {
  earlyRemapRows_.Abandon();
  if (earlyRemap_.frame == nullptr) return;
  if (encoder_.RowsFrame() == earlyRemap_.frame) encoder_.DropRows();
  FreeDitherRows();
  earlyRemap_ = RemapJob();
  lastWritten_ = lastWrittenBeforeEarlyRemap_;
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
