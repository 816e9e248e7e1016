// RowSink: where a decoder hands the rows of the frame it fills, as they become final.
// The decoder knows nothing of what the sink does with them (dither and encode them on
// a second thread, or nothing at all); it only keeps to the order: Begin once the frame
// has its size and the source's depth, palette and transparency are set, Rows as rows
// become final from the top (a final row is never written again), End when it stops.
#pragma once

#include <cstdint>

#include "convert/bitmap_frame.h"

namespace zad {

class RowSink {
 public:
  // Whether End is told that every row was delivered or that the decoder gave up.
  enum class Ending { Complete, Cut };

  virtual ~RowSink() = default;
  // The rows of frame (the one the decoder's last CreateFrame appended) follow.
  virtual void Begin(const BitmapFrame& frame) = 0;
  // Rows 0 to count - 1 of the frame hold their final pixels.
  virtual void Rows(uint32_t count) = 0;
  // The decoder delivers no more rows of the frame.
  virtual void End(Ending ending) = 0;
};

// Turns one row of width pixels in place into 3-byte RGB.
using RowToRgbMethod = void (*)(uint8_t* row, uint32_t width);

// A row sink for rows that the decoder makes outside the frame and that the sink
// converts into the frame at its target depth (the JPEG decoder's rows, matched to the
// target palette). The decoder makes row y in RowSpace(y), which has room for 3 bytes
// per pixel of the frame's width, in its own colour layout, and hands it over with
// Rows(y + 1); the sink turns it into RGB with the decoder's method (TakeRowsAs) before
// it matches it, on whichever thread has the time.
class ConvertingRowSink : public RowSink {
 public:
  // The decoder's conversion of its rows to RGB, told before Begin and kept until told
  // again. Null: the rows are RGB already.
  void TakeRowsAs(RowToRgbMethod toRgb) { toRgb_ = toRgb; }
  virtual uint8_t* RowSpace(uint32_t y) = 0;

 protected:
  RowToRgbMethod toRgb_ = nullptr;
};

}  // namespace zad
