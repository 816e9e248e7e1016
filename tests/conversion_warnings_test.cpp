// The warning of a conversion that succeeds on damaged or partial input, as a host reads
// it (ZadSplashLastWarning through the shared library): for every kind of degradation of
// every decoder the words the user reads, rows that the words describe as they are
// converted, and nothing for files that convert cleanly; the warning is the calling
// thread's, and lasts until its next conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/degraded_images.h"
#include "support/host_conversion.h"
#include "zadsplash.h"

namespace {

using zadtest::DegradedImage;

class ConversionWarnings : public zadtest::HostConversion {
 protected:
  std::string Warning() const { return library_.ZadSplashLastWarning(); }

  // The pixels of bytes converted (the library's pixel array).
  std::vector<int> Converted(const std::string& name, const std::vector<uint8_t>& bytes, const DegradedImage& image) {
    EXPECT_TRUE(Convert(Fixture(name, bytes), image.type, File("out.bin"), OutputBinary, size_t{image.width} * image.height))
        << library_.ZadSplashLastError();
    return Pixels();
  }
};

// The first row that the warning says lacks data: "rows R to ...", "row R is ...".
bool FirstMissingRow(const std::string& warning, uint32_t& row) {
  std::smatch found;
  if (!std::regex_search(warning, found, std::regex("rows? ([0-9]+) (to|is|lack)"))) return false;
  row = static_cast<uint32_t>(std::stoul(found[1]));
  return true;
}

TEST_F(ConversionWarnings, EveryKindOfDegradationIsToldInWordsThatTheRowsBearOut) {
  for (const DegradedImage& image : zadtest::DegradedImages()) {
    SCOPED_TRACE(image.name);
    const std::vector<int> pixels = Converted("image", image.bytes, image);
    const std::string warning = Warning();
    if (image.warning.empty()) {
      EXPECT_EQ(warning, "");
      continue;
    }
    const std::string prefix = File("image") + ": ";
    ASSERT_EQ(warning.compare(0, prefix.size(), prefix), 0) << warning;
    EXPECT_TRUE(std::regex_match(warning.substr(prefix.size()), std::regex(image.warning))) << warning;
    uint32_t first = 0;
    if (image.whole.empty() || !FirstMissingRow(warning, first)) continue;
    // The rows above the first one said to lack data are the whole file's; that one is not.
    ASSERT_GT(first, 0u) << warning;
    ASSERT_LT(first, image.height) << warning;
    const std::vector<int> whole = Converted("whole", image.whole, image);
    EXPECT_EQ(Warning(), "") << "the file it was cut from converts cleanly";
    const auto rowStart = [&image](uint32_t y) { return static_cast<std::ptrdiff_t>(size_t{y} * image.width); };
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + rowStart(first), whole.begin())) << warning;
    EXPECT_FALSE(std::equal(pixels.begin() + rowStart(first), pixels.begin() + rowStart(first + 1), whole.begin() + rowStart(first)))
        << warning;
  }
}

TEST_F(ConversionWarnings, AConversionThatFailsOrConvertsCleanlyClearsTheWarningAndTheSizeQueryLeavesIt) {
  const std::vector<DegradedImage> images = zadtest::DegradedImages();
  const DegradedImage& cut = zadtest::Named(images, "PngRgbCut");
  const DegradedImage& clean = zadtest::Named(images, "GifWhole");
  EXPECT_EQ(Warning(), "") << "before any conversion";
  Converted("cut.png", cut.bytes, cut);
  const std::string warning = Warning();
  ASSERT_NE(warning, "");

  int width = 0, height = 0;
  library_.ZadSplashInput(Fixture("clean.gif", clean.bytes).c_str(), ImageGif);
  ASSERT_TRUE(library_.ZadSplashImageSize(&width, &height));
  EXPECT_EQ(Warning(), warning) << "the size query reads no image data";

  library_.ZadSplashInput(File("missing.png").c_str(), ImagePng);
  EXPECT_FALSE(library_.ConvertImage(OutputBinary, nullptr));
  EXPECT_EQ(Warning(), "") << "a failed conversion";

  Converted("cut.png", cut.bytes, cut);
  ASSERT_EQ(Warning(), warning);
  Converted("clean.gif", clean.bytes, clean);
  EXPECT_EQ(Warning(), "") << "a clean conversion";

  // An image handed over in memory converts degraded alike, its warning about it.
  ASSERT_EQ(library_.ZadSplashInputMemory(cut.bytes.data(), cut.bytes.size(), ImageAuto), 1);
  library_.ZadSplashOutput(File("memory.bin").c_str());
  ASSERT_TRUE(library_.ConvertImage(OutputBinary, nullptr)) << library_.ZadSplashLastError();
  EXPECT_EQ(Warning(), "the image in memory: " + warning.substr(File("cut.png").size() + 2));
}

// Each thread reads the warning of its own last conversion, whatever another thread
// converted since.
TEST_F(ConversionWarnings, EachThreadReadsTheWarningOfItsOwnLastConversion) {
  const std::vector<DegradedImage> images = zadtest::DegradedImages();
  const std::string cut = Fixture("cut.gif", zadtest::Named(images, "GifCut").bytes);
  const std::string clean = Fixture("clean.png", zadtest::Named(images, "PngWhole").bytes);
  std::string before, after;
  std::mutex turn;
  std::condition_variable changed;
  int step = 0;
  std::thread degraded([&] {
    library_.ZadSplashInput(cut.c_str(), ImageGif);
    library_.ZadSplashOutput(File("a.bin").c_str());
    library_.ConvertImage(OutputBinary, nullptr);
    before = library_.ZadSplashLastWarning();
    {
      std::unique_lock<std::mutex> lock(turn);
      step = 1;
      changed.notify_all();
      changed.wait(lock, [&] { return step == 2; });
    }
    after = library_.ZadSplashLastWarning();
  });
  std::thread cleanly([&] {
    {
      std::unique_lock<std::mutex> lock(turn);
      changed.wait(lock, [&] { return step == 1; });
    }
    library_.ZadSplashInput(clean.c_str(), ImagePng);
    library_.ZadSplashOutput(File("b.bin").c_str());
    EXPECT_TRUE(library_.ConvertImage(OutputBinary, nullptr));
    EXPECT_STREQ(library_.ZadSplashLastWarning(), "");
    std::lock_guard<std::mutex> lock(turn);
    step = 2;
    changed.notify_all();
  });
  degraded.join();
  cleanly.join();
  EXPECT_EQ(before.compare(0, cut.size() + 2, cut + ": "), 0) << before;
  EXPECT_EQ(after, before);
}

}  // namespace
