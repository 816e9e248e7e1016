// Decodes an image with the library's own decoders into full colours: the pixels, and
// which are transparent, exactly as the library's remap would see them.
#pragma once

#include <cstdint>

#include <memory>

#include "convert/image_converter.h"
#include "convert/read_warnings.h"
#include "convert/refusal.h"
#include "decoders/jpeg_scale.h"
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
  // The image's size as its header states it, and the reduction of its decode: a JPEG
  // decoded at 1/reduction is ceil(width / reduction) x ceil(height / reduction).
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t reduction = 1;
  // The decoder's reason when it gave no image.
  Refusal refusal;
  // What the decoder found degraded in an image it gave (data ending early, frames left out).
  ReadWarnings warnings;
};

// The decoder of imageType for the preparation: a JPEG decoder decodes at the scale
// chooser gives (may be empty: full size). Null without the memory.
std::unique_ptr<ImageConverter> PreparationDecoder(int32_t imageType, const JpegScaleChooser& chooser);

// The image of the given type in file (open for reading, from its start) into
// decoded.image, a JPEG at the scale chooser gives.
DecodeEnd DecodeColours(ImageFile& file, int32_t imageType, const JpegScaleChooser& chooser, DecodedColours& decoded);

}  // namespace zad
