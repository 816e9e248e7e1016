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
  // bytes the file lacks are 0.
  void ReadRow(ImageFile& file, uint8_t* frameRow) const;

  // A colour channel under its mask, widened or narrowed to 8 bits by shifting.
  struct Channel {
    uint32_t mask = 0;
    uint32_t down = 0;  // the mask's lowest bit, plus the bits beyond 8
    uint32_t up = 0;    // the bits short of 8
    uint8_t Of(uint32_t pixel) const { return static_cast<uint8_t>(((pixel & mask) >> down) << up); }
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
};

}  // namespace zad
