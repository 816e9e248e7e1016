// Nearest-colour matching onto the system palette for every pixel of a full-HD
// photograph-like image: the linear search that defines the answer, the grid that
// MatchColour uses (alone and through the colour mapper), and building the grid.
//
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DZADSPLASH_BUILD_TESTS=OFF
//   cmake --build build/bench --target matching_bench && build/bench/bench/matching_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_frames.h"
#include "convert/nearest_colour_grid.h"
#include "convert/palette_matching.h"
#include "convert/system_palette.h"

namespace {

using namespace zad;
using zadbench::BenchImage;
using zadbench::BenchPixels;
using zadbench::Content;

const std::vector<uint8_t>& Photograph() { return BenchImage(Content::Photographic); }

void BM_MatchLinear(benchmark::State& state) {
  const std::vector<uint8_t>& rgb = Photograph();
  for (auto _ : state) {
    uint32_t sum = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) {
      sum += NearestPaletteIndex(SystemPalette, SystemPaletteCount, rgb[i], rgb[i + 1], rgb[i + 2]);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * BenchPixels);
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
  state.SetItemsProcessed(state.iterations() * BenchPixels);
  state.counters["grid_bytes"] = static_cast<double>(grid.MemoryBytes());
}

// As the pixel writers call it: the range test, the grid, the recorded colour.
void BM_MatchColour(benchmark::State& state) {
  const std::vector<uint8_t>& rgb = Photograph();
  auto parts = zadbench::SystemPaletteParts();
  zad::ColourMapper& mapper = parts->mapper;
  mapper.AllocDitherRows(1);  // matches record their colour, as while dithering
  ColourRecord colour;
  for (auto _ : state) {
    uint32_t sum = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) {
      colour.red = rgb[i];
      colour.green = rgb[i + 1];
      colour.blue = rgb[i + 2];
      sum += mapper.MatchColour(colour);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * BenchPixels);
}

// Paid once per conversion, at the first match.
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
