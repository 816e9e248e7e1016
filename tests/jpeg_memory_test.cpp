// The JPEG decoder's memory module: the 40000-byte budget, the store files
// jpegmem<n>.tmp in the current directory for multi-scan images, and stores whose files
// cannot be made or written keeping their data in memory. (In this test program the
// library binds to the module linked into it; tests/jpeg_library_binding_test.cpp checks
// the shared library.) Every test works in its own temporary current directory.
#include "decoders/jpeg_memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "decoders/jpeg_converter.h"
#include "exports/system_palette.h"
#include "support/jpeg_writer.h"
#include "support/temp_dir.h"

namespace {

using zadtest::CurrentDirectory;
using zadtest::FileExists;
using zadtest::JpegOptions;
using zadtest::TempDir;

struct Conversion {
  bool ok = false;
  std::vector<uint8_t> indices;  // the frame's SystemPalette indices
};

// Reads a JPEG file as the conversion run does: SystemPalette, rows matched while decoding.
Conversion Convert(const std::string& path) {
  zad::ImageFile file;
  file.Open(path.c_str(), zad::ModeRead | zad::ModeBinary);
  zad::JpegConverter converter(0);
  converter.SetMode(zad::ConvertOnRead);
  converter.SetPalette(zad::SystemPalette, zad::SystemPaletteCount, 0);
  Conversion result;
  result.ok = converter.ReadImage(file, static_cast<int32_t>(file.GetLength()));
  if (const zad::BitmapFrame* frame = converter.GetFrame(0)) {
    result.indices.assign(frame->data.get(), frame->data.get() + converter.GetFrameSize(0));
  }
  converter.ReleaseFrames();
  return result;
}

std::vector<uint8_t> Baseline(int width, int height, JpegOptions options = {}) {
  return zadtest::WriteJpeg(width, height, zadtest::PatternSamples(width, height, 3), options);
}

std::vector<std::string> StoreFilesIn(const TempDir& dir) {
  std::vector<std::string> names;
  for (int n = 1; n <= 8; ++n) {
    const std::string name = "jpegmem" + std::to_string(n) + ".tmp";
    if (FileExists(dir.File(name))) names.push_back(name);
  }
  return names;
}

const std::vector<std::string> ThreeStores = {"jpegmem1.tmp", "jpegmem2.tmp", "jpegmem3.tmp"};

TEST(JpegMemory, TheLibraryGetsTheBudget) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&cinfo);
  EXPECT_EQ(cinfo.mem->max_memory_to_use, zad::JpegMemoryBudget);
  jpeg_destroy_decompress(&cinfo);
}

// Images whose coefficients the library holds for the whole image place them in store
// files once they exceed the budget, one per component; single-scan images never do.
// Either way the pixels are those of the same coefficients decoded in one scan.
TEST(JpegMemory, MultiScanImagesOverTheBudgetUseStoreFiles) {
  const std::vector<uint8_t> baseline = Baseline(256, 256);
  JpegOptions separateScans;
  separateScans.separateScans = true;
  JpegOptions subsampled;
  subsampled.lumaH = 2;
  subsampled.lumaV = 2;
  const std::vector<uint8_t> baseline420 = Baseline(256, 256, subsampled);
  const struct {
    const char* name;
    std::vector<uint8_t> jpeg;
    std::vector<uint8_t> sameCoefficientsInOneScan;
    std::vector<std::string> stores;
  } cases[] = {
      {"progressive 4:4:4", zadtest::RecodeProgressive(baseline), baseline, ThreeStores},
      {"progressive 4:2:0", zadtest::RecodeProgressive(baseline420), baseline420, ThreeStores},
      {"sequential, one scan per component", Baseline(256, 256, separateScans), {}, ThreeStores},
      {"single scan, large", Baseline(1024, 768), {}, {}},
      {"progressive within the budget", zadtest::RecodeProgressive(Baseline(24, 24)), Baseline(24, 24), {}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    CurrentDirectory inDir(dir.Path());
    zadtest::WriteFileBytes("image.jpg", c.jpeg);
    const Conversion converted = Convert("image.jpg");
    ASSERT_TRUE(converted.ok) << c.name;
    EXPECT_EQ(StoreFilesIn(dir), c.stores) << c.name;
    EXPECT_EQ(zad::JpegStoreCounter(), static_cast<int>(c.stores.size())) << c.name;
    EXPECT_EQ(zad::JpegStoresInMemory(), 0) << c.name;
    for (const std::string& store : c.stores) {
      EXPECT_GT(zadtest::ReadFileBytes(dir.File(store)).size(), 0u) << c.name << " " << store;
    }
    if (!c.sameCoefficientsInOneScan.empty()) {
      zadtest::WriteFileBytes("one-scan.jpg", c.sameCoefficientsInOneScan);
      EXPECT_EQ(converted.indices, Convert("one-scan.jpg").indices) << c.name;
    }
  }
}

// The counter restarts at every image read: a second conversion opens jpegmem1.tmp and
// the following names again, truncating what the first one left.
TEST(JpegMemory, ASecondConversionReusesTheStoreNames) {
  const std::vector<uint8_t> large = zadtest::RecodeProgressive(Baseline(320, 240));
  const std::vector<uint8_t> small = zadtest::RecodeProgressive(Baseline(256, 64));
  std::vector<size_t> freshSizes;
  {
    TempDir fresh;
    CurrentDirectory inDir(fresh.Path());
    zadtest::WriteFileBytes("small.jpg", small);
    ASSERT_TRUE(Convert("small.jpg").ok);
    for (const std::string& store : StoreFilesIn(fresh)) freshSizes.push_back(zadtest::ReadFileBytes(store).size());
  }
  ASSERT_EQ(freshSizes.size(), 3u);

  TempDir dir;
  CurrentDirectory inDir(dir.Path());
  zadtest::WriteFileBytes("large.jpg", large);
  zadtest::WriteFileBytes("small.jpg", small);
  ASSERT_TRUE(Convert("large.jpg").ok);
  ASSERT_EQ(StoreFilesIn(dir), ThreeStores);
  const size_t largeStore = zadtest::ReadFileBytes("jpegmem1.tmp").size();
  ASSERT_GT(largeStore, freshSizes[0]);

  ASSERT_TRUE(Convert("small.jpg").ok);
  EXPECT_EQ(zad::JpegStoreCounter(), 3);
  EXPECT_EQ(StoreFilesIn(dir), ThreeStores);
  std::vector<size_t> sizes;
  for (const std::string& store : ThreeStores) sizes.push_back(zadtest::ReadFileBytes(store).size());
  EXPECT_EQ(sizes, freshSizes) << "the stores were truncated and rewritten";
}

// Runs as an unprivileged user for the object's life when the process is root, for whom
// directory permissions do not apply.
class WithoutRoot {
 public:
  WithoutRoot() : wasRoot_(geteuid() == 0) {
    if (wasRoot_) switched_ = seteuid(65534) == 0;
  }
  ~WithoutRoot() {
    if (switched_) {
      EXPECT_EQ(seteuid(0), 0);
    }
  }
  bool Effective() const { return !wasRoot_ || switched_; }

 private:
  bool wasRoot_;
  bool switched_ = false;
};

// Limits the size of files this process may write, for the object's life; writes beyond
// fail as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = nullptr;
};

// A store whose file cannot be created, or stops taking data, keeps its data in memory:
// the image decodes to the same pixels as with working files. The image is narrow, so
// that the library writes its stores in pieces smaller than a stream's buffer.
TEST(JpegMemory, StoresWhoseFilesFailKeepTheirDataInMemory) {
  const int width = 64;
  const int height = 640;
  const std::vector<uint8_t> jpeg = zadtest::RecodeProgressive(Baseline(width, height));
  std::vector<uint8_t> withFiles;
  {
    TempDir dir;
    CurrentDirectory inDir(dir.Path());
    zadtest::WriteFileBytes("image.jpg", jpeg);
    const Conversion converted = Convert("image.jpg");
    ASSERT_TRUE(converted.ok);
    ASSERT_EQ(StoreFilesIn(dir), ThreeStores);
    withFiles = converted.indices;
  }

  {
    SCOPED_TRACE("current directory not writable");
    TempDir dir;
    CurrentDirectory inDir(dir.Path());
    zadtest::WriteFileBytes("image.jpg", jpeg);
    zad::ImageFile file;  // opened before the directory is closed to writing
    ASSERT_TRUE(file.Open("image.jpg", zad::ModeRead | zad::ModeBinary));
    ASSERT_EQ(chmod(dir.Path().c_str(), 0555), 0);
    bool ok = false;
    std::vector<uint8_t> indices;
    {
      WithoutRoot user;
      ASSERT_TRUE(user.Effective());
      zad::JpegConverter converter(0);
      converter.SetMode(zad::ConvertOnRead);
      converter.SetPalette(zad::SystemPalette, zad::SystemPaletteCount, 0);
      ok = converter.ReadImage(file, 0);
      if (ok) indices.assign(converter.GetFrame(0)->data.get(), converter.GetFrame(0)->data.get() + width * height);
      converter.ReleaseFrames();
    }
    chmod(dir.Path().c_str(), 0755);
    ASSERT_TRUE(ok);
    EXPECT_EQ(StoreFilesIn(dir), std::vector<std::string>{});
    EXPECT_EQ(zad::JpegStoreCounter(), 3);
    EXPECT_EQ(zad::JpegStoresInMemory(), 3);
    EXPECT_EQ(indices, withFiles);
  }

  {
    SCOPED_TRACE("store names taken by folders");
    TempDir dir;
    CurrentDirectory inDir(dir.Path());
    zadtest::WriteFileBytes("image.jpg", jpeg);
    for (const std::string& store : ThreeStores) ASSERT_EQ(mkdir(store.c_str(), 0755), 0);
    const Conversion converted = Convert("image.jpg");
    ASSERT_TRUE(converted.ok);
    EXPECT_EQ(zad::JpegStoresInMemory(), 3);
    EXPECT_EQ(converted.indices, withFiles);
  }

  {
    SCOPED_TRACE("store files that stop growing (a full disk)");
    TempDir dir;
    CurrentDirectory inDir(dir.Path());
    zadtest::WriteFileBytes("image.jpg", jpeg);
    Conversion converted;
    {
      FileSizeLimit limit(20000);
      converted = Convert("image.jpg");
    }
    ASSERT_TRUE(converted.ok);
    EXPECT_EQ(StoreFilesIn(dir), ThreeStores);
    EXPECT_EQ(zad::JpegStoresInMemory(), 3);
    EXPECT_LE(zadtest::ReadFileBytes("jpegmem1.tmp").size(), 20000u);
    EXPECT_EQ(converted.indices, withFiles);
  }
}

}  // namespace
