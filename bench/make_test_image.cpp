// Writes one deterministic test image for the comparison script:
//
//   make_test_image CONTENT WIDTH HEIGHT FORMAT OUTPUT
//   make_test_image palette OUTPUT
//
// CONTENT is photographic, gradient or lineart; FORMAT one of png-rgb, png-rgba, bmp24,
// jpeg-baseline, jpeg-progressive. PNGs use zlib's default level and libpng's default
// filters; JPEGs are quality 90 with 4:2:0 chroma, as cameras and editors write them.
// The files are written by the tests' fixture writers.
// The second form writes the system palette as a 248 x 1 RGB PNG, the map that other
// tools remap onto.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "convert/system_palette.h"
#include "support/bmp_writer.h"
#include "support/jpeg_writer.h"
#include "support/png_writer.h"
#include "support/temp_dir.h"
#include "synthetic_image.h"

namespace {

using zadbench::Content;

// JPEGs as cameras and editors write them.
constexpr int JpegQuality = 90;

std::vector<uint8_t> EncodeRgbPng(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height, bool alpha) {
  zadtest::PngImage image;
  image.width = width;
  image.height = height;
  image.colourType = alpha ? zadtest::PngTypeRgba : zadtest::PngTypeRgb;
  image.samples.assign(pixels.begin(), pixels.end());
  return zadtest::EncodePng(image);
}

// 4:2:0 chroma, Huffman coded.
std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height, bool progressive) {
  zadtest::JpegOptions options;
  options.lumaH = 2;
  options.lumaV = 2;
  options.progressive = progressive;
  options.quality = JpegQuality;
  return zadtest::WriteJpeg(static_cast<int>(width), static_cast<int>(height), rgb, options);
}

bool Save(const char* path, const std::vector<uint8_t>& bytes) {
  try {
    zadtest::WriteFileBytes(path, bytes);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "palette") {
    const std::vector<uint8_t> entries(zad::SystemPalette, zad::SystemPalette + 3 * zad::SystemPaletteCount);
    if (Save(argv[2], EncodeRgbPng(entries, zad::SystemPaletteCount, 1, false))) return 0;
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
  const std::string format = argv[4];
  // A JPEG may be as large as the format allows (a camera's photograph beyond the
  // library's 2^28 pixels, which the preparation reduces while it decodes).
  const long largest = format.compare(0, 4, "jpeg") == 0 ? 65500 : 16384;
  if (width < 1 || height < 1 || width > largest || height > largest) {
    std::fprintf(stderr, "make_test_image: sizes from 1 to %ld\n", largest);
    return 2;
  }
  const char* output = argv[5];
  const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  bool ok = false;
  if (format == "png-rgb" || format == "png-rgba") {
    const bool alpha = format == "png-rgba";
    ok = Save(output, EncodeRgbPng(zadbench::SyntheticImage(content, w, h, alpha), w, h, alpha));
  } else if (format == "bmp24") {
    // Bottom-up, with a 40-byte header.
    const zadtest::BmpSpec spec =
        zadtest::Bmp24Spec(static_cast<int32_t>(w), static_cast<int32_t>(h), zadbench::SyntheticImage(content, w, h));
    ok = Save(output, zadtest::BuildBmp(spec));
  } else if (format == "jpeg-baseline" || format == "jpeg-progressive") {
    ok = Save(output, EncodeJpeg(zadbench::SyntheticImage(content, w, h), w, h, format == "jpeg-progressive"));
  } else {
    std::fprintf(stderr, "make_test_image: unknown format %s\n", format.c_str());
    return 2;
  }
  if (!ok) std::fprintf(stderr, "make_test_image: cannot write %s\n", output);
  return ok ? 0 : 1;
}
