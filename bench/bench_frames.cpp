/*
 * Builds the benchmarks' inputs in layers: parts with only the palette, then with one cached
 * synthetic frame, then with that frame remapped.
 */
#include "bench_frames.h"

#include <map>
#include <tuple>
#include <utility>

#include "convert/system_palette.h"

namespace zadbench {

// The returned reference stays valid while later calls add other images, because std::map does not
// move its elements.
const std::vector<uint8_t>& BenchImage(Content content, bool alpha, uint16_t width, uint16_t height) {
  static std::map<std::tuple<Content, bool, uint16_t, uint16_t>, std::vector<uint8_t>> images;
  // A new key inserts an empty vector, which marks the image as not made yet.
  std::vector<uint8_t>& image = images[{content, alpha, width, height}];
  if (image.empty()) {
    image = SyntheticImage(content, width, height, alpha);
    // 24 bits with alpha are little-endian words: blue, green, red, alpha in memory.
    if (alpha) {
      // Swapped only when the image is made, since a second pass would undo it: 10, 20, 30, 255
      // becomes 30, 20, 10, 255.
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

std::unique_ptr<BenchParts> ImageParts(Content content, bool alpha, uint16_t width, uint16_t height) {
  auto parts = SystemPaletteParts();
  parts->mapper.SetSourceAlpha(alpha);
  parts->mapper.SetSourceDepth(24);
  parts->AddFrame(width, height, BenchImage(content, alpha, width, height));
  return parts;
}

std::unique_ptr<BenchParts> RemappedParts(Content content) {
  auto parts = ImageParts(content, false);
  parts->RemapFrames();
  return parts;
}

}  // namespace zadbench
