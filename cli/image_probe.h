// What the command line learns about an input image before it converts it: whether it
// can be opened, its type by content, and what the decoder's information read reports.
#pragma once

#include <string>

#include "cli/image_kind.h"
#include "convert/bitmap_frame.h"

namespace zad::cli {

struct ImageProbe {
  ImageKind kind = ImageKind::Unknown;  // by content
  bool infoRead = false;                // the decoder's information read succeeded
  ImageInfo info;
};

// False, with the library's reason, when the file cannot be opened the way the library
// opens it.
// Otherwise the kind is judged from the content, and for BMP, JPEG and PNG the
// decoder of that kind reads the header.
bool ProbeImage(const std::string& path, ImageProbe& probe, std::string& error);

}  // namespace zad::cli
