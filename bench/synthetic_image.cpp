#include "synthetic_image.h"

#include <algorithm>
#include <cmath>

namespace zadbench {
namespace {

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  return h ^ (h >> 15);
}

// Value noise in 0..1: random values on a lattice of the given spacing, blended with a
// smooth step, so that it drifts without edges.
float ValueNoise(float x, float y, float spacing, uint32_t seed) {
  const float gx = x / spacing, gy = y / spacing;
  const uint32_t ix = static_cast<uint32_t>(gx), iy = static_cast<uint32_t>(gy);
  float fx = gx - static_cast<float>(ix), fy = gy - static_cast<float>(iy);
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  auto at = [&](uint32_t dx, uint32_t dy) { return static_cast<float>(Hash(ix + dx, iy + dy, seed) & 0xFFFF) / 65535.0f; };
  const float top = at(0, 0) + (at(1, 0) - at(0, 0)) * fx;
  const float bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * fx;
  return top + (bottom - top) * fy;
}

uint8_t Channel(float v) { return static_cast<uint8_t>(std::clamp(static_cast<int>(v + 0.5f), 0, 255)); }

struct Rgb {
  float r, g, b;
};

// (u, v) are coordinates on a 1920-wide reference canvas, so that content scales with
// the image; x and y are the pixel itself, for noise that stays per pixel.
Rgb Photographic(float u, float v, uint32_t x, uint32_t y) {
  // Sky to ground shading, with large soft variations and finer texture.
  const float t = v / 1080.0f;
  Rgb c{70 + 120 * t, 110 + 50 * t, 210 - 140 * t};
  for (int k = 0; k < 3; ++k) {
    const float broad = ValueNoise(u, v, 420, 11 + k) - 0.5f;
    const float medium = ValueNoise(u, v, 90, 23 + k) - 0.5f;
    const float fine = ValueNoise(u, v, 14, 37 + k) - 0.5f;
    const float delta = 90 * broad + 40 * medium + 18 * fine;
    (k == 0 ? c.r : k == 1 ? c.g : c.b) += delta;
  }
  // A lit sphere: a hard outline around smooth shading.
  const float dx = u - 1300, dy = v - 560, d2 = dx * dx + dy * dy;
  if (d2 < 260.0f * 260.0f) {
    const float shade = 1.0f - std::sqrt(d2) / 300.0f + 0.25f * (-(dx + dy) / 360.0f);
    c = {235 * shade + 15, 140 * shade + 10, 50 * shade};
  }
  // A dark textured block and a bright window with sharp edges.
  if (u > 180 && u < 720 && v > 640 && v < 1010) c = {c.r * 0.25f + 20, c.g * 0.25f + 25, c.b * 0.25f + 30};
  if (u > 900 && u < 1040 && v > 120 && v < 420) c = {250, 246, 228};
  // Sensor noise, per pixel.
  const float noise = static_cast<float>(static_cast<int>(Hash(x, y, 99) % 13) - 6);
  return {c.r + noise, c.g + noise * 0.8f, c.b + noise * 1.2f};
}

Rgb Gradient(float u, float v) {
  return {255 * u / 1920.0f, 255 * v / 1080.0f, 255 * (1 - u / 1920.0f) * (0.5f + 0.5f * v / 1080.0f)};
}

Rgb LineArt(float u, float v, float pixel) {
  Rgb c{255, 255, 255};
  // Flat fills: one colour the palette holds, one it does not.
  if (u > 200 && u < 800 && v > 150 && v < 500) c = {0x33, 0x99, 0xFF};
  if (u > 1100 && u < 1700 && v > 600 && v < 950) c = {200, 120, 70};
  // Lines a pixel or two wide: a grid, a circle and a diagonal.
  const float width = std::max(1.5f * pixel, 1.0f);
  const bool grid = std::fmod(u, 160.0f) < width || std::fmod(v, 160.0f) < width;
  const float dx = u - 960, dy = v - 540;
  const bool circle = std::fabs(std::sqrt(dx * dx + dy * dy) - 400) < width;
  const bool diagonal = std::fabs(u - 1.5f * v) < width * 1.8f;
  if (grid) c = {0, 0, 0};
  if (circle || diagonal) c = {200, 20, 20};
  return c;
}

// Opaque but for a band on the left that fades in and an elliptic hole.
uint8_t Alpha(float u, float v) {
  if (u < 256) return static_cast<uint8_t>(u);
  const float dx = (u - 560) / 220, dy = (v - 300) / 140;
  return dx * dx + dy * dy < 1 ? 0 : 255;
}

}  // namespace

bool ParseContent(const std::string& name, Content& content) {
  if (name == "photographic") content = Content::Photographic;
  else if (name == "gradient") content = Content::Gradient;
  else if (name == "lineart") content = Content::LineArt;
  else return false;
  return true;
}

std::vector<uint8_t> SyntheticImage(Content content, uint32_t width, uint32_t height, bool alpha) {
  const size_t channels = alpha ? 4 : 3;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * channels);
  const float scaleX = 1920.0f / static_cast<float>(std::max(width, 1u));
  const float scaleY = 1080.0f / static_cast<float>(std::max(height, 1u));
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* p = pixels.data() + static_cast<size_t>(y) * width * channels;
    for (uint32_t x = 0; x < width; ++x, p += channels) {
      const float u = static_cast<float>(x) * scaleX, v = static_cast<float>(y) * scaleY;
      const Rgb c = content == Content::Photographic ? Photographic(u, v, x, y)
                    : content == Content::Gradient   ? Gradient(u, v)
                                                     : LineArt(u, v, scaleX);
      p[0] = Channel(c.r);
      p[1] = Channel(c.g);
      p[2] = Channel(c.b);
      if (alpha) p[3] = Alpha(u, v);
    }
  }
  return pixels;
}

}  // namespace zadbench
