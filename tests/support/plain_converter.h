// A concrete converter without a file format, for tests of the conversion core: the
// reads do nothing, and the state a decoder would set is reachable.
#pragma once

#include <cstring>

#include "convert/image_converter.h"

namespace zadtest {

class PlainConverter : public zad::ImageConverter {
 public:
  PlainConverter() : ImageConverter(0) {}
  bool ReadInfo(zad::ImageFile&, zad::ImageInfo*) override { return false; }
  bool ReadImage(zad::ImageFile&, int32_t) override { return false; }

  using ImageConverter::RowBuffer;
  using ImageConverter::SetSourceAlpha;
  // Source palette entry index := red, green, blue.
  void SetSourceEntry(int index, uint8_t red, uint8_t green, uint8_t blue) {
    uint8_t* entry = MutableSourcePalette() + 3 * index;
    entry[0] = red;
    entry[1] = green;
    entry[2] = blue;
  }
};

}  // namespace zadtest
