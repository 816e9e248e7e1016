// RemapSink: the row sink that dithers a frame's rows on a second thread while the
// decoder still fills later rows, and run-length encodes the dithered rows on the
// decoder's thread as they come. It runs the frame's remap (a FrameRemap) early:
// RemapFrames then only completes it (Finished) or, if the colour mapper's settings
// changed since it began or rows are missing, has it dropped and remaps from scratch.
// The indices, the dithering and the encoded bytes are the same as a remap on the
// caller's thread, which is what happens whenever no second thread can be had.
//
// Between Begin and Finished (or Discard) the second thread owns the dithering state
// (the mapper's error rows, row colours, scan direction, last written colour and
// matching grid) and the new buffer, and reads the frame's published rows; the
// decoder's thread touches none of these and only writes rows not yet published.
#pragma once

#include <cstdint>

#include "convert/colour_mapper.h"
#include "convert/frame_encoder.h"
#include "convert/frame_list.h"
#include "convert/frame_remap.h"
#include "convert/row_sink.h"
#include "pipeline/row_pipeline.h"

namespace zad {

class RemapSink final : public RowSink, public EarlyRemap {
 public:
  RemapSink(FrameList& frames, ColourMapper& mapper, FrameEncoder& encoder)
      : mapper_(mapper), encoder_(encoder), remap_(frames, mapper) {}
  RemapSink(const RemapSink&) = delete;
  RemapSink& operator=(const RemapSink&) = delete;
  ~RemapSink() override { Discard(); }

  // Begins the remap of frame, the one the frame list's uncounted entry holds, when its
  // rows can be remapped and a second thread can be had.
  void Begin(const BitmapFrame& frame) override;
  // The rows the second thread has dithered by then are run-length encoded here, on the
  // decoder's thread, which would otherwise wait for the last of them at the end.
  void Rows(uint32_t count) override;
  // A decoder that gives up has its frame's early remap discarded.
  void End(Ending ending) override;

  // Encodes the rows the second thread finishes, from the top, as they come, until
  // every row is encoded or the remap stops short (the encoder then adopts that
  // encoding), and waits for the remap to take every row it was given.
  FrameRemap* Finished(const FrameEntry& entry) override;
  void Discard() override;

 private:
  static void RemapRow(void* sink, uint32_t y);
  static uint32_t RowBatch(const BitmapFrame& frame);
  // Encodes the early remap's rows from the first not yet encoded up to ready.
  void EncodeRows(uint32_t ready);
  void EncodeBehind();

  ColourMapper& mapper_;
  FrameEncoder& encoder_;
  // The remap begun behind the decoder, and the mapper's settings generation then.
  FrameRemap remap_;
  uint32_t generation_ = 0;
  uint32_t handed_ = 0;  // rows the decoder has handed over
  // Declared last, so that its thread has stopped before any other member goes.
  RowPipeline rows_;
};

}  // namespace zad
