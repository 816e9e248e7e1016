// The words of the command line's preparation options: sizes and colours.
#include <gtest/gtest.h>

#include <cstdint>

#include "cli/preparation_arguments.h"

namespace {

TEST(PreparationWords, SizesAndColours) {
  const struct {
    const char* text;
    bool valid;
    uint32_t width, height;
  } sizes[] = {{"320x240", true, 320, 240}, {"1X1", true, 1, 1}, {"65535x16384", true, 65535, 16384},
               {"65535x65535", false, 0, 0}, {"0x5", false, 0, 0},   {"320", false, 0, 0},
               {"x240", false, 0, 0},       {"320x", false, 0, 0},  {"-3x4", false, 0, 0},
               {"65536x1", false, 0, 0},    {"3x4x5", false, 0, 0}, {" 3x4", false, 0, 0}};
  // The product is limited as well as each side: 65535x16384, just under 2^30 pixels, is accepted,
  // but 65535x65535 is not, although both sides are in range. The size is compared only for valid
  // texts, so the zeros beside the others are not read.
  for (const auto& c : sizes) {
    zad::ImageSize size;
    EXPECT_EQ(zad::cli::ParseImageSize(c.text, size), c.valid) << c.text;
    if (c.valid) {
      EXPECT_TRUE(size.width == c.width && size.height == c.height) << c.text;
    }
  }
  uint32_t colour = 0;
  ASSERT_TRUE(zad::cli::ParseColour("#1a2B3c", colour));
  EXPECT_EQ(colour, 0x1A2B3Cu);
  ASSERT_TRUE(zad::cli::ParseColour("FFFFFF", colour));
  EXPECT_EQ(colour, 0xFFFFFFu);
  // Six digits are needed, no fewer and no more, whether or not '#' precedes them.
  for (const char* wrong : {"#12345", "#1234567", "red", "#12345g", "", "#"}) EXPECT_FALSE(zad::cli::ParseColour(wrong, colour)) << wrong;
}

}  // namespace
