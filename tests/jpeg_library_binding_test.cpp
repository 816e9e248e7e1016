// Which memory module serves the installed JPEG library in a host process. Loaded on the
// shared library's behalf (a host that dlopens libzadsplash and knows nothing of JPEG),
// the library binds to the module the shared library exports: its 40000-byte budget and
// the store files jpegmem<n>.tmp in the current directory. Loaded globally beforehand (a
// host that uses the JPEG library itself), the library keeps its own module: no budget,
// no files. The decoded pixels are the same either way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/jpeg_writer.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using zadtest::TempDir;

struct HostRun {
  zadtest::ProgramResult program;
  std::vector<uint8_t> rgb;
  std::vector<bool> stores;  // whether jpegmem1.tmp ... jpegmem4.tmp exist
};

// Runs the host in its own current directory on a copy of jpeg.
HostRun RunHost(const char* mode, const std::vector<uint8_t>& jpeg) {
  TempDir dir;
  zadtest::CurrentDirectory inDir(dir.Path());
  zadtest::WriteFileBytes("image.jpg", jpeg);
  HostRun run;
  run.program = zadtest::RunProgram(ZADSPLASH_JPEG_HOST, {ZADSPLASH_SHARED_LIBRARY, mode, "image.jpg", "image.rgb"});
  run.rgb = zadtest::ReadFileBytes("image.rgb");
  for (int n = 1; n <= 4; ++n) run.stores.push_back(zadtest::FileExists("jpegmem" + std::to_string(n) + ".tmp"));
  return run;
}

TEST(JpegLibraryBinding, TheSharedLibrarysModuleServesUnlessTheLibraryIsGlobal) {
  const std::vector<uint8_t> baseline =
      zadtest::WriteJpeg(256, 256, zadtest::PatternSamples(256, 256, 3), zadtest::JpegOptions{});
  const std::vector<uint8_t> progressive = zadtest::RecodeProgressive(baseline);

  const HostRun local = RunHost("local", progressive);
  ASSERT_EQ(local.program.exitCode, 0) << local.program.err;
  EXPECT_EQ(local.program.out, "max_memory_to_use=40000\n");
  EXPECT_EQ(local.stores, (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(local.rgb.size(), 256u * 256u * 3u);

  const HostRun global = RunHost("global", progressive);
  ASSERT_EQ(global.program.exitCode, 0) << global.program.err;
  EXPECT_NE(global.program.out, "max_memory_to_use=40000\n");
  EXPECT_EQ(global.stores, (std::vector<bool>{false, false, false, false}));
  EXPECT_EQ(global.rgb, local.rgb);

  const HostRun singleScan = RunHost("local", baseline);
  ASSERT_EQ(singleScan.program.exitCode, 0) << singleScan.program.err;
  EXPECT_EQ(singleScan.stores, (std::vector<bool>{false, false, false, false}));
  EXPECT_EQ(singleScan.rgb, local.rgb) << "the same coefficients in one scan";
}

}  // namespace
