// The dearest small files within every bound, one or more of each image type: files of
// at most 64 KB that claim the largest image (2^28 pixels), or for a multi-scan JPEG
// the largest store (1 GiB) with as many scans as the bound on the scans' work allows.
// Each converts through zadsplash in a process of its own, within a generous time
// limit; the run's time and peak resident memory are printed as a table (the table of
// docs/robustness.md). A JPEG with one scan more than that bound allows is refused at
// once with its own reason. Slow by design (label "cost"; a few seconds a file).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "decoders/jpeg_converter.h"
#include "support/bmp_writer.h"
#include "support/gif_writer.h"
#include "support/jpeg_writer.h"
#include "support/png_writer.h"
#include "support/sanitizers.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t Side = 16384;  // 2^28 pixels
constexpr size_t MaxFileBytes = 64 * 1024;
// Generous: each file takes a few seconds on the development machine (the table in
// docs/robustness.md); a regression that costs minutes fails.
constexpr double TimeLimitSeconds = 60;

struct ProcessRun {
  int exitCode = -1;
  double seconds = 0;
  long peakKilobytes = 0;
  std::string err;
};

// zadsplash convert image -o output in a child process, timed, with its peak resident
// memory.
ProcessRun Convert(const std::string& image, const std::string& output, const std::string& temporaryFolder,
            const std::string& errors) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    setenv("TMPDIR", temporaryFolder.c_str(), 1);
    if (std::freopen(errors.c_str(), "w", stderr) == nullptr) _exit(126);
    execl(ZADSPLASH_CLI, ZADSPLASH_CLI, "convert", image.c_str(), "-o", output.c_str(), "-q", static_cast<char*>(nullptr));
    _exit(127);
  }
  ProcessRun run;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.peakKilobytes = usage.ru_maxrss;
  const Bytes err = zadtest::ReadFileBytes(errors);
  run.err.assign(err.begin(), err.end());
  return run;
}

Bytes TinyJpeg(zadtest::JpegOptions options) {
  const int components = zadtest::InputComponents(options.space);
  return zadtest::WriteJpeg(16, 16, zadtest::PatternSamples(16, 16, components), options);
}

// The components each scan of a stream covers, in order.
std::vector<int> ScanComponents(const Bytes& jpeg) {
  std::vector<int> scans;
  for (size_t i = 0; i + 4 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) scans.push_back(jpeg[i + 4]);
  }
  return scans;
}

// A progressive JPEG claiming side x side pixels whose first scan (the DC of every
// component) is repeated as often as the bound on the scans' work allows, with extra
// scans more. Every component has componentStore bytes of store.
Bytes MostScansWithin(zadtest::JpegOptions options, uint16_t side, uint64_t componentStore, int extra) {
  options.progressive = true;
  const Bytes jpeg = zadtest::WithFrameSize(TinyJpeg(options), side, side);
  const std::vector<int> scans = ScanComponents(jpeg);
  uint64_t work = 0;
  for (const int covered : scans) work += static_cast<uint64_t>(covered) * componentStore;
  const uint64_t pass = static_cast<uint64_t>(scans.front()) * componentStore;
  const int repeats = static_cast<int>((zad::JpegMaxScanWork - work) / pass);
  return zadtest::WithScanRepeated(jpeg, 0, static_cast<int>(scans.size()) + repeats + extra);
}

// The bytes of one component's store at side x side pixels and full resolution.
uint64_t FullComponentStore(uint16_t side) {
  const uint64_t blocks = (side + 7u) / 8u;
  return zad::JpegComponentStoreBytes(blocks, blocks, 1, 1);
}

// A 1-bit palette PNG of width x height pixels, two colours that the system palette
// lacks in alternating columns: about 2 bytes of compressed rows for 1000 of them.
Bytes StripedPng(uint16_t width, uint16_t height, bool interlaced) {
  const Bytes ihdr = zadtest::PngIhdrData(width, height, 1, zadtest::PngTypePalette, interlaced);
  // Each row (every pass's row, when interlaced) is a filter byte and alternating bits.
  const size_t rowBytes = (width + 7u) / 8u;
  Bytes raw;
  raw.reserve((rowBytes + 1) * height * 2);
  const auto addRows = [&](size_t rows, size_t bytes) {
    for (size_t y = 0; y < rows; ++y) {
      raw.push_back(0);
      raw.insert(raw.end(), bytes, 0x55);
    }
  };
  if (!interlaced) {
    addRows(height, rowBytes);
  } else {
    const int firstRow[7] = {0, 0, 4, 0, 2, 0, 1};
    const int firstColumn[7] = {0, 4, 0, 2, 0, 1, 0};
    const int rowStep[7] = {8, 8, 8, 4, 4, 2, 2};
    const int columnStep[7] = {8, 8, 4, 4, 2, 2, 1};
    for (int pass = 0; pass < 7; ++pass) {
      const size_t columns = (width - firstColumn[pass] + columnStep[pass] - 1) / columnStep[pass];
      const size_t rows = (height - firstRow[pass] + rowStep[pass] - 1) / rowStep[pass];
      addRows(rows, (columns + 7) / 8);
    }
  }
  return zadtest::JoinPngChunks({
      zadtest::MakePngChunk("IHDR", ihdr),
      zadtest::MakePngChunk("PLTE", {10, 20, 30, 200, 100, 50}),
      zadtest::MakePngChunk("IDAT", zadtest::DeflateBytes(raw)),
      zadtest::MakePngChunk("IEND", {}),
  });
}

// A GIF whose screen and image claim side x side pixels, with the data of 16 x 16.
Bytes ClaimingGif(uint16_t side) {
  zadtest::GifImage gif;
  gif.screenWidth = gif.screenHeight = 16;
  gif.width = gif.height = 16;
  gif.globalTable = {10, 20, 30, 200, 100, 50, 0, 0, 0, 255, 255, 255};
  gif.globalTable.resize(12);
  gif.indices.resize(256);
  for (size_t i = 0; i < gif.indices.size(); ++i) gif.indices[i] = static_cast<uint8_t>(i % 3);
  Bytes bytes = zadtest::EncodeGif(gif);
  const size_t data = zadtest::GifImageDataOffset(gif);  // the image descriptor's 10 bytes end here
  for (const size_t at : {size_t{6}, data - 5}) {
    bytes[at] = static_cast<uint8_t>(side & 0xFF);
    bytes[at + 1] = static_cast<uint8_t>(side >> 8);
    bytes[at + 2] = static_cast<uint8_t>(side & 0xFF);
    bytes[at + 3] = static_cast<uint8_t>(side >> 8);
  }
  return bytes;
}

TEST(DearestFiles, ConvertWithinTheTimeLimit) {
#if defined(ZADTEST_SANITIZED)
  GTEST_SKIP() << "timed on the plain build";
#else
  zadtest::JpegOptions yuv444;
  zadtest::JpegOptions yuv420;
  yuv420.lumaH = yuv420.lumaV = 2;
  zadtest::JpegOptions grey{zadtest::JpegSpace::Grey};
  // The largest 4:4:4 image whose store stays within 1 GiB.
  constexpr uint16_t StoreSide = 13376;
  const struct {
    const char* what;
    Bytes image;
    bool withoutTemporaryFolder = false;  // the JPEG stores then stay in memory
  } cases[] = {
      {"BMP 24-bit 16384 x 16384, headers only", zadtest::BmpClaiming(Side, Side, 24)},
      {"PNG 1-bit palette 16384 x 16384", StripedPng(Side, Side, false)},
      // The passes' filter bytes take more room: fewer rows stay within 64 KB.
      {"PNG 1-bit palette 16384 x 14336, interlaced", StripedPng(Side, 14336, true)},
      {"GIF 16384 x 16384, data of 16 x 16", ClaimingGif(Side)},
      {"JPEG baseline 4:4:4 16384 x 16384, data of 16 x 16", zadtest::WithFrameSize(TinyJpeg(yuv444), Side, Side)},
      {"JPEG baseline 4:2:0 16384 x 16384, data of 16 x 16", zadtest::WithFrameSize(TinyJpeg(yuv420), Side, Side)},
      {"JPEG progressive 4:4:4 13376 x 13376 (1 GiB of store), most scans",
       MostScansWithin(yuv444, StoreSide, FullComponentStore(StoreSide), 0)},
      {"the same without a temporary folder (the store in memory)",
       MostScansWithin(yuv444, StoreSide, FullComponentStore(StoreSide), 0), true},
      {"JPEG progressive grey 16384 x 16384 (512 MiB of store), most scans",
       MostScansWithin(grey, Side, FullComponentStore(Side), 0)},
  };
  std::printf("| file | bytes | seconds | peak resident MB |\n|---|---|---|---|\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.image.empty());
    EXPECT_LE(c.image.size(), MaxFileBytes);
    zadtest::TempDir dir;
    zadtest::TempDir temporary;
    zadtest::WriteFileBytes(dir.File("image"), c.image);
    const std::string folder = c.withoutTemporaryFolder ? temporary.File("missing") : temporary.Path();
    const ProcessRun run = Convert(dir.File("image"), dir.File("out.bin"), folder, dir.File("err"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_LT(run.seconds, TimeLimitSeconds);
    std::printf("| %s | %zu | %.1f | %ld |\n", c.what, c.image.size(), run.seconds, run.peakKilobytes / 1024);
    std::fflush(stdout);
  }
#endif
}

// One scan more than the bound allows: refused before that scan is read, in words.
TEST(DearestFiles, OneScanMoreIsRefusedAtOnce) {
#if defined(ZADTEST_SANITIZED)
  GTEST_SKIP() << "timed on the plain build";
#else
  constexpr uint16_t StoreSide = 13376;
  const Bytes image = MostScansWithin(zadtest::JpegOptions{}, StoreSide, FullComponentStore(StoreSide), 1);
  zadtest::TempDir dir;
  zadtest::TempDir temporary;
  zadtest::WriteFileBytes(dir.File("image.jpg"), image);
  const ProcessRun run = Convert(dir.File("image.jpg"), dir.File("out.bin"), temporary.Path(), dir.File("err"));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "zadsplash convert: " + dir.File("image.jpg") + ": " + zad::ScanWorkReason(StoreSide, StoreSide) +
                         "\n");
  EXPECT_LT(run.seconds, TimeLimitSeconds);
  EXPECT_FALSE(zadtest::FileExists(dir.File("out.bin")));
#endif
}

}  // namespace
