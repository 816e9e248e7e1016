// The last step of a conversion, for the run and for the command line's prepared path:
// the encoded bitmap written in one output form to its file, completely or not at all
// (an earlier file of that path keeps its bytes), and the words for a write that failed.
// A run may begin the binary record or the Intel HEX image while its rows are still
// encoded (StreamedBitmap), so that only the last records and the flush are left after
// the last row; the file's bytes and the outcomes are those of WriteBitmap.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "convert/bitmap_frame.h"
#include "convert/encoded_stream.h"
#include "exports/output_stream.h"
#include "exports/output_writers.h"
#include "exports/run_outcome.h"

namespace zad {

// What a conversion wrote: the header fields of its bitmap and the size of its encoded
// data (all zero when it wrote nothing).
struct WrittenBitmap {
  uint8_t flags = 0;
  uint8_t bitsPerPixel = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint32_t dataSize = 0;
  // C source: the line its array's declaration begins on and its place among the
  // file's bitmaps (from 1; it is the last), as the append counted them
  // (source_placement.h); 0 for the other forms.
  uint64_t sourceLine = 0;
  uint32_t sourceBitmap = 0;
};

// Writes the encoded frame (size bytes of data) to path through stream in the form of
// outputKind (OutputSource appends, the others replace), its C names from symbolPrefix.
// Converted, with written describing it (for C source with its place in the file),
// when the file is complete; otherwise the step
// that failed: OutputTooLarge (an Intel HEX image beyond the address space, refused
// before the file is opened), OutputUnusable (it cannot be opened), OutputIncomplete
// (not every byte was written, the close failed, or the disk was full already at the
// open), OutputTooSmall (a stream into memory whose buffer is smaller than the output:
// path then names the buffer in words).
RunOutcome WriteBitmap(OutputStream& stream, const char* path, int32_t outputKind, const BitmapFrame& frame,
                       uint32_t size, const char* symbolPrefix, WrittenBitmap& written);

// The binary record or Intel HEX image of a run's one frame, written into the output's
// new file while the encoder makes the frame's data row by row (an EncodedStream for
// FrameEncoder::StreamTo); C source is never streamed, its declaration names the size
// first. Whatever keeps it from being complete (the output cannot be opened, the
// encoding is dropped and made again, no row is encoded row by row) leaves the write to
// WriteBitmap after the conversion, which meets the same failures and says them.
class StreamedBitmap final : public EncodedStream {
 public:
  explicit StreamedBitmap(OutputStream& stream) : stream_(stream) {}
  StreamedBitmap(const StreamedBitmap&) = delete;
  StreamedBitmap& operator=(const StreamedBitmap&) = delete;
  ~StreamedBitmap() override;

  // Opens the new file for path when outputKind is binary or HEX; false (nothing
  // opened, the stream's earlier state gone) otherwise or when it cannot be opened.
  bool Open(const char* path, int32_t outputKind);
  void Begin(const BitmapFrame& frame) override;
  void Encoded(const uint8_t* data, uint64_t size) override;
  void Ended(const BitmapFrame& frame, bool adopted) override;
  // Whether every byte of frame's size bytes of data is in the file: Finish completes it.
  bool Holds(const BitmapFrame& frame, uint32_t size) const;
  // Writes the rest and puts the file in place: Converted, with written describing it,
  // or OutputTooLarge or OutputIncomplete as WriteBitmap would say.
  RunOutcome Finish(const BitmapFrame& frame, uint32_t size, WrittenBitmap& written);
  // Drops the new file, if any; the earlier file stays as it was.
  void Discard();

 private:
  OutputStream& stream_;
  int32_t kind_ = 0;
  std::unique_ptr<StreamedWriter> writer_;
  const BitmapFrame* frame_ = nullptr;  // the frame whose bytes are streamed
  uint64_t size_ = 0;                   // of them, handed over so far
  bool begun_ = false;
  bool adopted_ = false;
};

// "PATH: REASON" for a write step through stream that ended in outcome (one of the four
// above) with a bitmap of size encoded bytes.
std::string WriteFailure(RunOutcome outcome, const std::string& path, uint32_t size, const OutputStream& stream);

}  // namespace zad
