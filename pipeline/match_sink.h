// MatchSink: the converting row sink that turns a decoder's rows into RGB, matches them
// into the frame at the target depth and run-length encodes each one at once, on a
// second thread while the next rows decode, where one can be had (else on the decoder's
// thread, row by row). With the second thread, each row's conversion to RGB is done by
// the side that has the time: the decoder's thread when the matching lags more than
// half the slots behind it (matching sets the pace), else the matching thread (decoding
// sets the pace, as in the 32-bit DLL).
// The indices and the encoded bytes are the same either way; EncodeFrames adopts the
// encoding instead of walking the frame again.
//
// With the second thread, each row the decoder makes waits in one of RowSlots slots
// until it is matched; the thread owns the matching state and the frame's rows it has
// not yet been handed back, the decoder only fills slots it was given.
#pragma once

#include <cstdint>
#include <vector>

#include "convert/colour_mapper.h"
#include "convert/frame_encoder.h"
#include "convert/row_sink.h"
#include "pipeline/row_pipeline.h"

namespace zad {

class MatchSink final : public ConvertingRowSink {
 public:
  MatchSink(ColourMapper& mapper, FrameEncoder& encoder) : mapper_(mapper), encoder_(encoder) {}
  MatchSink(const MatchSink&) = delete;
  MatchSink& operator=(const MatchSink&) = delete;
  ~MatchSink() override { End(Ending::Cut); }

  // Needs the mapper's row buffer (AllocRowBuffer) for the rows it matches itself.
  void Begin(const BitmapFrame& frame) override;
  uint8_t* RowSpace(uint32_t y) override;
  void Rows(uint32_t count) override;
  // Complete: every row handed over is matched and encoded when it returns. Cut: the
  // rows not yet matched are dropped (the frame is not counted).
  void End(Ending ending) override;

 private:
  static constexpr uint32_t RowSlots = 64;
  // Starts the matching thread for the frame; false when rows are matched here instead.
  bool StartThread();
  uint8_t* Slot(uint32_t y) { return slots_.data() + static_cast<size_t>(y % RowSlots) * slotBytes_; }
  // Matches an RGB row into row y of the frame and encodes it.
  void MatchIntoFrame(const uint8_t* rgb, uint32_t y);
  // Turns a slot's row into RGB unless the decoder's thread did.
  void SlotToRgb(uint32_t y);
  static void MatchSlotRow(void* sink, uint32_t y);
  // Ends the matching thread once it has matched what it can, matches the rows below
  // made that it left, and leaves every further row to the decoder's thread.
  void StopThread(uint32_t made);

  ColourMapper& mapper_;
  FrameEncoder& encoder_;
  const BitmapFrame* frame_ = nullptr;
  uint32_t stride_ = 0;
  std::vector<uint8_t> slots_;
  // Per slot, whether its row is RGB already; written before the row is published.
  std::vector<uint8_t> slotIsRgb_;
  uint32_t slotBytes_ = 0;
  bool threaded_ = false;
  // Declared last, so that its thread has stopped before the slots go.
  RowPipeline rows_;
};

}  // namespace zad
