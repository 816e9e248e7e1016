// Writes one deterministic test image for the comparison script:
//
//   make_test_image CONTENT WIDTH HEIGHT FORMAT OUTPUT
//   make_test_image palette OUTPUT
//
// CONTENT is photographic, gradient or lineart; FORMAT one of png-rgb, png-rgba, bmp24,
// jpeg-baseline, jpeg-progressive. PNGs use zlib's default level and libpng's default
// filters; JPEGs are quality 90 with 4:2:0 chroma, as cameras and editors write them.
// The second form writes the system palette as a 248 x 1 RGB PNG, the map that other
// tools remap onto.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "io/byte_order.h"

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "exports/system_palette.h"
#include "synthetic_image.h"

namespace {

using zadbench::Content;

bool WritePng(const char* path, const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height, bool alpha) {
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const size_t stride = static_cast<size_t>(width) * (alpha ? 4 : 3);
  for (uint32_t y = 0; y < height; ++y) png_write_row(png, pixels.data() + y * stride);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

using zad::AppendLe16;
using zad::AppendLe32;

// A bottom-up 24-bit BMP with a 40-byte header, rows padded to 4 bytes.
bool WriteBmp(const char* path, const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height) {
  const uint32_t stride = (width * 3 + 3) & ~3u;
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  AppendLe32(out, 54 + stride * height);
  AppendLe32(out, 0);
  AppendLe32(out, 54);
  AppendLe32(out, 40);
  AppendLe32(out, width);
  AppendLe32(out, height);
  AppendLe16(out, 1);
  AppendLe16(out, 24);
  for (int i = 0; i < 6; ++i) AppendLe32(out, i == 2 ? 2835 : i == 3 ? 2835 : 0);
  std::vector<uint8_t> row(stride, 0);
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  for (uint32_t y = height; ok && y-- > 0;) {
    const uint8_t* p = rgb.data() + static_cast<size_t>(y) * width * 3;
    for (uint32_t x = 0; x < width; ++x) {
      row[3 * x] = p[3 * x + 2];
      row[3 * x + 1] = p[3 * x + 1];
      row[3 * x + 2] = p[3 * x];
    }
    ok = std::fwrite(row.data(), 1, stride, file) == stride;
  }
  return std::fclose(file) == 0 && ok;
}

bool WriteJpeg(const char* path, const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height, bool progressive) {
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);  // errors end the program: a generator may stop
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(rgb.data()) + static_cast<size_t>(cinfo.next_scanline) * width * 3;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "palette") {
    const std::vector<uint8_t> entries(zad::SystemPalette, zad::SystemPalette + 3 * zad::SystemPaletteCount);
    if (WritePng(argv[2], entries, zad::SystemPaletteCount, 1, false)) return 0;
    std::fprintf(stderr, "make_test_image: cannot write %s\n", argv[2]);
    return 1;
  }
  Content content;
  if (argc != 6 || !zadbench::ParseContent(argv[1], content)) {
    std::fprintf(stderr,
                 "usage: make_test_image photographic|gradient|lineart WIDTH HEIGHT "
                 "png-rgb|png-rgba|bmp24|jpeg-baseline|jpeg-progressive OUTPUT\n"
                 "       make_test_image palette OUTPUT\n");
    return 2;
  }
  const long width = std::strtol(argv[2], nullptr, 10);
  const long height = std::strtol(argv[3], nullptr, 10);
  if (width < 1 || height < 1 || width > 16384 || height > 16384) {
    std::fprintf(stderr, "make_test_image: sizes from 1 to 16384\n");
    return 2;
  }
  const std::string format = argv[4];
  const char* output = argv[5];
  const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  bool ok = false;
  if (format == "png-rgb" || format == "png-rgba") {
    const bool alpha = format == "png-rgba";
    ok = WritePng(output, zadbench::SyntheticImage(content, w, h, alpha), w, h, alpha);
  } else if (format == "bmp24") {
    ok = WriteBmp(output, zadbench::SyntheticImage(content, w, h), w, h);
  } else if (format == "jpeg-baseline" || format == "jpeg-progressive") {
    ok = WriteJpeg(output, zadbench::SyntheticImage(content, w, h), w, h, format == "jpeg-progressive");
  } else {
    std::fprintf(stderr, "make_test_image: unknown format %s\n", format.c_str());
    return 2;
  }
  if (!ok) std::fprintf(stderr, "make_test_image: cannot write %s\n", output);
  return ok ? 0 : 1;
}
