#include "convert/dither_quality.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <vector>

#include "convert/colour_mapper.h"

namespace zad {
namespace {

// round(65535 × the linear light of sRGB code v / 255), written out so that no library
// function's rounding enters the measure.
constexpr uint16_t LinearOf[256] = {
    0, 20, 40, 60, 80, 99, 119, 139, 159, 179, 199, 219, 241, 264, 288, 313,
    340, 367, 396, 427, 458, 491, 526, 562, 599, 637, 677, 718, 761, 805, 851, 898,
    947, 997, 1048, 1101, 1156, 1212, 1270, 1330, 1391, 1453, 1517, 1583, 1651, 1720, 1790, 1863,
    1937, 2013, 2090, 2170, 2250, 2333, 2418, 2504, 2592, 2681, 2773, 2866, 2961, 3058, 3157, 3258,
    3360, 3464, 3570, 3678, 3788, 3900, 4014, 4129, 4247, 4366, 4488, 4611, 4736, 4864, 4993, 5124,
    5257, 5392, 5530, 5669, 5810, 5953, 6099, 6246, 6395, 6547, 6700, 6856, 7014, 7174, 7335, 7500,
    7666, 7834, 8004, 8177, 8352, 8528, 8708, 8889, 9072, 9258, 9445, 9635, 9828, 10022, 10219, 10417,
    10619, 10822, 11028, 11235, 11446, 11658, 11873, 12090, 12309, 12530, 12754, 12980, 13209, 13440, 13673, 13909,
    14146, 14387, 14629, 14874, 15122, 15371, 15623, 15878, 16135, 16394, 16656, 16920, 17187, 17456, 17727, 18001,
    18277, 18556, 18837, 19121, 19407, 19696, 19987, 20281, 20577, 20876, 21177, 21481, 21787, 22096, 22407, 22721,
    23038, 23357, 23678, 24002, 24329, 24658, 24990, 25325, 25662, 26001, 26344, 26688, 27036, 27386, 27739, 28094,
    28452, 28813, 29176, 29542, 29911, 30282, 30656, 31033, 31412, 31794, 32179, 32567, 32957, 33350, 33745, 34143,
    34544, 34948, 35355, 35764, 36176, 36591, 37008, 37429, 37852, 38278, 38706, 39138, 39572, 40009, 40449, 40891,
    41337, 41785, 42236, 42690, 43147, 43606, 44069, 44534, 45002, 45473, 45947, 46423, 46903, 47385, 47871, 48359,
    48850, 49344, 49841, 50341, 50844, 51349, 51858, 52369, 52884, 53401, 53921, 54445, 54971, 55500, 56032, 56567,
    57105, 57646, 58190, 58737, 59287, 59840, 60396, 60955, 61517, 62082, 62650, 63221, 63795, 64372, 64952, 65535,

};

constexpr uint32_t Taps = 5;
constexpr uint32_t Reach = Taps / 2;
constexpr uint32_t LinearTop = 65535;

// The sRGB value, times 256, of every linear value: the inverse of LinearOf, straight
// between two neighbouring codes (over which the curve is nearly straight).
std::vector<uint16_t> BuildEncoding() {
  std::vector<uint16_t> encoded(LinearTop + 1);
  for (uint32_t code = 0; code < 255; ++code) {
    const uint32_t low = LinearOf[code], span = LinearOf[code + 1] - low;
    for (uint32_t linear = low; linear < LinearOf[code + 1]; ++linear) {
      encoded[linear] = static_cast<uint16_t>(256 * code + (256 * (linear - low) + span / 2) / span);
    }
  }
  encoded[LinearTop] = 255 * 256;
  return encoded;
}

const uint16_t* Encoding() {
  static const std::vector<uint16_t> encoded = BuildEncoding();
  return encoded.data();
}

// The horizontal blur of one row's linear values (three a pixel, with Reach repeats of
// the edge pixel on either side already in place) into blurred, three a pixel.
void BlurRow(const uint16_t* padded, uint32_t width, uint32_t* blurred) {
  for (uint32_t i = 0; i < 3 * width; ++i) {
    const uint16_t* p = padded + i;  // the tap Reach pixels before
    blurred[i] = p[0] + 4u * p[3] + 6u * p[6] + 4u * p[9] + p[12];
  }
}

// Both pictures' rows, in linear light and blurred along the row, for the last Taps rows.
struct BlurWindow {
  std::vector<uint16_t> padded;  // one row's linear values with its edge repeats
  std::vector<uint32_t> rows;    // Taps rows of 3 × width blurred values

  bool Allocate(uint32_t width) {
    try {
      padded.assign(3 * (static_cast<size_t>(width) + 2 * Reach), 0);
      rows.assign(Taps * 3 * static_cast<size_t>(width), 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
  uint32_t* Row(uint32_t y, uint32_t width) { return rows.data() + (y % Taps) * 3 * static_cast<size_t>(width); }
  // Repeats the edge pixels of the row just written at padded + 3 Reach, then blurs it as row y.
  void Finish(uint32_t y, uint32_t width) {
    uint16_t* values = padded.data() + 3 * Reach;
    for (uint32_t k = 1; k <= Reach; ++k) {
      for (uint32_t c = 0; c < 3; ++c) {
        values[static_cast<ptrdiff_t>(c) - 3 * static_cast<ptrdiff_t>(k)] = values[c];
        values[3 * static_cast<size_t>(width - 1 + k) + c] = values[3 * static_cast<size_t>(width - 1) + c];
      }
    }
    BlurRow(padded.data(), width, Row(y, width));
  }
};

}  // namespace

double BlurredError::Psnr() const {
  if (squared == 0) return std::numeric_limits<double>::infinity();
  const double peak = 255.0 * 256.0;
  return 10.0 * std::log10(peak * peak * static_cast<double>(samples) / static_cast<double>(squared));
}

bool MeasureBlurredError(const ColourMapper& mapper, const uint8_t* sourceRows, uint32_t sourceRowBytes,
                         const uint8_t* mappedRows, uint32_t mappedRowBytes, uint32_t width, uint32_t height,
                         BlurredError& error) {
  error = BlurredError();
  if (width == 0 || height == 0) return true;
  BlurWindow source, mapped;
  if (!source.Allocate(width) || !mapped.Allocate(width)) return false;
  const uint16_t* const encoding = Encoding();
  const uint8_t* const palette = mapper.TargetPalette();
  const uint32_t entries = palette != nullptr ? static_cast<uint32_t>(mapper.PaletteCount()) : 0;
  ColourRecord colour;
  // Row y is read and blurred along; once the rows two below an output row are in the
  // window, that row is blurred down the columns and compared.
  for (uint32_t y = 0; y < height + Reach; ++y) {
    if (y < height) {
      const uint8_t* in = sourceRows + static_cast<size_t>(y) * sourceRowBytes;
      const uint8_t* indices = mappedRows + static_cast<size_t>(y) * mappedRowBytes;
      uint16_t* s = source.padded.data() + 3 * Reach;
      uint16_t* m = mapped.padded.data() + 3 * Reach;
      for (uint32_t x = 0; x < width; ++x, s += 3, m += 3) {
        const uint32_t index = indices[x];
        if (index >= entries) {
          s[0] = s[1] = s[2] = m[0] = m[1] = m[2] = 0;
          continue;
        }
        mapper.ReadColour(in, x, colour);
        s[0] = LinearOf[std::clamp(colour.red, 0, 255)];
        s[1] = LinearOf[std::clamp(colour.green, 0, 255)];
        s[2] = LinearOf[std::clamp(colour.blue, 0, 255)];
        const uint8_t* entry = palette + 3 * index;
        m[0] = LinearOf[entry[0]];
        m[1] = LinearOf[entry[1]];
        m[2] = LinearOf[entry[2]];
      }
      source.Finish(y, width);
      mapped.Finish(y, width);
    }
    if (y < Reach) continue;
    const uint32_t out = y - Reach;
    const uint32_t* sourceTaps[Taps];
    const uint32_t* mappedTaps[Taps];
    for (uint32_t k = 0; k < Taps; ++k) {
      const int64_t row = std::clamp<int64_t>(int64_t{out} + k - Reach, 0, int64_t{height} - 1);
      sourceTaps[k] = source.Row(static_cast<uint32_t>(row), width);
      mappedTaps[k] = mapped.Row(static_cast<uint32_t>(row), width);
    }
    uint64_t sum = 0;
    for (uint32_t i = 0; i < 3 * width; ++i) {
      // Each vertical sum is at most 256 × 65535: shifted back to a linear value.
      const uint32_t s = (sourceTaps[0][i] + 4 * sourceTaps[1][i] + 6 * sourceTaps[2][i] + 4 * sourceTaps[3][i] +
                          sourceTaps[4][i] + 128) >> 8;
      const uint32_t m = (mappedTaps[0][i] + 4 * mappedTaps[1][i] + 6 * mappedTaps[2][i] + 4 * mappedTaps[3][i] +
                          mappedTaps[4][i] + 128) >> 8;
      const int32_t d = static_cast<int32_t>(encoding[s]) - static_cast<int32_t>(encoding[m]);
      sum += static_cast<uint64_t>(static_cast<int64_t>(d) * d);
    }
    error.squared += sum;
  }
  error.samples = 3 * uint64_t{width} * height;
  return true;
}

}  // namespace zad
