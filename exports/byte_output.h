// ByteOutput: where the output writers put a bitmap's bytes, in order: the output file
// (OutputStream), or any other place that takes the same bytes. A writer that learns
// some bytes only at the end (the bitmap header of a record written while its rows are
// encoded) writes room for them first and writes them over that room at the end.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zad {

class ByteOutput {
 public:
  virtual ~ByteOutput() = default;
  // Writes count bytes after those written so far; false when they were not all
  // written (and from then on).
  virtual bool Write(const void* bytes, size_t count) = 0;
  // Writes count bytes over those written at offset (counted from the first byte this
  // output took), all of which were written before; later writes go on after the last.
  // False when they could not be written.
  virtual bool Rewrite(uint64_t offset, const void* bytes, size_t count) = 0;
};

}  // namespace zad
