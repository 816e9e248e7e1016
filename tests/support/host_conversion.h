// A test fixture that converts the way a host does: the shared library loaded with
// dlopen, its functions looked up by name, a pixel array with guard entries.
// Header only: each test program names the library it loads (ZADSPLASH_SHARED_LIBRARY).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/host_library.h"
#include "support/temp_dir.h"
#include "zadsplash.h"

namespace zadtest {

// Entries of the pixel array that the library must never write, and the value they hold.
constexpr size_t GuardEntries = 8;
constexpr int Untouched = -7;

// Undoes the byte-header run-length encoding of an 8-bit frame.
inline std::vector<int> DecodeRuns(const uint8_t* data, size_t size) {
  std::vector<int> pixels;
  size_t at = 0;
  while (at < size) {
    const uint8_t header = data[at++];
    const size_t count = (header & 0x7F) + 1u;
    if (header & 0x80) {
      for (size_t i = 0; i < count && at < size; ++i) pixels.push_back(data[at++]);
    } else if (at < size) {
      pixels.insert(pixels.end(), count, data[at++]);
    }
  }
  return pixels;
}

class HostConversion : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(library_.Loaded()) << library_.Error(); }

  std::string File(const std::string& name) const { return dir_.File(name); }
  std::string Fixture(const std::string& name, const std::vector<uint8_t>& bytes) const {
    zadtest::WriteFileBytes(File(name), bytes);
    return File(name);
  }

  // One conversion the way a host makes it; pixels holds pixelCount entries and the guard.
  bool Convert(const std::string& input, int type, const std::string& output, int kind, size_t pixelCount) {
    pixels_.assign(pixelCount + GuardEntries, Untouched);
    library_.ZadSplashInput(input.c_str(), type);
    library_.ZadSplashOutput(output.c_str());
    return library_.ConvertImage(kind, pixels_.data()) != 0;
  }
  // The same without a pixel array, as a host that only writes the file.
  bool ConvertWithoutPixels(const std::string& input, int type, const std::string& output, int kind) {
    library_.ZadSplashInput(input.c_str(), type);
    library_.ZadSplashOutput(output.c_str());
    return library_.ConvertImage(kind, nullptr) != 0;
  }
  // Converts once more with the stored settings.
  bool ConvertAgain(int kind) {
    pixels_.assign(pixels_.size(), Untouched);
    return library_.ConvertImage(kind, pixels_.data()) != 0;
  }

  // The entries the image filled; the guard after them must be untouched.
  std::vector<int> Pixels() const {
    const size_t count = pixels_.size() - GuardEntries;
    for (size_t i = count; i < pixels_.size(); ++i) EXPECT_EQ(pixels_[i], Untouched) << "guard entry " << i - count;
    return std::vector<int>(pixels_.begin(), pixels_.begin() + static_cast<std::ptrdiff_t>(count));
  }
  bool PixelsUntouched() const {
    for (int p : pixels_) {
      if (p != Untouched) return false;
    }
    return true;
  }

  // input of the given type converts to the pixels and to the bytes, in every output
  // kind, that reference of its type converts to; both hold pixelCount pixels.
  void ExpectConvertsAlike(const std::string& reference, int referenceType, const std::string& input, int type,
                           size_t pixelCount) {
    const struct {
      int kind;
      const char* name;
    } forms[] = {{OutputBinary, "out.bin"}, {OutputHex, "out.hex"}, {OutputSource, "out.c"}};
    for (const auto& form : forms) {
      SCOPED_TRACE(form.name);
      const std::string output = File(form.name);
      std::remove(output.c_str());
      ASSERT_TRUE(Convert(reference, referenceType, output, form.kind, pixelCount));
      const std::vector<int> referencePixels = Pixels();
      const std::vector<uint8_t> referenceOutput = zadtest::ReadFileBytes(output);
      std::remove(output.c_str());  // C source is appended to
      ASSERT_TRUE(Convert(input, type, output, form.kind, pixelCount));
      EXPECT_EQ(Pixels(), referencePixels);
      EXPECT_EQ(zadtest::ReadFileBytes(output), referenceOutput);
    }
  }

  zadtest::HostLibrary library_{ZADSPLASH_SHARED_LIBRARY};
  zadtest::TempDir dir_;
  std::vector<int> pixels_;
};

}  // namespace zadtest
