// zadsplash convert prepares an image as a host does through the exports: for every
// preparation option the program writes the bytes that a host writes with the settings
// the option stands for, and reports the size and dither that the host is told.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/host_conversion.h"
#include "support/jpeg_writer.h"
#include "support/png_writer.h"
#include "zadsplash.h"

namespace {

using zadtest::HostLibrary;

// Adds nothing to its base, which supplies the members the test relies on: library_ for the
// exports, Fixture and File for paths, and Convert for the host's side of each comparison.
class CliHostParity : public zadtest::HostConversion {};

TEST_F(CliHostParity, EveryPreparationOptionWritesWhatAHostWritesWithItsSettings) {
  // Stops the test here if the export was not found, before anything is called through a null
  // pointer.
  ASSERT_NE(library_.ZadSplashReset, nullptr);
  const std::string png = Fixture("fading.png", zadtest::FadingRgbaPng(72, 40));
  const std::string jpeg =
      Fixture("photo.jpg", zadtest::WriteJpeg(320, 240, zadtest::PatternSamples(320, 240, 3), {}));
  HostLibrary& host = library_;
  // Each row pairs command-line options with the calls that should equal them. The lambdas only
  // run in the loop below, and they capture host by reference. The first row has no options and no
  // calls, so it compares the defaults of both sides.
  const struct {
    std::vector<std::string> options;
    std::string image;
    int type;
    std::function<void()> settings;
  } cases[] = {
      {{}, png, ImagePng, [] {}},
      {{"--fit", "50x50"}, png, ImagePng, [&] { host.ZadSplashGeometry(GeometryFit, 50, 50, 0); }},
      {{"--fit", "100x100", "--no-upscale"}, png, ImagePng,
       [&] { host.ZadSplashGeometry(GeometryFit, 100, 100, GeometryNoUpscale); }},
      {{"--fill", "30x30"}, png, ImagePng, [&] { host.ZadSplashGeometry(GeometryFill, 30, 30, 0); }},
      {{"--resize", "20x60", "--scale-filter", "nearest"}, png, ImagePng,
       [&] { host.ZadSplashGeometry(GeometryResize, 20, 60, GeometryNearest); }},
      {{"--rotate", "90"}, png, ImagePng, [&] { host.ZadSplashGeometry(GeometryNone, 0, 0, GeometryRotate90); }},
      {{"--rotate", "270", "--flip", "h"}, png, ImagePng,
       [&] { host.ZadSplashGeometry(GeometryNone, 0, 0, GeometryRotate270 | GeometryFlipH); }},
      {{"--flip", "hv", "--fit", "40x20"}, png, ImagePng,
       [&] { host.ZadSplashGeometry(GeometryFit, 40, 20, GeometryFlipH | GeometryFlipV); }},
      {{"--background", "#2080F0"}, png, ImagePng, [&] { host.ZadSplashBackground(0x2080F0, 1); }},
      {{"--background", "#CC0066", "--fit", "90x90"}, png, ImagePng, [&] {
         host.ZadSplashBackground(0xCC0066, 1);
         host.ZadSplashGeometry(GeometryFit, 90, 90, 0);
       }},
      {{"--dither", "none"}, png, ImagePng, [&] { host.ZadSplashDither(DitherNone, 100); }},
      {{"--dither", "ordered", "--dither-strength", "40"}, png, ImagePng,
       [&] { host.ZadSplashDither(DitherOrdered, 40); }},
      {{"--dither", "fs", "--dither-strength", "60"}, png, ImagePng, [&] { host.ZadSplashDither(DitherFs, 60); }},
      {{"--dither", "auto", "--max-size", "1500"}, png, ImagePng, [&] {
         // The option row gives no strength, so the host passes 100, the value that should match
         // the program's default.
         host.ZadSplashDither(DitherAuto, 100);
         host.ZadSplashMaxRecordSize(1500);
       }},
      {{"--max-size", "64K"}, png, ImagePng, [&] { host.ZadSplashMaxRecordSize(65536); }},
      // A JPEG scaled down is decoded at a reduced size first.
      {{"--fit", "80x60"}, jpeg, ImageJpeg, [&] { host.ZadSplashGeometry(GeometryFit, 80, 60, 0); }},
      {{"--fill", "64x64", "--dither", "fs"}, jpeg, ImageJpeg, [&] {
         host.ZadSplashGeometry(GeometryFill, 64, 64, 0);
         host.ZadSplashDither(DitherFs, 100);
       }},
  };
  for (const auto& c : cases) {
    std::string named;
    for (const std::string& option : c.options) named += option + " ";
    SCOPED_TRACE(named);
    // The program gets no format option, only the output name, so its format has to follow from
    // the extension. The host is told the format through kind.
    for (const char* extension : {".bin", ".hex", ".c"}) {
      SCOPED_TRACE(extension);
      const std::string byProgram = File(std::string("program") + extension);
      const std::string byHost = File(std::string("host") + extension);
      // Every row reuses these names, so files left by the previous row must go, or a run that
      // wrote nothing could be compared with old output.
      std::remove(byProgram.c_str());
      std::remove(byHost.c_str());
      std::vector<std::string> args = {"convert", c.image, "-o", byProgram};
      args.insert(args.end(), c.options.begin(), c.options.end());
      const zadtest::ProgramResult run = zadtest::RunCli(args);
      ASSERT_EQ(run.exitCode, 0) << run.err;

      // The library stays loaded across rows, so the reset comes before the row's settings to keep
      // earlier ones out of this conversion.
      ASSERT_EQ(host.ZadSplashReset(), 1);
      c.settings();
      // The setting calls' results are not checked one by one; an empty last error after them
      // stands for all having been accepted.
      ASSERT_STREQ(host.ZadSplashLastError(), "") << "a setting was refused";
      library_.ZadSplashInput(c.image.c_str(), c.type);
      int width = 0;
      int height = 0;
      // Asked after the settings and the input, since both decide the size: with --resize 20x60 it
      // is 20 x 60, whatever the image's own size.
      ASSERT_EQ(host.ZadSplashImageSize(&width, &height), 1) << host.ZadSplashLastError();
      const int kind = std::string(extension) == ".bin" ? OutputBinary : std::string(extension) == ".hex" ? OutputHex
                                                                                                         : OutputSource;
      // The cast comes before the multiplication, so the pixel count is computed in size_t and not
      // in int.
      ASSERT_TRUE(Convert(c.image, c.type, byHost, kind, static_cast<size_t>(width) * height))
          << host.ZadSplashLastError();
      // Comparing inside EXPECT_TRUE keeps a mismatch from printing the contents of both files.
      EXPECT_TRUE(zadtest::ReadFileBytes(byProgram) == zadtest::ReadFileBytes(byHost));
      // The program's summary tells the bitmap's size and the dither the host is told.
      int mode = 0;
      int strength = 0;
      ASSERT_EQ(host.ZadSplashLastDither(&mode, &strength), 1);
      // Indexed by the mode the library reports, so the order of the names must follow the numeric
      // values of the modes.
      const char* const names[] = {"default", "fs", "none", "ordered", "auto"};
      std::string dither = std::string("; dither ") + names[mode];
      // The summary is expected to give the strength only when it differs from 100: ordered at 40
      // reads "; dither ordered 40", while fs at 100 reads "; dither fs".
      if (strength != 100) dither += " " + std::to_string(strength);
      EXPECT_NE(run.out.find(", " + std::to_string(width) + " x " + std::to_string(height) + ", 8 bits"),
                std::string::npos)
          << run.out;
      EXPECT_NE(run.out.find(dither), std::string::npos) << run.out << " lacks " << dither;
    }
  }
}

}  // namespace
