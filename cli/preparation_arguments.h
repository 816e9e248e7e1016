// The words of the command line's preparation options: the sizes and colours the user
// gives for the library's preparation.
#pragma once

#include <cstdint>
#include <string>

#include "prepare/image_geometry.h"

namespace zad::cli {

// "WxH" (or "WXH"), each from 1 to 65535, with at most 2^30 pixels (4 bytes each
// in memory).
bool ParseImageSize(const std::string& text, ImageSize& size);
// "#RRGGBB" (the '#' may be left out), hexadecimal in either letter case, as 0xRRGGBB.
bool ParseColour(const std::string& text, uint32_t& rgb);

}  // namespace zad::cli
