#include "convert/image_type.h"

namespace zad {
namespace {

struct ImageTypeWords {
  int32_t type;
  const char* name;
  const char* title;
};

constexpr ImageTypeWords TypeWords[] = {
    {ImageBmp, "bmp", "BMP"},
    {ImageJpeg, "jpeg", "JPEG"},
    {ImagePng, "png", "PNG"},
    {ImageGif, "gif", "GIF"},
    {ImageWebp, "webp", "WebP"},
};

constexpr ImageTypeWords UnknownWords = {ImageUnknown, "unknown", "unknown"};

const ImageTypeWords& WordsOf(int32_t type) {
  for (const ImageTypeWords& words : TypeWords) {
    if (words.type == type) return words;
  }
  return UnknownWords;
}

}  // namespace

bool IsImageType(int32_t type) { return WordsOf(type).type != ImageUnknown; }

const char* ImageTypeName(int32_t type) { return WordsOf(type).name; }

const char* ImageTypeTitle(int32_t type) { return WordsOf(type).title; }

bool ImageTypeFromName(const std::string& name, int32_t& type) {
  for (const ImageTypeWords& words : TypeWords) {
    if (name == words.name) {
      type = words.type;
      return true;
    }
  }
  // The usual file extension of JPEG files.
  if (name == "jpg") {
    type = ImageJpeg;
    return true;
  }
  return false;
}

}  // namespace zad
