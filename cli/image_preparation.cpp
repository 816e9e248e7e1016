/*
 * Parses the sizes and colours given by the user and applies them to images held as rows of
 * four-byte pixels, with alpha last and no padding between rows. FitOnto joins the other steps:
 * FitInside picks the size, ScaleImage fills a temporary image, and its rows are copied onto a
 * canvas of the background colour. Running out of memory is reported as false through Allocate,
 * not thrown.
 */
#include "cli/image_preparation.h"

#include <cstring>
#include <new>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#endif
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb/stb_image_resize.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace zad::cli {
namespace {

constexpr uint32_t MaxSide = 65535;
// At 4 bytes for each pixel this limit is 4 GiB.
constexpr uint64_t MaxPixels = uint64_t{1} << 30;
constexpr uint32_t Opaque = 255;

bool ParseSide(const std::string& text, uint32_t& side) {
  // The length limit comes before the conversion, so std::stoul cannot overflow; the digit test
  // refuses signs and spaces, which it would accept.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  side = static_cast<uint32_t>(std::stoul(text));
  return side >= 1 && side <= MaxSide;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The width is widened before multiplying so that the byte count is computed in size_t. The
// dimensions are set only once the buffer exists, so a failure does not leave them promising
// pixels that are not there.
bool Allocate(ColourImage& image, ImageSize size) {
  try {
    image.pixels.assign(static_cast<size_t>(size.width) * size.height * ColourImageChannels, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  image.width = size.width;
  image.height = size.height;
  return true;
}

}  // namespace

bool ParseImageSize(const std::string& text, ImageSize& size) {
  // Splits at the first x; in "800x480x2" the rest "480x2" then fails in ParseSide.
  const size_t by = text.find_first_of("xX");
  if (by == std::string::npos) return false;
  ImageSize parsed;
  if (!ParseSide(text.substr(0, by), parsed.width) || !ParseSide(text.substr(by + 1), parsed.height)) return false;
  // Both sides can be in range and still fail: 32768x32768 is exactly 2^30 and passes, 65535x65535
  // does not.
  if (uint64_t{parsed.width} * parsed.height > MaxPixels) return false;
  size = parsed;
  return true;
}

bool ParseColour(const std::string& text, Rgb& colour) {
  const std::string digits = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  if (digits.size() != 6) return false;
  uint8_t channels[3];
  for (int i = 0; i < 3; ++i) {
    const int high = HexDigit(digits[2 * i]);
    const int low = HexDigit(digits[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    // "#FF8000" gives 15 × 16 + 15 = 255, then 128 and 0.
    channels[i] = static_cast<uint8_t>(high * 16 + low);
  }
  colour = Rgb{channels[0], channels[1], channels[2]};
  return true;
}

void BlendOnto(ColourImage& image, Rgb background) {
  const uint8_t under[3] = {background.red, background.green, background.blue};
  for (size_t i = 0; i < image.pixels.size(); i += ColourImageChannels) {
    uint8_t* pixel = &image.pixels[i];
    const uint32_t alpha = pixel[3];
    // Colour 200 with alpha 128 over 0 gives (25600 + 127) / 255 = 100. With alpha 255 the colour
    // comes out unchanged.
    for (int c = 0; c < 3; ++c) {
      // Rounded to the nearest value: (colour × alpha + under × (255 − alpha)) / 255.
      pixel[c] = static_cast<uint8_t>((pixel[c] * alpha + under[c] * (Opaque - alpha) + Opaque / 2) / Opaque);
    }
    pixel[3] = Opaque;
  }
  image.transparency = false;
}

// scaled must not be the same object as image, since Allocate overwrites its pixels before the
// source is read.
bool ScaleImage(const ColourImage& image, ImageSize size, ColourImage& scaled) {
  scaled.transparency = image.transparency;
  scaled.grey = image.grey;
  if (!Allocate(scaled, size)) return false;
  // Each axis chooses for itself: 800x100 to 400x200 uses the box across and the spline down. An
  // unchanged side takes the spline.
  const stbir_filter horizontal = size.width < image.width ? STBIR_FILTER_BOX : STBIR_FILTER_CATMULLROM;
  const stbir_filter vertical = size.height < image.height ? STBIR_FILTER_BOX : STBIR_FILTER_CATMULLROM;
  // Naming the alpha channel makes the filter weight colours by it, so that hidden colours of
  // transparent pixels do not bleed into the edges.
  const int alphaChannel = image.transparency ? 3 : STBIR_ALPHA_CHANNEL_NONE;
  // The zero strides mean tightly packed rows, and the linear colour space leaves the stored
  // values unconverted.
  return stbir_resize(image.pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height), 0,
                      scaled.pixels.data(), static_cast<int>(size.width), static_cast<int>(size.height), 0,
                      STBIR_TYPE_UINT8, static_cast<int>(ColourImageChannels), alphaChannel, 0, STBIR_EDGE_CLAMP,
                      STBIR_EDGE_CLAMP, horizontal, vertical, STBIR_COLORSPACE_LINEAR, nullptr) != 0;
}

ImageSize FitInside(ImageSize image, ImageSize screen) {
  // Whichever side reaches the screen first sets the scale: width × screen.height
  // against height × screen.width decides, in integers.
  const uint64_t byWidth = uint64_t{image.width} * screen.height;
  const uint64_t byHeight = uint64_t{image.height} * screen.width;
  ImageSize fitted = screen;
  // For 300x200 in 128x128, 38400 >= 25600, so the width stays 128 and the height is (51200 + 300)
  // / 600 = 85. Adding half the divisor rounds to the nearest pixel.
  if (byWidth >= byHeight) {
    fitted.height = static_cast<uint32_t>((uint64_t{image.height} * screen.width * 2 + image.width) / (2 * image.width));
  } else {
    fitted.width = static_cast<uint32_t>((uint64_t{image.width} * screen.height * 2 + image.height) / (2 * image.height));
  }
  // A very flat or narrow image can round to nothing: 5000x1 in 100x100 gives height 0, which
  // becomes 1.
  if (fitted.width == 0) fitted.width = 1;
  if (fitted.height == 0) fitted.height = 1;
  return fitted;
}

bool FitOnto(const ColourImage& image, ImageSize screen, Rgb background, ColourImage& fitted) {
  const ImageSize inside = FitInside(ImageSize{image.width, image.height}, screen);
  ColourImage scaled;
  if (!ScaleImage(image, inside, scaled)) return false;
  // The borders bring in the background, so the result stays grey only if that colour is grey too.
  fitted.grey = scaled.grey && background.red == background.green && background.green == background.blue;
  fitted.transparency = scaled.transparency;
  if (!Allocate(fitted, screen)) return false;
  for (size_t i = 0; i < fitted.pixels.size(); i += ColourImageChannels) {
    const uint8_t canvas[4] = {background.red, background.green, background.blue, Opaque};
    std::memcpy(&fitted.pixels[i], canvas, 4);
  }
  // FitInside never exceeds the screen, so the subtraction cannot wrap. An odd remainder puts the
  // extra pixel at the right or bottom: 117 spare columns leave 58 on the left and 59 on the
  // right.
  const uint32_t left = (screen.width - inside.width) / 2;
  const uint32_t top = (screen.height - inside.height) / 2;
  const size_t rowBytes = static_cast<size_t>(inside.width) * ColourImageChannels;
  for (uint32_t y = 0; y < inside.height; ++y) {
    // Rows replace the canvas, alpha included, and are not blended with it.
    std::memcpy(&fitted.pixels[((static_cast<size_t>(top) + y) * screen.width + left) * ColourImageChannels],
                &scaled.pixels[static_cast<size_t>(y) * rowBytes], rowBytes);
  }
  return true;
}

}  // namespace zad::cli
