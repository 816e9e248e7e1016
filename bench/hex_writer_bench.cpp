// The output writers on the encoded full-HD photograph-like frame: its Intel HEX image
// (the table of records built, then written as text) and its C source, into the null
// device so that the figures are the writers' own.
//
//   cmake --build build/bench --target hex_writer_bench && build/bench/bench/hex_writer_bench
#include <benchmark/benchmark.h>

#include "bench_frames.h"
#include "exports/output_stream.h"
#include "exports/output_writers.h"

namespace {

using namespace zad;
using zadbench::BenchPixels;
using zadbench::Content;

void Write(benchmark::State& state, int32_t kind) {
  auto parts = zadbench::RemappedParts(Content::Photographic);
  parts->EncodeFrames(1);
  const BitmapFrame& frame = *parts->frames.Get(0);
  const uint32_t size = parts->frames.DataSize(0);
  OutputStream out;
  for (auto _ : state) {
    if (!out.Open("/dev/null", kind == OutputSource ? OutputStream::AppendText : OutputStream::ReplaceBinary)) {
      state.SkipWithError("cannot open the null device");
      break;
    }
    benchmark::DoNotOptimize(WriteOutput(out, kind, frame, size, BitsPerPix));
    out.Close();
  }
  state.SetItemsProcessed(state.iterations() * BenchPixels);
  state.SetBytesProcessed(state.iterations() * int64_t{size});
}

void BM_WriteHex(benchmark::State& state) { Write(state, OutputHex); }
void BM_WriteSource(benchmark::State& state) { Write(state, OutputSource); }

BENCHMARK(BM_WriteHex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSource)->Unit(benchmark::kMillisecond);

}  // namespace
