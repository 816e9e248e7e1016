// EncodedStream: where a frame's run-length encoded bytes go on while the encoder makes
// them row by row (FrameEncoder::BeginRows), so that an output written from them needs
// no pass over the data after the last row. The encoder calls it from whichever thread
// encodes, one call at a time: Begin when it begins a frame's rows, Encoded after every
// row with all the bytes so far (the first ones unchanged since the last call), Ended
// once the encoding became the frame's data as it was made (adopted) or was dropped.
#pragma once

#include <cstdint>

#include "convert/bitmap_frame.h"

namespace zad {

class EncodedStream {
 public:
  virtual ~EncodedStream() = default;
  virtual void Begin(const BitmapFrame& frame) = 0;
  // The encoding of frame's rows so far: size bytes at data.
  virtual void Encoded(const uint8_t* data, uint64_t size) = 0;
  // adopted: the frame's data is now the encoding handed over, byte for byte; otherwise
  // it is not, and whatever was made of the bytes must go.
  virtual void Ended(const BitmapFrame& frame, bool adopted) = 0;
};

}  // namespace zad
