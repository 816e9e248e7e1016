#include "exports/image_dll.h"

#include <cstring>

#include "zadsplash.h"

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
  lastDetail_[0] = 0;
  // The conversion itself is not wired to the decoders yet: nothing is read or written.
  (void)outputKind;
  (void)pixels;
  const bool knownType = imageType_ == ImageBmp || imageType_ == ImageJpeg || imageType_ == ImagePng;
  lastOutcome_ = knownType ? RunOutcome::NotRun : RunOutcome::UnknownImageType;
  return false;
}

}  // namespace zad
