// The image types of the command line, as content sniffing finds them and as the
// --type option names them, and their codes for ZadSplashInput.
#pragma once

#include <string>

namespace zad::cli {

enum class ImageKind { Unknown, Bmp, Jpeg, Png, Gif };

// "bmp", "jpeg", "png" (and "gif", "unknown"): the names of --type and of info's output.
const char* KindName(ImageKind kind);
// "BMP", "JPEG", "PNG", "GIF": how messages name a type.
const char* KindTitle(ImageKind kind);
// bmp, jpeg (or jpg), png.
bool KindFromName(const std::string& name, ImageKind& kind);
// The ImageType code of ZadSplashInput; -1 for a kind the library does not read.
int KindImageType(ImageKind kind);
// From the codes of SniffFileType.
ImageKind KindFromSniffed(int sniffed);

}  // namespace zad::cli
