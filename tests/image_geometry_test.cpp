// The preparation's geometry: the plan's sizes for each mode and flag, the eight
// orientations against a reference turn, the nearest-pixel scaling of pixel art, the
// crop of Fill and the order of turning and scaling against doing each step by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "prepare/image_geometry.h"
#include "prepare/image_orientation.h"
#include "prepare/image_scaling.h"
#include "prepare/prepared_picture.h"

namespace {

using zad::ColourImage;
using zad::GeometryMode;
using zad::ImageSize;

// An opaque image in which every pixel has its own colour: red x, green y, blue a
// checksum of both.
ColourImage NumberedImage(uint32_t width, uint32_t height) {
  ColourImage image;
  image.width = width;
  image.height = height;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      image.pixels.insert(image.pixels.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                                               static_cast<uint8_t>(x * 7 + y * 13), 255});
    }
  }
  return image;
}

uint32_t Pixel(const ColourImage& image, uint32_t x, uint32_t y) {
  const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

zad::PreparationSettings Settings(GeometryMode mode, uint32_t width, uint32_t height, uint32_t flags = 0) {
  zad::PreparationSettings settings;
  settings.geometry = mode;
  settings.width = width;
  settings.height = height;
  settings.geometryFlags = flags;
  return settings;
}

// The picture the preparation makes of image under settings (black canvas).
ColourImage Picture(ColourImage image, const zad::PreparationSettings& settings) {
  const zad::GeometryPlan plan = zad::PlanGeometry(settings, ImageSize{image.width, image.height});
  const zad::SourceExtent extent{image.width, image.height, 1};
  const zad::ScaleFilter filter =
      (settings.geometryFlags & zad::GeometryNearest) != 0 ? zad::ScaleFilter::Nearest : zad::ScaleFilter::Smooth;
  ColourImage picture;
  EXPECT_TRUE(zad::MakePicture(image, extent, plan, filter, zad::Rgb{}, picture));
  return picture;
}

TEST(GeometryPlan, SizesOfEachModeAndFlag) {
  using zad::GeometryNoUpscale;
  using zad::GeometryRotate90;
  using zad::GeometryRotate270;
  const struct {
    ImageSize image;
    zad::PreparationSettings settings;
    ImageSize bitmap;
    uint64_t scaledWidth, scaledHeight;
    uint64_t shownLeft, shownTop;
    uint32_t shownWidth, shownHeight, left, top;
  } cases[] = {
      // Fit: inside the screen, centred.
      {{1920, 1080}, Settings(GeometryMode::Fit, 320, 240), {320, 240}, 320, 180, 0, 0, 320, 180, 0, 30},
      // Fill: the covering size, its centre shown.
      {{1920, 1080}, Settings(GeometryMode::Fill, 320, 240), {320, 240}, 427, 240, 53, 0, 320, 240, 0, 0},
      {{1080, 1920}, Settings(GeometryMode::Fill, 320, 240), {320, 240}, 320, 569, 0, 164, 320, 240, 0, 0},
      {{1000, 1}, Settings(GeometryMode::Fill, 10, 10), {10, 10}, 10000, 10, 4995, 0, 10, 10, 0, 0},
      // Turned first: a portrait photograph on a portrait screen turned to landscape.
      {{1080, 1920}, Settings(GeometryMode::Fit, 320, 240, GeometryRotate90), {320, 240}, 320, 180, 0, 0, 320, 180, 0, 30},
      {{40, 30}, Settings(GeometryMode::Fill, 30, 40, GeometryRotate270), {30, 40}, 30, 40, 0, 0, 30, 40, 0, 0},
      // Never enlarged: a small icon stays as it is, on the canvas or cropped.
      {{48, 48}, Settings(GeometryMode::Fit, 320, 240, GeometryNoUpscale), {320, 240}, 48, 48, 0, 0, 48, 48, 136, 96},
      {{400, 100}, Settings(GeometryMode::Fit, 320, 240, GeometryNoUpscale), {320, 240}, 320, 80, 0, 0, 320, 80, 0, 80},
      {{400, 100}, Settings(GeometryMode::Fill, 320, 240, GeometryNoUpscale), {320, 240}, 400, 100, 40, 0, 320, 100, 0, 70},
      {{48, 48}, Settings(GeometryMode::Fill, 32, 24, GeometryNoUpscale), {32, 24}, 32, 32, 0, 4, 32, 24, 0, 0},
      // Resize: the size asked; None: the image's own size, turned.
      {{10, 20}, Settings(GeometryMode::Resize, 7, 30), {7, 30}, 7, 30, 0, 0, 7, 30, 0, 0},
      {{10, 20}, Settings(GeometryMode::None, 0, 0, GeometryRotate90), {20, 10}, 20, 10, 0, 0, 20, 10, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.image.width) + " x " + std::to_string(c.image.height) + " mode " +
                 std::to_string(static_cast<int>(c.settings.geometry)) + " flags " +
                 std::to_string(c.settings.geometryFlags));
    ASSERT_EQ(zad::SettingsRefusal(c.settings), "");
    const zad::GeometryPlan plan = zad::PlanGeometry(c.settings, c.image);
    EXPECT_EQ(plan.bitmap.width, c.bitmap.width);
    EXPECT_EQ(plan.bitmap.height, c.bitmap.height);
    EXPECT_EQ(plan.scaled.width, c.scaledWidth);
    EXPECT_EQ(plan.scaled.height, c.scaledHeight);
    EXPECT_EQ(plan.shown.left, c.shownLeft);
    EXPECT_EQ(plan.shown.top, c.shownTop);
    EXPECT_EQ(plan.shown.width, c.shownWidth);
    EXPECT_EQ(plan.shown.height, c.shownHeight);
    EXPECT_EQ(plan.left, c.left);
    EXPECT_EQ(plan.top, c.top);
  }
}

// The reference turns: a quarter turn clockwise moves the pixel at (x, y) of a W x H
// image to (H - 1 - y, x); the flips mirror the turned image.
ColourImage TurnedByHand(const ColourImage& image, int quarters, bool flipH, bool flipV) {
  ColourImage turned = image;
  for (int q = 0; q < quarters; ++q) {
    ColourImage next = turned;
    next.width = turned.height;
    next.height = turned.width;
    for (uint32_t y = 0; y < turned.height; ++y) {
      for (uint32_t x = 0; x < turned.width; ++x) {
        std::memcpy(&next.pixels[(static_cast<size_t>(x) * next.width + (turned.height - 1 - y)) * 4],
                    &turned.pixels[(static_cast<size_t>(y) * turned.width + x) * 4], 4);
      }
    }
    turned = next;
  }
  ColourImage flipped = turned;
  for (uint32_t y = 0; y < turned.height; ++y) {
    for (uint32_t x = 0; x < turned.width; ++x) {
      const uint32_t u = flipH ? turned.width - 1 - x : x;
      const uint32_t v = flipV ? turned.height - 1 - y : y;
      std::memcpy(&flipped.pixels[(static_cast<size_t>(v) * turned.width + u) * 4],
                  &turned.pixels[(static_cast<size_t>(y) * turned.width + x) * 4], 4);
    }
  }
  return flipped;
}

TEST(GeometryOrientation, EveryTurnAndFlipAgainstTheReference) {
  const ColourImage image = NumberedImage(5, 3);
  const uint32_t rotations[] = {0, zad::GeometryRotate90, zad::GeometryRotate180, zad::GeometryRotate270};
  for (int quarters = 0; quarters < 4; ++quarters) {
    for (int flips = 0; flips < 4; ++flips) {
      const bool flipH = (flips & 1) != 0, flipV = (flips & 2) != 0;
      uint32_t flags = rotations[quarters];
      if (flipH) flags |= zad::GeometryFlipH;
      if (flipV) flags |= zad::GeometryFlipV;
      SCOPED_TRACE("flags " + std::to_string(flags));
      const ColourImage expected = TurnedByHand(image, quarters, flipH, flipV);
      const ColourImage turned = Picture(image, Settings(GeometryMode::None, 0, 0, flags));
      ASSERT_EQ(turned.width, expected.width);
      ASSERT_EQ(turned.height, expected.height);
      EXPECT_TRUE(turned.pixels == expected.pixels);
    }
  }
}

TEST(GeometryNearest, WholeFactorsRepeatEachPixelAndOthersKeepTheColours) {
  const ColourImage art = NumberedImage(6, 4);
  const uint32_t nearest = zad::GeometryNearest;
  // Four times as large: every pixel a 4 x 4 block.
  const ColourImage four = Picture(art, Settings(GeometryMode::Resize, 24, 16, nearest));
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 24; ++x) ASSERT_EQ(Pixel(four, x, y), Pixel(art, x / 4, y / 4)) << x << ", " << y;
  }
  // Fitted into 20 x 20: 6 x 4 becomes 20 x 13 (3.33 times). No colour is blended: each
  // column and row repeats a source one 3 or 4 times, in order.
  const ColourImage fitted = Picture(art, Settings(GeometryMode::Fit, 20, 20, nearest));
  for (uint32_t y = 3; y < 16; ++y) {
    std::vector<uint32_t> repeats(6, 0);
    for (uint32_t x = 0; x < 20; ++x) {
      const uint32_t colour = Pixel(fitted, x, y);
      const uint32_t sx = colour & 0xFF, sy = (colour >> 8) & 0xFF;
      ASSERT_EQ(colour, Pixel(art, sx, sy)) << "a blended colour at " << x << ", " << y;
      ASSERT_TRUE(x == 0 || sx >= (Pixel(fitted, x - 1, y) & 0xFF));
      ++repeats[sx];
    }
    for (const uint32_t r : repeats) EXPECT_TRUE(r == 3 || r == 4) << r;
  }
  // Halved: the pixel under each target pixel's centre, every second one.
  const ColourImage half = Picture(NumberedImage(8, 4), Settings(GeometryMode::Resize, 4, 2, nearest));
  for (uint32_t y = 0; y < 2; ++y) {
    for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(Pixel(half, x, y), Pixel(NumberedImage(8, 4), 2 * x + 1, 2 * y + 1));
  }
}

TEST(GeometryFill, ShowsTheCentreOfTheCoveringImage) {
  // 40 x 20 filled into 20 x 20 at its own height: columns 10 to 29.
  const ColourImage image = NumberedImage(40, 20);
  const ColourImage nearest = Picture(image, Settings(GeometryMode::Fill, 20, 20, zad::GeometryNearest));
  const ColourImage smooth = Picture(image, Settings(GeometryMode::Fill, 20, 20));
  for (uint32_t y = 0; y < 20; ++y) {
    for (uint32_t x = 0; x < 20; ++x) {
      ASSERT_EQ(Pixel(nearest, x, y), Pixel(image, x + 10, y));
      ASSERT_EQ(Pixel(smooth, x, y), Pixel(image, x + 10, y)) << "a scale of 1 changes nothing";
    }
  }
  // Shrunk and cropped: the same pixels as the whole image shrunk, then cropped, within
  // the rounding of the resizer's arithmetic.
  const ColourImage photo = NumberedImage(90, 45);
  const ColourImage filled = Picture(photo, Settings(GeometryMode::Fill, 20, 15));
  ColourImage whole;
  ASSERT_TRUE(zad::ScaleImage(photo, ImageSize{30, 15}, whole));
  for (uint32_t y = 0; y < 15; ++y) {
    for (uint32_t x = 0; x < 20; ++x) {
      for (int c = 0; c < 3; ++c) {
        const int got = filled.pixels[(y * 20 + x) * 4 + c];
        const int want = whole.pixels[(y * 30 + x + 5) * 4 + c];
        ASSERT_LE(std::abs(got - want), 1) << x << ", " << y;
      }
    }
  }
}

TEST(GeometryOrder, TurnedFirstThenScaled) {
  // A landscape image turned to portrait and fitted into a portrait screen: the same as
  // turning it by hand and scaling the turned image.
  const ColourImage image = NumberedImage(60, 30);
  const ColourImage prepared = Picture(image, Settings(GeometryMode::Fit, 20, 40, zad::GeometryRotate90 | zad::GeometryFlipV));
  ColourImage byHand;
  ASSERT_TRUE(zad::ScaleImage(TurnedByHand(image, 1, false, true), ImageSize{20, 40}, byHand));
  ASSERT_EQ(prepared.width, 20u);
  ASSERT_EQ(prepared.height, 40u);
  int largest = 0;
  for (size_t i = 0; i < prepared.pixels.size(); ++i) largest = std::max(largest, std::abs(prepared.pixels[i] - byHand.pixels[i]));
  EXPECT_LE(largest, 1);
}

TEST(GeometryNoUpscale, ASmallImageKeepsItsPixelsOnTheCanvas) {
  const ColourImage icon = NumberedImage(10, 6);
  const ColourImage fitted = Picture(icon, Settings(GeometryMode::Fit, 32, 32, zad::GeometryNoUpscale));
  ASSERT_EQ(fitted.width, 32u);
  for (uint32_t y = 0; y < 32; ++y) {
    for (uint32_t x = 0; x < 32; ++x) {
      const bool inside = x >= 11 && x < 21 && y >= 13 && y < 19;
      ASSERT_EQ(Pixel(fitted, x, y), inside ? Pixel(icon, x - 11, y - 13) : 0xFF000000u) << x << ", " << y;
    }
  }
}

TEST(GeometrySettings, Refusals) {
  const struct {
    zad::PreparationSettings settings;
    std::string refusal;
  } cases[] = {
      {Settings(static_cast<GeometryMode>(4), 10, 10), "unknown geometry mode 4"},
      {Settings(GeometryMode::Fit, 10, 10, 0x80), "unknown geometry flags 0x80"},
      {Settings(GeometryMode::Fit, 10, 10, zad::GeometryRotate90 | zad::GeometryRotate270),
       "the geometry flags name more than one rotation"},
      {Settings(GeometryMode::Resize, 10, 10, zad::GeometryNoUpscale),
       "GeometryNoUpscale applies to GeometryFit and GeometryFill"},
      {Settings(GeometryMode::None, 0, 0, zad::GeometryNearest),
       "GeometryNearest applies to GeometryFit, GeometryFill and GeometryResize"},
      {Settings(GeometryMode::Fill, 0, 10), "a geometry size of 0 x 10 pixels"},
      {Settings(GeometryMode::Fit, 16385, 16384), "unsupported: 16385 x 16384 pixels; a splash bitmap has at most 2^28 pixels"},
      {Settings(GeometryMode::Fit, 70000, 10),
       "unsupported: 70000 x 10 pixels; a splash bitmap is at most 65535 pixels wide and high"},
      {Settings(GeometryMode::None, 0, 0, zad::GeometryFlipH | zad::GeometryFlipV), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(zad::SettingsRefusal(c.settings), c.refusal);
}

}  // namespace
