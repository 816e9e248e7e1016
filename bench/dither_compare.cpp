// The library's dither modes measured on one picture, for the comparison of
// tools/dither_compare/: every record size and blurred error (convert/dither_quality.h)
// the way the device stores and a viewer sees them.
//
//   dither_compare modes SOURCE.ppm
//       each mode and a range of strengths: "choice record_bytes blurred_psnr"
//   dither_compare auto SOURCE.ppm BUDGET [PICTURE.png]
//       the automatic choice for a record budget in bytes (0: none, from the content):
//       "auto mode strength record_bytes blurred_psnr passes milliseconds", or the reason
//   dither_compare map SOURCE.ppm MODE STRENGTH [PICTURE.png]
//       one choice (fs, none, ordered), its picture written as a palette PNG
//   dither_compare fit SOURCE.ppm MODE BUDGET [PICTURE.png]
//       the strongest strength of a mode whose record fits the budget (by bisection on
//       the record), as map reports it, or "MODE does not fit"
//   dither_compare measure SOURCE.ppm MAPPED.ppm NAME
//       another tool's picture of SOURCE in the system palette's colours, mapped onto
//       the palette (each colour to its own entry) and measured as the library's:
//       "NAME record_bytes blurred_psnr", and how many pixels were not palette colours
//
// Pictures are binary PPM (P6, 8 bits), as ImageMagick and ffmpeg write them.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "convert/dither_quality.h"
#include "convert/dither_search.h"
#include "convert/system_palette.h"
#include "support/conversion_parts.h"
#include "support/png_writer.h"

namespace {

using zad::DitherChoice;
using zad::DitherMode;

struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgb;
};

// A P6 header's next number, past white space and comments.
bool HeaderNumber(const std::vector<uint8_t>& bytes, size_t& at, uint32_t& value) {
  while (at < bytes.size()) {
    if (bytes[at] == '#') {
      while (at < bytes.size() && bytes[at] != '\n') ++at;
    } else if (bytes[at] == ' ' || bytes[at] == '\n' || bytes[at] == '\r' || bytes[at] == '\t') {
      ++at;
    } else {
      break;
    }
  }
  if (at >= bytes.size() || bytes[at] < '0' || bytes[at] > '9') return false;
  value = 0;
  while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && value < 100000) value = value * 10 + (bytes[at++] - '0');
  return true;
}

bool ReadPpm(const char* path, Picture& picture) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t at = 2;
  uint32_t maximum = 0;
  if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6' || !HeaderNumber(bytes, at, picture.width) ||
      !HeaderNumber(bytes, at, picture.height) || !HeaderNumber(bytes, at, maximum) || maximum != 255 ||
      picture.width == 0 || picture.height == 0 || picture.width > 65535 || picture.height > 65535) {
    return false;
  }
  ++at;  // the one white space before the samples
  const size_t samples = size_t{picture.width} * picture.height * 3;
  if (bytes.size() < at + samples) return false;
  picture.rgb.assign(bytes.begin() + static_cast<ptrdiff_t>(at), bytes.begin() + static_cast<ptrdiff_t>(at + samples));
  return true;
}

// The parts holding the picture as a 24-bit frame, the system palette as the target.
std::unique_ptr<zadtest::ConversionParts> PartsOf(const Picture& picture) {
  auto parts = std::make_unique<zadtest::ConversionParts>();
  parts->mapper.SetPalette(zad::SystemPalette, zad::SystemPaletteCount);
  parts->mapper.SetSourceDepth(24);
  parts->AddFrame(static_cast<uint16_t>(picture.width), static_cast<uint16_t>(picture.height), picture.rgb);
  return parts;
}

struct Mapped {
  std::vector<uint8_t> indices;
  uint64_t recordBytes = 0;
  double psnr = 0;
};

// Record and error of a remapped frame against the picture it came from.
void Measure(const Picture& source, zadtest::ConversionParts& parts, Mapped& mapped) {
  const zad::BitmapFrame& frame = *parts.frames.Get(0);
  mapped.indices.assign(frame.data.get(), frame.data.get() + size_t{source.width} * source.height);
  parts.EncodeFrames(1);
  mapped.recordBytes = zad::RecordHeaderBytes + parts.frames.DataSize(0);
  zad::ColourMapper judge;
  judge.SetPalette(zad::SystemPalette, zad::SystemPaletteCount);
  judge.SetSourceDepth(24);
  zad::BlurredError error;
  zad::MeasureBlurredError(judge, source.rgb.data(), 3 * source.width, mapped.indices.data(), source.width,
                           source.width, source.height, error);
  mapped.psnr = error.Psnr();
}

bool MapWith(const Picture& source, const DitherChoice& choice, Mapped& mapped) {
  auto parts = PartsOf(source);
  if (!parts->mapper.SetDither(choice) || !parts->RemapFrames()) return false;
  Measure(source, *parts, mapped);
  return true;
}

bool WritePicture(const char* path, const Picture& source, const std::vector<uint8_t>& indices) {
  zadtest::PngImage image;
  image.width = source.width;
  image.height = source.height;
  image.colourType = zadtest::PngTypePalette;  // the indices themselves, over the system palette
  image.palette.assign(zad::SystemPalette, zad::SystemPalette + 3 * zad::SystemPaletteCount);
  image.samples.assign(indices.begin(), indices.end());
  const std::vector<uint8_t> png = zadtest::EncodePng(image);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return static_cast<bool>(out);
}

void Report(const std::string& name, const Mapped& mapped) {
  std::printf("%s %llu %.2f\n", name.c_str(), static_cast<unsigned long long>(mapped.recordBytes), mapped.psnr);
}

int Modes(const Picture& source) {
  std::vector<DitherChoice> choices = {{DitherMode::None, 0}};
  for (int32_t strength = 10; strength <= 100; strength += 10) choices.push_back({DitherMode::Fs, strength});
  for (int32_t strength = 25; strength <= 100; strength += 25) choices.push_back({DitherMode::Ordered, strength});
  for (const DitherChoice& choice : choices) {
    Mapped mapped;
    if (!MapWith(source, choice, mapped)) return 1;
    Report(zad::DescribeDither(choice), mapped);
  }
  return 0;
}

int Auto(const Picture& source, uint64_t budget, const char* picturePath) {
  auto parts = PartsOf(source);
  zad::DitherOutcome outcome;
  const auto start = std::chrono::steady_clock::now();
  const bool chosen = zad::RemapWithAutoDither(parts->frames, parts->mapper, parts->encoder, budget, outcome);
  const double milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!chosen) {
    std::printf("auto failed: %s\n", outcome.reason.c_str());
    return 3;
  }
  if (std::getenv("DITHER_COMPARE_TRACE") != nullptr) {
    for (const zad::DitherCandidate& candidate : outcome.candidates) {
      std::fprintf(stderr, "  tried %s %llu%s %.2f\n", zad::DescribeDither(candidate.choice).c_str(),
                   static_cast<unsigned long long>(candidate.recordBytes), candidate.fits ? " fits" : "",
                   candidate.fits ? candidate.error.Psnr() : 0.0);
    }
  }
  Mapped mapped;
  Measure(source, *parts, mapped);
  const char* mode = outcome.choice.mode == DitherMode::None ? "none" : outcome.choice.mode == DitherMode::Ordered ? "ordered" : "fs";
  std::printf("auto %s %d %llu %.2f %u %.1f\n", mode, outcome.choice.strength,
              static_cast<unsigned long long>(mapped.recordBytes), mapped.psnr, outcome.passes, milliseconds);
  if (picturePath != nullptr && !WritePicture(picturePath, source, mapped.indices)) return 1;
  return 0;
}

bool ParseMode(const std::string& mode, DitherMode& parsed);

int MapOne(const Picture& source, const std::string& mode, int32_t strength, const char* picturePath) {
  DitherChoice choice{DitherMode::Fs, strength};
  if (!ParseMode(mode, choice.mode)) return 2;
  Mapped mapped;
  if (!MapWith(source, choice, mapped)) return 1;
  Report(zad::DescribeDither(choice), mapped);
  return picturePath == nullptr || WritePicture(picturePath, source, mapped.indices) ? 0 : 1;
}

bool ParseMode(const std::string& mode, DitherMode& parsed) {
  if (mode == "none") {
    parsed = DitherMode::None;
  } else if (mode == "ordered") {
    parsed = DitherMode::Ordered;
  } else if (mode == "fs") {
    parsed = DitherMode::Fs;
  } else {
    return false;
  }
  return true;
}

int Fit(const Picture& source, const std::string& mode, uint64_t budget, const char* picturePath) {
  DitherChoice choice{DitherMode::Fs, 0};
  if (!ParseMode(mode, choice.mode)) return 2;
  Mapped best;
  DitherChoice bestChoice;
  bool found = false;
  int32_t low = 0, high = zad::FullDitherStrength;
  auto tryStrength = [&](int32_t strength) {
    Mapped mapped;
    choice.strength = strength;
    if (!MapWith(source, choice, mapped)) return false;
    if (mapped.recordBytes > budget) return false;
    if (!found || strength > bestChoice.strength) {
      best = mapped;
      bestChoice = choice;
      found = true;
    }
    return true;
  };
  if (choice.mode == DitherMode::None) {
    tryStrength(0);
  } else if (!tryStrength(high) && tryStrength(low)) {
    while (high - low > 1) {
      const int32_t middle = (low + high) / 2;
      (tryStrength(middle) ? low : high) = middle;
    }
  }
  if (!found) {
    std::printf("%s does not fit\n", mode.c_str());
    return 0;
  }
  Report(zad::DescribeDither(bestChoice), best);
  return picturePath == nullptr || WritePicture(picturePath, source, best.indices) ? 0 : 1;
}

int MeasureOther(const Picture& source, const Picture& other, const char* name) {
  if (other.width != source.width || other.height != source.height) return 2;
  auto parts = PartsOf(other);
  if (!parts->mapper.SetDither({DitherMode::None, 0}) || !parts->RemapFrames()) return 1;
  const uint8_t* indices = parts->frames.Get(0)->data.get();
  size_t foreign = 0;
  for (size_t i = 0; i < size_t{other.width} * other.height; ++i) {
    if (std::memcmp(zad::SystemPalette + 3 * indices[i], other.rgb.data() + 3 * i, 3) != 0) ++foreign;
  }
  Mapped mapped;
  Measure(source, *parts, mapped);
  Report(name, mapped);
  if (foreign != 0) std::fprintf(stderr, "%s: %zu pixels are not system palette colours\n", name, foreign);
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: dither_compare modes SOURCE.ppm\n"
               "       dither_compare auto SOURCE.ppm BUDGET [PICTURE.png]\n"
               "       dither_compare map SOURCE.ppm fs|none|ordered STRENGTH [PICTURE.png]\n"
               "       dither_compare fit SOURCE.ppm fs|none|ordered BUDGET [PICTURE.png]\n"
               "       dither_compare measure SOURCE.ppm MAPPED.ppm NAME\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  Picture source;
  if (!ReadPpm(argv[2], source)) {
    std::fprintf(stderr, "dither_compare: %s is not a binary 8-bit PPM\n", argv[2]);
    return 1;
  }
  if (command == "modes" && argc == 3) return Modes(source);
  if (command == "auto" && (argc == 4 || argc == 5)) {
    return Auto(source, std::strtoull(argv[3], nullptr, 10), argc == 5 ? argv[4] : nullptr);
  }
  if (command == "map" && (argc == 5 || argc == 6)) {
    return MapOne(source, argv[3], std::atoi(argv[4]), argc == 6 ? argv[5] : nullptr);
  }
  if (command == "fit" && (argc == 5 || argc == 6)) {
    return Fit(source, argv[3], std::strtoull(argv[4], nullptr, 10), argc == 6 ? argv[5] : nullptr);
  }
  if (command == "measure" && argc == 5) {
    Picture other;
    if (!ReadPpm(argv[3], other)) return 1;
    return MeasureOther(source, other, argv[4]);
  }
  return Usage();
}
