// zadsplash convert -o FILE.c run by several processes at once, as a parallel build
// runs it: every bitmap each of them appended is in the file afterwards, complete, and
// every run told of its success; in several rounds.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "readers/source_reader.h"
#include "support/bmp_writer.h"
#include "support/cli_runner.h"
#include "support/jpeg_writer.h"
#include "support/temp_dir.h"

namespace {

using zadtest::ReadText;

constexpr int Programs = 4;
constexpr int AppendsEach = 10;
constexpr int Rounds = 2;

TEST(ConvertAppendsAtOnce, EveryBitmapLands) {
  zadtest::TempDir dir;
  const std::string image = dir.File("image.bmp");
  zadtest::WriteFileBytes(image, zadtest::BuildBmp(zadtest::Bmp24Spec(20, 12, zadtest::PatternSamples(20, 12, 3))));
  for (int round = 0; round < Rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string output = dir.File("screens" + std::to_string(round) + ".c");
    std::vector<int> failed(Programs, 0);
    std::vector<std::thread> starters;
    for (int program = 0; program < Programs; ++program) {
      // Each thread starts its processes one after the other, as one job of a build.
      starters.emplace_back([&, program] {
        for (int append = 0; append < AppendsEach; ++append) {
          const std::string name = "p" + std::to_string(program) + "_" + std::to_string(append);
          if (zadtest::RunCli({"convert", image, "-o", output, "--name", name, "-q"}).exitCode != 0) ++failed[program];
        }
      });
    }
    for (std::thread& starter : starters) starter.join();
    for (int program = 0; program < Programs; ++program) EXPECT_EQ(failed[program], 0) << "program " << program;

    std::vector<zad::readers::SourceRun> runs;
    std::string error;
    ASSERT_TRUE(zad::readers::ReadSourceRuns(ReadText(output), runs, error)) << error;
    std::set<std::string> names;
    for (const zad::readers::SourceRun& run : runs) {
      names.insert(run.name);
      EXPECT_EQ(run.record.data, runs.front().record.data) << run.name << " is the same image";
    }
    EXPECT_EQ(runs.size(), size_t{Programs * AppendsEach});
    EXPECT_EQ(names.size(), size_t{Programs * AppendsEach});
  }
}

}  // namespace
