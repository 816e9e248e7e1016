// Image files that convert, but degraded: cut short, damaged in their image data, with
// later images or frames, with alpha the converter does not use. One of each kind for
// each decoder, with the warning the library gives for it, and files of each type that
// convert cleanly. The exports' and the command line's warning tests share them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zadtest {

struct DegradedImage {
  const char* name;
  std::vector<uint8_t> bytes;
  int type;  // ImageBmp ...
  uint32_t width;
  uint32_t height;
  // An ECMAScript pattern that the whole warning matches after the path and ": "
  // (ZadSplashLastWarning); empty for a file that converts cleanly.
  std::string warning;
  // The file it was cut from, when it was: rows above the first that the warning says
  // lacks data convert alike from both, and that row does not.
  std::vector<uint8_t> whole = {};
};

std::vector<DegradedImage> DegradedImages();
// The image of that name among images (which must hold it).
const DegradedImage& Named(const std::vector<DegradedImage>& images, const std::string& name);

// text as a pattern that matches exactly it.
std::string Literally(const std::string& text);

}  // namespace zadtest
