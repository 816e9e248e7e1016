// BmpConverter: the converter for Windows and OS/2 device-independent bitmaps. It
// delivers one frame, first row at the top, with the file's colour table copied into
// the source palette: palette indices at the file's own depth (run-length encoded ones
// decoded), 5-5-5 and 5-6-5 pixels as they are, every other colour pixel as red, green,
// blue bytes. The remap pass reduces the colours later.
#pragma once

#include <cstdint>

#include "convert/image_converter.h"
#include "decoders/bmp_header.h"

namespace zad {

class BmpConverter : public ImageConverter {
 public:
  explicit BmpConverter(int32_t notifyId);

  bool ReadInfo(ImageFile& file, ImageInfo* info) override;
  bool ReadImage(ImageFile& file, int32_t length) override;
  // The colour of pixel 0 of the first frame through the source colour reader; all
  // zeros when there is no frame.
  virtual ColourRecord FirstPixelColour() const;

  // The header fields as the last read found them; a bit count of 16 whose pixels are
  // 5-5-5 reads 15 after an image read.
  const BmpHeader& Header() const { return headers_.header; }
  // With the words of the problem that the last read found in the file's headers, if any.
  Refusal LastRefusal() const override;

 private:
  bool ReadHeaders(ImageFile& file);
  void ReadColourTable(ImageFile& file);
  bool ReadPixels(ImageFile& file);

  BmpHeaders headers_;
  BmpProblem problem_ = BmpProblem::None;
};

}  // namespace zad
