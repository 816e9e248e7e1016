// Several threads of one host calling the exports at once: the calls take turns
// inside the library, so none crashes and every conversion delivers exactly what the
// same settings give a host that is alone (the settings themselves are one per process).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support/bmp_writer.h"
#include "support/host_conversion.h"
#include "support/jpeg_writer.h"
#include "support/png_writer.h"
#include "zadsplash.h"

namespace {

using zadtest::GuardEntries;
using zadtest::Untouched;

constexpr int ThreadCount = 3;
constexpr int CallsPerThread = 12;

struct Input {
  std::string path;
  int type;
  uint32_t width;
  uint32_t height;
};

// What a conversion of one input delivers when it runs alone.
struct SoloResult {
  std::vector<int> pixels;
  std::vector<uint8_t> output;
};

std::vector<uint8_t> GradientBmp(uint32_t width, uint32_t height) {
  const int32_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  return zadtest::BuildBmp(zadtest::Bmp24Spec(w, h, zadtest::PatternSamples(w, h, 3)));
}

std::vector<uint8_t> GradientPng(uint32_t width, uint32_t height) {
  zadtest::PngImage image;
  image.width = width;
  image.height = height;
  image.colourType = zadtest::PngTypeRgb;
  for (uint8_t s : zadtest::PatternSamples(static_cast<int>(width), static_cast<int>(height), 3)) {
    image.samples.push_back(s);
  }
  return zadtest::EncodePng(image);
}

std::vector<uint8_t> GradientJpeg(uint32_t width, uint32_t height) {
  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  return zadtest::WriteJpeg(w, h, zadtest::PatternSamples(w, h, 3), zadtest::JpegOptions{});
}

class ExportThreads : public zadtest::HostConversion {
 protected:
  void SetUp() override {
    HostConversion::SetUp();
    inputs_ = {
        {Fixture("a.bmp", GradientBmp(61, 43)), ImageBmp, 61, 43},
        {Fixture("b.png", GradientPng(37, 71)), ImagePng, 37, 71},
        {Fixture("c.jpg", GradientJpeg(48, 40)), ImageJpeg, 48, 40},
    };
    for (const Input& input : inputs_) largest_ = std::max(largest_, size_t{input.width} * input.height);
  }

  SoloResult Solo(const Input& input, int kind) {
    const std::string output = File("solo.out");
    std::remove(output.c_str());
    EXPECT_TRUE(Convert(input.path, input.type, output, kind, size_t{input.width} * input.height));
    return SoloResult{Pixels(), zadtest::ReadFileBytes(output)};
  }

  // The solo result that pixels (an array of largest_ entries and the guard) holds
  // exactly, the entries beyond the image untouched; -1 when it holds none of them.
  int MatchingSolo(const std::vector<int>& pixels, const std::vector<SoloResult>& solos) const {
    for (size_t i = 0; i < solos.size(); ++i) {
      const std::vector<int>& expected = solos[i].pixels;
      if (!std::equal(expected.begin(), expected.end(), pixels.begin())) continue;
      if (std::all_of(pixels.begin() + static_cast<std::ptrdiff_t>(expected.size()), pixels.end(),
                      [](int p) { return p == Untouched; })) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }

  std::vector<Input> inputs_;
  size_t largest_ = 0;
};

TEST_F(ExportThreads, ThreadsWithTheirOwnSettingsGetWholeSoloResults) {
  for (int kind : {OutputSource, OutputBinary, OutputHex}) {
    SCOPED_TRACE(kind);
    std::vector<SoloResult> solos;
    for (const Input& input : inputs_) solos.push_back(Solo(input, kind));

    // Each thread names its own input and output before each conversion; another thread
    // may change either in between, so a conversion may use any input and output, but
    // always a whole pair of settings.
    std::vector<std::string> outputs;
    for (int t = 0; t < ThreadCount; ++t) outputs.push_back(File("thread" + std::to_string(t) + ".out"));
    for (const std::string& output : outputs) std::remove(output.c_str());
    std::vector<std::vector<int>> matched(ThreadCount);
    std::vector<int> failures(ThreadCount, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < ThreadCount; ++t) {
      threads.emplace_back([&, t] {
        const Input& input = inputs_[static_cast<size_t>(t) % inputs_.size()];
        std::vector<int> pixels;
        for (int call = 0; call < CallsPerThread; ++call) {
          pixels.assign(largest_ + GuardEntries, Untouched);
          library_.ZadSplashInput(input.path.c_str(), input.type);
          library_.ZadSplashOutput(outputs[static_cast<size_t>(t)].c_str());
          if (library_.ConvertImage(kind, pixels.data()) == 0) ++failures[static_cast<size_t>(t)];
          matched[static_cast<size_t>(t)].push_back(MatchingSolo(pixels, solos));
        }
      });
    }
    for (std::thread& thread : threads) thread.join();

    for (int t = 0; t < ThreadCount; ++t) {
      EXPECT_EQ(failures[static_cast<size_t>(t)], 0) << "thread " << t;
      for (int m : matched[static_cast<size_t>(t)]) EXPECT_GE(m, 0) << "thread " << t << ": a mixed pixel array";
    }
    // Every output was last written by one whole conversion. C source appends, so its
    // file is a sequence of whole solo texts; the other kinds hold exactly one.
    for (const std::string& output : outputs) {
      if (!zadtest::FileExists(output)) continue;
      std::vector<uint8_t> rest = zadtest::ReadFileBytes(output);
      while (!rest.empty()) {
        const auto solo = std::find_if(solos.begin(), solos.end(), [&rest](const SoloResult& s) {
          return rest.size() >= s.output.size() && std::equal(s.output.begin(), s.output.end(), rest.begin());
        });
        ASSERT_NE(solo, solos.end()) << output << ": not made of whole solo outputs";
        rest.erase(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(solo->output.size()));
        if (kind != OutputSource) {
          EXPECT_TRUE(rest.empty()) << output;
        }
      }
    }
  }
}

TEST_F(ExportThreads, ThreadsSharingOneSettingEachGetTheSoloResult) {
  const Input& input = inputs_[1];
  const SoloResult solo = Solo(input, OutputHex);
  const std::string output = File("shared.hex");
  library_.ZadSplashInput(input.path.c_str(), input.type);
  library_.ZadSplashOutput(output.c_str());

  std::vector<int> mismatches(ThreadCount, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < ThreadCount; ++t) {
    threads.emplace_back([&, t] {
      std::vector<int> pixels;
      for (int call = 0; call < CallsPerThread; ++call) {
        pixels.assign(solo.pixels.size() + GuardEntries, Untouched);
        const bool converted = library_.ConvertImage(OutputHex, pixels.data()) != 0;
        if (!converted || MatchingSolo(pixels, {solo}) != 0) ++mismatches[static_cast<size_t>(t)];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < ThreadCount; ++t) EXPECT_EQ(mismatches[static_cast<size_t>(t)], 0) << "thread " << t;
  EXPECT_EQ(zadtest::ReadFileBytes(output), solo.output);
}

}  // namespace
