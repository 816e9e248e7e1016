// Finer reasons for a refused image, read from the file's own header: a decoder says
// only that it could not read an image; the header tells a user which variant it is
// (a compressed BMP, a CMYK JPEG, dimensions beyond 65535) or what is damaged. For GIF
// and WebP the decoder states its own reason.
#pragma once

#include <cstdint>
#include <string>

#include "io/image_file.h"

namespace zad {

// The reason that the header of an image of the given ImageType shows for a refusal,
// read from the start of file; empty when the header looks like one the decoder reads
// (or the type has no header check). Leaves the file at an unspecified position.
std::string InspectImageHeader(ImageFile& file, int32_t imageType);

// "unsupported: W x H pixels; ..." or "damaged: ..." when the dimensions do not make a
// splash bitmap; empty when they do.
std::string DimensionReason(int64_t width, int64_t height);

}  // namespace zad
