// Peak heap of one conversion run through the exports, for large images of each type.
// Every allocation of the process (the library, libpng, zlib and the JPEG library alike)
// goes through the malloc family defined here, which counts the bytes in use and their
// peak. The host's pixel array is mapped outside the heap, so the figures are the
// library's alone.
//   peak_heap [side...]   (default: 1024 4096; each image is side × side pixels)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/bmp_writer.h"
#include "support/jpeg_writer.h"
#include "support/png_writer.h"
#include "support/temp_dir.h"
#include "support/webp_writer.h"
#include "zadsplash.h"

extern "C" {
// glibc's own allocator entry points. The replacements below must forward to these, because
// calling malloc from inside malloc would recurse without end.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

size_t inUse = 0;
size_t peak = 0;

// Counts the usable size of the block rather than the size requested, so that Losing, which knows
// only the pointer, later subtracts the same figure. A failed allocation (null) leaves both
// counters alone.
void Gained(void* block) {
  if (block == nullptr) return;
  inUse += malloc_usable_size(block);
  if (inUse > peak) peak = inUse;
}

// Reads the size from the block itself, so it has to run before the block is released. Null is
// accepted because free(nullptr) is legal.
void Losing(void* block) {
  if (block != nullptr) inUse -= malloc_usable_size(block);
}

}  // namespace

extern "C" {
void* malloc(size_t size) {
  void* block = __libc_malloc(size);
  Gained(block);
  return block;
}
void* calloc(size_t count, size_t size) {
  void* block = __libc_calloc(count, size);
  Gained(block);
  return block;
}
void* realloc(void* block, size_t size) {
  // The old size is taken first, since the block may no longer exist once realloc returns.
  const size_t before = block != nullptr ? malloc_usable_size(block) : 0;
  void* moved = __libc_realloc(block, size);
  // Null for a non-zero size means failure: the old block is still allocated and stays counted.
  // With size 0, glibc frees the block and returns null, so its bytes are taken off. Growing from
  // 1000 to 3000 usable bytes subtracts 1000 and then adds 3000, so the two blocks are never
  // counted together.
  if (moved != nullptr || size == 0) {
    inUse -= before;
    Gained(moved);
  }
  return moved;
}
void free(void* block) {
  Losing(block);
  __libc_free(block);
}
void* memalign(size_t alignment, size_t size) {
  void* block = __libc_memalign(alignment, size);
  Gained(block);
  return block;
}
// Goes through memalign above, which does the counting, so the block is counted once.
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
int posix_memalign(void** result, size_t alignment, size_t size) {
  *result = memalign(alignment, size);
  return *result != nullptr ? 0 : 12;  // ENOMEM
}
}

namespace {

// One kind of test file: make returns the encoded bytes for a given side, and imageType is the
// code handed to ZadSplashInput along with the path.
struct Sample {
  std::string name;
  std::function<std::vector<uint8_t>(int side)> make;
  const char* extension;
  int imageType;
};

// A smooth picture with some fine detail, so that neither the encoder nor the
// compressors see a degenerate image.
uint8_t Pattern(int x, int y, int channel) {
  // The sum wraps at 256. For x = 100, y = 50, channel 0 it is 100 + 150 + (5000 >> 5 = 156) =
  // 406, which gives 150.
  return static_cast<uint8_t>((x * (channel + 1) + y * (3 - channel) + ((x * y) >> 5)) & 0xFF);
}

std::vector<uint8_t> Bmp(int side, uint16_t bits) {
  zadtest::BmpSpec spec;
  spec.width = side;
  spec.height = side;
  spec.bitCount = bits;
  if (bits == 8) {
    // The rows of an 8-bit image hold arbitrary byte values, so all 256 table entries must exist.
    for (int i = 0; i < 256; ++i) spec.table.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
  }
  const size_t rowBytes = zadtest::BmpRowBytes(side, bits);
  for (int y = 0; y < side; ++y) {
    std::vector<uint8_t> row(rowBytes);
    // Here x is the byte offset in the row, not the pixel, so the same loop yields palette indices
    // at 8 bits and channel values at 24.
    for (size_t i = 0; i < rowBytes; ++i) row[i] = Pattern(static_cast<int>(i), y, static_cast<int>(i % 3));
    spec.rows.push_back(std::move(row));
  }
  return zadtest::BuildBmp(spec);
}

std::vector<uint8_t> Png(int side, int colourType, int depth, bool interlaced) {
  zadtest::PngImage image;
  image.width = side;
  image.height = side;
  image.colourType = colourType;
  image.bitDepth = depth;
  image.interlaced = interlaced;
  const int channels = zadtest::PngChannels(colourType);
  image.samples.resize(size_t(side) * side * channels);
  size_t i = 0;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      for (int c = 0; c < channels; ++c) {
        // The fourth channel of an RGBA image wraps round to the pattern of channel 0.
        const uint16_t value = Pattern(x, y, c % 3);
        // Multiplying by 257 repeats the byte in both halves of the sample, so 255 becomes 65535
        // and 150 (0x96) becomes 38550 (0x9696).
        image.samples[i++] = depth == 16 ? static_cast<uint16_t>(value * 257) : value;
      }
    }
  }
  return zadtest::EncodePng(image);
}

std::vector<uint8_t> Jpeg(int side, bool progressive) {
  std::vector<uint8_t> samples(size_t(side) * side * 3);
  size_t i = 0;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      for (int c = 0; c < 3; ++c) samples[i++] = Pattern(x, y, c);
    }
  }
  zadtest::JpegOptions options;
  // Luma sampled twice as densely as chroma in both directions makes this 4:2:0.
  options.lumaH = 2;
  options.lumaV = 2;
  options.progressive = progressive;
  return zadtest::WriteJpeg(side, side, samples, options);
}

std::vector<uint8_t> Webp(int side, zadtest::WebpCoding coding, bool alpha) {
  zadtest::WebpStill still;
  still.picture.width = still.picture.height = static_cast<uint32_t>(side);
  still.picture.rgba.resize(size_t(side) * side * 4);
  size_t i = 0;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      for (int c = 0; c < 3; ++c) still.picture.rgba[i++] = Pattern(x, y, c);
      // Alpha is a diagonal ramp that wraps at 256. It is filled in for every picture, while
      // still.alpha carries the caller's choice.
      still.picture.rgba[i++] = static_cast<uint8_t>(x + y);
    }
  }
  still.coding = coding;
  still.alpha = alpha;
  return zadtest::EncodeWebp(still);
}

const Sample Samples[] = {
    {"BMP 24-bit", [](int side) { return Bmp(side, 24); }, ".bmp", ImageBmp},
    {"BMP 8-bit", [](int side) { return Bmp(side, 8); }, ".bmp", ImageBmp},
    {"PNG RGB 8", [](int side) { return Png(side, zadtest::PngTypeRgb, 8, false); }, ".png", ImagePng},
    {"PNG RGBA 16 Adam7", [](int side) { return Png(side, zadtest::PngTypeRgba, 16, true); }, ".png", ImagePng},
    {"JPEG 4:2:0 baseline", [](int side) { return Jpeg(side, false); }, ".jpg", ImageJpeg},
    {"JPEG 4:2:0 progressive", [](int side) { return Jpeg(side, true); }, ".jpg", ImageJpeg},
    {"WebP lossy", [](int side) { return Webp(side, zadtest::WebpCoding::Lossy, false); }, ".webp", ImageWebp},
    {"WebP lossless RGBA", [](int side) { return Webp(side, zadtest::WebpCoding::Lossless, true); }, ".webp",
     ImageWebp},
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sides;
  for (int i = 1; i < argc; ++i) sides.push_back(std::atoi(argv[i]));
  if (sides.empty()) sides = {1024, 4096};

  zadtest::TempDir dir;
  // The JPEG decoder's store files go to the current directory.
  if (chdir(dir.Path().c_str()) != 0) return 1;
  std::printf("%-24s %12s %14s %14s %10s %8s\n", "image", "pixels", "file bytes", "peak heap", "per pixel", "seconds");
  for (const int side : sides) {
    for (const Sample& sample : Samples) {
      const std::string input = dir.File("input" + std::string(sample.extension));
      const std::string output = dir.File("output.bin");
      // This buffer stays alive during the conversion, but it is already part of base and so drops
      // out of the result.
      const std::vector<uint8_t> bytes = sample.make(side);
      zadtest::WriteFileBytes(input, bytes);
      const size_t pixels = size_t(side) * side;
      // One int per pixel, 4 MiB at side 1024, taken straight from the kernel so that the counting
      // malloc never sees it.
      void* array = mmap(nullptr, pixels * sizeof(int), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (array == MAP_FAILED) return 1;

      // ConvertImage takes no paths, so both must be set beforehand.
      ZadSplashInput(input.c_str(), sample.imageType);
      ZadSplashOutput(output.c_str());
      // Restarting the peak at the current level discards the higher peak left by building the
      // test file. From here peak cannot fall below base, so the subtraction further down cannot
      // wrap.
      const size_t base = inUse;
      peak = inUse;
      const auto start = std::chrono::steady_clock::now();
      const bool converted = ConvertImage(OutputBinary, static_cast<int*>(array)) != 0;
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const size_t used = peak - base;
      // Unmapped before the result is tested, so the failure path releases it too.
      munmap(array, pixels * sizeof(int));
      if (!converted) {
        std::printf("%-24s conversion failed\n", sample.name.c_str());
        return 1;
      }
      std::printf("%-24s %12zu %14zu %14zu %10.2f %8.2f\n", sample.name.c_str(), pixels, bytes.size(), used,
                  double(used) / double(pixels), seconds);
    }
  }
  return 0;
}
