// Appends to one C source file by several writers at once, through the library: from
// several processes, and from several threads each with its own ImageDll. Every append
// must land: afterwards the file holds every writer's every bitmap, each complete and
// decoding to the converted pixels, in several rounds.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "exports/image_dll.h"
#include "readers/source_reader.h"
#include "support/bmp_writer.h"
#include "support/jpeg_writer.h"
#include "support/temp_dir.h"
#include "zadsplash.h"

namespace {

using zadtest::ReadText;

constexpr int Writers = 4;
constexpr int AppendsEach = 10;
constexpr int Rounds = 3;
constexpr uint32_t Width = 40;
constexpr uint32_t Height = 24;

std::string NameOf(int writer, int append) { return "w" + std::to_string(writer) + "_" + std::to_string(append); }

// One writer's appends on an ImageDll of its own; the number that failed.
int AppendAll(const std::string& image, const std::string& output, int writer) {
  int failed = 0;
  for (int append = 0; append < AppendsEach; ++append) {
    zad::ImageDll dll;
    dll.SetInput(image.c_str(), ImageBmp);
    dll.SetOutput(output.c_str());
    dll.SetSymbolPrefix(NameOf(writer, append).c_str());
    if (!dll.RunConversion(OutputSource, nullptr)) ++failed;
  }
  return failed;
}

// What the image converts to: one bitmap alone in a file of its own.
zad::readers::SplashRecord ConvertedAlone(const std::string& image, const std::string& output) {
  EXPECT_EQ(AppendAll(image, output, 0), 0);
  std::vector<zad::readers::SourceRun> runs;
  std::string error;
  EXPECT_TRUE(zad::readers::ReadSourceRuns(ReadText(output), runs, error)) << error;
  return runs.empty() ? zad::readers::SplashRecord{} : runs.front().record;
}

// The file holds exactly the bitmaps of every writer's every append, each of them
// the converted bitmap, byte for byte.
void ExpectEveryAppend(const std::string& output, const zad::readers::SplashRecord& expected) {
  std::vector<zad::readers::SourceRun> runs;
  std::string error;
  ASSERT_TRUE(zad::readers::ReadSourceRuns(ReadText(output), runs, error)) << error;
  std::set<std::string> names;
  for (const zad::readers::SourceRun& run : runs) {
    names.insert(run.name);
    EXPECT_EQ(run.record.data, expected.data) << run.name;
    EXPECT_EQ(run.record.width, expected.width) << run.name;
    EXPECT_EQ(run.record.height, expected.height) << run.name;
  }
  std::set<std::string> wanted;
  for (int writer = 0; writer < Writers; ++writer) {
    for (int append = 0; append < AppendsEach; ++append) wanted.insert(NameOf(writer, append));
  }
  EXPECT_EQ(runs.size(), wanted.size());
  EXPECT_EQ(names, wanted);
}

class ConcurrentAppends : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = dir_.File("image.bmp");
    zadtest::WriteFileBytes(
        image_, zadtest::BuildBmp(zadtest::Bmp24Spec(Width, Height, zadtest::PatternSamples(Width, Height, 3))));
    expected_ = ConvertedAlone(image_, dir_.File("alone.c"));
  }

  zadtest::TempDir dir_;
  std::string image_;
  zad::readers::SplashRecord expected_;
};

TEST_F(ConcurrentAppends, FromSeveralProcessesAllLand) {
  for (int round = 0; round < Rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string output = dir_.File("screens" + std::to_string(round) + ".c");
    std::vector<pid_t> children;
    for (int writer = 0; writer < Writers; ++writer) {
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) _exit(AppendAll(image_, output, writer));
      children.push_back(child);
    }
    for (const pid_t child : children) {
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "appends that failed: " << WEXITSTATUS(status);
    }
    ExpectEveryAppend(output, expected_);
  }
}

TEST_F(ConcurrentAppends, FromSeveralThreadsAllLand) {
  for (int round = 0; round < Rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string output = dir_.File("threads" + std::to_string(round) + ".c");
    std::vector<int> failed(Writers, 0);
    std::vector<std::thread> threads;
    for (int writer = 0; writer < Writers; ++writer) {
      threads.emplace_back([&, writer] { failed[writer] = AppendAll(image_, output, writer); });
    }
    for (std::thread& thread : threads) thread.join();
    for (int writer = 0; writer < Writers; ++writer) EXPECT_EQ(failed[writer], 0) << "writer " << writer;
    ExpectEveryAppend(output, expected_);
  }
}

}  // namespace
