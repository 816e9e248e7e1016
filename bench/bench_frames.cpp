#include "bench_frames.h"

#include <cstring>
#include <map>
#include <tuple>
#include <utility>

#include "exports/system_palette.h"

namespace zadbench {

const std::vector<uint8_t>& BenchImage(Content content, bool alpha, uint16_t width, uint16_t height) {
  static std::map<std::tuple<Content, bool, uint16_t, uint16_t>, std::vector<uint8_t>> images;
  std::vector<uint8_t>& image = images[{content, alpha, width, height}];
  if (image.empty()) {
    image = SyntheticImage(content, width, height, alpha);
    // 24 bits with alpha are little-endian words: blue, green, red, alpha in memory.
    if (alpha) {
      for (size_t i = 0; i < image.size(); i += 4) std::swap(image[i], image[i + 2]);
    }
  }
  return image;
}

BenchConverter::BenchConverter() : ImageConverter(0) { SetPalette(zad::SystemPalette, zad::SystemPaletteCount, 0); }

BenchConverter::BenchConverter(Content content, bool alpha, uint16_t width, uint16_t height) : BenchConverter() {
  SetSourceAlpha(alpha);
  SetSourceDepth(24);
  const std::vector<uint8_t>& pixels = BenchImage(content, alpha, width, height);
  zad::BitmapFrame* frame = CreateFrame(static_cast<uint32_t>(pixels.size()));
  frame->width = width;
  frame->height = height;
  std::memcpy(frame->data.get(), pixels.data(), pixels.size());
  CountFrame();
}

std::unique_ptr<BenchConverter> RemappedConverter(Content content) {
  auto converter = std::make_unique<BenchConverter>(content, false);
  converter->RemapFrames();
  return converter;
}

}  // namespace zadbench
