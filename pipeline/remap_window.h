// RemapWindow: the remap of a frame whose rows never stand in the frame (a decoder's
// rows kept aside, RowSink::KeepRowsAside), for a run that wants nothing of the frame
// but its run-length encoding. The decoder makes each row in one of a few source slots;
// a second thread dithers it into one of the target slots; the dithered rows are
// encoded from there by whichever thread has the time (the second one while it waits
// for the decoder, the decoder's while the dithering sets the pace). The encoding then
// becomes the frame's data. Without a second thread each row is dithered and encoded on
// the decoder's thread as it is handed over. The indices, the dithering and the encoded
// bytes are those of a remap of the whole frame followed by its encoding.
//
// Between Begin and Finished (or Discard) the second thread owns the dithering state
// (the mapper's error rows, row colours, scan direction, last written colour and
// matching grid) and the target slots it has not yet passed on; the encoder belongs to
// whichever thread holds the row pipeline's consumer turn; the decoder's thread fills
// only the source slot it was given.
#pragma once

#include <cstdint>
#include <vector>

#include "convert/colour_mapper.h"
#include "convert/frame_encoder.h"
#include "convert/frame_list.h"
#include "convert/frame_remap.h"
#include "pipeline/row_pipeline.h"

namespace zad {

class RemapWindow {
 public:
  RemapWindow(FrameList& frames, ColourMapper& mapper, FrameEncoder& encoder)
      : mapper_(mapper), encoder_(encoder), remap_(frames, mapper) {}
  RemapWindow(const RemapWindow&) = delete;
  RemapWindow& operator=(const RemapWindow&) = delete;
  ~RemapWindow() { Discard(); }

  // Obtains everything the remap of frame (the frame list's uncounted entry, which has
  // no data) needs: the error rows, the slots and the encoding's room. False, with
  // nothing held, when one cannot be had or the target is not one byte a pixel.
  bool Prepare(const BitmapFrame& frame);
  // The rows follow: the second thread starts, where one can be had and pays.
  void Begin();
  // The source slot of row y, once it is free.
  uint8_t* RowSpace(uint32_t y);
  void Rows(uint32_t count);
  // Dithers and encodes what is left, then hands over the remap with the encoding as
  // the frame's data, when every row of entry's frame was handed over and encoded under
  // the settings the remap began with; else null, with everything dropped.
  FrameRemap* Finished(const FrameEntry& entry);
  void Discard();
  bool Active() const { return remap_.Frame() != nullptr; }

 private:
  // Source rows kept at most; a frame of fewer rows has a slot for each.
  static constexpr uint32_t SourceSlots = 64;
  uint8_t* Source(uint32_t y) { return sources_.data() + static_cast<size_t>(y % sourceSlots_) * sourceBytes_; }
  uint8_t* Target(uint32_t y) { return targets_.data() + static_cast<size_t>(y % targetSlots_) * targetBytes_; }
  // Dithers row y from its source slot into its target slot; encodes it from there.
  static void DitherRow(void* window, uint32_t y);
  static void EncodeRow(void* window, uint32_t y);
  // Ends the second thread once it has dithered and encoded what it can, and dithers
  // and encodes the rows below made that it left; every further row is done here.
  void StopThread(uint32_t made);

  ColourMapper& mapper_;
  FrameEncoder& encoder_;
  FrameRemap remap_;
  std::vector<uint8_t> sources_;
  std::vector<uint8_t> targets_;
  uint32_t sourceSlots_ = 1;
  uint32_t targetSlots_ = 1;
  uint32_t sourceBytes_ = 0;
  uint32_t targetBytes_ = 0;
  uint32_t batch_ = 1;
  uint32_t generation_ = 0;
  uint32_t handed_ = 0;  // rows the decoder has handed over
  bool threaded_ = false;
  // Declared last, so that its thread has stopped before any other member goes.
  RowPipeline rows_;
};

}  // namespace zad
