// The run-length encoded pixels of RLE8 and RLE4 bitmaps, decoded into a frame of
// 8-bit or 4-bit palette indices.
#pragma once

#include <cstdint>

#include "io/image_file.h"

namespace zad {

// Where the decoded indices go: a zero-filled frame, rows back to back, top row first.
struct RunLengthTarget {
  uint8_t* data = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t rowBytes = 0;
  int32_t bitsPerPixel = 8;  // 8 (RLE8) or 4 (RLE4)
};

// How the codes ended: at an end-of-bitmap code or past the last row, or cut by the end
// of the file, and then the rows from the bottom whose every pixel the codes had reached
// (or passed over with an end of line or a delta).
struct RunLengthEnd {
  bool cut = false;
  uint32_t finishedRows = 0;  // of a cut decode
};

// Decodes the codes from where the file stands, the bottom row first. Pixels that a
// delta or an early end of line or of bitmap skips, and every pixel after the data
// ends, keep their index 0; a run past the end of a row is cut there; a code past the
// last row ends the image. Every code consumes input, so the decode ends with the file.
RunLengthEnd DecodeBmpRunLength(ImageFile& file, const RunLengthTarget& target);

}  // namespace zad
