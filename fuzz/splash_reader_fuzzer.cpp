// libFuzzer target for the readers of zadsplash show: every input is read as an Intel
// HEX file, as C source and as a binary record, and a bitmap that decodes must hold one
// palette index (or the transparent 255) per pixel.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/system_palette.h"
#include "readers/intel_hex_reader.h"
#include "readers/source_reader.h"
#include "readers/splash_record.h"

namespace {

void CheckDecoded(zad::readers::SplashRecord record, bool zeroPadding) {
  std::vector<uint8_t> indices;
  std::string error;
  if (!zad::readers::DecodeIndices(record, zeroPadding, indices, error)) {
    if (error.empty()) std::abort();  // every refusal has a reason
    return;
  }
  if (indices.size() != size_t{record.width} * record.height) std::abort();
  for (uint8_t index : indices) {
    if (index >= zad::SystemPaletteCount && index != zad::TransparentIndex) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;

  zad::readers::HexImage image;
  if (zad::readers::ReadIntelHex(text, image, error)) {
    zad::readers::SplashRecord record;
    if (zad::readers::ParseRecord(image.payload, record, error)) CheckDecoded(record, true);
  }

  std::vector<zad::readers::SourceRun> runs;
  if (zad::readers::ReadSourceRuns(text, runs, error)) {
    for (const zad::readers::SourceRun& run : runs) CheckDecoded(run.record, false);
  }

  zad::readers::SplashRecord record;
  if (zad::readers::ParseRecord(std::vector<uint8_t>(data, data + size), record, error)) CheckDecoded(record, false);
  return 0;
}
