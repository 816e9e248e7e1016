// Nearest-colour matching onto the system palette for every pixel of a full-HD
// photograph-like image: the linear search that defines the answer, the grid that
// MatchColour uses, and the cost of building the grid when a palette is installed.
//
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DZADSPLASH_BUILD_TESTS=OFF
//   cmake --build build/bench --target matching_bench && build/bench/bench/matching_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "convert/image_converter.h"
#include "convert/nearest_colour_grid.h"
#include "convert/palette_matching.h"
#include "exports/system_palette.h"
#include "synthetic_image.h"

namespace {

using namespace zad;

constexpr uint32_t Width = 1920;
constexpr uint32_t Height = 1080;

const std::vector<uint8_t>& Photograph() {
  static const std::vector<uint8_t> image =
      zadbench::SyntheticImage(zadbench::Content::Photographic, Width, Height);
  return image;
}

class BenchConverter : public ImageConverter {
 public:
  BenchConverter() : ImageConverter(0) {}
  bool ReadInfo(ImageFile&, ImageInfo*) override { return false; }
  bool ReadImage(ImageFile&, int32_t) override { return false; }
};

void CountPixels(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * Width * Height); }

void BM_MatchLinear(benchmark::State& state) {
  const std::vector<uint8_t>& rgb = Photograph();
  for (auto _ : state) {
    uint32_t sum = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) {
      sum += NearestPaletteIndex(SystemPalette, SystemPaletteCount, rgb[i], rgb[i + 1], rgb[i + 2]);
    }
    benchmark::DoNotOptimize(sum);
  }
  CountPixels(state);
}

void BM_MatchGrid(benchmark::State& state) {
  const std::vector<uint8_t>& rgb = Photograph();
  NearestColourGrid grid;
  grid.Build(SystemPalette, SystemPaletteCount);
  for (auto _ : state) {
    uint32_t sum = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) sum += grid.Nearest(rgb[i], rgb[i + 1], rgb[i + 2]);
    benchmark::DoNotOptimize(sum);
  }
  CountPixels(state);
  state.counters["grid_bytes"] = static_cast<double>(grid.MemoryBytes());
  state.counters["candidates"] = static_cast<double>(grid.StoredCandidates());
}

// Through the converter, as the pixel writers call it.
void BM_MatchColour(benchmark::State& state) {
  const std::vector<uint8_t>& rgb = Photograph();
  BenchConverter converter;
  converter.SetPalette(SystemPalette, SystemPaletteCount, 0);
  ColourRecord colour;
  for (auto _ : state) {
    uint32_t sum = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) {
      colour.red = rgb[i];
      colour.green = rgb[i + 1];
      colour.blue = rgb[i + 2];
      sum += converter.MatchColour(colour);
    }
    benchmark::DoNotOptimize(sum);
  }
  CountPixels(state);
}

void BM_BuildGrid(benchmark::State& state) {
  NearestColourGrid grid;
  for (auto _ : state) {
    grid.Build(SystemPalette, SystemPaletteCount);
    benchmark::DoNotOptimize(grid.Empty());
  }
}

BENCHMARK(BM_MatchLinear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchColour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildGrid)->Unit(benchmark::kMicrosecond);

}  // namespace
