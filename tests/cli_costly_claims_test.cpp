// zadsplash convert on small files that claim huge images: each is refused at once, with
// the reason in words, before anything large is allocated or written, and leaves no file
// in the temporary folder.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/bmp_writer.h"
#include "support/cli_runner.h"
#include "support/folder_watch.h"
#include "support/jpeg_writer.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using zadtest::TempDir;

Bytes Jpeg(bool progressive) {
  zadtest::JpegOptions options;
  options.progressive = progressive;
  return zadtest::WriteJpeg(16, 16, zadtest::PatternSamples(16, 16, 3), options);
}

std::string PixelReason(const char* size) {
  return std::string("unsupported: ") + size + " pixels; a splash bitmap has at most 2^28 pixels";
}

TEST(ConvertCostlyClaims, AreRefusedAtOnceWithTheirReason) {
  // Generous: each of these took from seconds to minutes, and gigabytes of memory or of
  // store files, before they were refused up front.
  constexpr auto Quick = std::chrono::seconds(10);
  constexpr long PeakKilobytes = 300 * 1024;
  const struct {
    const char* name;
    Bytes image;
    std::string reason;
  } cases[] = {
      {"progressive JPEG claiming 65500 x 65500", zadtest::JpegClaiming(65500, 65500, true),
       PixelReason("65500 x 65500")},
      {"baseline JPEG claiming 65500 x 65500", zadtest::JpegClaiming(65500, 65500, false),
       PixelReason("65500 x 65500")},
      {"progressive JPEG of 490 scans claiming 32760 x 32760",
       zadtest::WithScans(zadtest::JpegClaiming(32760, 32760, true), 490), PixelReason("32760 x 32760")},
      {"BMP of 54 bytes claiming 65535 x 65535", zadtest::BmpClaiming(65535, 65535, 24), PixelReason("65535 x 65535")},
      {"progressive JPEG needing over 1 GiB of store", zadtest::JpegClaiming(13384, 13384, true),
       "image too large: 13384 x 13384 in several scans needs 1025 MiB of store"},
      {"progressive JPEG of 501 scans", zadtest::WithScans(Jpeg(true), 501), "unsupported: more than 500 scans"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    TempDir temporary;
    zadtest::WriteFileBytes(dir.File("image"), c.image);
    const auto start = std::chrono::steady_clock::now();
    const zadtest::ProgramResult run =
        zadtest::RunCli({"convert", dir.File("image"), "-o", dir.File("out.bin")}, {"TMPDIR=" + temporary.Path()});
    EXPECT_LT(std::chrono::steady_clock::now() - start, Quick) << c.name;
    EXPECT_EQ(run.exitCode, 1) << c.name;
    EXPECT_EQ(run.err, "zadsplash convert: " + dir.File("image") + ": " + c.reason + "\n") << c.name;
    EXPECT_FALSE(zadtest::FileExists(dir.File("out.bin"))) << c.name;
    EXPECT_EQ(zadtest::FolderEntries(temporary.Path()), std::vector<std::string>{}) << c.name;
  }
  rusage usage{};
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
  EXPECT_LT(usage.ru_maxrss, PeakKilobytes) << "the largest resident size of a run, in kilobytes";
}

}  // namespace
