// The conversion core on a full-HD photograph-like frame: the remap onto the system
// palette (error diffusion with nearest-colour matching), the run-length encoding of the
// result, and both together as a conversion run does them.
//
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DZADSPLASH_BUILD_TESTS=OFF
//   cmake --build build/bench --target conversion_bench && build/bench/bench/conversion_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "convert/system_palette.h"
#include "support/conversion_parts.h"

namespace {

using namespace zad;

constexpr uint16_t Width = 1920;
constexpr uint16_t Height = 1080;

// Smooth gradients and shading, a few hard-edged shapes and sensor-like noise: the mix
// of long runs, slow drifts and busy detail that photographs give the encoder and the
// matcher. Deterministic, so that runs can be compared.
std::vector<uint8_t> PhotographLike() {
  std::vector<uint8_t> rgb(static_cast<size_t>(Width) * Height * 3);
  uint32_t noise = 2463534242u;
  for (uint32_t y = 0; y < Height; ++y) {
    for (uint32_t x = 0; x < Width; ++x) {
      noise ^= noise << 13;
      noise ^= noise >> 17;
      noise ^= noise << 5;
      const double fx = x / 1920.0;
      const double fy = y / 1080.0;
      double r = 90 + 100 * fy + 30 * std::sin(fx * 7 + fy * 3);
      double g = 120 + 60 * std::sin(fx * 4) * std::cos(fy * 5);
      double b = 200 - 120 * fy + 25 * std::cos(fx * 11 - fy * 2);
      const double dx = x - 1300.0, dy = y - 600.0;
      if (dx * dx + dy * dy < 250.0 * 250.0) {  // a lit round object
        const double shade = 1.0 - std::sqrt(dx * dx + dy * dy) / 300.0;
        r = 230 * shade + 20;
        g = 150 * shade + 10;
        b = 40 * shade;
      }
      if (x > 200 && x < 700 && y > 650 && y < 1000) {  // a dark flat-ish block
        r = 40 + 10 * fx;
        g = 45;
        b = 50 + 10 * fy;
      }
      const int jitter = static_cast<int>(noise % 9) - 4;
      uint8_t* pixel = &rgb[(static_cast<size_t>(y) * Width + x) * 3];
      pixel[0] = static_cast<uint8_t>(std::clamp(static_cast<int>(r) + jitter, 0, 255));
      pixel[1] = static_cast<uint8_t>(std::clamp(static_cast<int>(g) + jitter, 0, 255));
      pixel[2] = static_cast<uint8_t>(std::clamp(static_cast<int>(b) + jitter, 0, 255));
    }
  }
  return rgb;
}

const std::vector<uint8_t>& Photograph() {
  static const std::vector<uint8_t> image = PhotographLike();
  return image;
}

// The conversion core's parts holding one frame, as a BMP, PNG or WebP image read leaves it:
// 24-bit rows and the system palette installed.
std::unique_ptr<zadtest::ConversionParts> PhotographParts() {
  auto parts = std::make_unique<zadtest::ConversionParts>();
  parts->mapper.SetPalette(SystemPalette, SystemPaletteCount);
  parts->mapper.SetSourceDepth(24);
  parts->AddFrame(Width, Height, Photograph());
  return parts;
}

void CountPixels(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * Width * Height); }

void Report(benchmark::State& state, uint32_t encodedSize) {
  CountPixels(state);
  state.counters["encoded_bytes"] = encodedSize;
}

void BM_RemapFrames(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto parts = PhotographParts();
    state.ResumeTiming();
    benchmark::DoNotOptimize(parts->RemapFrames());
    state.PauseTiming();
    parts.reset();
    state.ResumeTiming();
  }
  CountPixels(state);
}

void BM_EncodeFrames(benchmark::State& state) {
  uint32_t size = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto parts = PhotographParts();
    parts->RemapFrames();
    state.ResumeTiming();
    benchmark::DoNotOptimize(parts->EncodeFrames(1));
    state.PauseTiming();
    size = parts->frames.DataSize(0);
    parts.reset();
    state.ResumeTiming();
  }
  Report(state, size);
}

// What a conversion run does between reading the image and writing it out.
void BM_RemapAndEncode(benchmark::State& state) {
  uint32_t size = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto parts = PhotographParts();
    state.ResumeTiming();
    parts->RemapFrames();
    parts->EncodeFrames(1);
    state.PauseTiming();
    size = parts->frames.DataSize(0);
    parts.reset();
    state.ResumeTiming();
  }
  Report(state, size);
}

BENCHMARK(BM_RemapFrames)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_EncodeFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemapAndEncode)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
