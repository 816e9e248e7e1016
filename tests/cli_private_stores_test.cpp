// zadsplash convert as users run it side by side: processes converting multi-scan JPEG
// images in one current folder at the same time each get the bitmap they get alone, and
// a link planted where store files used to go, or in the temporary folder, is neither
// followed nor touched. No store file stays behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "support/cli_runner.h"
#include "support/folder_watch.h"
#include "support/jpeg_writer.h"
#include "support/temp_dir.h"

namespace {

using zadtest::FolderEntries;
using zadtest::ProgramResult;
using zadtest::ReadFileBytes;
using zadtest::RunCli;
using zadtest::TempDir;
using Bytes = std::vector<uint8_t>;
using Names = std::vector<std::string>;

// Progressive images of different sizes, each too large for the decoder's budget, so
// that every conversion keeps one store per component.
Bytes ProgressiveJpeg(int width, int height) {
  return zadtest::RecodeProgressive(
      zadtest::WriteJpeg(width, height, zadtest::PatternSamples(width, height, 3), zadtest::JpegOptions{}));
}

struct Folders {
  TempDir current;
  TempDir temporary;
  zadtest::CurrentDirectory inCurrent{current.Path()};
  std::vector<std::string> settings{"TMPDIR=" + temporary.Path()};
};

// Converts image (in the current folder) to output; the program's result.
ProgramResult Convert(const Folders& folders, const std::string& image, const std::string& output) {
  return RunCli({"convert", image, "-o", output}, folders.settings);
}

TEST(ConvertSideBySide, ProcessesInOneFolderWriteWhatEachWritesAlone) {
  constexpr int Processes = 4;
  constexpr int Rounds = 5;
  Folders folders;
  const int sizes[Processes][2] = {{320, 240}, {256, 320}, {384, 256}, {288, 288}};
  Names images;
  std::vector<Bytes> alone;
  for (int i = 0; i < Processes; ++i) {
    images.push_back("image" + std::to_string(i) + ".jpg");
    zadtest::WriteFileBytes(images[i], ProgressiveJpeg(sizes[i][0], sizes[i][1]));
    const ProgramResult run = Convert(folders, images[i], "alone.bin");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    alone.push_back(ReadFileBytes("alone.bin"));
  }

  for (int round = 0; round < Rounds; ++round) {
    std::vector<ProgramResult> runs(Processes);
    std::vector<std::thread> threads;
    for (int i = 0; i < Processes; ++i) {
      threads.emplace_back([&, i] { runs[i] = Convert(folders, images[i], "out" + std::to_string(i) + ".bin"); });
    }
    for (std::thread& thread : threads) thread.join();
    for (int i = 0; i < Processes; ++i) {
      ASSERT_EQ(runs[i].exitCode, 0) << runs[i].err;
      EXPECT_EQ(ReadFileBytes("out" + std::to_string(i) + ".bin"), alone[i]) << "round " << round << ", image " << i;
    }
  }
  EXPECT_EQ(FolderEntries(folders.temporary.Path()), Names{});
}

TEST(ConvertSideBySide, LinksWhereStoresCouldGoAreNotFollowed) {
  Folders folders;
  zadtest::WriteFileBytes("image.jpg", ProgressiveJpeg(256, 256));
  const Bytes kept = {'k', 'e', 'e', 'p'};
  zadtest::WriteFileBytes("target", kept);
  const std::string target = folders.current.File("target");
  const Names links = {"jpegmem1.tmp", "jpegmem2.tmp", "jpegmem3.tmp"};
  for (const std::string& folder : {folders.current.Path(), folders.temporary.Path()}) {
    for (const std::string& name : links) ASSERT_EQ(symlink(target.c_str(), (folder + "/" + name).c_str()), 0);
  }

  const ProgramResult run = Convert(folders, "image.jpg", "out.bin");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFileBytes(target), kept);
  EXPECT_EQ(FolderEntries(folders.temporary.Path()), links);
}

}  // namespace
