// The one place that knows which converter decodes which image type.
#pragma once

#include <cstdint>
#include <memory>

#include "convert/image_converter.h"

namespace zad {

// A new converter for an image type of convert/image_type.h, with notification id 0
// (no callback installed); none for any other type or when it cannot be allocated.
std::unique_ptr<ImageConverter> CreateDecoder(int32_t imageType);

}  // namespace zad
