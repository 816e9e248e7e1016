// zadsplash convert tells a conversion of damaged or partial data as the library's
// warning on standard error and exits 0; with --strict such a conversion fails, and
// nothing is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/degraded_images.h"
#include "support/temp_dir.h"

namespace {

using zadtest::DegradedImage;
using zadtest::Named;
using zadtest::FileExists;
using zadtest::ProgramResult;
using zadtest::ReadFileBytes;
using zadtest::RunCli;
using zadtest::TempDir;

TEST(ConvertWarnings, EveryDegradedConversionIsWrittenAndToldOnStandardError) {
  TempDir dir;
  for (const DegradedImage& image : zadtest::DegradedImages()) {
    SCOPED_TRACE(image.name);
    const std::string path = dir.File(image.name);
    zadtest::WriteFileBytes(path, image.bytes);
    // Quiet or not, and through the preparation (a turned picture) as well.
    for (const bool quiet : {false, true}) {
      std::vector<std::string> args = {"convert", path, "-o", dir.File("out.hex")};
      if (quiet) args.insert(args.end(), {"-q", "--rotate", "180"});
      const ProgramResult run = RunCli(args);
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_TRUE(FileExists(dir.File("out.hex")));
      EXPECT_EQ(run.out.empty(), quiet) << run.out;
      if (image.warning.empty()) {
        EXPECT_EQ(run.err, "");
      } else {
        // Told also with -q, which drops only the summary.
        EXPECT_TRUE(std::regex_match(run.err, std::regex(zadtest::Literally("zadsplash convert: warning: " + path + ": ") +
                                                         image.warning + "\n")))
            << run.err;
      }
    }
  }
}

TEST(ConvertWarnings, StrictRefusesADegradedConversionAndWritesNothing) {
  TempDir dir;
  const std::vector<DegradedImage> images = zadtest::DegradedImages();
  const std::string cut = dir.File("cut.jpg");
  zadtest::WriteFileBytes(cut, Named(images, "JpegBaselineCut").bytes);
  const std::string whole = dir.File("whole.png");
  zadtest::WriteFileBytes(whole, Named(images, "PngWhole").bytes);
  for (const char* extension : {".hex", ".c"}) {
    SCOPED_TRACE(extension);
    const std::string output = dir.File(std::string("out") + extension);
    const ProgramResult warned = RunCli({"convert", cut, "-o", output, "-q"});
    ASSERT_EQ(warned.exitCode, 0) << warned.err;
    const std::string warning = warned.err.substr(std::string("zadsplash convert: warning: ").size());
    // The earlier output keeps its bytes, a new one is not made, and no preview either.
    const std::vector<uint8_t> earlier = ReadFileBytes(output);
    std::vector<std::string> again = {"convert", cut, "-o", output, "--strict", "-p", dir.File("p.png")};
    if (std::string(extension) == ".c") again.insert(again.end(), {"--name", "again"});
    const ProgramResult strict = RunCli(again);
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_EQ(strict.err, "zadsplash convert: " + warning.substr(0, warning.size() - 1) + " (--strict: nothing written)\n");
    EXPECT_EQ(strict.out, "");
    EXPECT_TRUE(ReadFileBytes(output) == earlier);
    EXPECT_FALSE(FileExists(dir.File("p.png")));
    std::filesystem::remove(output);
    EXPECT_EQ(RunCli({"convert", cut, "-o", output, "--strict"}).exitCode, 1);
    EXPECT_FALSE(FileExists(output));

    // A clean image converts as without --strict.
    const std::string reference = dir.File(std::string("reference") + extension);
    ASSERT_EQ(RunCli({"convert", whole, "-o", reference, "-q"}).exitCode, 0);
    const ProgramResult clean = RunCli({"convert", whole, "-o", output, "--strict", "-q"});
    EXPECT_EQ(clean.exitCode, 0) << clean.err;
    EXPECT_EQ(clean.err, "");
    EXPECT_TRUE(ReadFileBytes(output) == ReadFileBytes(reference));
    std::filesystem::remove(output);
  }
}

// The warning names the image as the user did (standard input too), and in a batch it
// belongs to its image alone: the others convert, and only --strict fails that one.
TEST(ConvertWarnings, AWarningNamesTheImageAsGivenAndStaysWithItInABatch) {
  TempDir dir;
  const std::vector<DegradedImage> images = zadtest::DegradedImages();
  const std::string gif = dir.File("anim.gif");
  zadtest::WriteFileBytes(gif, Named(images, "GifAnimation").bytes);
  const std::string png = dir.File("whole.png");
  zadtest::WriteFileBytes(png, Named(images, "PngWhole").bytes);
  const std::string told = "2 later images are left out: only the first is converted";

  const ProgramResult piped = RunCli({"convert", "-", "-o", "-", "-f", "hex"}, {}, gif);
  EXPECT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_EQ(piped.err.substr(0, piped.err.find('\n') + 1), "zadsplash convert: warning: standard input: " + told + "\n");

  std::filesystem::create_directory(dir.File("out"));
  const ProgramResult batch = RunCli({"convert", gif, png, "-O", dir.File("out"), "-q"});
  EXPECT_EQ(batch.exitCode, 0) << batch.err;
  EXPECT_EQ(batch.err, "zadsplash convert: warning: " + gif + ": " + told + "\n");
  EXPECT_TRUE(FileExists(dir.File("out/anim.hex")));

  std::filesystem::remove_all(dir.File("out"));
  std::filesystem::create_directory(dir.File("out"));
  const ProgramResult strict = RunCli({"convert", gif, png, "-O", dir.File("out"), "-q", "--strict"});
  EXPECT_EQ(strict.exitCode, 1);
  EXPECT_EQ(strict.err, "zadsplash convert: " + gif + ": " + told + " (--strict: nothing written)\n");
  EXPECT_FALSE(FileExists(dir.File("out/anim.hex")));
  EXPECT_TRUE(FileExists(dir.File("out/whole.hex")));
}

}  // namespace
