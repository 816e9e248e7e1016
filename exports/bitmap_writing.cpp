#include "exports/bitmap_writing.h"

#include "exports/failure_reason.h"
#include "exports/output_writers.h"
#include "zadsplash.h"

namespace zad {

RunOutcome WriteBitmap(OutputStream& stream, const char* path, int32_t outputKind, const BitmapFrame& frame,
                       uint32_t size, const char* symbolPrefix, WrittenBitmap& written) {
  // Refused before the file is opened, so that an earlier output at that path survives.
  if (outputKind == OutputHex && !HexImageFits(size)) return RunOutcome::OutputTooLarge;
  const auto mode = outputKind == OutputSource ? OutputStream::AppendText : OutputStream::ReplaceBinary;
  if (!stream.Open(path, mode)) {
    // A disk that is full already when the earlier text is copied, or the new file made.
    return IsFullDiskError(stream.LastErrno()) ? RunOutcome::OutputIncomplete : RunOutcome::OutputUnusable;
  }
  // Only a complete output takes the place of the earlier file; any other is discarded,
  // so the earlier file (or the input of the same name) keeps its bytes.
  if (!WriteOutput(stream, outputKind, frame, size, BitsPerPix, symbolPrefix) || !stream.Close()) {
    stream.Discard();
    return stream.OutgrewBuffer() ? RunOutcome::OutputTooSmall : RunOutcome::OutputIncomplete;
  }
  written = WrittenBitmap{frame.flags, BitsPerPix, frame.width, frame.height, size};
  return RunOutcome::Converted;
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
