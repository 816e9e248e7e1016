// Finer reasons for a refused image, read from the file's own header: a PNG or JPEG
// decoder says only that it could not read an image, or passes on its library's words;
// the header tells a user which variant it is (a CMYK JPEG, a bit depth PNG does not
// have, dimensions beyond 65535) or what is damaged. The BMP, GIF and WebP decoders
// judge their headers themselves and state the reason as their refusal (LastRefusal).
#pragma once

#include <cstdint>
#include <string>

#include "io/image_file.h"

namespace zad {

// The reason that the header of an image of the given ImageType shows for a refusal,
// read from the start of file; empty when the header looks like one the decoder reads
// (or the type has no header check here). Leaves the file at an unspecified position.
std::string InspectImageHeader(ImageFile& file, int32_t imageType);

}  // namespace zad
