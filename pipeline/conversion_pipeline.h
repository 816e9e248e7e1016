// ConversionPipeline: the row sinks that convert a decoder's rows on a second thread
// while later rows still decode, built over a converter's parts, for the run to attach
// (ImageConverter::AttachSinks): a frame's final rows are dithered and encoded behind
// the decoder (RemapSink), rows made as RGB are matched into the frame and encoded
// there (MatchSink). Every index, every dithering step and every encoded byte is the
// same as the converter's in-place defaults give, which is what these sinks fall back on
// whenever the second thread cannot be used (none to be had, other settings by then,
// rows missing).
#pragma once

#include "convert/colour_mapper.h"
#include "convert/frame_encoder.h"
#include "convert/frame_list.h"
#include "convert/row_sink.h"
#include "pipeline/match_sink.h"
#include "pipeline/remap_sink.h"

namespace zad {

class ConversionPipeline final : public RowSinks {
 public:
  ConversionPipeline(FrameList& frames, ColourMapper& mapper, FrameEncoder& encoder)
      : remapSink_(frames, mapper, encoder), matchSink_(mapper, encoder) {}

  RowSink& FrameRows() override { return remapSink_; }
  EarlyRemap& FrameRowsRemap() override { return remapSink_; }
  ConvertingRowSink& MatchedRows() override { return matchSink_; }

 private:
  RemapSink remapSink_;
  MatchSink matchSink_;
};

}  // namespace zad
