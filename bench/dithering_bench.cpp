// Row conversion onto the system palette over a full-HD frame: serpentine error
// diffusion (DitherRow, the BMP and PNG path) for each kind of content and for pixels
// with alpha, and plain nearest-colour rows (ConvertRow, the JPEG path).
//
//   cmake --build build/bench --target dithering_bench && build/bench/bench/dithering_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_frames.h"

namespace {

using zadbench::BenchHeight;
using zadbench::BenchPixels;
using zadbench::BenchWidth;
using zadbench::Content;

void DitherFrame(benchmark::State& state, Content content, bool alpha) {
  auto parts = zadbench::ImageParts(content, alpha);
  zad::ColourMapper& mapper = parts->mapper;
  const uint8_t* source = parts->frames.Get(0)->data.get();
  const size_t sourceRow = size_t{BenchWidth} * (alpha ? 4 : 3);
  std::vector<uint8_t> target(static_cast<size_t>(BenchPixels));
  for (auto _ : state) {
    mapper.AllocDitherRows(BenchWidth);
    for (uint32_t y = 0; y < BenchHeight; ++y) {
      mapper.DitherRow(BenchWidth, source + y * sourceRow, target.data() + size_t{y} * BenchWidth);
    }
    mapper.FreeDitherRows();
    benchmark::DoNotOptimize(target.data());
  }
  state.SetItemsProcessed(state.iterations() * BenchPixels);
}

void BM_DitherPhotographic(benchmark::State& state) { DitherFrame(state, Content::Photographic, false); }
void BM_DitherGradient(benchmark::State& state) { DitherFrame(state, Content::Gradient, false); }
void BM_DitherLineArt(benchmark::State& state) { DitherFrame(state, Content::LineArt, false); }
// 24 bits with alpha: every pixel passes the transparency decision.
void BM_DitherPhotographicAlpha(benchmark::State& state) { DitherFrame(state, Content::Photographic, true); }

void BM_ConvertRowsPhotographic(benchmark::State& state) {
  auto parts = zadbench::ImageParts(Content::Photographic, false);
  const uint8_t* source = parts->frames.Get(0)->data.get();
  std::vector<uint8_t> target(static_cast<size_t>(BenchPixels));
  for (auto _ : state) {
    for (uint32_t y = 0; y < BenchHeight; ++y) {
      parts->mapper.ConvertRow(source + size_t{y} * BenchWidth * 3, target.data() + size_t{y} * BenchWidth, BenchWidth);
    }
    benchmark::DoNotOptimize(target.data());
  }
  state.SetItemsProcessed(state.iterations() * BenchPixels);
}

BENCHMARK(BM_DitherPhotographic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DitherGradient)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DitherLineArt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DitherPhotographicAlpha)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertRowsPhotographic)->Unit(benchmark::kMillisecond);

}  // namespace
