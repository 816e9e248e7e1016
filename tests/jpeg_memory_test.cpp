// The JPEG decoder's memory module: the 40000-byte budget, the private store files in the
// temporary folder for multi-scan images (each a new file, none left once the image is
// read), and stores whose files cannot be made or written keeping their data in memory.
// (In this test program the library binds to the module linked into it;
// tests/jpeg_library_binding_test.cpp checks the shared library.) Every test works in its
// own current directory, with TMPDIR pointing at a folder of its own.
#include "decoders/jpeg_memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "decoders/jpeg_converter.h"
#include "convert/system_palette.h"
#include "support/folder_watch.h"
#include "support/jpeg_writer.h"
#include "support/temp_dir.h"

namespace {

using zadtest::CurrentDirectory;
using zadtest::FolderEntries;
using zadtest::FolderWatch;
using zadtest::JpegOptions;
using zadtest::TempDir;
using zadtest::TemporaryFolderSetting;
using Names = std::vector<std::string>;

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

// A current directory and a temporary folder of the test's own, and a watch on the
// temporary folder; the image is written into the current directory.
struct StoreFolders {
  TempDir current;
  TempDir temporary;
  CurrentDirectory inCurrent{current.Path()};
  TemporaryFolderSetting temporarySetting{temporary.Path()};
  FolderWatch temporaryWatch{temporary.Path()};

  explicit StoreFolders(const std::vector<uint8_t>& jpeg) { zadtest::WriteFileBytes("image.jpg", jpeg); }
};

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
// Each store is a new file in the temporary folder, gone when the read is over, and
// nothing is made in the current directory. Either way the pixels are those of the same
// coefficients decoded in one scan.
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
    size_t stores;
  } cases[] = {
      {"progressive 4:4:4", zadtest::RecodeProgressive(baseline), baseline, 3},
      {"progressive 4:2:0", zadtest::RecodeProgressive(baseline420), baseline420, 3},
      {"sequential, one scan per component", Baseline(256, 256, separateScans), {}, 3},
      {"single scan, large", Baseline(1024, 768), {}, 0},
      {"progressive within the budget", zadtest::RecodeProgressive(Baseline(24, 24)), Baseline(24, 24), 0},
  };
  for (const auto& c : cases) {
    StoreFolders folders(c.jpeg);
    const Conversion converted = Convert("image.jpg");
    ASSERT_TRUE(converted.ok) << c.name;
    EXPECT_EQ(folders.temporaryWatch.Created().size(), c.stores) << c.name;
    EXPECT_EQ(FolderEntries(folders.temporary.Path()), Names{}) << c.name;
    EXPECT_EQ(FolderEntries(folders.current.Path()), Names{"image.jpg"}) << c.name;
    EXPECT_EQ(zad::JpegStoreCounter(), static_cast<int>(c.stores)) << c.name;
    EXPECT_EQ(zad::JpegStoresInMemory(), 0) << c.name;
    if (!c.sameCoefficientsInOneScan.empty()) {
      zadtest::WriteFileBytes("one-scan.jpg", c.sameCoefficientsInOneScan);
      EXPECT_EQ(converted.indices, Convert("one-scan.jpg").indices) << c.name;
    }
  }
}

// Every store is a file of its own: conversions one after the other, and the stores of
// one image, never share a name, and a link planted under a name that stores had before
// (in the current directory or the temporary folder) is neither followed nor touched.
TEST(JpegMemory, EveryStoreIsANewFile) {
  const std::vector<uint8_t> jpeg = zadtest::RecodeProgressive(Baseline(256, 64));
  StoreFolders folders(jpeg);
  const std::vector<uint8_t> target = {'k', 'e', 'e', 'p'};
  zadtest::WriteFileBytes("target", target);
  const std::string targetPath = folders.current.File("target");
  for (const std::string& folder : {folders.current.Path(), folders.temporary.Path()}) {
    for (const char* name : {"jpegmem1.tmp", "jpegmem2.tmp", "jpegmem3.tmp"}) {
      ASSERT_EQ(symlink(targetPath.c_str(), (folder + "/" + name).c_str()), 0);
    }
  }
  folders.temporaryWatch.Created();  // the links

  const Conversion first = Convert("image.jpg");
  const Conversion second = Convert("image.jpg");
  ASSERT_TRUE(first.ok);
  ASSERT_TRUE(second.ok);
  EXPECT_EQ(first.indices, second.indices);
  Names created = folders.temporaryWatch.Created();
  EXPECT_EQ(created.size(), 6u);
  std::sort(created.begin(), created.end());
  EXPECT_EQ(std::adjacent_find(created.begin(), created.end()), created.end()) << "a name was used twice";
  EXPECT_EQ(zadtest::ReadFileBytes(targetPath), target);
  EXPECT_EQ(FolderEntries(folders.temporary.Path()), (Names{"jpegmem1.tmp", "jpegmem2.tmp", "jpegmem3.tmp"}));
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
// the image decodes to the same pixels as with working files, and no file is left. The
// image is narrow, so that the library writes its stores in pieces smaller than a
// stream's buffer would be.
TEST(JpegMemory, StoresWhoseFilesFailKeepTheirDataInMemory) {
  const int width = 64;
  const int height = 640;
  const std::vector<uint8_t> jpeg = zadtest::RecodeProgressive(Baseline(width, height));
  std::vector<uint8_t> withFiles;
  {
    StoreFolders folders(jpeg);
    const Conversion converted = Convert("image.jpg");
    ASSERT_TRUE(converted.ok);
    ASSERT_EQ(folders.temporaryWatch.Created().size(), 3u);
    ASSERT_EQ(zad::JpegStoresInMemory(), 0);
    withFiles = converted.indices;
  }

  {
    SCOPED_TRACE("temporary folder not writable");
    StoreFolders folders(jpeg);
    zad::ImageFile file;
    ASSERT_TRUE(file.Open("image.jpg", zad::ModeRead | zad::ModeBinary));
    ASSERT_EQ(chmod(folders.temporary.Path().c_str(), 0555), 0);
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
    chmod(folders.temporary.Path().c_str(), 0755);
    ASSERT_TRUE(ok);
    EXPECT_EQ(FolderEntries(folders.temporary.Path()), Names{});
    EXPECT_EQ(FolderEntries(folders.current.Path()), Names{"image.jpg"});
    EXPECT_EQ(zad::JpegStoreCounter(), 3);
    EXPECT_EQ(zad::JpegStoresInMemory(), 3);
    EXPECT_EQ(indices, withFiles);
  }

  {
    SCOPED_TRACE("temporary folder missing");
    StoreFolders folders(jpeg);
    TemporaryFolderSetting missing(folders.temporary.File("missing"));
    const Conversion converted = Convert("image.jpg");
    ASSERT_TRUE(converted.ok);
    EXPECT_EQ(zad::JpegStoresInMemory(), 3);
    EXPECT_EQ(FolderEntries(folders.current.Path()), Names{"image.jpg"});
    EXPECT_EQ(converted.indices, withFiles);
  }

  {
    SCOPED_TRACE("store files that stop growing (a full disk)");
    StoreFolders folders(jpeg);
    Conversion converted;
    {
      FileSizeLimit limit(20000);
      converted = Convert("image.jpg");
    }
    ASSERT_TRUE(converted.ok);
    EXPECT_EQ(folders.temporaryWatch.Created().size(), 3u);
    EXPECT_EQ(FolderEntries(folders.temporary.Path()), Names{});
    EXPECT_EQ(zad::JpegStoresInMemory(), 3);
    EXPECT_EQ(converted.indices, withFiles);
  }
}

}  // namespace
