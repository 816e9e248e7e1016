/*
 * Reads an 8-bit, non-interlaced palette PNG through libpng and refuses other forms.
 * ReadPalettePng owns the file handle and ReadRows the libpng structures, which it destroys on
 * each way out, an error jump included.
 */
#include "support/palette_png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace zadtest {
namespace {

void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// Plain data only: libpng errors leave by longjmp.
bool ReadRows(std::FILE* file, PalettePng& image) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // libpng errors come back here through OnError. png and info are assigned before setjmp and not
  // after it, so their values are still defined for the clean-up.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8 ||
      png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  image.width = png_get_image_width(png, info);
  image.height = png_get_image_height(png, info);
  png_colorp colours = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &colours, &count) != 0) {
    for (int i = 0; i < count; ++i) image.palette.insert(image.palette.end(), {colours[i].red, colours[i].green, colours[i].blue});
  }
  png_bytep alpha = nullptr;
  int alphaCount = 0;
  if (png_get_tRNS(png, info, &alpha, &alphaCount, nullptr) != 0) image.alpha.assign(alpha, alpha + alphaCount);
  image.indices.resize(static_cast<size_t>(image.width) * image.height);
  // At 8 bits an index takes one byte, so row y starts at y * width: for width 5, row 2 starts at
  // byte 10.
  for (uint32_t y = 0; y < image.height; ++y) png_read_row(png, image.indices.data() + static_cast<size_t>(y) * image.width, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

PalettePng ReadPalettePng(const std::string& path) {
  PalettePng image;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return image;
  // After a failure image may already hold a size, a palette or some rows; only valid tells
  // whether they count.
  image.valid = ReadRows(file, image);
  std::fclose(file);
  return image;
}

}  // namespace zadtest
