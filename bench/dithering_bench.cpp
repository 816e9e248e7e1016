// Row conversion onto the system palette: serpentine error diffusion (DitherRow, the
// BMP, PNG, GIF and WebP path) over a full-HD frame for each kind of content and for pixels with
// alpha, and over a 4096 x 4096 photographic frame; plain nearest-colour rows
// (ConvertRow, the JPEG path); the other dither modes, the blurred error and the
// automatic choice for a budget. The diffusion benchmarks report ns_per_pixel, the
// packing of each source row included (ZADSPLASH_SIMD=plain measures the plain twins).
//
//   cmake --build build/bench --target dithering_bench && build/bench/bench/dithering_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "bench_frames.h"
#include "convert/dither_quality.h"
#include "convert/dither_search.h"

namespace {

using zadbench::BenchHeight;
using zadbench::BenchPixels;
using zadbench::BenchWidth;
using zadbench::Content;

void DitherFrame(benchmark::State& state, Content content, bool alpha, uint16_t width = BenchWidth,
                 uint16_t height = BenchHeight, zad::DitherChoice choice = zad::DitherChoice()) {
  auto parts = zadbench::ImageParts(content, alpha, width, height);
  zad::ColourMapper& mapper = parts->mapper;
  mapper.SetDither(choice);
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

// The other modes of DitherRow (SetDither) on the same frames: the nearest colour, the
// ordered dither and the run-keeping diffusion (strength 50), all plain code.
constexpr zad::DitherChoice Nearest{zad::DitherMode::None, 0};
constexpr zad::DitherChoice Ordered{zad::DitherMode::Ordered, 100};
constexpr zad::DitherChoice KeepingRuns{zad::DitherMode::Fs, 50};
void BM_DitherNoneDithering(benchmark::State& state) {
  DitherFrame(state, Content::Photographic, false, BenchWidth, BenchHeight, Nearest);
}
void BM_DitherOrderedPhotographic(benchmark::State& state) {
  DitherFrame(state, Content::Photographic, false, BenchWidth, BenchHeight, Ordered);
}
void BM_DitherOrderedAlpha(benchmark::State& state) {
  DitherFrame(state, Content::Photographic, true, BenchWidth, BenchHeight, Ordered);
}
void BM_DitherKeepingRunsPhotographic(benchmark::State& state) {
  DitherFrame(state, Content::Photographic, false, BenchWidth, BenchHeight, KeepingRuns);
}
void BM_DitherKeepingRunsGradient(benchmark::State& state) {
  DitherFrame(state, Content::Gradient, false, BenchWidth, BenchHeight, KeepingRuns);
}
void BM_DitherKeepingRunsAlpha(benchmark::State& state) {
  DitherFrame(state, Content::Photographic, true, BenchWidth, BenchHeight, KeepingRuns);
}

// The automatic choice's measure of one candidate: the blurred error of a mapped frame
// against its source (convert/dither_quality.h), in ns_per_pixel.
void BM_BlurredErrorPhotographic(benchmark::State& state) {
  auto source = zadbench::ImageParts(Content::Photographic, false);
  auto mapped = zadbench::RemappedParts(Content::Photographic);
  const uint8_t* rows = source->frames.Get(0)->data.get();
  const uint8_t* indices = mapped->frames.Get(0)->data.get();
  std::chrono::steady_clock::duration spent{};
  zad::BlurredError error;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    zad::MeasureBlurredError(source->mapper, rows, 3 * BenchWidth, indices, BenchWidth, BenchWidth, BenchHeight, error);
    benchmark::DoNotOptimize(error.squared);
    spent += std::chrono::steady_clock::now() - start;
  }
  state.SetItemsProcessed(state.iterations() * BenchPixels);
  state.counters["ns_per_pixel"] = std::chrono::duration<double, std::nano>(spent).count() /
                                   (static_cast<double>(state.iterations()) * static_cast<double>(BenchPixels));
}

// The whole automatic choice for a budget half way between the nearest colour's record
// and the full diffusion's, on a 800 x 480 photograph and on the 4096 x 4096 one: every
// mapping pass, measure and the final remap.
void AutoDither(benchmark::State& state, uint16_t width, uint16_t height) {
  const auto sizeOf = [&](const zad::DitherChoice& choice) {
    auto parts = zadbench::ImageParts(Content::Photographic, false, width, height);
    parts->mapper.SetDither(choice);
    parts->RemapFrames();
    parts->EncodeFrames(1);
    return zad::RecordHeaderBytes + parts->frames.DataSize(0);
  };
  const uint64_t budget = (sizeOf(Nearest) + sizeOf(zad::DitherChoice())) / 2;
  uint32_t passes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto parts = zadbench::ImageParts(Content::Photographic, false, width, height);
    state.ResumeTiming();
    zad::DitherOutcome outcome;
    zad::RemapWithAutoDither(parts->frames, parts->mapper, parts->encoder, budget, outcome);
    passes = outcome.passes;
  }
  state.counters["passes"] = passes;
}
void BM_AutoDither800x480(benchmark::State& state) { AutoDither(state, 800, 480); }
void BM_AutoDither4096(benchmark::State& state) { AutoDither(state, 4096, 4096); }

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
BENCHMARK(BM_DitherNoneDithering)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DitherOrderedPhotographic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DitherOrderedAlpha)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DitherKeepingRunsPhotographic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DitherKeepingRunsGradient)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DitherKeepingRunsAlpha)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurredErrorPhotographic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoDither800x480)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoDither4096)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ConvertRowsPhotographic)->Unit(benchmark::kMillisecond);

}  // namespace
