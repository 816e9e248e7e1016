// The sinks a converter hands its decoder's rows to when no run has attached others
// (ImageConverter::AttachSinks): everything happens on the caller's thread, at the
// latest moment. A frame's final rows are left for RemapFrames, after the read; rows
// made as RGB are matched into the frame one by one as they are handed over.
#pragma once

#include <cstdint>

#include "convert/colour_mapper.h"
#include "convert/row_sink.h"

namespace zad {

// The frame's rows are remapped after the read: nothing is begun early.
class RemapAfterRead final : public RowSink, public EarlyRemap {
 public:
  void Begin(const BitmapFrame&) override {}
  void Rows(uint32_t) override {}
  void End(Ending) override {}
  FrameRemap* Finished(const FrameEntry&) override { return nullptr; }
  void Discard() override {}
};

// Each row is made in the mapper's row buffer (AllocRowBuffer) and matched into the
// frame at the target depth when it is handed over.
class MatchRowsInPlace final : public ConvertingRowSink {
 public:
  explicit MatchRowsInPlace(ColourMapper& mapper) : mapper_(mapper) {}
  void Begin(const BitmapFrame& frame) override;
  uint8_t* RowSpace(uint32_t) override { return mapper_.RowBuffer(); }
  void Rows(uint32_t count) override;
  void End(Ending) override { frame_ = nullptr; }

 private:
  ColourMapper& mapper_;
  const BitmapFrame* frame_ = nullptr;
  uint32_t stride_ = 0;
};

class InPlaceSinks final : public RowSinks {
 public:
  explicit InPlaceSinks(ColourMapper& mapper) : matchedRows_(mapper) {}
  RowSink& FrameRows() override { return frameRows_; }
  EarlyRemap& FrameRowsRemap() override { return frameRows_; }
  ConvertingRowSink& MatchedRows() override { return matchedRows_; }

 private:
  RemapAfterRead frameRows_;
  MatchRowsInPlace matchedRows_;
};

}  // namespace zad
