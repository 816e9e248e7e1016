// The serpentine diffusion timed without Google Benchmark, so that the 32-bit DLL's
// code can be timed too: the Windows build makes it as zadsplash_dither_timing.exe
// (tests/windows.cmake), to run under Wine. Dithers a synthetic frame (as
// dithering_bench does) on the plain and on the SSE2 row methods in alternate rounds
// and prints each one's median and least nanoseconds per pixel.
//
//   dither_timing [--rounds N] [--size WIDTHxHEIGHT] [--content photographic|gradient|lineart]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_frames.h"
#include "convert/simd/simd_level.h"

namespace {

using zadbench::BenchParts;
using zadbench::Content;

struct Options {
  int rounds = 9;
  uint16_t width = 4096;
  uint16_t height = 4096;
  Content content = Content::Photographic;
};

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const char* value = argv[i + 1];
    unsigned width = 0, height = 0;
    if (name == "--rounds") {
      options.rounds = std::max(1, std::atoi(value));
    } else if (name == "--size" && std::sscanf(value, "%ux%u", &width, &height) == 2 && width > 0 && height > 0 &&
               width <= 65535 && height <= 65535) {
      options.width = static_cast<uint16_t>(width);
      options.height = static_cast<uint16_t>(height);
    } else if (name != "--content" || !zadbench::ParseContent(value, options.content)) {
      return false;
    }
  }
  return argc % 2 == 1;
}

// Parts on the plain or the vector row methods, as the setting makes the mapper choose.
std::unique_ptr<BenchParts> PartsOn(bool plain, const Options& options) {
#ifdef _WIN32
  _putenv(plain ? "ZADSPLASH_SIMD=plain" : "ZADSPLASH_SIMD=");
#else
  plain ? setenv("ZADSPLASH_SIMD", "plain", 1) : unsetenv("ZADSPLASH_SIMD");
#endif
  return zadbench::ImageParts(options.content, false, options.width, options.height);
}

double DitherOnce(BenchParts& parts, const Options& options, std::vector<uint8_t>& target) {
  zad::ColourMapper& mapper = parts.mapper;
  const uint8_t* source = parts.frames.Get(0)->data.get();
  const size_t sourceRow = size_t{options.width} * 3;
  const auto start = std::chrono::steady_clock::now();
  mapper.AllocDitherRows(options.width);
  for (uint32_t y = 0; y < options.height; ++y) {
    mapper.DitherRow(options.width, source + y * sourceRow, target.data() + size_t{y} * options.width);
  }
  mapper.FreeDitherRows();
  const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / (static_cast<double>(options.width) * options.height);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: dither_timing [--rounds N] [--size WIDTHxHEIGHT] [--content NAME]\n");
    return 2;
  }
  const bool vector = zad::Sse2Available();
  std::unique_ptr<BenchParts> parts[2] = {PartsOn(true, options), PartsOn(false, options)};
  std::vector<uint8_t> target(size_t{options.width} * options.height, 1);
  std::vector<uint8_t> first;
  std::vector<double> times[2];
  for (int round = 0; round <= options.rounds; ++round) {
    for (int k = 0; k < (vector ? 2 : 1); ++k) {
      const double ns = DitherOnce(*parts[k], options, target);
      if (round == 0) {
        // An untimed round, which also checks that both give the same indices.
        if (k == 0) first = target;
        if (k == 1 && target != first) {
          std::fprintf(stderr, "dither_timing: the plain and the SSE2 indices differ\n");
          return 1;
        }
        continue;
      }
      times[k].push_back(ns);
    }
  }
  std::printf("%u x %u, %d rounds each, alternating\n", unsigned{options.width}, unsigned{options.height},
              options.rounds);
  const char* names[2] = {"plain", "sse2"};
  for (int k = 0; k < (vector ? 2 : 1); ++k) {
    std::vector<double>& t = times[k];
    std::sort(t.begin(), t.end());
    std::printf("%-6s median %.2f ns/pixel, least %.2f, most %.2f\n", names[k], t[t.size() / 2], t.front(), t.back());
  }
  return 0;
}
