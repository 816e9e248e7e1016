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
  // Rows that the file lacks (black, or the first colour of a colour table) and alpha
  // that the pixels carry but the frame leaves out.
  ReadWarnings LastWarnings() const override;

 private:
  bool ReadHeaders(ImageFile& file);
  void ReadColourTable(ImageFile& file);
  bool ReadPixels(ImageFile& file);

  // Notes a display row whose pixels the file lacked, in part or whole.
  void NoteMissingRow(uint32_t row);

  BmpHeaders headers_;
  BmpProblem problem_ = BmpProblem::None;
  // What the last image read left degraded: the display rows from firstMissing_ to
  // lastMissing_ (none when missingRows_ is false), alpha left out.
  bool missingRows_ = false;
  uint32_t firstMissing_ = 0;
  uint32_t lastMissing_ = 0;
  bool droppedAlpha_ = false;
};

}  // namespace zad
