// The image types the library reads, in one vocabulary: the codes a host passes to
// ZadSplashInput, what content sniffing answers, and the names the command line uses.
#pragma once

#include <cstdint>
#include <string>

#include "zadsplash.h"

namespace zad {

// No image type the library reads: what SniffFileType answers for other content.
constexpr int32_t ImageUnknown = -1;

// A type the library converts: ImageBmp, ImageJpeg, ImagePng, ImageGif or ImageWebp.
bool IsImageType(int32_t type);
// "bmp", "jpeg", "png", "gif", "webp" (and "unknown" for anything else): the names of
// the command line's --type option and of its information output.
const char* ImageTypeName(int32_t type);
// "BMP", "JPEG", "PNG", "GIF", "WebP" (and "unknown"): how messages name a type.
const char* ImageTypeTitle(int32_t type);
// The type of a name of ImageTypeName, "jpg" included; false for any other name.
bool ImageTypeFromName(const std::string& name, int32_t& type);

}  // namespace zad
