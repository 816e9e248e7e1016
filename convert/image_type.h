// The image types the library reads, in one vocabulary: the codes a host passes to
// ZadSplashInput, what content sniffing answers, and the names the command line uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "io/image_file.h"
#include "zadsplash.h"

namespace zad {

// No image type the library reads: what SniffFileType answers for other content.
constexpr int32_t ImageUnknown = -1;

// A type the library converts: ImageBmp, ImageJpeg, ImagePng, ImageGif or ImageWebp.
bool IsImageType(int32_t type);
// A type a host may store: one of those, or ImageAuto (the type by content).
bool IsImageTypeSetting(int32_t type);
// "bmp", "jpeg", "png", "gif", "webp" (and "unknown" for anything else): the names of
// the command line's --type option and of its information output.
const char* ImageTypeName(int32_t type);
// "BMP", "JPEG", "PNG", "GIF", "WebP" (and "unknown"): how messages name a type.
const char* ImageTypeTitle(int32_t type);
// The type of a name of ImageTypeName, "jpg" included; false for any other name.
bool ImageTypeFromName(const std::string& name, int32_t& type);

// The image type by content, the one rule of the library, the command line and the web
// page: judged from the first ImageTypeHeadBytes bytes (fewer count as zero bytes).
// ImageUnknown for content of no type the library reads. The rule is loose (a 'B' at
// the start is taken for BMP): the decoder of the type judges the rest.
constexpr size_t ImageTypeHeadBytes = 12;
int32_t ImageTypeOfHead(const uint8_t* head, size_t count);
// The same for the first bytes of file, which is left at offset 0.
int32_t SniffFileType(ImageFile& file);

}  // namespace zad
