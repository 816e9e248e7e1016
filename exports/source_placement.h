// SourcePlacement: where a bitmap appended to a C source lands, counted from the text
// before it as the append copies that text (OutputStream::EarlierBytes): the line its
// array's declaration begins on, and how many bitmaps the text declares already (each
// "ZadBitmap NAME_Bitmap" at the start of a line, as the writer puts it). The
// library's own figures, so that a C output is described without being read back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "exports/output_stream.h"

namespace zad {

class SourcePlacement final : public OutputStream::EarlierBytes {
 public:
  void Take(const char* bytes, size_t count) override;

  // The line of the appended text's first character, counted from 1.
  uint64_t Line() const { return lineEnds_ + 1; }
  uint32_t BitmapsBefore() const { return bitmaps_; }

 private:
  uint64_t lineEnds_ = 0;
  uint32_t bitmaps_ = 0;
  // Characters of the mark, a line end and "ZadBitmap ", matched so far; the text's
  // start stands for a line end.
  size_t matched_ = 1;
};

}  // namespace zad
