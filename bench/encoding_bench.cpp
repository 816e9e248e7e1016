// Run-length encoding of a full-HD frame of system palette indices, as EncodeFrames
// walks it: every row measured, then every row encoded. The frame is the remap of each
// kind of content, so the mix of runs and literals is what a conversion meets.
//
//   cmake --build build/bench --target encoding_bench && build/bench/bench/encoding_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_frames.h"

namespace {

using zadbench::BenchHeight;
using zadbench::BenchPixels;
using zadbench::BenchWidth;
using zadbench::Content;

void EncodeRows(benchmark::State& state, Content content) {
  auto parts = zadbench::RemappedParts(content);
  const uint8_t* rows = parts->frames.Get(0)->data.get();
  std::vector<uint8_t> encoded(static_cast<size_t>(BenchPixels) * 2);
  uint64_t total = 0;
  for (auto _ : state) {
    total = 0;
    for (uint32_t y = 0; y < BenchHeight; ++y) total += parts->EncodeRow(nullptr, rows + size_t{y} * BenchWidth, BenchWidth);
    uint64_t position = 0;
    for (uint32_t y = 0; y < BenchHeight; ++y) {
      position += parts->EncodeRow(encoded.data() + position, rows + size_t{y} * BenchWidth, BenchWidth);
    }
    benchmark::DoNotOptimize(encoded.data());
  }
  state.SetItemsProcessed(state.iterations() * BenchPixels);
  state.counters["encoded_bytes"] = static_cast<double>(total);
}

void BM_EncodePhotographic(benchmark::State& state) { EncodeRows(state, Content::Photographic); }
void BM_EncodeGradient(benchmark::State& state) { EncodeRows(state, Content::Gradient); }
void BM_EncodeLineArt(benchmark::State& state) { EncodeRows(state, Content::LineArt); }

BENCHMARK(BM_EncodePhotographic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeGradient)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeLineArt)->Unit(benchmark::kMillisecond);

}  // namespace
