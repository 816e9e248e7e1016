#include "exports/image_dll.h"

#include <cstring>

namespace zad {

ImageDll::ImageDll() = default;

ImageDll::~ImageDll() = default;

void ImageDll::StorePath(char (&setting)[SettingPathUnits], const char* path) {
  setting[0] = 0;
  if (path == nullptr) return;
  const void* end = std::memchr(path, 0, SettingPathUnits);
  if (end == nullptr) return;  // 512 characters or more
  std::memcpy(setting, path, static_cast<const char*>(end) - path + 1);
}

void ImageDll::SetInput(const char* path, int32_t imageType) {
  StorePath(inputPath_, path);
  imageType_ = imageType;
}

void ImageDll::SetOutput(const char* path) { StorePath(outputPath_, path); }

bool ImageDll::RunConversion(int32_t outputKind, int32_t* pixels) {
  // The conversion run is not built yet: nothing is read or written.
  (void)outputKind;
  (void)pixels;
  return false;
}

}  // namespace zad
