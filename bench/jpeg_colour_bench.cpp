// The JPEG decoder's conversion of decoded rows from YCbCr to RGB, in place, over a
// full-HD frame of samples. Each row is first copied into the working row (as the
// library's output would land there), which is part of the time.
//
//   cmake --build build/bench --target jpeg_colour_bench && build/bench/bench/jpeg_colour_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench_frames.h"
#include "decoders/jpeg_converter.h"

namespace {

using zadbench::BenchHeight;
using zadbench::BenchPixels;
using zadbench::BenchWidth;

void BM_YCbCrRowsToRgb(benchmark::State& state) {
  const zad::RowToRgbMethod rowToRgb = zad::YCbCrRowToRgbFor(static_cast<zad::SimdLevel>(state.range(0)));
  // The photograph's bytes serve as samples: every value of each channel occurs.
  const std::vector<uint8_t>& samples = zadbench::BenchImage(zadbench::Content::Photographic);
  const size_t rowBytes = size_t{BenchWidth} * 3;
  std::vector<uint8_t> row(rowBytes);
  for (auto _ : state) {
    for (uint32_t y = 0; y < BenchHeight; ++y) {
      std::memcpy(row.data(), samples.data() + y * rowBytes, rowBytes);
      rowToRgb(row.data(), BenchWidth);
      benchmark::DoNotOptimize(row.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * BenchPixels);
}

// Argument 0: the plain method; 1: SSE2 (the plain one again where SSE2 is not built in).
BENCHMARK(BM_YCbCrRowsToRgb)
    ->Arg(static_cast<int>(zad::SimdLevel::Plain))
    ->Arg(static_cast<int>(zad::SimdLevel::Sse2))
    ->Unit(benchmark::kMillisecond);

}  // namespace
