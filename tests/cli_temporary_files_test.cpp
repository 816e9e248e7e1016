// zadsplash convert and its temporary folder: standard input that is no image is refused
// from its first bytes, before anything is kept; a temporary folder that is missing,
// takes no new file or is full is named as the temporary folder, whether it failed
// standard input or an output written there first; a multi-scan JPEG converts to the
// same bytes without any temporary folder; and a file that needs more memory than the
// program may have is refused with that reason instead of an abort.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/bmp_writer.h"
#include "support/cli_runner.h"
#include "support/folder_watch.h"
#include "support/jpeg_writer.h"
#include "support/scratch_disk.h"
#include "support/splash_fixture.h"
#include "support/sanitizers.h"
#include "support/temp_dir.h"
#include "zadsplash.h"

namespace {

using Bytes = std::vector<uint8_t>;
using zadtest::FolderEntries;
using zadtest::ProgramResult;
using zadtest::RunCli;
using zadtest::TempDir;

const char Prefix[] = "zadsplash convert: ";

Bytes SmallBmp() { return zadtest::BuildBmp(zadtest::Bmp24Spec(32, 16, zadtest::PatternSamples(32, 16, 3))); }

TEST(ConvertStandardInput, ContentThatIsNoImageIsRefusedFromItsFirstBytes) {
  TempDir dir;
  TempDir temporary;
  zadtest::WriteFileBytes(dir.File("image.bmp"), SmallBmp());
  const struct {
    const char* what;
    std::string input;
    std::vector<std::string> options;
    std::string reason;
  } cases[] = {
      // Endless: the whole of it was kept before, gigabytes in seconds.
      {"zeros without end", "/dev/zero", {}, "the content is not a BMP, JPEG, PNG, GIF or WebP image"},
      {"a BMP stated as PNG", dir.File("image.bmp"), {"--type", "png"}, "the content is a BMP image, not PNG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"convert", "-", "-o", dir.File("out.bin")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto start = std::chrono::steady_clock::now();
    const ProgramResult run = RunCli(args, {"TMPDIR=" + temporary.Path()}, c.input);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, Prefix + std::string("standard input: ") + c.reason + "\n");
    EXPECT_FALSE(zadtest::FileExists(dir.File("out.bin")));
    EXPECT_EQ(FolderEntries(temporary.Path()), std::vector<std::string>{});
  }
}

TEST(ConvertTemporaryFolder, AMissingOneIsNamed) {
  TempDir dir;
  zadtest::WriteFileBytes(dir.File("image.bmp"), SmallBmp());
  const std::string missing = dir.File("missing");
  const std::vector<std::string> settings = {"TMPDIR=" + missing};
  const std::string named = "the temporary folder " + missing + " (TMPDIR) does not exist";

  const ProgramResult piped = RunCli({"convert", "-", "-o", dir.File("a.bin")}, settings, dir.File("image.bmp"));
  EXPECT_EQ(piped.exitCode, 1);
  EXPECT_EQ(piped.err, Prefix + std::string("standard input: cannot be kept: ") + named + "\n");

  const ProgramResult strict =
      RunCli({"convert", dir.File("image.bmp"), "-o", dir.File("b.bin"), "--strict"}, settings);
  EXPECT_EQ(strict.exitCode, 1);
  EXPECT_EQ(strict.err, Prefix + dir.File("b.bin") + ": cannot be written: " + named + "\n");
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"image.bmp"});
}

// The JPEG decoder's stores, which have no file then, stay in memory.
TEST(ConvertTemporaryFolder, AMultiScanJpegConvertsWithoutOne) {
  TempDir dir;
  TempDir temporary;
  zadtest::WriteFileBytes(dir.File("image.jpg"),
                          zadtest::RecodeProgressive(zadtest::WriteJpeg(
                              384, 256, zadtest::PatternSamples(384, 256, 3), zadtest::JpegOptions{})));
  const ProgramResult withFolder =
      RunCli({"convert", dir.File("image.jpg"), "-o", dir.File("with.bin")}, {"TMPDIR=" + temporary.Path()});
  ASSERT_EQ(withFolder.exitCode, 0) << withFolder.err;
  const ProgramResult without =
      RunCli({"convert", dir.File("image.jpg"), "-o", dir.File("without.bin")}, {"TMPDIR=" + dir.File("missing")});
  ASSERT_EQ(without.exitCode, 0) << without.err;
  EXPECT_TRUE(zadtest::ReadFileBytes(dir.File("with.bin")) == zadtest::ReadFileBytes(dir.File("without.bin")));
}

TEST(ConvertTemporaryFolder, AFullOrReadOnlyOneIsNamed) {
  zadtest::ScratchDisk disk(zadtest::ScratchDisk::Way::SmallFileSystem);
  if (!disk.Ready()) GTEST_SKIP() << disk.Why();
  TempDir dir;
  // Larger than the small file system, so that it fills before the image is kept.
  const Bytes image = zadtest::BuildBmp(zadtest::Bmp24Spec(320, 320, zadtest::PatternSamples(320, 320, 3)));
  zadtest::WriteFileBytes(dir.File("image.bmp"), image);
  const std::string folder = disk.File("");
  const std::string temporaryFolder = folder.substr(0, folder.size() - 1);
  const std::vector<std::string> settings = {"TMPDIR=" + temporaryFolder};
  const std::string named = "the temporary folder " + temporaryFolder + " (TMPDIR)";
  ProgramResult piped;
  ProgramResult strict;
  disk.RunFull(
      [&] {
        piped = RunCli({"convert", "-", "-o", dir.File("a.bin")}, settings, dir.File("image.bmp"));
        strict = RunCli({"convert", dir.File("image.bmp"), "-o", dir.File("b.bin"), "--strict"}, settings);
        return 0;
      },
      0);
  EXPECT_EQ(piped.exitCode, 1);
  EXPECT_EQ(piped.err,
            Prefix + std::string("standard input: cannot be kept: ") + named + " is full: no space left on the device\n");
  EXPECT_EQ(strict.exitCode, 1);
  EXPECT_EQ(strict.err, Prefix + dir.File("b.bin") + ": its temporary copy in " + named +
                            " could not be written completely: no space left on the device\n");
  EXPECT_EQ(FolderEntries(temporaryFolder), std::vector<std::string>{".filler"});

  ASSERT_EQ(std::remove(disk.File(".filler").c_str()), 0);
  ASSERT_TRUE(disk.RefuseNewFiles());
  const ProgramResult readOnly = RunCli({"convert", "-", "-o", dir.File("c.bin")}, settings, dir.File("image.bmp"));
  EXPECT_EQ(readOnly.exitCode, 1);
  EXPECT_EQ(readOnly.err, Prefix + std::string("standard input: cannot be kept: ") + named +
                              " takes no new file: Read-only file system\n");
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"image.bmp"});
}

// The program run with its address space limited to limitBytes; its result.
ProgramResult RunWithLittleMemory(const std::vector<std::string>& args, rlim_t limitBytes, const TempDir& dir) {
  const pid_t child = fork();
  if (child == 0) {
    const rlimit limit{limitBytes, limitBytes};
    setrlimit(RLIMIT_AS, &limit);
    std::freopen(dir.File("stderr").c_str(), "w", stderr);
    std::vector<std::string> storage = {ZADSPLASH_CLI};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : storage) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(ZADSPLASH_CLI, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ProgramResult result;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  const Bytes err = zadtest::ReadFileBytes(dir.File("stderr"));
  result.err.assign(err.begin(), err.end());
  return result;
}

TEST(ShowWithLittleMemory, ALargeBitmapIsRefusedWithTheReason) {
#if defined(ZADTEST_SANITIZED)
  GTEST_SKIP() << "a sanitizer's allocator cannot run within an address-space limit";
#else
  TempDir dir;
  // 16384 x 16384 pixels in a record of 4 MiB: one colour, in repeat packets.
  zadtest::IndexBitmap bitmap;
  bitmap.width = 16384;
  bitmap.height = 16384;
  bitmap.indices.assign(size_t{bitmap.width} * bitmap.height, 15);
  ASSERT_TRUE(zadtest::WriteSplash(dir.File("large.bin"), OutputBinary, bitmap));
  bitmap.indices = {};
  const ProgramResult shown =
      RunWithLittleMemory({"show", dir.File("large.bin"), "-o", dir.File("large.png")}, rlim_t{160} << 20, dir);
  EXPECT_EQ(shown.exitCode, 1);
  EXPECT_EQ(shown.err, "zadsplash show: " + dir.File("large.bin") + ": not enough memory to read it\n");
  EXPECT_FALSE(zadtest::FileExists(dir.File("large.png")));
#endif
}

}  // namespace
