// The web page's one road into the library: the functions that web/converter.js calls
// in the WebAssembly module, each over the library's exports. Nothing else of the page
// touches the library, so that a change of exports is a change of this file alone.
//
// A conversion is made in the command line's order (cli/convert_command.cpp), so that its
// bytes and its reasons are the command line's: every setting back to its default
// (WebReset), the image's bytes handed to the library in memory, its type judged from its
// content (ImageAuto) and its header read at its own size (WebInput), the preparation
// stated (the setters), then the conversion at the prepared size (WebConvert). The binary
// record and the Intel HEX image go into a buffer of the binding's (ZadSplashOutputMemory);
// C source, which the library appends to a file, into a file of emscripten's in-memory
// file system, read back and removed.
//
// One conversion at a time (the page's worker runs one call after another); its results
// stay until the next conversion or WebRelease.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "convert/dither_mode.h"
#include "convert/dither_search.h"
#include "exports/failure_reason.h"
#include "zadsplash.h"

namespace {

// The C source's file in the in-memory file system.
constexpr char SourcePath[] = "/tmp/zadsplash-output.c";

// The most that a buffer is given before the library says what the output needs: the
// outputs of larger images are converted once more into a buffer of the size it names.
constexpr uint64_t MaxFirstCapacity = uint64_t{64} << 20;

struct Conversion {
  std::vector<uint8_t> output;
  std::vector<uint8_t> indices;
  int width = 0;
  int height = 0;
  uint32_t recordSize = 0;  // the bitmap as the device stores it: header and encoded data
  std::string dither;       // the dither used, in the command line's words ("fs 64")
  std::string reason;       // why the last call failed; empty after a success
  std::string warning;      // what the last conversion noted without failing
};

Conversion& Last() {
  static Conversion conversion;
  return conversion;
}

// ZadSplashGeometry takes the scaling and the orientation in one call; the page sets them
// apart, so the binding keeps both and states them together.
struct Geometry {
  int mode = GeometryNone;
  int width = 0;
  int height = 0;
  int scaleFlags = 0;        // GeometryNoUpscale, GeometryNearest
  int orientationFlags = 0;  // a rotation, GeometryFlipH, GeometryFlipV
};

Geometry& Kept() {
  static Geometry geometry;
  return geometry;
}

// The library's words about the image begin with "the image in memory: ", about the
// buffer with "the output buffer: " and about the C source with its file's path: the user
// knows only their image, so they go.
std::string WithoutPrefix(std::string words) {
  for (const char* about : {zad::MemoryImageName, zad::OutputBufferName, SourcePath}) {
    const std::string prefix = std::string(about) + ": ";
    if (words.compare(0, prefix.size(), prefix) == 0) return words.substr(prefix.size());
  }
  return words;
}

bool Fail(const std::string& reason) {
  Last().reason = reason;
  return false;
}

bool FailAsTheLibrarySays() { return Fail(WithoutPrefix(ZadSplashLastError())); }

// What a setter answers: 1, or 0 with the library's reason.
int Applied(int answer) {
  if (answer != 0) return 1;
  FailAsTheLibrarySays();
  return 0;
}

bool ReadFile(const char* path, std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  bytes.clear();
  uint8_t block[65536];
  size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.insert(bytes.end(), block, block + got);
  const bool complete = std::ferror(file) == 0;
  std::fclose(file);
  return complete;
}

bool ConvertToSource(int* pixels, std::vector<uint8_t>& output) {
  std::remove(SourcePath);  // the library appends: each conversion is a file of its own
  ZadSplashOutput(SourcePath);
  const bool converted = ConvertImage(OutputSource, pixels) != 0 || FailAsTheLibrarySays();
  ZadSplashOutput(nullptr);
  const bool read = converted && (ReadFile(SourcePath, output) || Fail("the converted file could not be read back"));
  std::remove(SourcePath);
  return read;
}

// Room for the whole output of a width x height bitmap, so that it is converted once: the
// binary record's bound (include/zadsplash.h), and for Intel HEX three characters a byte
// of it (a line of 45 carries 16 bytes) with room for the first and last lines and the
// address records (docs/formats.md). Up to MaxFirstCapacity.
size_t FirstCapacity(int outputKind, int width, int height) {
  const uint64_t record = 10 + uint64_t(height) * (uint64_t(width) + (uint64_t(width) + 127) / 128);
  const uint64_t room = outputKind == OutputHex ? 3 * record + 192 : record;
  return static_cast<size_t>(std::min(room, MaxFirstCapacity));
}

// The binary record or the Intel HEX image into the binding's buffer: when the library
// answers that the output takes more than the buffer holds, it is converted again into
// a buffer of that size, as a host that asks the size first does.
bool ConvertIntoBuffer(int outputKind, size_t capacity, int* pixels, std::vector<uint8_t>& output) {
  for (;;) {
    try {
      output.resize(capacity);
    } catch (const std::bad_alloc&) {
      return Fail("not enough memory for the output (" + std::to_string(capacity) + " bytes)");
    }
    size_t written = 0;
    if (!ZadSplashOutputMemory(output.data(), output.size(), &written)) return FailAsTheLibrarySays();
    const bool converted = ConvertImage(outputKind, pixels) != 0;
    if (!converted) FailAsTheLibrarySays();
    ZadSplashOutput(nullptr);  // the library lets go of the buffer
    if (converted) {
      output.resize(written);
      return true;
    }
    if (written <= capacity) return false;  // a failure other than the room
    capacity = written;
  }
}

bool Convert(int outputKind) {
  Conversion& last = Last();
  int width = 0;
  int height = 0;
  if (!ZadSplashImageSize(&width, &height)) return FailAsTheLibrarySays();
  const size_t pixelCount = static_cast<size_t>(width) * height;
  std::unique_ptr<int[]> pixels(new (std::nothrow) int[pixelCount]);
  if (pixels == nullptr) return Fail("not enough memory for its pixels");
  const bool converted = outputKind == OutputSource
                             ? ConvertToSource(pixels.get(), last.output)
                             : ConvertIntoBuffer(outputKind, FirstCapacity(outputKind, width, height), pixels.get(),
                                                 last.output);
  if (!converted) return false;
  last.indices.resize(pixelCount);
  for (size_t i = 0; i < pixelCount; ++i) last.indices[i] = static_cast<uint8_t>(pixels[i]);
  last.width = width;
  last.height = height;
  ZadSplashRecordInfo record;
  if (ZadSplashLastRecord(&record)) last.recordSize = static_cast<uint32_t>(record.recordBytes);
  int mode = 0;
  int strength = 0;
  if (ZadSplashLastDither(&mode, &strength)) {
    last.dither = zad::DescribeDither(zad::DitherChoice{static_cast<zad::DitherMode>(mode), strength});
  }
  last.warning = WithoutPrefix(ZadSplashLastWarning());
  return true;
}

void ClearResults() {
  Conversion& last = Last();
  std::vector<uint8_t>().swap(last.output);
  std::vector<uint8_t>().swap(last.indices);
  last.width = last.height = 0;
  last.recordSize = 0;
  last.dither.clear();
  last.reason.clear();
  last.warning.clear();
}

}  // namespace

extern "C" {

// The image file data[0, size), copied by the library (the caller may free it at once),
// its header read at the image's own size: 1, or 0 with WebReason. Made after WebReset,
// before the setters, as the command line reads the image before it states the
// preparation.
EMSCRIPTEN_KEEPALIVE int WebInput(const uint8_t* data, size_t size) {
  ClearResults();
  int width = 0;
  int height = 0;
  const bool read = (ZadSplashInputMemory(data, size, ImageAuto) && ZadSplashImageSize(&width, &height)) ||
                    FailAsTheLibrarySays();
  return read ? 1 : 0;
}

// The conversion of the image of WebInput into outputKind (OutputSource, OutputBinary,
// OutputHex) with the settings made; 1 when done, 0 with WebReason.
EMSCRIPTEN_KEEPALIVE int WebConvert(int outputKind) { return Convert(outputKind) ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE const uint8_t* WebOutput(void) { return Last().output.data(); }
EMSCRIPTEN_KEEPALIVE size_t WebOutputSize(void) { return Last().output.size(); }
// One byte a pixel, row by row from the top: the system palette index, 255 transparent.
EMSCRIPTEN_KEEPALIVE const uint8_t* WebIndices(void) { return Last().indices.data(); }
EMSCRIPTEN_KEEPALIVE int WebWidth(void) { return Last().width; }
EMSCRIPTEN_KEEPALIVE int WebHeight(void) { return Last().height; }
EMSCRIPTEN_KEEPALIVE uint32_t WebRecordSize(void) { return Last().recordSize; }
EMSCRIPTEN_KEEPALIVE const char* WebDither(void) { return Last().dither.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* WebReason(void) { return Last().reason.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* WebWarning(void) { return Last().warning.c_str(); }

// Gives back the memory of the last conversion's results and the library's copy of the
// image.
EMSCRIPTEN_KEEPALIVE void WebRelease(void) {
  ZadSplashInput(nullptr, ImageAuto);
  ClearResults();
}

// The settings, each kept until WebReset and applied through the library at once: each
// setter answers 1, or 0 with WebReason (the setting then stays as it was).

// The C source's names NAME_BitmapData and NAME_Bitmap.
EMSCRIPTEN_KEEPALIVE int WebSetName(const char* name) { return Applied(ZadSplashSymbolName(name)); }

// mode GeometryFit, GeometryFill or GeometryResize into width x height; noUpscale and
// nearest (0 or 1) as GeometryNoUpscale and GeometryNearest.
EMSCRIPTEN_KEEPALIVE int WebSetGeometry(int mode, int width, int height, int noUpscale, int nearest) {
  Geometry wanted = Kept();
  wanted.mode = mode;
  wanted.width = width;
  wanted.height = height;
  wanted.scaleFlags = (noUpscale != 0 ? GeometryNoUpscale : 0) | (nearest != 0 ? GeometryNearest : 0);
  if (!Applied(ZadSplashGeometry(wanted.mode, wanted.width, wanted.height, wanted.scaleFlags | wanted.orientationFlags))) {
    return 0;
  }
  Kept() = wanted;
  return 1;
}

// quarterTurns clockwise (0 to 3), then mirrored left to right (flipH) and top to bottom
// (flipV), each 0 or 1.
EMSCRIPTEN_KEEPALIVE int WebSetOrientation(int quarterTurns, int flipH, int flipV) {
  const int rotations[] = {0, GeometryRotate90, GeometryRotate180, GeometryRotate270};
  if (quarterTurns < 0 || quarterTurns > 3) {
    Fail("a rotation of " + std::to_string(quarterTurns) + " quarter turns; it is 0 to 3");
    return 0;
  }
  Geometry wanted = Kept();
  wanted.orientationFlags = rotations[quarterTurns] | (flipH != 0 ? GeometryFlipH : 0) | (flipV != 0 ? GeometryFlipV : 0);
  if (!Applied(ZadSplashGeometry(wanted.mode, wanted.width, wanted.height, wanted.scaleFlags | wanted.orientationFlags))) {
    return 0;
  }
  Kept() = wanted;
  return 1;
}

// mode DitherFs, DitherNone, DitherOrdered or DitherAuto at strength percent.
EMSCRIPTEN_KEEPALIVE int WebSetDither(int mode, int strength) { return Applied(ZadSplashDither(mode, strength)); }
// 0xRRGGBB that transparency is laid on and that the fitted picture's canvas takes.
EMSCRIPTEN_KEEPALIVE int WebSetBackground(unsigned int rgb) { return Applied(ZadSplashBackground(rgb, 1)); }
// The largest record (header and encoded data) the conversion may give.
EMSCRIPTEN_KEEPALIVE int WebSetMaxRecordSize(unsigned int bytes) { return Applied(ZadSplashMaxRecordSize(bytes)); }

// Every setting back to the library's default: the preparation and the C source's names.
EMSCRIPTEN_KEEPALIVE void WebReset(void) {
  ZadSplashReset();
  ZadSplashSymbolName(nullptr);
  Kept() = Geometry();
}

// The system palette: ZADSPLASH_PALETTE_COLOURS entries of red, green, blue.
EMSCRIPTEN_KEEPALIVE const uint8_t* WebPalette(void) {
  static unsigned char rgb[ZADSPLASH_PALETTE_COLOURS * 3];
  ZadSplashPalette(rgb);
  return rgb;
}
EMSCRIPTEN_KEEPALIVE int WebPaletteCount(void) { return ZadSplashPalette(nullptr); }
EMSCRIPTEN_KEEPALIVE const char* WebVersion(void) { return ZadSplashVersion(); }

}  // extern "C"
