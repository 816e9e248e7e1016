/*
 * Translates image kinds between their names, the library's type codes and the codes of content
 * sniffing. The functions keep no state, and ImageKind is the common form between them.
 */
#include "cli/image_kind.h"

#include "convert/image_converter.h"
#include "zadsplash.h"

namespace zad::cli {

const char* KindName(ImageKind kind) {
  switch (kind) {
    case ImageKind::Bmp:
      return "bmp";
    case ImageKind::Jpeg:
      return "jpeg";
    case ImageKind::Png:
      return "png";
    case ImageKind::Gif:
      return "gif";
    // Listed without a default, so that a compiler can warn when a new kind is left out of the
    // switch.
    case ImageKind::Unknown:
      break;
  }
  return "unknown";
}

const char* KindTitle(ImageKind kind) {
  switch (kind) {
    case ImageKind::Bmp:
      return "BMP";
    case ImageKind::Jpeg:
      return "JPEG";
    case ImageKind::Png:
      return "PNG";
    case ImageKind::Gif:
      return "GIF";
    case ImageKind::Unknown:
      break;
  }
  return "unknown";
}

bool KindFromName(const std::string& name, ImageKind& kind) {
  if (name == "bmp") {
    kind = ImageKind::Bmp;
  } else if (name == "jpeg" || name == "jpg") {
    kind = ImageKind::Jpeg;
  } else if (name == "png") {
    kind = ImageKind::Png;
  } else {
    // "gif" ends here too, although KindName can return it; kind is left unchanged.
    return false;
  }
  return true;
}

int KindImageType(ImageKind kind) {
  switch (kind) {
    case ImageKind::Bmp:
      return ImageBmp;
    case ImageKind::Jpeg:
      return ImageJpeg;
    case ImageKind::Png:
      return ImagePng;
    // Covers Gif and Unknown, so callers must check for -1 before using the code.
    default:
      return -1;
  }
}

ImageKind KindFromSniffed(int sniffed) {
  switch (sniffed) {
    case SniffBmp:
      return ImageKind::Bmp;
    case SniffJpeg:
      return ImageKind::Jpeg;
    case SniffPng:
      return ImageKind::Png;
    case SniffGif:
      return ImageKind::Gif;
    // Codes without a case become Unknown instead of an error.
    default:
      return ImageKind::Unknown;
  }
}

}  // namespace zad::cli
