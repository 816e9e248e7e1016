// FrameRemap: the remap of one frame of a frame list to the colour mapper's target: a
// new buffer at the target depth, filled row by row from the frame's rows with the
// mapper's serpentine error diffusion (DitherRow), which then takes the old data's
// place. RemapFrames is a loop over it, frame by frame; a row sink may run one for the
// frame a decoder is filling, behind the decoder, and hand it over finished
// (EarlyRemap).
//
// Between Prepare and Complete (or Abandon) the remap holds the mapper's error rows and
// last written colour: whoever calls Row owns them.
#pragma once

#include <cstdint>

#include "convert/bitmap_frame.h"
#include "convert/colour_mapper.h"
#include "convert/colour_record.h"
#include "convert/frame_list.h"

namespace zad {

class EarlyRemap;

class FrameRemap {
 public:
  FrameRemap(FrameList& frames, ColourMapper& mapper) : frames_(frames), mapper_(mapper) {}
  FrameRemap(const FrameRemap&) = delete;
  FrameRemap& operator=(const FrameRemap&) = delete;
  ~FrameRemap() { Abandon(); }

  // Obtains the error rows and the new buffer for entry's frame; false (and nothing
  // held) when the frame's rows cannot be read (encoded data, or less data than rows)
  // or the memory cannot be had.
  bool Prepare(const FrameEntry& entry);
  // The same for frame when it is the one the list's uncounted entry holds (a decoder
  // is filling it).
  bool PrepareFilling(const BitmapFrame& frame);
  // Dithers row y of the frame into the new buffer; rows go in order from the top.
  void Row(uint32_t y) {
    mapper_.DitherRow(frame_->width, frame_->data.get() + static_cast<size_t>(y) * sourceRowBytes_,
                      converted_.get() + static_cast<size_t>(y) * targetRowBytes_);
  }
  // Every row is done: the error rows go now (another remap of the mapper may take
  // them), the new buffer stays for Complete or Abandon.
  void FinishRows();
  // The new buffer takes the place of entry's data, the frame declares its new depth
  // (the mapper's FinishFrame), and the error rows go.
  void Complete(FrameEntry& entry);
  // Drops the new buffer and the error rows, and gives the mapper back the last written
  // colour it had before Prepare.
  void Abandon();

  // The frame being remapped, null when none is; its converted rows so far.
  const BitmapFrame* Frame() const { return frame_; }
  const uint8_t* ConvertedRow(uint32_t y) const { return converted_.get() + static_cast<size_t>(y) * targetRowBytes_; }
  uint32_t TargetRowBytes() const { return targetRowBytes_; }

 private:
  FrameList& frames_;
  ColourMapper& mapper_;
  BitmapFrame* frame_ = nullptr;
  FrameData converted_;
  uint32_t sourceRowBytes_ = 0;
  uint32_t targetRowBytes_ = 0;
  uint32_t targetSize_ = 0;
  ColourRecord lastWrittenBefore_;
  bool holdsRows_ = false;  // the mapper's error rows are this remap's
};

// The remap pass: every counted frame remapped in order (the early remap of a list's
// only frame taken over from early when it is finished), and the converted rows become
// the mapper's source. False when the mapper converts to no target (nothing changes)
// or memory runs out (the frames remapped so far stay so, the rest keep their data).
bool RemapFrames(FrameList& frames, ColourMapper& mapper, EarlyRemap& early);
// The same where nothing was begun early.
bool RemapFrames(FrameList& frames, ColourMapper& mapper);

}  // namespace zad
