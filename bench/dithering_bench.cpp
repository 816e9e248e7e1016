// Row conversion onto the system palette: serpentine error diffusion (DitherRow, the
// BMP, PNG, GIF and WebP path) over a full-HD frame for each kind of content and for pixels with
// alpha, and over a 4096 x 4096 photographic frame; plain nearest-colour rows
// (ConvertRow, the JPEG path). The diffusion benchmarks report ns_per_pixel, the packing
// of each source row included (ZADSPLASH_SIMD=plain measures the plain twins).
//
//   cmake --build build/bench --target dithering_bench && build/bench/bench/dithering_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "bench_frames.h"

namespace {

using zadbench::BenchHeight;
using zadbench::BenchPixels;
using zadbench::BenchWidth;
using zadbench::Content;

void DitherFrame(benchmark::State& state, Content content, bool alpha, uint16_t width = BenchWidth,
                 uint16_t height = BenchHeight) {
  auto parts = zadbench::ImageParts(content, alpha, width, height);
  zad::ColourMapper& mapper = parts->mapper;
  const uint8_t* source = parts->frames.Get(0)->data.get();
  const size_t sourceRow = size_t{width} * (alpha ? 4 : 3);
  const int64_t pixels = int64_t{width} * height;
  // Written once beforehand, so that no page of it is first touched while timed.
  std::vector<uint8_t> target(static_cast<size_t>(pixels), 1);
  std::chrono::steady_clock::duration spent{};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    mapper.AllocDitherRows(width);
    for (uint32_t y = 0; y < height; ++y) {
      mapper.DitherRow(width, source + y * sourceRow, target.data() + size_t{y} * width);
    }
    mapper.FreeDitherRows();
    benchmark::DoNotOptimize(target.data());
    spent += std::chrono::steady_clock::now() - start;
  }
  state.SetItemsProcessed(state.iterations() * pixels);
  state.counters["ns_per_pixel"] = std::chrono::duration<double, std::nano>(spent).count() /
                                   (static_cast<double>(state.iterations()) * static_cast<double>(pixels));
}

void BM_DitherPhotographic(benchmark::State& state) { DitherFrame(state, Content::Photographic, false); }
void BM_DitherGradient(benchmark::State& state) { DitherFrame(state, Content::Gradient, false); }
void BM_DitherLineArt(benchmark::State& state) { DitherFrame(state, Content::LineArt, false); }
// 24 bits with alpha: every pixel passes the transparency decision.
void BM_DitherPhotographicAlpha(benchmark::State& state) { DitherFrame(state, Content::Photographic, true); }
// The largest size of the comparison (bench/compare.sh), where the diffusion's thread
// sets the pace of a BMP, PNG, GIF or WebP conversion.
void BM_DitherPhotographic4096(benchmark::State& state) { DitherFrame(state, Content::Photographic, false, 4096, 4096); }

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
BENCHMARK(BM_DitherPhotographic4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertRowsPhotographic)->Unit(benchmark::kMillisecond);

}  // namespace
