// Decodes an image with the library's own decoders into full colours: the pixels, and
// which are transparent, exactly as the library's remap would see them.
#pragma once

#include <cstdint>

#include "convert/refusal.h"
#include "io/image_file.h"
#include "prepare/colour_image.h"

namespace zad {

// How a decode into colours ended.
enum class DecodeEnd {
  Decoded,
  NoImage,     // the decoder gave no image: the refusal says why
  OverLimits,  // refused for what it would cost: the refusal's overLimit says which bound
  OutOfMemory,
};

struct DecodedColours {
  ColourImage image;
  // The decoder's reason when it gave no image.
  Refusal refusal;
};

// The image of the given type in file (open for reading, from its start) into
// decoded.image.
DecodeEnd DecodeColours(ImageFile& file, int32_t imageType, DecodedColours& decoded);

}  // namespace zad
