// Prints a digest of every dither mode's and the automatic choice's results on pictures
// made in integer arithmetic alone (so that every compiler makes the same pixels), for
// every way a decoder leaves a frame: one line per picture, frame kind and choice, with
// the record size and a hash of the mapped indices. Built natively and for the DLL's
// target, run natively and under Wine (on both row-method levels, ZADSPLASH_SIMD), the
// outputs must be equal (tests/windows/dither_digest.cmake).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "convert/dither_search.h"
#include "support/dither_pictures.h"

namespace {

using zad::DitherChoice;
using zad::DitherMode;
using zadtest::RgbPicture;
using zadtest::SourceKind;

// Unsigned arithmetic wraps modulo 2^32 by definition, so a position gives the same value on every
// target.
uint32_t Hash(uint32_t x, uint32_t y) {
  uint32_t h = x * 374761393u + y * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

uint8_t Clamp(int32_t value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

// Calls colour once per pixel, row by row. The callback may leave values outside 0 to 255, as they
// are clamped only when stored.
template <typename Colour>
RgbPicture Make(const char* name, uint32_t width, uint32_t height, const Colour& colour) {
  RgbPicture picture{name, width, height, {}};
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      int32_t rgb[3];
      colour(static_cast<int32_t>(x), static_cast<int32_t>(y), rgb);
      for (const int32_t value : rgb) picture.rgb.push_back(Clamp(value));
    }
  }
  return picture;
}

std::vector<RgbPicture> Pictures() {
  // Signed, so that the formulas below can go negative, as in the distances from a centre.
  const int32_t w = 91, h = 59;
  return {
      Make("photograph", w, h,
           [&](int32_t x, int32_t y, int32_t* rgb) {
             // From -3 to 3. The remainder is cast before the subtraction, which would wrap in
             // unsigned arithmetic.
             const int32_t noise = static_cast<int32_t>(Hash(x, y) % 7) - 3;
             // A disc around 60, 18 with a radius of about 9.5, which brightens red and green but
             // not blue.
             const int32_t dx = x - 60, dy = y - 18, sun = dx * dx + dy * dy < 90 ? 120 : 0;
             rgb[0] = 40 + 150 * y / h + sun + noise;
             rgb[1] = 80 + 110 * y / h + sun + noise;
             rgb[2] = 190 - 60 * y / h + noise;
             // The ground replaces the sky below a zigzag line with a period of 24 pixels: it lies
             // at 36 for x = 0, 39 for x = 6 and 42 for x = 12.
             if (y > 36 + (x % 24 < 12 ? x % 12 : 12 - x % 12) / 2) {
               // Halved coordinates give each 2 x 2 block one value, from 0 to 39.
               const int32_t texture = static_cast<int32_t>(Hash(x / 2, y / 2) % 40);
               rgb[0] = 50 + texture + noise;
               rgb[1] = 100 + texture * 4 / 5 + 40 * x / w + noise;
               rgb[2] = 40 + texture / 3 + noise;
             }
           }),
      Make("gradient", w, h,
           [&](int32_t x, int32_t y, int32_t* rgb) {
             // Dividing by w - 1 makes the last column, x = 90, reach exactly 255.
             rgb[0] = 255 * x / (w - 1);
             rgb[1] = 200 - 150 * x / (w - 1) + y / 8;
             rgb[2] = 170 + 28 * y / (h - 1);
           }),
      Make("logo", w, h,
           [&](int32_t x, int32_t y, int32_t* rgb) {
             rgb[0] = 215, rgb[1] = 10, rgb[2] = 83;
             if (x > 20 && x < 70 && y > 12 && y < 46) rgb[0] = rgb[1] = rgb[2] = 255;
             const int32_t dx = x - 45, dy = y - 29, d = dx * dx + dy * dy;
             if (d < 100) rgb[0] = 30, rgb[1] = 144, rgb[2] = 255;
             if (d >= 100 && d < 130) rgb[0] = 140, rgb[1] = 200, rgb[2] = 255;  // a soft edge
           }),
  };
}

// 32-bit FNV-1a: each byte is mixed in before the multiplication, so the order of the bytes counts
// as well as their values.
uint32_t Fnv(const std::vector<uint8_t>& bytes) {
  uint32_t hash = 2166136261u;
  for (const uint8_t byte : bytes) hash = (hash ^ byte) * 16777619u;
  return hash;
}

std::string Hex(uint32_t value) {
  // Eight digits and the terminating zero.
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(value));
  return digits;
}

void Line(const RgbPicture& picture, SourceKind kind, const std::string& text) {
  std::fputs((picture.name + " / " + zadtest::SourceKindName(kind) + " / " + text + "\n").c_str(), stdout);
}

// Encodes before it asks for the size, since DataSize must describe the mapping just made. Call it
// only after a remap.
uint64_t Record(zadtest::ConversionParts& parts) {
  parts.EncodeFrames(1);
  return zad::RecordHeaderBytes + parts.frames.DataSize(0);
}

}  // namespace

int main() {
  // Must include both None and Fs at 100: their record sizes set the budgets for the automatic
  // choice below.
  const DitherChoice choices[] = {{DitherMode::Fs, 100}, {DitherMode::Fs, 1},      {DitherMode::Fs, 37},
                                  {DitherMode::Fs, 50},  {DitherMode::Fs, 99},     {DitherMode::None, 0},
                                  {DitherMode::Ordered, 1}, {DitherMode::Ordered, 60}, {DitherMode::Ordered, 100}};
  const SourceKind kinds[] = {SourceKind::Rgb, SourceKind::Alpha, SourceKind::ColourKey, SourceKind::IndexKey};
  for (const RgbPicture& picture : Pictures()) {
    for (const SourceKind kind : kinds) {
      uint64_t nearest = 0, full = 0;
      for (const DitherChoice& choice : choices) {
        // New parts for each choice, so that no run starts from the indices or settings of the one
        // before.
        auto parts = zadtest::PartsOf(picture, kind);
        if (!parts->mapper.SetDither(choice) || !parts->RemapFrames()) return 1;
        const uint32_t hash = Fnv(parts->FrameBytes(0));
        const uint64_t record = Record(*parts);
        if (choice.mode == DitherMode::None) nearest = record;
        if (choice.mode == DitherMode::Fs && choice.strength == 100) full = record;
        Line(picture, kind, zad::DescribeDither(choice) + ": " + std::to_string(record) + " bytes, " + Hex(hash));
      }
      // No limit, then halfway and a fifth of the way from the nearest-colour size to the
      // full-diffusion size: with 1000 and 2000 bytes the budgets are 1500 and 1200.
      for (const uint64_t budget : {zad::NoRecordBudget, (nearest + full) / 2, nearest + (full - nearest) / 5}) {
        auto parts = zadtest::PartsOf(picture, kind);
        zad::DitherOutcome outcome;
        // A budget that cannot be met does not end the run: its reason is printed, so the compared
        // outputs must agree on refusals too.
        if (!zad::RemapWithAutoDither(parts->frames, parts->mapper, parts->encoder, budget, outcome)) {
          Line(picture, kind, "auto " + std::to_string(budget) + ": " + outcome.reason);
          continue;
        }
        const uint32_t hash = Fnv(parts->FrameBytes(0));
        Line(picture, kind,
             "auto " + std::to_string(budget) + ": " + zad::DescribeDither(outcome.choice) + ", " +
                 std::to_string(Record(*parts)) + " bytes, error " + std::to_string(outcome.error.squared) + ", " + Hex(hash));
      }
    }
  }
  return 0;
}
