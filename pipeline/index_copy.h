// IndexCopy: hands the host one palette index per pixel, the int32 array it supplied
// filled from the converted frame's one-byte indices, on a second thread where one can
// be had, while the run goes on to encode and write the bitmap. Finish (or destruction)
// returns only once every index is in place, so the host sees the same array either way.
#pragma once

#include <cstdint>

#include "convert/frame_encoder.h"
#include "convert/frame_list.h"
#include "pipeline/row_pipeline.h"

namespace zad {

class IndexCopy {
 public:
  IndexCopy() = default;
  IndexCopy(const IndexCopy&) = delete;
  IndexCopy& operator=(const IndexCopy&) = delete;
  ~IndexCopy() { Finish(); }

  // Starts copying the indices of the list's first frame, one byte per pixel, into
  // pixels (nothing when pixels is null): never more than the image has pixels, never
  // more than the frame holds. The encoder keeps the rows that its encoding replaces
  // until it is reset (the frames released), so that they stay readable until Finish.
  void Start(const FrameList& frames, FrameEncoder& encoder, int32_t* pixels);
  // Starts copying count indices into pixels (nothing when pixels is null). The
  // indices must stay readable until Finish.
  void Start(const uint8_t* indices, uint32_t count, int32_t* pixels);
  // Copies whatever the second thread has not, then returns.
  void Finish();

 private:
  // The indices go in parts of this many, the unit of the hand-over.
  static constexpr uint32_t PartPixels = 1u << 16;
  // A copy of at most this many parts (a 320 x 240 image) is done at once on the
  // caller's thread: it takes less than starting and ending a thread would.
  static constexpr uint32_t InlineParts = 2;
  static void CopyPart(void* copy, uint32_t part);
  uint32_t Parts() const { return (count_ + PartPixels - 1) / PartPixels; }

  const uint8_t* indices_ = nullptr;
  int32_t* pixels_ = nullptr;
  uint32_t count_ = 0;
  RowPipeline parts_;
};

}  // namespace zad
