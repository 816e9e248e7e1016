// Decodes an image the way the converter's decoders drive their libraries, and does
// nothing else: the floor against which the comparison script measures a conversion.
//
//   decode_only IMAGE
//   decode_only --rounds N IMAGE    decodes N times in this process (after one untimed
//                                   decode) and prints the median and least time in ms
//
// PNG: libpng reads the rows one at a time without transformations into one frame
// buffer. JPEG: libjpeg delivers the image's own colour space (the converter turns
// YCbCr into RGB itself) with box upsampling, no block smoothing and the accurate
// integer inverse DCT, one line per call, into one frame buffer. 24-bit BMP: the rows
// are read and reordered top row first, red first. Prints a checksum of the samples.
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <csetjmp>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "io/byte_order.h"

namespace {

uint32_t Checksum(const std::vector<uint8_t>& data) {
  uint32_t sum = 0;
  for (size_t i = 0; i < data.size(); i += 61) sum = sum * 31 + data[i];
  return sum;
}

bool DecodePng(FILE* file, std::vector<uint8_t>& frame) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const size_t stride = png_get_rowbytes(png, info);
  frame.assign(stride * height, 0);
  for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, frame.data() + y * stride, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void JpegFail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }

bool DecodeJpeg(FILE* file, std::vector<uint8_t>& frame) {
  jpeg_decompress_struct cinfo;
  JpegError error;
  cinfo.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegFail;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file);
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = cinfo.jpeg_color_space;
  cinfo.do_fancy_upsampling = FALSE;
  cinfo.do_block_smoothing = FALSE;
  cinfo.dct_method = JDCT_ISLOW;
  jpeg_calc_output_dimensions(&cinfo);
  jpeg_start_decompress(&cinfo);
  const size_t stride = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
  frame.assign(stride * cinfo.output_height, 0);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = frame.data() + stride * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

using zad::ReadLe32;

// Only what make_test_image writes: 40-byte header, 24 bits, bottom-up rows.
bool DecodeBmp(FILE* file, std::vector<uint8_t>& frame) {
  uint8_t header[54];
  if (std::fread(header, 1, sizeof header, file) != sizeof header || header[28] != 24) return false;
  const uint32_t width = ReadLe32(header + 18), height = ReadLe32(header + 22);
  if (width == 0 || height == 0 || width > 65535 || height > 65535) return false;
  const uint32_t stride = (width * 3 + 3) & ~3u;
  std::vector<uint8_t> row(stride);
  frame.assign(static_cast<size_t>(width) * height * 3, 0);
  std::fseek(file, static_cast<long>(ReadLe32(header + 10)), SEEK_SET);
  for (uint32_t y = height; y-- > 0;) {
    if (std::fread(row.data(), 1, stride, file) != stride) return false;
    uint8_t* out = frame.data() + static_cast<size_t>(y) * width * 3;
    for (uint32_t x = 0; x < width; ++x) {
      out[3 * x] = row[3 * x + 2];
      out[3 * x + 1] = row[3 * x + 1];
      out[3 * x + 2] = row[3 * x];
    }
  }
  return true;
}

// Decodes the image at path into frame; false when it cannot be opened or decoded.
bool DecodeFile(const char* path, std::vector<uint8_t>& frame) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  uint8_t signature[8] = {};
  const size_t got = std::fread(signature, 1, sizeof signature, file);
  std::rewind(file);
  bool ok = false;
  if (got == 8 && std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8) == 0) ok = DecodePng(file, frame);
  else if (got >= 2 && signature[0] == 0xFF && signature[1] == 0xD8) ok = DecodeJpeg(file, frame);
  else if (got >= 2 && signature[0] == 'B' && signature[1] == 'M') ok = DecodeBmp(file, frame);
  std::fclose(file);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 0;
  if (argc == 4 && std::strcmp(argv[1], "--rounds") == 0) {
    rounds = std::max(1, std::atoi(argv[2]));
  } else if (argc != 2) {
    std::fprintf(stderr, "usage: decode_only [--rounds N] IMAGE\n");
    return 2;
  }
  const char* path = argv[argc - 1];
  std::vector<uint8_t> frame;
  if (!DecodeFile(path, frame)) {
    std::fprintf(stderr, "decode_only: cannot decode %s\n", path);
    return 1;
  }
  if (rounds == 0) {
    std::printf("%zu bytes, checksum %08x\n", frame.size(), Checksum(frame));
    return 0;
  }
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    frame = std::vector<uint8_t>();  // every round allocates its frame, as a conversion does
    DecodeFile(path, frame);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("%-40s median %8.2f ms  least %8.2f ms\n", path, times[times.size() / 2], times.front());
  return 0;
}
