// The last step of a conversion, for the run and for the command line's prepared path:
// the encoded bitmap written in one output form to its file, completely or not at all
// (an earlier file of that path keeps its bytes), and the words for a write that failed.
#pragma once

#include <cstdint>
#include <string>

#include "convert/bitmap_frame.h"
#include "exports/output_stream.h"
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
};

// Writes the encoded frame (size bytes of data) to path through stream in the form of
// outputKind (OutputSource appends, the others replace), its C names from symbolPrefix.
// Converted, with written describing it, when the file is complete; otherwise the step
// that failed: OutputTooLarge (an Intel HEX image beyond the address space, refused
// before the file is opened), OutputUnusable (it cannot be opened), OutputIncomplete
// (not every byte was written, the close failed, or the disk was full already at the
// open), OutputTooSmall (a stream into memory whose buffer is smaller than the output:
// path then names the buffer in words).
RunOutcome WriteBitmap(OutputStream& stream, const char* path, int32_t outputKind, const BitmapFrame& frame,
                       uint32_t size, const char* symbolPrefix, WrittenBitmap& written);

// "PATH: REASON" for a write step through stream that ended in outcome (one of the four
// above) with a bitmap of size encoded bytes.
std::string WriteFailure(RunOutcome outcome, const std::string& path, uint32_t size, const OutputStream& stream);

}  // namespace zad
