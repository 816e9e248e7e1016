// The web page's one road into the library: the functions that web/converter.js calls
// in the WebAssembly module, each over the library's exports. Nothing else of the page
// touches the library, so that a change of exports is a change of this file alone.
//
// The image's bytes are handed to the library in memory, its type judged from its content
// by the library's rule (ImageAuto), as the command line judges it; the output is written
// to a file of emscripten's in-memory file system, read back and removed. The preparation settings (geometry, orientation, dithering,
// background, flash budget) have no export yet: their setters answer BindingUnavailable,
// and converter.js refuses the option in words.
//
// One conversion at a time (the page's worker runs one call after another); its results
// stay until the next conversion or WebRelease.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "exports/failure_reason.h"
#include "exports/output_writers.h"
#include "zadsplash.h"

namespace {

// What a setter answers.
enum BindingAnswer { BindingApplied = 1, BindingUnavailable = 0, BindingRefused = -1 };

// The output file of a conversion in the in-memory file system.
constexpr char OutputPath[] = "/tmp/zadsplash-output";

struct Conversion {
  std::vector<uint8_t> output;
  std::vector<uint8_t> indices;
  int width = 0;
  int height = 0;
  uint32_t recordSize = 0;  // the bitmap as the device stores it: header and encoded data
  std::string reason;   // why the last call failed; empty after a success
  std::string warning;  // what the last conversion noted without failing
  std::string symbolName;
};

Conversion& Last() {
  static Conversion conversion;
  return conversion;
}

// The library's reason of a failure about the image or the output begins with the words
// for the image in memory or the output file's path: the user knows only their image, so
// they go.
std::string WithoutPath(std::string reason) {
  for (const char* path : {zad::MemoryImageName, OutputPath}) {
    const std::string prefix = std::string(path) + ": ";
    if (reason.compare(0, prefix.size(), prefix) == 0) return reason.substr(prefix.size());
  }
  return reason;
}

bool Fail(const std::string& reason) {
  Last().reason = reason;
  return false;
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

bool Convert(const uint8_t* data, size_t size, int outputKind) {
  Conversion& last = Last();
  last.output.clear();
  last.indices.clear();
  last.width = last.height = 0;
  last.recordSize = 0;
  last.reason.clear();
  last.warning.clear();
  if (!ZadSplashInputMemory(data, size, ImageAuto)) return Fail(WithoutPath(ZadSplashLastError()));
  ZadSplashOutput(OutputPath);
  if (!ZadSplashSymbolName(last.symbolName.empty() ? nullptr : last.symbolName.c_str())) {
    return Fail(WithoutPath(ZadSplashLastError()));
  }
  int width = 0;
  int height = 0;
  if (!ZadSplashImageSize(&width, &height)) return Fail(WithoutPath(ZadSplashLastError()));
  const size_t pixelCount = static_cast<size_t>(width) * height;
  std::unique_ptr<int[]> pixels(new (std::nothrow) int[pixelCount]);
  if (pixels == nullptr) return Fail("not enough memory for its pixels");
  if (!ConvertImage(outputKind, pixels.get())) return Fail(WithoutPath(ZadSplashLastError()));
  if (!ReadFile(OutputPath, last.output)) return Fail("the converted file could not be read back");
  last.indices.resize(pixelCount);
  for (size_t i = 0; i < pixelCount; ++i) last.indices[i] = static_cast<uint8_t>(pixels[i]);
  last.width = width;
  last.height = height;
  ZadSplashRecordInfo record;
  if (ZadSplashLastRecord(&record)) last.recordSize = static_cast<uint32_t>(record.recordBytes);
  return true;
}

}  // namespace

extern "C" {

// One conversion of the image file data[0, size) into outputKind (OutputSource,
// OutputBinary, OutputHex) with the settings made; 1 when done, 0 with WebReason.
EMSCRIPTEN_KEEPALIVE int WebConvert(const uint8_t* data, size_t size, int outputKind) {
  const bool converted = Convert(data, size, outputKind);
  ZadSplashInput(nullptr, ImageAuto);  // the library's copy of the image goes
  std::remove(OutputPath);
  return converted ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const uint8_t* WebOutput(void) { return Last().output.data(); }
EMSCRIPTEN_KEEPALIVE size_t WebOutputSize(void) { return Last().output.size(); }
// One byte a pixel, row by row from the top: the system palette index, 255 transparent.
EMSCRIPTEN_KEEPALIVE const uint8_t* WebIndices(void) { return Last().indices.data(); }
EMSCRIPTEN_KEEPALIVE int WebWidth(void) { return Last().width; }
EMSCRIPTEN_KEEPALIVE int WebHeight(void) { return Last().height; }
EMSCRIPTEN_KEEPALIVE uint32_t WebRecordSize(void) { return Last().recordSize; }
EMSCRIPTEN_KEEPALIVE const char* WebReason(void) { return Last().reason.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* WebWarning(void) { return Last().warning.c_str(); }

// Gives back the memory of the last conversion's results.
EMSCRIPTEN_KEEPALIVE void WebRelease(void) {
  Conversion& last = Last();
  std::vector<uint8_t>().swap(last.output);
  std::vector<uint8_t>().swap(last.indices);
}

// The settings, each kept until WebReset. Every setter answers BindingApplied, or
// BindingRefused with WebReason, or BindingUnavailable when this build cannot do it.

// The C source's names NAME_BitmapData and NAME_Bitmap.
EMSCRIPTEN_KEEPALIVE int WebSetName(const char* name) {
  if (!zad::IsSymbolPrefix(name)) {
    Last().reason = "name takes a C identifier of 1 to " + std::to_string(zad::MaxSymbolPrefix) +
                    " letters, digits and '_', not starting with a digit";
    return BindingRefused;
  }
  Last().symbolName = name;
  return BindingApplied;
}

// mode: 1 fit, 2 fill, 3 resize, into width x height; flags: none defined yet.
EMSCRIPTEN_KEEPALIVE int WebSetGeometry(int, int, int, int) { return BindingUnavailable; }
// Quarter turns clockwise (0 to 3) and mirroring (1 left-right, 2 top-bottom).
EMSCRIPTEN_KEEPALIVE int WebSetOrientation(int, int) { return BindingUnavailable; }
// mode: 0 the nearest colour, 1 Floyd-Steinberg; strength in percent of the error spread.
EMSCRIPTEN_KEEPALIVE int WebSetDither(int, int) { return BindingUnavailable; }
// 0xRRGGBB to blend every pixel onto by its alpha.
EMSCRIPTEN_KEEPALIVE int WebSetBackground(unsigned int) { return BindingUnavailable; }
// The largest record (header and encoded data) the conversion may give.
EMSCRIPTEN_KEEPALIVE int WebSetMaxRecordSize(unsigned int) { return BindingUnavailable; }

// Back to the library's defaults.
EMSCRIPTEN_KEEPALIVE void WebReset(void) { Last().symbolName.clear(); }

// The system palette: ZADSPLASH_PALETTE_COLOURS entries of red, green, blue.
EMSCRIPTEN_KEEPALIVE const uint8_t* WebPalette(void) {
  static unsigned char rgb[ZADSPLASH_PALETTE_COLOURS * 3];
  ZadSplashPalette(rgb);
  return rgb;
}
EMSCRIPTEN_KEEPALIVE int WebPaletteCount(void) { return ZadSplashPalette(nullptr); }
EMSCRIPTEN_KEEPALIVE const char* WebVersion(void) { return ZadSplashVersion(); }

}  // extern "C"
