// Finer reasons for a refused image, read from the file's own header: the library says
// only that an image could not be read; the header tells a user which variant it is
// (a compressed BMP, a CMYK JPEG, dimensions beyond 65535) or what is damaged.
#pragma once

#include <string>

#include "cli/image_kind.h"

namespace zad::cli {

// The reason that the header of a file of the given kind shows for a refusal; empty
// when the header looks like one the decoder reads.
std::string InspectImageHeader(const std::string& path, ImageKind kind);

}  // namespace zad::cli
