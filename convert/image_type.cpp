/*
 * Translates between image type codes, names and titles through one table, and recognises a type
 * from the first bytes of its content. Lookups by code go through WordsOf, which falls back on the
 * unknown entry, so the name and title functions never return null. Content is judged by a few
 * bytes at fixed offsets, where the order of the tests decides between overlapping matches.
 */
#include "convert/image_type.h"

#include <algorithm>
#include <cstring>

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

bool IsImageTypeSetting(int32_t type) { return IsImageType(type) || type == ImageAuto; }

const char* ImageTypeName(int32_t type) { return WordsOf(type).name; }

const char* ImageTypeTitle(int32_t type) { return WordsOf(type).title; }

// The comparison is exact, so "PNG" is refused; on false, type keeps its old value.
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

int32_t ImageTypeOfHead(const uint8_t* bytes, size_t count) {
  uint8_t head[ImageTypeHeadBytes] = {};
  // Short content stays padded with zeros, which match no test, so the fixed offsets below can
  // always be read.
  if (bytes != nullptr) std::memcpy(head, bytes, std::min(count, sizeof head));
  // A RIFF container of WebP: "RIFF", its size, "WEBP". Judged first, since the size's
  // bytes may hold anything (the 'J' of the JPEG test below).
  if (std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0) return ImageWebp;
  if (head[0] == 'B') return ImageBmp;
  if (head[0] == 'G') return ImageGif;
  if (head[1] == 'P') return ImagePng;
  if (head[6] == 'J') return ImageJpeg;
  // Catches JPEG data without the 'J' of a JFIF header at offset 6, such as files that open with
  // an Exif segment.
  if (head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return ImageJpeg;
  return ImageUnknown;
}

int32_t SniffFileType(ImageFile& file) {
  uint8_t head[ImageTypeHeadBytes];
  // A short read leaves the rest of head unset, so count must go along with it.
  const size_t count = file.Read(head, sizeof head);
  file.Seek(0, SeekStart);
  return ImageTypeOfHead(head, count);
}

}  // namespace zad
