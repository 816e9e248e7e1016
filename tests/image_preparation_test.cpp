// The preparation of an image's colours before the palette: scaling against a reference
// area average, fitting into a screen, blending onto a background.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "prepare/image_geometry.h"
#include "prepare/image_scaling.h"
#include "prepare/prepared_picture.h"

namespace {

using zad::ColourImage;
using zad::ColourImageChannels;
using zad::ImageSize;
using zad::Rgb;

// An opaque image whose channel c at (x, y) is value(x, y, c).
template <typename Value>
ColourImage MakeImage(uint32_t width, uint32_t height, Value value) {
  ColourImage image;
  image.width = width;
  image.height = height;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      for (uint32_t c = 0; c < 3; ++c) image.pixels.push_back(static_cast<uint8_t>(value(x, y, c)));
      image.pixels.push_back(255);
    }
  }
  return image;
}

uint8_t Channel(const ColourImage& image, uint32_t x, uint32_t y, uint32_t c) {
  return image.pixels[(static_cast<size_t>(y) * image.width + x) * ColourImageChannels + c];
}

// How much of source pixel s (covering [s, s + 1)) lies under target pixel t when
// count source pixels become targets: the overlap of [s, s + 1) with
// [t × count / targets, (t + 1) × count / targets).
double Overlap(uint32_t s, uint32_t t, uint32_t count, uint32_t targets) {
  const double begin = static_cast<double>(t) * count / targets;
  const double end = static_cast<double>(t + 1) * count / targets;
  return std::max(0.0, std::min<double>(end, s + 1) - std::max<double>(begin, s));
}

// The reference: every target pixel the area-weighted mean of the source pixels under it.
double AreaMean(const ColourImage& image, ImageSize size, uint32_t tx, uint32_t ty, uint32_t c) {
  double sum = 0;
  double area = 0;
  for (uint32_t y = 0; y < image.height; ++y) {
    const double wy = Overlap(y, ty, image.height, size.height);
    if (wy == 0) continue;
    for (uint32_t x = 0; x < image.width; ++x) {
      const double w = wy * Overlap(x, tx, image.width, size.width);
      sum += w * Channel(image, x, y, c);
      area += w;
    }
  }
  return sum / area;
}

// The largest difference between the scaled image and the reference area average.
double LargestDeviation(const ColourImage& image, ImageSize size) {
  ColourImage scaled;
  EXPECT_TRUE(zad::ScaleImage(image, size, scaled));
  EXPECT_EQ(scaled.width, size.width);
  EXPECT_EQ(scaled.height, size.height);
  double largest = 0;
  for (uint32_t y = 0; y < size.height; ++y) {
    for (uint32_t x = 0; x < size.width; ++x) {
      for (uint32_t c = 0; c < 3; ++c) {
        largest = std::max(largest, std::fabs(Channel(scaled, x, y, c) - AreaMean(image, size, x, y, c)));
      }
    }
  }
  return largest;
}

uint32_t Noise(uint32_t x, uint32_t y, uint32_t c) {
  uint32_t h = (x * 73856093u) ^ (y * 19349663u) ^ (c * 83492791u);
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return (h >> 7) & 0xFF;
}

TEST(ImageScaling, ReductionsByWholeFactorsAreTheAreaAverage) {
  const ColourImage noise = MakeImage(48, 36, Noise);
  for (const ImageSize size : {ImageSize{24, 18}, ImageSize{12, 9}, ImageSize{16, 12}, ImageSize{48, 12}, ImageSize{1, 1}}) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    EXPECT_LE(LargestDeviation(noise, size), 0.5 + 1e-9) << "beyond the rounding of the area average";
  }
}

TEST(ImageScaling, OtherReductionsStayCloseToTheAreaAverage) {
  // A smooth photograph-like image: the filter's one-pixel ramps at fractional edges
  // move a value by little more than a level.
  const ColourImage smooth = MakeImage(50, 37, [](uint32_t x, uint32_t y, uint32_t c) {
    return 128 + 100 * std::sin(0.21 * x + 0.13 * y + c);
  });
  for (const ImageSize size : {ImageSize{32, 24}, ImageSize{20, 15}, ImageSize{7, 5}}) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    EXPECT_LE(LargestDeviation(smooth, size), 2.0);
  }
}

TEST(ImageScaling, AFlatImageStaysFlatAtAnySize) {
  const ColourImage flat = MakeImage(9, 7, [](uint32_t, uint32_t, uint32_t c) { return 40 + 70 * c; });
  for (const ImageSize size : {ImageSize{30, 20}, ImageSize{4, 3}, ImageSize{9, 40}, ImageSize{1, 7}}) {
    ColourImage scaled;
    ASSERT_TRUE(zad::ScaleImage(flat, size, scaled));
    for (size_t i = 0; i < scaled.pixels.size(); i += 4) {
      ASSERT_EQ(scaled.pixels[i], 40);
      ASSERT_EQ(scaled.pixels[i + 1], 110);
      ASSERT_EQ(scaled.pixels[i + 2], 180);
      ASSERT_EQ(scaled.pixels[i + 3], 255);
    }
  }
}

// Transparent pixels carry no colour into their neighbours: alpha is premultiplied.
TEST(ImageScaling, TransparentPixelsDoNotTintTheirNeighbours) {
  ColourImage image = MakeImage(4, 2, [](uint32_t x, uint32_t, uint32_t c) { return x % 2 == 0 ? (c == 0 ? 255 : 0) : 0; });
  image.transparency = true;
  for (size_t i = 0; i < image.pixels.size(); i += 4) {
    if (image.pixels[i] == 0) image.pixels[i + 3] = 0;  // the black pixels are transparent
  }
  ColourImage scaled;
  ASSERT_TRUE(zad::ScaleImage(image, ImageSize{2, 1}, scaled));
  for (size_t i = 0; i < scaled.pixels.size(); i += 4) {
    EXPECT_EQ(scaled.pixels[i], 255);  // red, not darkened by the transparent black
    EXPECT_EQ(scaled.pixels[i + 3], 128);
  }
}

TEST(ImageFitting, KeepsTheAspectRatioInsideTheScreen) {
  const struct {
    ImageSize image, screen, fitted;
  } cases[] = {
      {{1620, 1222}, {320, 240}, {318, 240}}, {{1920, 1080}, {320, 240}, {320, 180}}, {{40, 20}, {32, 32}, {32, 16}},
      {{10, 40}, {320, 240}, {60, 240}},      {{100, 100}, {320, 240}, {240, 240}},  {{5000, 1}, {320, 240}, {320, 1}},
      {{16, 8}, {32, 16}, {32, 16}},
  };
  for (const auto& c : cases) {
    const ImageSize fitted = zad::FitInside(c.image, c.screen);
    EXPECT_EQ(fitted.width, c.fitted.width) << c.image.width << " x " << c.image.height;
    EXPECT_EQ(fitted.height, c.fitted.height) << c.image.width << " x " << c.image.height;
  }
}

TEST(ImageFitting, CentresTheImageOnACanvasOfTheBackground) {
  ColourImage image = MakeImage(40, 20, [](uint32_t, uint32_t, uint32_t c) { return c == 1 ? 200 : 10; });
  zad::PreparationSettings settings;
  settings.geometry = zad::GeometryMode::Fit;
  settings.width = settings.height = 32;
  const zad::GeometryPlan plan = zad::PlanGeometry(settings, ImageSize{40, 20});
  ColourImage fitted;
  ASSERT_TRUE(zad::MakePicture(image, zad::SourceExtent{40, 20}, plan, zad::ScaleFilter::Smooth, Rgb{1, 2, 3}, fitted));
  ASSERT_EQ(fitted.width, 32u);
  ASSERT_EQ(fitted.height, 32u);
  for (uint32_t y = 0; y < 32; ++y) {
    const bool inside = y >= 8 && y < 24;
    for (uint32_t x = 0; x < 32; ++x) {
      ASSERT_EQ(Channel(fitted, x, y, 0), inside ? 10 : 1) << x << ", " << y;
      ASSERT_EQ(Channel(fitted, x, y, 1), inside ? 200 : 2) << x << ", " << y;
      ASSERT_EQ(Channel(fitted, x, y, 2), inside ? 10 : 3) << x << ", " << y;
    }
  }
}

TEST(ImageBlending, EveryPixelButTheClearOnesBecomesOpaqueOverTheBackground) {
  ColourImage image = MakeImage(4, 1, [](uint32_t, uint32_t, uint32_t c) { return c == 0 ? 255 : 0; });
  const uint8_t alphas[] = {0, 64, 128, 255};
  for (int i = 0; i < 4; ++i) image.pixels[4 * i + 3] = alphas[i];
  image.transparency = true;
  zad::BlendOnto(image, Rgb{0, 0, 200});
  EXPECT_FALSE(image.transparency);
  // The fully transparent pixel is left to be canvas.
  const uint8_t expected[4][4] = {{255, 0, 0, 0}, {64, 0, 150, 255}, {128, 0, 100, 255}, {255, 0, 0, 255}};
  for (int i = 0; i < 4; ++i) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(image.pixels[4 * i + c], expected[i][c]) << i << " " << c;
  }
}

}  // namespace
