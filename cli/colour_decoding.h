// Decodes an image with the library's own decoders into full colours: the pixels, and
// which are transparent, exactly as the library's remap would see them.
#pragma once

#include <cstdint>
#include <string>

#include "cli/colour_image.h"

namespace zad::cli {

// False with the library's reason ("PATH: REASON") when the image does not decode or
// memory runs out.
bool DecodeColours(const std::string& path, int32_t type, ColourImage& image, std::string& error);

}  // namespace zad::cli
