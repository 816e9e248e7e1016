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
  // The photograph's bytes serve as samples: every value of each channel occurs.
  const std::vector<uint8_t>& samples = zadbench::BenchImage(zadbench::Content::Photographic);
  const size_t rowBytes = size_t{BenchWidth} * 3;
  std::vector<uint8_t> row(rowBytes);
  for (auto _ : state) {
    for (uint32_t y = 0; y < BenchHeight; ++y) {
      std::memcpy(row.data(), samples.data() + y * rowBytes, rowBytes);
      zad::YCbCrRowToRgb(row.data(), BenchWidth);
      benchmark::DoNotOptimize(row.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * BenchPixels);
}

BENCHMARK(BM_YCbCrRowsToRgb)->Unit(benchmark::kMillisecond);

}  // namespace
