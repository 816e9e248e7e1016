// Small pictures for the tests of the dither modes and of their automatic choice, made in
// code: a photograph-like scene (smooth shading, texture, hard edges), gradients (a wide
// ramp and a narrow one), a logo (flat areas of colours the system palette lacks, with
// soft edges) and a picture of system palette colours only; each as red, green, blue
// rows, and handed to the core's parts in the ways a decoder leaves frames: 24 bits, 24
// bits with alpha, 24 bits with a transparent key colour, 8-bit palette indices with a
// transparent key index.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "convert/system_palette.h"
#include "support/conversion_parts.h"

namespace zadtest {

struct RgbPicture {
  std::string name;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgb;  // red, green, blue per pixel, rows top first
};

namespace pictures {

inline uint8_t Byte(double value) { return static_cast<uint8_t>(std::clamp(value, 0.0, 255.0)); }

// A deterministic hash of a pixel, 0 to 1.
inline double Noise(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<double>((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

template <typename Colour>
RgbPicture Make(const std::string& name, uint32_t width, uint32_t height, const Colour& colour) {
  RgbPicture picture{name, width, height, {}};
  picture.rgb.reserve(size_t{width} * height * 3);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      double r, g, b;
      colour(static_cast<double>(x) / width, static_cast<double>(y) / height, x, y, r, g, b);
      picture.rgb.insert(picture.rgb.end(), {Byte(r), Byte(g), Byte(b)});
    }
  }
  return picture;
}

}  // namespace pictures

// Sky, a sun, textured hills with a hard horizon and sensor noise.
inline RgbPicture Photograph(uint32_t width = 96, uint32_t height = 64) {
  return pictures::Make("photograph", width, height, [](double u, double v, uint32_t x, uint32_t y, double& r, double& g, double& b) {
    const double noise = 6 * (pictures::Noise(x, y, 1) - 0.5);
    const double sun = std::exp(-((u - 0.7) * (u - 0.7) + (v - 0.3) * (v - 0.3)) * 60);
    r = 40 + 150 * v + 200 * sun + noise;
    g = 80 + 110 * v + 180 * sun + noise;
    b = 190 - 60 * v + 40 * sun + noise;
    if (v > 0.6 + 0.08 * std::sin(u * 9)) {  // the hills
      const double texture = 40 * pictures::Noise(x / 2, y / 2, 2);
      r = 50 + texture + noise;
      g = 100 + 0.8 * texture + 40 * u + noise;
      b = 40 + 0.3 * texture + noise;
    }
  });
}

// A ramp over the whole range of each channel, left to right.
inline RgbPicture WideGradient(uint32_t width = 128, uint32_t height = 32) {
  return pictures::Make("wide gradient", width, height, [](double u, double, uint32_t, uint32_t, double& r, double& g, double& b) {
    r = 255 * u;
    g = 200 - 150 * u;
    b = 60 + 120 * u;
  });
}

// A wallpaper's narrow ramp, top to bottom: some thirty levels of each channel.
inline RgbPicture NarrowGradient(uint32_t width = 96, uint32_t height = 64) {
  return pictures::Make("narrow gradient", width, height, [](double, double v, uint32_t, uint32_t, double& r, double& g, double& b) {
    r = 70 + 30 * v;
    g = 110 + 32 * v;
    b = 170 + 28 * v;
  });
}

// Flat areas of colours the palette lacks (a red, a blue), a white panel (a palette
// colour), with soft edges.
inline RgbPicture Logo(uint32_t width = 96, uint32_t height = 64) {
  return pictures::Make("logo", width, height, [](double u, double v, uint32_t, uint32_t, double& r, double& g, double& b) {
    r = 215, g = 10, b = 83;  // the background
    const double panel = std::clamp((0.3 - std::max(std::abs(u - 0.5), std::abs(v - 0.5))) * 60, 0.0, 1.0);
    r += (255 - r) * panel, g += (255 - g) * panel, b += (255 - b) * panel;
    const double disc = std::clamp((0.15 - std::hypot(u - 0.5, (v - 0.5) * 0.66)) * 90, 0.0, 1.0);
    r += (30 - r) * disc, g += (144 - g) * disc, b += (255 - b) * disc;
  });
}

// Stripes of system palette colours (cube colours, greys, a fixed colour).
inline RgbPicture PaletteColours(uint32_t width = 64, uint32_t height = 32) {
  return pictures::Make("palette colours", width, height, [](double u, double, uint32_t, uint32_t, double& r, double& g, double& b) {
    const int stripe = static_cast<int>(u * 8);
    const int entries[8] = {0, 1, 20, 77, 140, 200, 235, 247};
    const uint8_t* entry = zad::SystemPalette + 3 * entries[stripe];
    r = entry[0], g = entry[1], b = entry[2];
  });
}

// Heights that are no multiple of the ordered dither's 8 rows, and widths of no
// multiple of a vector's pixels.
inline std::vector<RgbPicture> TestPictures() {
  return {Photograph(93, 61), WideGradient(131, 29), NarrowGradient(), Logo(), PaletteColours()};
}

// How the frame is handed to the parts, as the decoders leave frames.
enum class SourceKind { Rgb, Alpha, ColourKey, IndexKey };

inline const char* SourceKindName(SourceKind kind) {
  switch (kind) {
    case SourceKind::Rgb: return "24-bit";
    case SourceKind::Alpha: return "24-bit with alpha";
    case SourceKind::ColourKey: return "24-bit with a key colour";
    case SourceKind::IndexKey: return "8-bit palette with a key index";
  }
  return "";
}

// The key colour of SourceKind::ColourKey, and the picture's pixels that become it (or
// transparent under alpha): a diagonal band.
constexpr uint8_t KeyRed = 1, KeyGreen = 2, KeyBlue = 3;
inline bool InKeyBand(uint32_t x, uint32_t y) { return (x + 2 * y) % 23 < 3; }

// Parts holding the picture as one frame of the kind, the system palette as the target,
// their row methods those of level. IndexKey quantises the picture to a 6-level-red,
// 7-green, 6-blue source palette of 252 entries (index 252 the key).
inline std::unique_ptr<ConversionParts> PartsOf(const RgbPicture& picture, SourceKind kind,
                                                zad::SimdLevel level = zad::ChosenSimdLevel()) {
  auto parts = std::make_unique<ConversionParts>(level);
  zad::ColourMapper& mapper = parts->mapper;
  mapper.SetPalette(zad::SystemPalette, zad::SystemPaletteCount);
  std::vector<uint8_t> bytes;
  const size_t pixels = size_t{picture.width} * picture.height;
  if (kind == SourceKind::IndexKey) {
    for (int i = 0; i < 252; ++i) {
      SetSourceEntry(mapper, i, static_cast<uint8_t>(i % 6 * 51), static_cast<uint8_t>(i / 6 % 7 * 42),
                     static_cast<uint8_t>(i / 42 * 51));
    }
    mapper.SetSourcePaletteCount(253);
    mapper.SetSourceDepth(8);
    mapper.SetTransparentIndex(252);
    for (size_t i = 0; i < pixels; ++i) {
      const uint8_t* p = picture.rgb.data() + 3 * i;
      const uint32_t x = static_cast<uint32_t>(i % picture.width), y = static_cast<uint32_t>(i / picture.width);
      bytes.push_back(InKeyBand(x, y) ? 252 : static_cast<uint8_t>((p[0] + 25) / 51 + 6 * ((p[1] + 21) / 42) + 42 * ((p[2] + 25) / 51)));
    }
  } else {
    const bool alpha = kind == SourceKind::Alpha;
    mapper.SetSourceAlpha(alpha);
    mapper.SetSourceDepth(24);
    if (kind == SourceKind::ColourKey) mapper.SetTransparentColour(KeyRed, KeyGreen, KeyBlue, 255);
    for (size_t i = 0; i < pixels; ++i) {
      const uint8_t* p = picture.rgb.data() + 3 * i;
      const uint32_t x = static_cast<uint32_t>(i % picture.width), y = static_cast<uint32_t>(i / picture.width);
      const bool band = InKeyBand(x, y);
      if (alpha) {  // blue, green, red, alpha in memory; the band's alpha below 128
        bytes.insert(bytes.end(), {p[2], p[1], p[0], static_cast<uint8_t>(band ? 40 + x % 80 : 128 + (x * 7 + y) % 128)});
      } else if (kind == SourceKind::ColourKey && band) {
        bytes.insert(bytes.end(), {KeyRed, KeyGreen, KeyBlue});
      } else {
        bytes.insert(bytes.end(), {p[0], p[1], p[2]});
      }
    }
  }
  parts->AddFrame(static_cast<uint16_t>(picture.width), static_cast<uint16_t>(picture.height), bytes);
  return parts;
}

}  // namespace zadtest
