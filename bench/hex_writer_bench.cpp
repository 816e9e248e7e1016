// The output writers on the encoded full-HD photograph-like frame: its Intel HEX image,
// written whole and while the data is made (in pieces of a row's encoding), and its C
// source, into an output that only counts the bytes, so that the figures are the
// writers' own.
//
//   cmake --build build/bench --target hex_writer_bench && build/bench/bench/hex_writer_bench
#include <benchmark/benchmark.h>

#include "bench_frames.h"
#include "exports/byte_output.h"
#include "exports/output_writers.h"

namespace {

using namespace zad;
using zadbench::BenchPixels;
using zadbench::Content;

class CountingOutput final : public ByteOutput {
 public:
  bool Write(const void*, size_t count) override {
    bytes += count;
    return true;
  }
  bool Rewrite(uint64_t offset, const void*, size_t count) override { return offset + count <= bytes; }
  uint64_t bytes = 0;
};

void Write(benchmark::State& state, int32_t kind) {
  auto parts = zadbench::RemappedParts(Content::Photographic);
  parts->EncodeFrames(1);
  const BitmapFrame& frame = *parts->frames.Get(0);
  const uint32_t size = parts->frames.DataSize(0);
  for (auto _ : state) {
    CountingOutput out;
    benchmark::DoNotOptimize(WriteOutput(out, kind, frame, size, BitsPerPix));
    benchmark::DoNotOptimize(out.bytes);
  }
  state.SetItemsProcessed(state.iterations() * BenchPixels);
  state.SetBytesProcessed(state.iterations() * int64_t{size});
}

void BM_WriteHex(benchmark::State& state) { Write(state, OutputHex); }
void BM_WriteSource(benchmark::State& state) { Write(state, OutputSource); }

void BM_StreamHex(benchmark::State& state) {
  auto parts = zadbench::RemappedParts(Content::Photographic);
  parts->EncodeFrames(1);
  const BitmapFrame& frame = *parts->frames.Get(0);
  const uint32_t size = parts->frames.DataSize(0);
  const uint32_t piece = size / frame.height;
  for (auto _ : state) {
    CountingOutput out;
    StreamedWriter writer(out, OutputHex);
    writer.Begin();
    for (uint32_t made = 0; made < size;) {
      made = made + piece < size ? made + piece : size;
      writer.Data(frame.data.get(), made);
    }
    benchmark::DoNotOptimize(writer.Finish(frame, size, BitsPerPix));
  }
  state.SetItemsProcessed(state.iterations() * BenchPixels);
  state.SetBytesProcessed(state.iterations() * int64_t{size});
}

BENCHMARK(BM_WriteHex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamHex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSource)->Unit(benchmark::kMillisecond);

}  // namespace
