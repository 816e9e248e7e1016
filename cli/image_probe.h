// What the command line learns about an input image before it converts it: whether it
// can be opened, its type by content, and what the decoder's information read reports.
#pragma once

#include <string>

#include "convert/bitmap_frame.h"
#include "convert/image_type.h"

namespace zad::cli {

struct ImageProbe {
  int32_t type = ImageUnknown;  // by content
  bool infoRead = false;                // the decoder's information read succeeded
  ImageInfo info;
};

// False, with the library's reason, when the file cannot be opened the way the library
// opens it.
// Otherwise the type is judged from the content, and the decoder of that type, when
// the library has one, reads the header.
bool ProbeImage(const std::string& path, ImageProbe& probe, std::string& error);

}  // namespace zad::cli
