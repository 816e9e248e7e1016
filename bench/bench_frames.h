// What the benchmarks work on: the conversion core's parts (a frame list, a colour
// mapper, an encoder) holding one synthetic frame (full HD unless asked otherwise) as an
// image read leaves it, with the system palette installed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "support/conversion_parts.h"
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

using BenchParts = zadtest::ConversionParts;

// Parts with the system palette installed and no frame.
std::unique_ptr<BenchParts> SystemPaletteParts();
// Parts with the system palette and one counted frame of the image at 24 bits (with
// alpha, when asked), of the benchmark size or another.
std::unique_ptr<BenchParts> ImageParts(Content content, bool alpha, uint16_t width = BenchWidth,
                                       uint16_t height = BenchHeight);
// The frame of a content remapped onto the system palette, as the run hands it to the
// encoder; the mapper reads it back at 8 bits.
std::unique_ptr<BenchParts> RemappedParts(Content content);

}  // namespace zadbench
