// RemapSink: the row sink that dithers a frame's rows on a second thread while the
// decoder still fills later rows, and run-length encodes the dithered rows on the
// decoder's thread as they come. It does the converter's remap of that frame early:
// RemapFrames then completes the work (Finish, TakeJob) or, if the settings changed or
// rows are missing, discards it and remaps from scratch. The indices, the dithering and
// the encoded bytes are the same as a remap on the caller's thread, which is what
// happens whenever no second thread can be had.
//
// Between Begin and Finish (or Discard) the second thread owns the dithering state
// (error rows, row colours, scan direction, last written colour, the matching grid)
// and the new buffer, and reads the frame's published rows; the decoder's thread
// touches none of these and only writes rows not yet published.
#pragma once

#include <cstdint>

#include "convert/colour_record.h"
#include "convert/image_converter.h"
#include "pipeline/row_pipeline.h"
#include "pipeline/row_sink.h"

namespace zad {

class RemapSink : public RowSink {
 public:
  explicit RemapSink(ImageConverter& converter) : converter_(converter) {}
  RemapSink(const RemapSink&) = delete;
  RemapSink& operator=(const RemapSink&) = delete;
  ~RemapSink() override { Discard(); }

  void Begin(const BitmapFrame& frame) override;
  // The rows the second thread has dithered by then are run-length encoded here, on the
  // decoder's thread, which would otherwise wait for the last of them at the end.
  void Rows(uint32_t count) override;
  // A decoder that gives up has its frame's early remap discarded.
  void End(Ending ending) override;

  // The frame being remapped early; null when none is.
  const BitmapFrame* Frame() const { return job_.frame; }
  // RemapFrames' first step while the early remap still runs: run-length encodes the
  // rows the second thread has finished, from the top, as they come, until every row is
  // encoded or the remap stops short; EncodeFrames then adopts that encoding.
  void EncodeBehind();
  // Waits for the early remap to take every row it was given; true when that covered
  // the whole frame of entry under unchanged settings. Otherwise it is discarded.
  bool Finish(const FrameEntry& entry);
  // The finished remap, for RemapFrames to complete; the sink holds nothing after.
  ImageConverter::RemapJob TakeJob();
  // Stops the early remap and gives back what it held.
  void Discard();

 private:
  // What a remap depends on besides the frame; an early remap is used only if these
  // are unchanged when RemapFrames runs.
  struct Settings {
    uint32_t mode = 0;
    int32_t currentDepth = 0;
    int32_t targetDepth = 0;
    const uint8_t* palette = nullptr;
    int32_t paletteCount = 0;
    bool sourceAlpha = false;
    int32_t key[3] = {0, 0, 0};
    bool operator==(const Settings& other) const;
  };
  Settings CurrentSettings() const;
  static void RemapRow(void* sink, uint32_t y);
  static uint32_t RowBatch(const BitmapFrame& frame);
  // Encodes the early remap's rows from the first not yet encoded up to ready.
  void EncodeRows(uint32_t ready);

  ImageConverter& converter_;
  // The remap begun behind the decoder, the settings it began with, and the last
  // written colour from before it, given back when it is discarded.
  ImageConverter::RemapJob job_;
  Settings settings_;
  ColourRecord lastWrittenBefore_;
  // Declared last, so that its thread has stopped before any other member goes.
  RowPipeline rows_;
};

}  // namespace zad
