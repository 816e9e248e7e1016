// The outcome that a run keeps to choose the words of its failure.
#include <gtest/gtest.h>

#include <string>

#include "exports/image_dll.h"
#include "exports/run_outcome.h"
#include "support/bmp_writer.h"
#include "support/temp_dir.h"
#include "zadsplash.h"

namespace {

using zad::RunOutcome;

// No output is set and nothing here creates any.png, yet the outcome must name the type. A type of
// 5 or -1 therefore has to be refused before a missing image or output can be reported.
TEST(RunOutcome, StartsAsNotRunAndNamesAnUnknownImageType) {
  zad::ImageDll dll;
  EXPECT_EQ(dll.LastOutcome(), RunOutcome::NotRun);
  EXPECT_STREQ(dll.LastDetail(), "");
  for (int type : {5, -1}) {
    dll.SetInput("any.png", type);
    EXPECT_FALSE(dll.RunConversion(OutputHex, nullptr));
    EXPECT_EQ(dll.LastOutcome(), RunOutcome::UnknownImageType) << type;
    EXPECT_STREQ(dll.LastDetail(), "");
  }
}

TEST(RunOutcome, NamesTheStepThatFailed) {
  zadtest::TempDir dir;
  zadtest::BmpSpec bitmap;
  bitmap.width = 2;
  bitmap.height = 1;
  bitmap.rows = {{0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00}};
  zadtest::WriteBmp(dir.File("good.bmp"), bitmap);
  // On Linux this device can be opened, but writes to it fail as on a full disk, so it tests a
  // later failure than a path that cannot be opened. Without the device the last case repeats the
  // fifth.
  const bool hasFull = zadtest::FileExists("/dev/full");
  const struct {
    std::string input;
    int type;
    std::string output;
    int kind;
    RunOutcome outcome;
  } cases[] = {
      {dir.File("good.bmp"), ImageBmp, dir.File("out.bin"), OutputBinary, RunOutcome::Converted},
      {dir.File("good.bmp"), 5, dir.File("out.bin"), OutputBinary, RunOutcome::UnknownImageType},
      {dir.File("missing.bmp"), ImageBmp, dir.File("out.bin"), OutputBinary, RunOutcome::NoImage},
      {dir.File("good.bmp"), ImageBmp, dir.File("out.bin"), 3, RunOutcome::UnknownOutputKind},
      {dir.File("good.bmp"), ImageBmp, "", OutputHex, RunOutcome::OutputUnusable},
      {dir.File("good.bmp"), ImageBmp, dir.File("no/such/folder.c"), OutputSource, RunOutcome::OutputUnusable},
      {dir.File("good.bmp"), ImageBmp, hasFull ? "/dev/full" : "", OutputHex, RunOutcome::OutputUnusable},
  };
  for (const auto& c : cases) {
    // A new object for each case, so that no input, output or outcome is carried over from the
    // case before.
    zad::ImageDll dll;
    dll.SetInput(c.input.c_str(), c.type);
    dll.SetOutput(c.output.c_str());
    // One element for each pixel of the 2 by 1 bitmap.
    int32_t pixels[2] = {};
    // The run may return true only in the first case, the one that expects Converted.
    EXPECT_EQ(dll.RunConversion(c.kind, pixels), c.outcome == RunOutcome::Converted) << dll.LastError();
    EXPECT_EQ(dll.LastOutcome(), c.outcome) << dll.LastError();
    EXPECT_STREQ(dll.LastDetail(), "") << "the bitmap reader stores no message";
  }
}

}  // namespace
