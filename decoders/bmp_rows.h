// BmpRowReader: how one row of an uncompressed bitmap becomes one frame row, chosen once
// per image from the way its pixels are stored (read straight into the frame, colour
// bytes reordered, or colour channels taken from under the file's masks).
#pragma once

#include <cstdint>
#include <memory>

#include "decoders/bmp_header.h"
#include "io/image_file.h"

namespace zad {

class BmpRowReader {
 public:
  // Installs the reader for the headers' pixels and width; false when the row buffer
  // it needs cannot be had.
  bool Choose(const BmpHeaders& headers, uint32_t frameRowBytes);
  // Bytes of one file row, padding included.
  uint32_t FileRowStride() const { return stride_; }
  // Reads one file row from where the file stands into a frame row; pixels whose
  // bytes the file lacks are 0. False when the file lacked some.
  bool ReadRow(ImageFile& file, uint8_t* frameRow);

  // Whether the pixels read so far carry alpha that the frame leaves out: the bits under
  // the alpha mask (the headers' own, else for 32-bit pixels the fourth byte) neither all
  // zero, as an unused byte is, nor all set, as opaque pixels are.
  bool DroppedAlpha() const { return alphaMask_ != 0 && alphaAny_ != 0 && alphaAll_ != alphaMask_; }

  // A colour channel under its mask as 8 bits: a channel of 8 bits or more keeps its top
  // 8; a shorter one of n bits reads as v x 255 / (2^n - 1), rounded (so that its
  // largest value is 255), but under the two shifted 16-bit layouts
  // (IsShiftedMaskLayout), where it is shifted up to the top.
  struct Channel {
    uint32_t mask = 0;
    uint32_t down = 0;  // the mask's lowest bit, plus the bits beyond 8
    uint8_t levels[256] = {};  // of the at most 8 bits left after the shift down
    uint8_t Of(uint32_t pixel) const { return levels[(pixel & mask) >> down]; }
  };

 private:
  friend struct BmpRowConverters;  // the row functions installed by Choose

  // Turns a file row (in fileRow_, or already in the frame row when read in place) into
  // a frame row.
  using Convert = void (*)(const BmpRowReader& reader, const uint8_t* fileRow, uint8_t* frameRow);

  Convert convert_ = nullptr;
  bool inPlace_ = true;  // the file row is read straight into the frame row
  uint32_t width_ = 0;
  uint32_t fileRowBytes_ = 0;  // without padding
  uint32_t stride_ = 0;
  std::unique_ptr<uint8_t[]> fileRow_;
  Channel red_;
  Channel green_;
  Channel blue_;
  // The alpha under its mask over the pixels read: any bit set in some, every bit in all.
  void TallyAlpha(const uint8_t* fileRow, size_t bytes);
  uint32_t alphaMask_ = 0;
  uint32_t pixelBytes_ = 0;  // of the pixels whose alpha is tallied
  uint32_t alphaAny_ = 0;
  uint32_t alphaAll_ = 0;
};

}  // namespace zad
