// BmpConverter: the converter for Windows and OS/2 device-independent bitmaps. It
// delivers one frame at the file's own depth, first row at the top, with the file's
// colour table copied into the source palette; the remap pass reduces the colours later.
#pragma once

#include <cstdint>

#include "convert/image_converter.h"

namespace zad {

// The header fields of a bitmap file as the last image read found them, with the
// published format's names.
struct BmpHeader {
  uint16_t bfType = 0;
  uint32_t bfSize = 0;
  uint16_t bfReserved1 = 0;
  uint16_t bfReserved2 = 0;
  uint32_t bfOffBits = 0;
  uint32_t biSize = 0;
  int32_t biWidth = 0;   // a 12-byte header's 16-bit value, zero-extended
  int32_t biHeight = 0;  // negative: rows are stored top row first
  uint16_t biPlanes = 0;
  uint16_t biBitCount = 0;  // 16 with compression 0 (or a 12-byte header) becomes 15
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  uint32_t biXPelsPerMeter = 0;
  uint32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;  // derived for a 12-byte header
  uint32_t biClrImportant = 0;
};

// File type word: "BM" in file order.
constexpr uint16_t BmpSignature = 0x4D42;

// Information header sizes the decoder understands.
enum BmpHeaderSize : uint32_t {
  BmpCoreHeader = 12,  // OS/2: 16-bit dimensions, 3-byte colour-table entries
  BmpInfoHeader = 40,
  BmpV4Header = 108,
  BmpV5Header = 124,
};

// Compression values the decoder accepts; every other value is refused.
enum BmpCompression : uint32_t {
  BmpUncompressed = 0,
  BmpBitFields = 3,  // 16-bit pixels 5-5-5 when the masks say so, else read as 5-6-5
};

class BmpConverter : public ImageConverter {
 public:
  explicit BmpConverter(int32_t notifyId);

  bool ReadInfo(ImageFile& file, ImageInfo* info) override;
  bool ReadImage(ImageFile& file, int32_t length) override;
  // The colour of pixel 0 of the first frame through the source colour reader; all
  // zeros when there is no frame.
  virtual ColourRecord FirstPixelColour() const;

  const BmpHeader& Header() const { return header_; }

 private:
  bool ReadHeaders(ImageFile& file);
  bool HeaderIsSupported() const;
  bool HasFiveFiveFiveMasks(ImageFile& file, const uint8_t* info) const;
  void ReadColourTable(ImageFile& file);
  bool ReadPixels(ImageFile& file);

  BmpHeader header_;
};

}  // namespace zad
