// libFuzzer target for the whole conversion run, driven through the exported
// functions exactly as a host drives them. The first input byte chooses the image type
// and the output kind; the rest is written to a file that the run converts. Whatever the
// file holds, the run must keep its promises to the host:
//   - true only with a complete output file, which reads back (with the command line's
//     readers) into exactly the indices that the pixel array received;
//   - false with a usable output kind only when the image could not be read: the pixel
//     array and the output file are then untouched;
//   - never a pixel array entry beyond the image's width × height, and every entry a
//     system palette index (0 to 247) or the transparent 255.
//
// Selector byte: bits 0-1 image type (0 BMP, 1 JPEG, 2 PNG, 3 judged from the data's
// signature, which is how GIF, type 3, and WebP, type 4, are reached; an unknown type
// when none matches); bits 2-3 output kind (0 C source, 1 binary record, 2 Intel HEX, 3
// the unknown kind 7); bit 4 writes the output over the input file; bit 5 (with bit 4
// clear) converts the data once more handed over in memory, into a buffer for the binary
// record and Intel HEX (a file for the other kinds), which must give exactly what the file
// gave: the answer, the pixels, the bytes and the reason (naming "the image in memory"
// where the file's named its path); bits 6-7 choose the preparation settings (0 none,
// else one of three screens, each with a turn or a flip, a background or a dither), so
// that the prepared road meets the same data and keeps the same promises for the bitmap
// of the screen's size.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "io/byte_order.h"
#include "readers/splash_file.h"
#include "zadsplash.h"

namespace {

// Images claiming more pixels are skipped: the host's array (4 bytes a pixel) and the
// remap of every pixel would dominate the run without reaching new code.
constexpr uint64_t MaxFuzzedPixels = uint64_t{1} << 12;
// Entries after the image's pixels that the run must leave alone.
constexpr size_t GuardEntries = 64;
// What an entry holds until the run writes it: no palette index looks like this.
constexpr int32_t Untouched = -0x5A5A5A5B;
constexpr int UnknownOutputKind = 7;

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "run_fuzzer: broken promise: %s\n", what);
    std::abort();
  }
}

using zad::ReadBe16;
using zad::ReadBe32;
using zad::ReadLe16;
using zad::ReadLe32;

// Upper bounds of the pixels that a decoder could deliver for the data, read from where
// each format keeps its dimensions; 0 when the data is too short to state any.
uint64_t BmpPixels(const uint8_t* data, size_t size) {
  if (size < 26) return 0;
  if (ReadLe32(data + 14) == 12) return uint64_t{ReadLe16(data + 18)} * ReadLe16(data + 20);
  const int64_t width = static_cast<int32_t>(ReadLe32(data + 18));
  const int64_t height = static_cast<int32_t>(ReadLe32(data + 22));
  return static_cast<uint64_t>(width < 0 ? -width : width) * static_cast<uint64_t>(height < 0 ? -height : height);
}

// The decoder insists on IHDR as the first chunk.
uint64_t PngPixels(const uint8_t* data, size_t size) {
  if (size < 24) return 0;
  return uint64_t{ReadBe32(data + 16)} * ReadBe32(data + 20);
}

// Every place that could be read as a frame header (any SOFn marker) counts, so the
// bound holds whichever of them the decoder takes.
uint64_t JpegPixels(const uint8_t* data, size_t size) {
  uint64_t most = 0;
  for (size_t i = 0; i + 9 <= size; ++i) {
    if (data[i] != 0xFF) continue;
    const uint8_t marker = data[i + 1];
    if (marker < 0xC0 || marker > 0xCF || marker == 0xC4 || marker == 0xC8 || marker == 0xCC) continue;
    most = std::max(most, uint64_t{ReadBe16(data + i + 5)} * ReadBe16(data + i + 7));
  }
  return most;
}

// The logical screen, and every place that could be read as an image descriptor.
uint64_t GifPixels(const uint8_t* data, size_t size) {
  if (size < 10) return 0;
  uint64_t most = uint64_t{ReadLe16(data + 6)} * ReadLe16(data + 8);
  for (size_t i = 13; i + 9 <= size; ++i) {
    if (data[i] == ',') most = std::max(most, uint64_t{ReadLe16(data + i + 5)} * ReadLe16(data + i + 7));
  }
  return most;
}

// The canvas of a VP8X chunk, else the size in the header of the bitstream that a
// simple file holds; the decoder takes the first chunk as the one or the other. A VP8L
// header states its size 25 bytes into the file, the others 30 bytes in.
uint64_t WebpPixels(const uint8_t* data, size_t size) {
  if (size < 25) return 0;
  const uint8_t* chunk = data + 12;
  const uint8_t* body = chunk + 8;
  if (std::memcmp(chunk, "VP8L", 4) == 0) {
    const uint32_t bits = ReadLe32(body + 1);
    return uint64_t{(bits & 0x3FFF) + 1} * (((bits >> 14) & 0x3FFF) + 1);
  }
  if (size < 30) return 0;
  if (std::memcmp(chunk, "VP8X", 4) == 0) {
    const uint32_t width = 1 + (body[4] | body[5] << 8 | body[6] << 16);
    const uint32_t height = 1 + (body[7] | body[8] << 8 | body[9] << 16);
    return uint64_t{width} * height;
  }
  if (std::memcmp(chunk, "VP8 ", 4) == 0) return uint64_t{ReadLe16(body + 6) & 0x3FFFu} * (ReadLe16(body + 8) & 0x3FFFu);
  return 0;
}

int SniffedType(const uint8_t* data, size_t size) {
  static const uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return ImageBmp;
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) return ImageJpeg;
  if (size >= 8 && std::memcmp(data, png, 8) == 0) return ImagePng;
  if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0)) return ImageGif;
  if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0) return ImageWebp;
  return ImageWebp + 1;  // no decoder: the run must not touch anything
}

uint64_t ClaimedPixels(int type, const uint8_t* data, size_t size) {
  switch (type) {
    case ImageBmp: return BmpPixels(data, size);
    case ImageJpeg: return JpegPixels(data, size);
    case ImagePng: return PngPixels(data, size);
    case ImageGif: return GifPixels(data, size);
    case ImageWebp: return WebpPixels(data, size);
    default: return 0;
  }
}

// One folder per process for the input and output files.
class Scratch {
 public:
  Scratch() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/run-fuzz-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    Require(mkdtemp(buffer.data()) != nullptr, "a scratch folder can be made");
    dir_ = buffer.data();
    input_ = dir_ + "/input";
  }
  ~Scratch() {
    std::remove(input_.c_str());
    for (const char* name : {"/out.c", "/out.bin", "/out.hex", "/out.any"}) std::remove((dir_ + name).c_str());
    rmdir(dir_.c_str());
  }
  const std::string& Input() const { return input_; }
  std::string Output(int kind) const {
    switch (kind) {
      case OutputSource: return dir_ + "/out.c";
      case OutputBinary: return dir_ + "/out.bin";
      case OutputHex: return dir_ + "/out.hex";
      default: return dir_ + "/out.any";
    }
  }

 private:
  std::string dir_;
  std::string input_;
};

void WriteWhole(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* stream = std::fopen(path.c_str(), "wb");
  Require(stream != nullptr, "the input file can be written");
  Require(size == 0 || std::fwrite(data, 1, size, stream) == size, "the input file can be written");
  Require(std::fclose(stream) == 0, "the input file can be closed");
}

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

bool HoldsExactly(const std::string& path, const uint8_t* data, size_t size) {
  std::string bytes;
  std::string error;
  return zad::readers::ReadWholeFile(path, bytes, error) && bytes.size() == size &&
         (size == 0 || std::memcmp(bytes.data(), data, size) == 0);
}

bool IsPaletteIndex(int32_t value) { return (value >= 0 && value <= 247) || value == 255; }

// A preparation of the selector's bits 6-7 and the pixels of the bitmap it makes; none
// (0 pixels) for 0, which leaves the image its own size.
struct Preparation {
  int geometry, width, height, flags;
  int dither, strength;
  int background;  // -1: none
};
constexpr Preparation Preparations[3] = {
    {GeometryFit, 24, 16, GeometryRotate90, DitherDefault, 100, 0x2080F0},
    {GeometryFill, 16, 24, GeometryFlipH, DitherOrdered, 50, -1},
    {GeometryResize, 13, 7, GeometryNearest | GeometryFlipV, DitherFs, 30, -1},
};

uint64_t Prepare(uint8_t selector) {
  Require(ZadSplashReset() == 1, "the settings reset");
  const int chosen = selector >> 6;
  if (chosen == 0) return 0;
  const Preparation& p = Preparations[chosen - 1];
  Require(ZadSplashGeometry(p.geometry, p.width, p.height, p.flags) == 1 && ZadSplashDither(p.dither, p.strength) == 1 &&
              ZadSplashBackground(p.background < 0 ? 0 : static_cast<unsigned>(p.background), p.background >= 0) == 1,
          "the preparation settings are taken");
  return uint64_t{static_cast<uint32_t>(p.width)} * static_cast<uint32_t>(p.height);
}

// The file road's result, for the memory road to be held to.
struct FileRoad {
  bool converted = false;
  std::string reason;
  std::vector<int32_t> pixels;
  std::string output;
};

void CheckMemoryRoad(int type, int kind, const uint8_t* data, size_t size, const FileRoad& file,
                     const std::string& inputPath, const std::string& outputPath) {
  // The library keeps the place of the size until a file is the output again.
  static size_t written;
  Require(ZadSplashInputMemory(data, size, type) == 1, "the data is taken in memory");
  std::vector<int32_t> pixels(file.pixels.size(), Untouched);
  std::string output;
  bool converted = false;
  if (kind == OutputBinary || kind == OutputHex) {
    std::vector<uint8_t> buffer(file.converted ? file.output.size() : 64, 0xA5);
    Require(ZadSplashOutputMemory(buffer.data(), buffer.size(), &written) == 1, "the buffer is taken");
    converted = ConvertImage(kind, pixels.data()) != 0;
    if (converted) output.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(written));
    Require(converted || std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xA5; }),
            "a failed conversion leaves the buffer alone");
  } else {
    std::remove(outputPath.c_str());
    ZadSplashOutput(outputPath.c_str());
    converted = ConvertImage(kind, pixels.data()) != 0;
    std::string error;
    if (converted) Require(zad::readers::ReadWholeFile(outputPath, output, error), "the output reads");
  }
  std::string expected = file.reason;
  if (expected.compare(0, inputPath.size() + 1, inputPath + ":") == 0) expected.replace(0, inputPath.size(), "the image in memory");
  Require(converted == file.converted, "the memory road answers as the file road");
  Require(pixels == file.pixels, "the memory road gives the file road's pixels");
  Require(output == file.output, "the memory road writes the file road's bytes");
  Require(ZadSplashLastError() == expected, "the memory road gives the file road's reason");
  ZadSplashInput(nullptr, type);  // the copy goes
  ZadSplashOutput(nullptr);
}

// The written output, read back, describes the pixels that the host received.
void CheckOutput(const std::string& path, int kind, const std::vector<int32_t>& pixels, uint64_t claimed) {
  zad::readers::SplashFile file;
  std::string error;
  const auto failure = zad::readers::ReadSplashFile(path, static_cast<zad::readers::OutputForm>(kind), 0, file, error);
  if (failure != zad::readers::ReadFailure::None) std::fprintf(stderr, "run_fuzzer: output unreadable: %s\n", error.c_str());
  Require(failure == zad::readers::ReadFailure::None, "the output file reads back");
  const zad::readers::SplashRecord& record = file.record;
  Require(record.bitsPerPixel == 8, "the output declares 8 bits per pixel");
  Require((record.flags & 0x01) != 0, "the output is run-length encoded");
  const uint64_t count = uint64_t{record.width} * record.height;
  Require(count <= claimed, "the frame is no larger than the file's header or the screen says");
  Require(file.indices.size() == count, "the output holds every pixel");
  for (size_t i = 0; i < count; ++i) Require(pixels[i] == file.indices[i], "the host's indices equal the output's");
  for (size_t i = count; i < pixels.size(); ++i) Require(pixels[i] == Untouched, "no entry beyond the frame is written");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize) {
  static Scratch scratch;
  if (inputSize == 0) return 0;
  const uint8_t selector = input[0];
  const uint8_t* data = input + 1;
  const size_t size = inputSize - 1;

  const int type = (selector & 3) == 3 ? SniffedType(data, size) : selector & 3;
  const int kind = (selector >> 2 & 3) == 3 ? UnknownOutputKind : selector >> 2 & 3;
  const bool overInput = (selector & 0x10) != 0;
  const bool alsoInMemory = !overInput && (selector & 0x20) != 0;
  const uint64_t headerPixels = ClaimedPixels(type, data, size);
  if (headerPixels > MaxFuzzedPixels) return 0;
  // The bitmap of a prepared screen has the screen's pixels, whatever the header says.
  const uint64_t screenPixels = Prepare(selector);
  const uint64_t claimed = screenPixels != 0 ? screenPixels : headerPixels;

  const std::string& inputPath = scratch.Input();
  const std::string outputPath = overInput ? inputPath : scratch.Output(kind);
  WriteWhole(inputPath, data, size);
  if (!overInput) std::remove(outputPath.c_str());

  std::vector<int32_t> pixels(static_cast<size_t>(claimed) + GuardEntries, Untouched);
  ZadSplashInput(inputPath.c_str(), type);
  ZadSplashOutput(outputPath.c_str());
  const bool converted = ConvertImage(kind, pixels.data()) != 0;

  if (alsoInMemory) {
    FileRoad file{converted, ZadSplashLastError(), pixels, ""};
    std::string error;
    if (converted) Require(zad::readers::ReadWholeFile(outputPath, file.output, error), "the output reads");
    CheckMemoryRoad(type, kind, data, size, file, inputPath, outputPath);
    // The memory road rewrote a file output: the checks below read it as the file road's.
  }

  const auto written = std::count_if(pixels.begin(), pixels.end(), [](int32_t v) { return v != Untouched; });
  for (size_t i = 0; i < pixels.size(); ++i) {
    Require(pixels[i] == Untouched || IsPaletteIndex(pixels[i]), "every entry is a palette index");
    if (i >= claimed) Require(pixels[i] == Untouched, "no entry beyond the header's pixels is written");
  }
  const bool knownKind = kind == OutputSource || kind == OutputBinary || kind == OutputHex;
  if (!knownKind) Require(!converted, "an unknown output kind is a failure");

  if (converted) {
    if (overInput && kind == OutputSource) {
      // C source is appended to the image file itself; the image bytes stay in front.
      std::string bytes;
      std::string error;
      Require(zad::readers::ReadWholeFile(outputPath, bytes, error) && bytes.size() > size &&
                  (size == 0 || std::memcmp(bytes.data(), data, size) == 0),
              "C source is appended after the image");
    } else {
      CheckOutput(outputPath, kind, pixels, claimed);
    }
    return 0;
  }
  // A failed run leaves the output alone: an earlier file (here the input) keeps its bytes.
  if (overInput) {
    Require(HoldsExactly(inputPath, data, size), "a failed run leaves the file alone");
  } else {
    Require(!Exists(outputPath), "a failed run creates no output file");
  }
  if (knownKind) Require(written == 0, "an image that cannot be read leaves the pixel array alone");
  return 0;
}
