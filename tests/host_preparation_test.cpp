// The preparation settings through the shared library's exports, as a host sets them:
// each setter refuses in words what the settings cannot use and keeps its value, the
// size query answers the bitmap that the settings make, a budget refuses a record over
// it without writing, and the last dither tells what a conversion used. Every setting
// at its default converts as a host that never set one.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/bmp_writer.h"
#include "support/host_conversion.h"
#include "support/jpeg_writer.h"
#include "support/png_writer.h"
#include "zadsplash.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The sides differ so that a quarter turn shows in the size query: 64 x 48 becomes 48 x 64.
constexpr int Width = 64;
constexpr int Height = 48;

Bytes Bmp() {
  return zadtest::BuildBmp(zadtest::Bmp24Spec(Width, Height, zadtest::PatternSamples(Width, Height, 3)));
}

// Each test starts with the settings reset and the BMP selected as input, so Measured can ask for
// a size before anything has been converted. A test that selects another input has to keep in mind
// that the size query takes no path and follows that selection.
class HostPreparation : public zadtest::HostConversion {
 protected:
  // The settings stay in the library from one call to the next, so the reset keeps a test from
  // starting with what an earlier one left. The exports are checked for null before the first call
  // through them; a fatal failure here makes gtest skip the test body.
  void SetUp() override {
    HostConversion::SetUp();
    ASSERT_NE(library_.ZadSplashReset, nullptr);
    ASSERT_NE(library_.ZadSplashLastDither, nullptr);
    ASSERT_EQ(library_.ZadSplashReset(), 1);
    image_ = Fixture("image.bmp", Bmp());
    library_.ZadSplashInput(image_.c_str(), ImageBmp);
  }

  // Starts at 0 x 0, so a query that fails without writing leaves defined numbers to compare.
  struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size& other) const { return width == other.width && height == other.height; }
  };
  // Uses EXPECT because gtest's ASSERT macros cannot stand in a function that returns a value;
  // after a failed query the test goes on with whatever size holds.
  Size Measured() {
    Size size;
    EXPECT_EQ(library_.ZadSplashImageSize(&size.width, &size.height), 1) << library_.ZadSplashLastError();
    return size;
  }

  // A conversion of the BMP into output, with an array of the size query's size.
  bool ConvertInto(const std::string& output, int kind = OutputBinary) {
    // The count comes from the input selected in the library, while the conversion is given
    // image_. The two agree as long as image_ is the selected input, which is why the PNG test
    // below calls Convert with its own count.
    const Size size = Measured();
    return Convert(image_, ImageBmp, output, kind, static_cast<size_t>(size.width) * size.height);
  }

  std::string image_;
};

TEST_F(HostPreparation, EachSetterRefusesWhatTheSettingsCannotUseAndKeepsItsValue) {
  // Values other than the defaults: a refusal that fell back to the default geometry would measure
  // 64 x 48 instead of 40 x 30.
  ASSERT_EQ(library_.ZadSplashGeometry(GeometryFit, 40, 30, 0), 1);
  ASSERT_EQ(library_.ZadSplashDither(DitherOrdered, 40), 1);
  EXPECT_STREQ(library_.ZadSplashLastError(), "");
  const Size kept = Measured();
  ASSERT_TRUE(kept == (Size{40, 30}));
  // The two size bounds are tried apart. 16385 x 16384 is 268451840 pixels, 16384 more than 2^28,
  // with both sides well under 65535; 65536 x 2 is just 131072 pixels, but one side too long.
  const struct {
    const char* what;
    // Deferred, so that a setter runs inside the loop and not while the table is built; a setter
    // called early would leave its reason to be overwritten by the next.
    std::function<int()> set;
    std::string reason;
  } cases[] = {
      {"unknown dither", [&] { return library_.ZadSplashDither(5, 100); }, "unknown dither mode 5"},
      {"strength over 100", [&] { return library_.ZadSplashDither(DitherFs, 101); },
       "a dither strength of 101; it is a percentage from 0 to 100"},
      {"negative strength", [&] { return library_.ZadSplashDither(DitherOrdered, -1); },
       "a dither strength of -1; it is a percentage from 0 to 100"},
      {"unknown geometry", [&] { return library_.ZadSplashGeometry(4, 10, 10, 0); }, "unknown geometry mode 4"},
      {"unknown flag", [&] { return library_.ZadSplashGeometry(GeometryFit, 10, 10, 0x80); },
       "unknown geometry flags 0x80"},
      {"two rotations", [&] { return library_.ZadSplashGeometry(GeometryNone, 0, 0, GeometryRotate90 | GeometryRotate270); },
       "the geometry flags name more than one rotation"},
      {"no upscale of a resize", [&] { return library_.ZadSplashGeometry(GeometryResize, 10, 10, GeometryNoUpscale); },
       "GeometryNoUpscale applies to GeometryFit and GeometryFill"},
      {"nearest without scaling", [&] { return library_.ZadSplashGeometry(GeometryNone, 0, 0, GeometryNearest); },
       "GeometryNearest applies to GeometryFit, GeometryFill and GeometryResize"},
      {"no size", [&] { return library_.ZadSplashGeometry(GeometryFill, 0, 10, 0); },
       "a geometry size of 0 x 10 pixels"},
      {"negative size", [&] { return library_.ZadSplashGeometry(GeometryResize, -3, 10, 0); },
       "a geometry size of -3 x 10 pixels"},
      {"beyond the pixel bound", [&] { return library_.ZadSplashGeometry(GeometryResize, 16385, 16384, 0); },
       "unsupported: 16385 x 16384 pixels; a splash bitmap has at most 2^28 pixels"},
      {"beyond a side's bound", [&] { return library_.ZadSplashGeometry(GeometryFit, 65536, 2, 0); },
       "unsupported: 65536 x 2 pixels; a splash bitmap is at most 65535 pixels wide and high"},
      {"background beyond RGB", [&] { return library_.ZadSplashBackground(0x1000000u, 1); },
       "a background colour of 0x1000000, not 0xRRGGBB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.set(), 0);
    // Compared before the size query makes another library call, so the text is the setter's own.
    // The std::string on the right makes this a comparison of contents, not of pointers.
    EXPECT_EQ(library_.ZadSplashLastError(), c.reason);
    EXPECT_TRUE(Measured() == kept);
  }
  // The size of GeometryNone is not checked; a background is checked only when it is used.
  EXPECT_EQ(library_.ZadSplashBackground(0x1000000u, 0), 1);
  // The same call replaces the 40 x 30 fit kept so far. A mirrored image keeps its sides, so the
  // size below is the BMP's own 64 x 48.
  EXPECT_EQ(library_.ZadSplashGeometry(GeometryNone, -1, -1, GeometryFlipH), 1);
  EXPECT_STREQ(library_.ZadSplashLastError(), "");
  EXPECT_TRUE(Measured() == (Size{Width, Height}));
}

TEST_F(HostPreparation, TheSizeQueryAnswersTheBitmapThatTheSettingsMake) {
  // Fit answers the whole canvas, not the scaled image: 64 x 48 fits 40 x 40 as 40 x 30, yet the
  // bitmap is 40 x 40. In the last row the turn comes first: 48 x 64 scales by 0.625 to 30 x 40,
  // on a canvas of 30 x 80 that is not turned with it.
  const struct {
    const char* what;
    int mode, width, height, flags;
    Size size;
  } cases[] = {
      {"fit", GeometryFit, 40, 40, 0, {40, 40}},
      {"fill", GeometryFill, 20, 30, 0, {20, 30}},
      {"resize", GeometryResize, 7, 9, GeometryNearest, {7, 9}},
      {"quarter turn", GeometryNone, 0, 0, GeometryRotate90, {Height, Width}},
      {"half turn and mirrored", GeometryNone, 0, 0, GeometryRotate180 | GeometryFlipV, {Width, Height}},
      {"turned, then fitted to the screen as it stands", GeometryFit, 30, 80, GeometryRotate270, {30, 80}},
  };
  const std::string output = File("out.bin");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // No reset is needed between rows, because a call replaces mode, size and flags together.
    ASSERT_EQ(library_.ZadSplashGeometry(c.mode, c.width, c.height, c.flags), 1) << library_.ZadSplashLastError();
    ASSERT_TRUE(Measured() == c.size);
    // The array of that size is filled exactly, and the record has the size.
    ASSERT_TRUE(ConvertInto(output)) << library_.ZadSplashLastError();
    const std::vector<int> pixels = Pixels();
    for (int index : pixels) ASSERT_TRUE(index >= 0 && index < ZADSPLASH_PALETTE_COLOURS) << index;
    ZadSplashRecordInfo record;
    ASSERT_EQ(library_.ZadSplashLastRecord(&record), 1);
    EXPECT_EQ(record.width, static_cast<unsigned>(c.size.width));
    EXPECT_EQ(record.height, static_cast<unsigned>(c.size.height));
  }
}

// Setting each default explicitly, or resetting after other settings, gives the bytes of
// a host that never set any.
TEST_F(HostPreparation, TheDefaultsAndResetConvertAsNoSettingDoes) {
  // The reference has to be made before any setter runs, while SetUp's reset is the last thing
  // done to the settings.
  const std::string plain = File("plain.hex");
  ASSERT_TRUE(ConvertInto(plain, OutputHex));
  const std::vector<int> plainPixels = Pixels();
  const std::string output = File("out.hex");
  // In the last entry the turn and the flips cancel out: the half turn takes the pixel at (0, 0)
  // to (63, 47), and the two flips take it back.
  const std::function<void()> settings[] = {
      [&] {
        library_.ZadSplashDither(DitherDefault, 100);
        library_.ZadSplashGeometry(GeometryNone, 0, 0, 0);
        library_.ZadSplashBackground(0, 0);
        library_.ZadSplashMaxRecordSize(0);
      },
      [&] {
        // All four settings are moved off their defaults first, so one that the reset missed could
        // show; a 10 x 10 fit left over, for instance, would change the size.
        library_.ZadSplashGeometry(GeometryFit, 10, 10, GeometryFlipH);
        library_.ZadSplashDither(DitherNone, 100);
        library_.ZadSplashBackground(0xFFFFFF, 1);
        library_.ZadSplashMaxRecordSize(20);
        EXPECT_EQ(library_.ZadSplashReset(), 1);
      },
      // The same bitmap through the preparation: a BMP is diffused, so fs at full strength.
      [&] { library_.ZadSplashDither(DitherFs, 100); },
      [&] { library_.ZadSplashDither(DitherDefault, 30); },  // the rule's mode takes no strength
      [&] { library_.ZadSplashGeometry(GeometryNone, 0, 0, GeometryFlipH | GeometryFlipV | GeometryRotate180); },
  };
  for (const auto& set : settings) {
    // Clears what the previous entry set, since most entries touch a single setting and would
    // otherwise be tested together with the leftovers.
    library_.ZadSplashReset();
    set();
    ASSERT_TRUE(ConvertInto(output, OutputHex)) << library_.ZadSplashLastError();
    EXPECT_TRUE(Pixels() == plainPixels);
    EXPECT_TRUE(zadtest::ReadFileBytes(output) == zadtest::ReadFileBytes(plain));
  }
}

TEST_F(HostPreparation, ABudgetRefusesALargerRecordAndWritesNothing) {
  const std::string output = File("out.bin");
  ASSERT_TRUE(ConvertInto(output));
  ZadSplashRecordInfo record;
  ASSERT_EQ(library_.ZadSplashLastRecord(&record), 1);
  // The budget is derived from the measured record, which puts the two limits below exactly on and
  // one byte under the boundary whatever the record's size.
  const unsigned long full = record.recordBytes;
  const Bytes earlier = zadtest::ReadFileBytes(output);

  ASSERT_EQ(library_.ZadSplashMaxRecordSize(static_cast<unsigned>(full)), 1);
  EXPECT_TRUE(ConvertInto(output)) << "a record of exactly the budget fits";

  ASSERT_EQ(library_.ZadSplashMaxRecordSize(static_cast<unsigned>(full - 1)), 1);
  std::remove(output.c_str());
  // The output exists before the refused run, so the comparison afterwards would show a file that
  // the refusal had truncated or deleted.
  zadtest::WriteFileBytes(output, earlier);
  EXPECT_FALSE(ConvertInto(output));
  EXPECT_EQ(library_.ZadSplashLastError(), image_ + ": the record takes " + std::to_string(full) +
                                               " bytes, 1 more than the budget of " + std::to_string(full - 1) +
                                               "; nothing written");
  EXPECT_TRUE(zadtest::ReadFileBytes(output) == earlier);
  // A refused conversion leaves no record to report, not even that of the successful conversion
  // before it.
  EXPECT_EQ(library_.ZadSplashLastRecord(&record), 0);
  // No dither mode or strength is -1, so an unchanged value shows that the call which answers 0
  // did not write to mode.
  int mode = -1;
  int strength = -1;
  EXPECT_EQ(library_.ZadSplashLastDither(&mode, &strength), 0);
  EXPECT_EQ(mode, -1);

  // The automatic choice finds a dither whose record fits, and says which.
  ASSERT_EQ(library_.ZadSplashDither(DitherAuto, 100), 1);
  ASSERT_TRUE(ConvertInto(output)) << library_.ZadSplashLastError();
  ASSERT_EQ(library_.ZadSplashLastRecord(&record), 1);
  EXPECT_LE(record.recordBytes, full - 1);
  ASSERT_EQ(library_.ZadSplashLastDither(&mode, &strength), 1);
  // The answer names the dither that was chosen, not DitherAuto itself.
  EXPECT_TRUE(mode == DitherFs || mode == DitherNone || mode == DitherOrdered) << mode;
  EXPECT_TRUE(strength >= 0 && strength <= 100) << strength;
}

TEST_F(HostPreparation, TheLastDitherIsWhatTheConversionUsed) {
  // Made from the same pattern samples as the BMP, so the first two rows differ in the image
  // format and not in the picture: the default rule diffuses the BMP and leaves the JPEG
  // undithered.
  const std::string jpeg =
      Fixture("image.jpg", zadtest::WriteJpeg(Width, Height, zadtest::PatternSamples(Width, Height, 3), {}));
  // The used pair can differ from the pair that was set: DitherDefault is reported as the mode it
  // resolved to, and DitherNone set with strength 30 is reported with 100.
  const struct {
    const char* what;
    std::string input;
    int type;
    int mode, strength;
    int usedMode, usedStrength;
  } cases[] = {
      {"BMP by the rule", image_, ImageBmp, DitherDefault, 100, DitherFs, 100},
      {"JPEG by the rule", jpeg, ImageJpeg, DitherDefault, 100, DitherNone, 100},
      {"JPEG diffused at a strength", jpeg, ImageJpeg, DitherFs, 60, DitherFs, 60},
      {"ordered", image_, ImageBmp, DitherOrdered, 40, DitherOrdered, 40},
      {"none ignores its strength", image_, ImageBmp, DitherNone, 30, DitherNone, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(library_.ZadSplashDither(c.mode, c.strength), 1);
    library_.ZadSplashInput(c.input.c_str(), c.type);
    library_.ZadSplashOutput(File("out.bin").c_str());
    // Called with a null pixel array: the conversion succeeds with the output file alone.
    ASSERT_EQ(library_.ConvertImage(OutputBinary, nullptr), 1) << library_.ZadSplashLastError();
    // Set back to -1 in each row, so an answer that was never written cannot pass as the previous
    // row's.
    int mode = -1;
    int strength = -1;
    ASSERT_EQ(library_.ZadSplashLastDither(&mode, &strength), 1);
    EXPECT_EQ(mode, c.usedMode);
    EXPECT_EQ(strength, c.usedStrength);
  }
  int mode = 0;
  // A conversion has just succeeded, so the 0 comes from the null strength pointer and not from a
  // lack of anything to report.
  EXPECT_EQ(library_.ZadSplashLastDither(&mode, nullptr), 0);
}

// The background colour, as the system palette has it, and the warning when it has it not.
TEST_F(HostPreparation, ABackgroundMakesTransparentPixelsOpaqueAndNamesAColourItRounds) {
  const std::string png = Fixture("fading.png", zadtest::FadingRgbaPng(Width, Height));
  library_.ZadSplashInput(png.c_str(), ImagePng);
  const size_t count = size_t{Width} * Height;
  // SetUp's reset left no background set, so this run shows the transparency that the cases below
  // must remove.
  ASSERT_TRUE(Convert(png, ImagePng, File("keyed.bin"), OutputBinary, count));
  std::vector<int> pixels = Pixels();
  // Index 63 is the last pixel of the first row, and so lies in the rightmost column.
  EXPECT_EQ(pixels[Width - 1], 255) << "the clear column is transparent without a background";
  EXPECT_STREQ(library_.ZadSplashLastWarning(), "");

  // The components of 0xCC0066 are multiples of 0x33, as are those of the replacement #3399FF. For
  // 0x2080F0 each component goes to the nearest such step: 0x80 is 26 away from 0x66 but 25 from
  // 0x99, so it becomes 0x99.
  const struct {
    unsigned rgb;
    std::string warning;
  } cases[] = {
      {0xCC0066, ""},
      {0x2080F0, png + ": #2080F0 is not a system colour: using #3399FF, index 215"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rgb);
    ASSERT_EQ(library_.ZadSplashBackground(c.rgb, 1), 1);
    ASSERT_TRUE(Convert(png, ImagePng, File("opaque.bin"), OutputBinary, count)) << library_.ZadSplashLastError();
    pixels = Pixels();
    // The bound also excludes the 255 that marked the clear column before.
    for (int index : pixels) ASSERT_LT(index, ZADSPLASH_PALETTE_COLOURS);
    EXPECT_EQ(library_.ZadSplashLastWarning(), c.warning);
    ZadSplashRecordInfo record;
    ASSERT_EQ(library_.ZadSplashLastRecord(&record), 1);
    EXPECT_EQ(record.flags & 0x10u, 0u) << "no transparency is left";
  }
}

}  // namespace
