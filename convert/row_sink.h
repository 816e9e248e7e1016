// RowSink: where a decoder hands the rows of the frame it fills, as they become final.
// The decoder knows nothing of what the sink does with them (dither and encode them on
// a second thread, or nothing at all); it only keeps to the order: Begin once the frame
// has its size and the source's depth, palette and transparency are set, Rows as rows
// become final from the top (a final row is never written again), End when it stops.
//
// That is the decoders' half of the protocol. The other half is the converter's: the
// sinks it hands out (RowSinks), its in-place defaults (convert/in_place_sinks.h) or the
// ones a run attaches (pipeline/), and the early remap that RemapFrames takes from a
// frame's row sink (EarlyRemap).
#pragma once

#include <cstdint>

#include "convert/bitmap_frame.h"

namespace zad {

class FrameRemap;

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

// What a frame's row sink may have done of the remap behind the decoder, for RemapFrames
// to take over or have dropped.
class EarlyRemap {
 public:
  virtual ~EarlyRemap() = default;
  // The remap of entry's frame when it was begun early, took every row and the colour
  // mapper's settings have not changed since it began (its generation): RemapFrames
  // completes it. Otherwise null, and whatever was begun is dropped. Its rows may be
  // run-length encoded meanwhile, for the encoder to adopt. While rows handed over are
  // being remapped the settings stay as they are (the second thread works with them).
  virtual FrameRemap* Finished(const FrameEntry& entry) = 0;
  // Stops whatever was begun and gives back what it held.
  virtual void Discard() = 0;
};

// The sinks of one converter: where its decoder hands a frame's final rows (with the
// early remap they may begin) and the rows it makes as RGB.
class RowSinks {
 public:
  virtual ~RowSinks() = default;
  virtual RowSink& FrameRows() = 0;
  virtual EarlyRemap& FrameRowsRemap() = 0;
  virtual ConvertingRowSink& MatchedRows() = 0;
};

}  // namespace zad
