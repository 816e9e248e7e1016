#include "bench_frames.h"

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

std::unique_ptr<BenchParts> SystemPaletteParts() {
  auto parts = std::make_unique<BenchParts>();
  parts->mapper.SetPalette(zad::SystemPalette, zad::SystemPaletteCount);
  return parts;
}

std::unique_ptr<BenchParts> ImageParts(Content content, bool alpha) {
  auto parts = SystemPaletteParts();
  parts->mapper.SetSourceAlpha(alpha);
  parts->mapper.SetSourceDepth(24);
  parts->AddFrame(BenchWidth, BenchHeight, BenchImage(content, alpha));
  return parts;
}

std::unique_ptr<BenchParts> RemappedParts(Content content) {
  auto parts = ImageParts(content, false);
  parts->RemapFrames();
  return parts;
}

}  // namespace zadbench
