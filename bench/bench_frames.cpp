#include "bench_frames.h"

#include <cstring>
#include <map>
#include <utility>

#include "convert/system_palette.h"

namespace zadbench {

const std::vector<uint8_t>& BenchImage(Content content, bool alpha) {
  static std::map<std::pair<Content, bool>, std::vector<uint8_t>> images;
  std::vector<uint8_t>& image = images[{content, alpha}];
  if (image.empty()) {
    image = SyntheticImage(content, BenchWidth, BenchHeight, alpha);
    // 24 bits with alpha are little-endian words: blue, green, red, alpha in memory.
    if (alpha) {
      for (size_t i = 0; i < image.size(); i += 4) std::swap(image[i], image[i + 2]);
    }
  }
  return image;
}

BenchConverter::BenchConverter() : ImageConverter(0) { SetPalette(zad::SystemPalette, zad::SystemPaletteCount, 0); }

BenchConverter::BenchConverter(Content content, bool alpha) : BenchConverter() {
  SetSourceAlpha(alpha);
  SetSourceDepth(24);
  const std::vector<uint8_t>& pixels = BenchImage(content, alpha);
  zad::BitmapFrame* frame = CreateFrame(static_cast<uint32_t>(pixels.size()));
  frame->width = BenchWidth;
  frame->height = BenchHeight;
  std::memcpy(frame->data.get(), pixels.data(), pixels.size());
  CountFrame();
}

std::unique_ptr<BenchConverter> RemappedConverter(Content content) {
  auto converter = std::make_unique<BenchConverter>(content, false);
  converter->RemapFrames();
  return converter;
}

}  // namespace zadbench
