// What the benchmarks work on: converters holding one synthetic frame (full HD unless
// asked otherwise) as an image read leaves it, with the system palette installed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "convert/image_converter.h"
#include "synthetic_image.h"

namespace zadbench {

constexpr uint16_t BenchWidth = 1920;
constexpr uint16_t BenchHeight = 1080;
constexpr int64_t BenchPixels = int64_t{BenchWidth} * BenchHeight;

// The image of a content at the benchmark size (or another), made once per program:
// red, green, blue rows (or blue, green, red, alpha words, the layout of 24 bits with
// alpha).
const std::vector<uint8_t>& BenchImage(Content content, bool alpha = false, uint16_t width = BenchWidth,
                                       uint16_t height = BenchHeight);

// A converter with the system palette and one counted frame of the image at 24 bits
// (with alpha, when asked), or holding no frame at all.
class BenchConverter : public zad::ImageConverter {
 public:
  BenchConverter();
  BenchConverter(Content content, bool alpha, uint16_t width = BenchWidth, uint16_t height = BenchHeight);
  bool ReadInfo(zad::ImageFile&, zad::ImageInfo*) override { return false; }
  bool ReadImage(zad::ImageFile&, int32_t) override { return false; }
};

// The frame of a content remapped onto the system palette, as the run hands it to the
// encoder; the converter reads it back at 8 bits.
std::unique_ptr<BenchConverter> RemappedConverter(Content content);

}  // namespace zadbench
