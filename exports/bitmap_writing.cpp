#include "exports/bitmap_writing.h"

#include <new>

#include "exports/failure_reason.h"
#include "exports/output_writers.h"
#include "exports/source_placement.h"
#include "zadsplash.h"

namespace zad {

RunOutcome WriteBitmap(OutputStream& stream, const char* path, int32_t outputKind, const BitmapFrame& frame,
                       uint32_t size, const char* symbolPrefix, WrittenBitmap& written) {
  // Refused before the file is opened, so that an earlier output at that path survives.
  if (outputKind == OutputHex && !HexImageFits(size)) return RunOutcome::OutputTooLarge;
  const auto mode = outputKind == OutputSource ? OutputStream::AppendText : OutputStream::ReplaceBinary;
  SourcePlacement placement;  // counted from the earlier text as the append copies it
  if (!stream.Open(path, mode, &placement)) {
    // A disk that is full already when the earlier text is copied, or the new file made.
    return IsFullDiskError(stream.LastErrno()) ? RunOutcome::OutputIncomplete : RunOutcome::OutputUnusable;
  }
  // Only a complete output takes the place of the earlier file; any other is discarded,
  // so the earlier file (or the input of the same name) keeps its bytes.
  if (!WriteOutput(stream, outputKind, frame, size, BitsPerPix, symbolPrefix) || !stream.Close()) {
    stream.Discard();
    return stream.OutgrewBuffer() ? RunOutcome::OutputTooSmall : RunOutcome::OutputIncomplete;
  }
  written = WrittenBitmap{frame.flags, BitsPerPix, frame.width, frame.height, size, 0, 0};
  if (outputKind == OutputSource) {
    written.sourceLine = placement.Line();
    written.sourceBitmap = placement.BitmapsBefore() + 1;
  }
  return RunOutcome::Converted;
}

StreamedBitmap::~StreamedBitmap() { Discard(); }

bool StreamedBitmap::Open(const char* path, int32_t outputKind) {
  Discard();
  if (outputKind != OutputBinary && outputKind != OutputHex) return false;
  kind_ = outputKind;
  writer_.reset(new (std::nothrow) StreamedWriter(stream_, outputKind));
  if (!writer_ || !stream_.Open(path, OutputStream::ReplaceBinary)) {
    Discard();
    return false;
  }
  return true;
}

void StreamedBitmap::Begin(const BitmapFrame& frame) {
  // Only the first frame whose rows are encoded: a frame begun again is not the same.
  if (!writer_ || frame_ != nullptr) {
    frame_ = nullptr;
    begun_ = false;
    return;
  }
  frame_ = &frame;
  begun_ = writer_->Begin();
}

void StreamedBitmap::Encoded(const uint8_t* data, uint64_t size) {
  if (!begun_) return;
  writer_->Data(data, size);
  size_ = size;
}

void StreamedBitmap::Ended(const BitmapFrame& frame, bool adopted) {
  if (&frame != frame_) return;
  adopted_ = adopted;
  // Bytes dropped are not made again through here: what was written cannot be used.
  if (!adopted) begun_ = false;
}

bool StreamedBitmap::Holds(const BitmapFrame& frame, uint32_t size) const {
  return begun_ && adopted_ && &frame == frame_ && size == size_ && (frame.flags & FrameEncoded) != 0;
}

RunOutcome StreamedBitmap::Finish(const BitmapFrame& frame, uint32_t size, WrittenBitmap& written) {
  const bool fits = kind_ != OutputHex || HexImageFits(size);
  const bool finished = fits && Holds(frame, size) && writer_->Finish(frame, size, BitsPerPix);
  writer_.reset();
  begun_ = false;
  frame_ = nullptr;
  // As WriteBitmap: an image beyond the address space is refused, the earlier file kept.
  if (!fits || !finished || !stream_.Close()) {
    stream_.Discard();
    if (!fits) return RunOutcome::OutputTooLarge;
    return stream_.OutgrewBuffer() ? RunOutcome::OutputTooSmall : RunOutcome::OutputIncomplete;
  }
  written = WrittenBitmap{frame.flags, BitsPerPix, frame.width, frame.height, size};
  return RunOutcome::Converted;
}

void StreamedBitmap::Discard() {
  if (writer_) stream_.Discard();
  writer_.reset();
  frame_ = nullptr;
  size_ = 0;
  begun_ = false;
  adopted_ = false;
}

std::string WriteFailure(RunOutcome outcome, const std::string& path, uint32_t size, const OutputStream& stream) {
  switch (outcome) {
    case RunOutcome::OutputTooLarge:
      return AboutFile(path, HexImageTooLargeReason(size));
    case RunOutcome::OutputUnusable:
      return AboutFile(path, UnopenableOutputReason(path));
    case RunOutcome::OutputTooSmall:
      return AboutFile(path, BufferTooSmallReason(*stream.Memory()->written, stream.Memory()->capacity));
    default:
      return AboutFile(path, IncompleteOutputReason(stream.LastErrno()));
  }
}

}  // namespace zad
