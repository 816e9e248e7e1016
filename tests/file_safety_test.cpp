// What a conversion does with the files a user's folder may hold: it returns at once
// when the input or output is a FIFO, device, socket or folder; an output that cannot
// be written completely (a full disk, a folder that takes no new file) leaves every
// earlier file byte for byte as it was and no file of its own behind; a replaced
// output keeps its permission bits; an output through a link replaces the link's file.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "decoders/png_converter.h"
#include "exports/image_dll.h"
#include "exports/run_outcome.h"
#include "io/image_file.h"
#include "support/bmp_writer.h"
#include "support/child_process.h"
#include "support/host_conversion.h"
#include "support/jpeg_writer.h"
#include "support/png_writer.h"
#include "support/scratch_disk.h"
#include "zadsplash.h"

namespace {

using zad::RunOutcome;
using zadtest::ScratchDisk;

// The image has 24 x 16 = 384 pixels, and these two numbers also size the pixel buffer in RunOnce,
// so the bitmap and the buffer change together.
constexpr uint32_t Width = 24;
constexpr uint32_t Height = 16;
// Width is widened to size_t before the multiplication, so the product is not computed in 32 bits.
constexpr size_t Pixels = size_t{Width} * Height;
// The folder test below pairs its outputs with these entries by index, so outputs[i] must be made
// in the order of this array.
constexpr int Kinds[] = {OutputSource, OutputBinary, OutputHex};

std::vector<uint8_t> GradientBmp() {
  return zadtest::BuildBmp(zadtest::Bmp24Spec(Width, Height, zadtest::PatternSamples(Width, Height, 3)));
}

// The names in folder, sorted.
std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  // Direct entries are listed without descending into subfolders, and "." and ".." are not among
  // them. Hidden names such as ".filler" do appear. Only names are compared, so a change of
  // content needs a check of its own.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// stat follows links, so a link yields the bits of the file it leads to. The mask 07777 drops the
// file type and keeps the nine access bits with set-user-ID, set-group-ID and sticky. If stat
// fails, the expectation reports it and the zeroed status gives 0.
mode_t PermissionBits(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// One run through the library's run on its own ImageDll: the outcome as a number.
int RunOnce(const std::string& input, int type, const std::string& output, int kind) {
  // A new ImageDll for each run keeps settings and outcomes of an earlier run out of this one. The
  // plain int result lets a child process hand the outcome back, and callers compare it with a
  // RunOutcome cast the same way.
  zad::ImageDll dll;
  dll.SetInput(input.c_str(), type);
  dll.SetOutput(output.c_str());
  // One 32-bit element per pixel of the gradient image, 384 in all. An input with more pixels
  // would need a larger buffer here.
  std::vector<int32_t> pixels(Pixels);
  // The result of the call is not used: the outcome read afterwards says more, since it tells an
  // unusable output from an incomplete one.
  dll.RunConversion(kind, pixels.data());
  return static_cast<int>(dll.LastOutcome());
}

// ---- Files that are not regular files ---------------------------------------------

// A folder holding one of each kind of file that is not a regular file.
class SpecialFiles : public ::testing::Test {
 protected:
  // The FIFO has to exist before the link to it is listed, and an assertion that fails here keeps
  // the test body from running.
  void SetUp() override {
    // Nobody holds the other end of this FIFO, so a plain blocking open for reading or for writing
    // would wait without end.
    ASSERT_EQ(mkfifo(dir_.File("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir_.File("folder").c_str(), 0700), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir_.File("socket");
    // sun_path is an array of fixed size. A path strictly shorter than it leaves room for the
    // closing zero that the copy below includes; a scratch folder with a very long path fails here
    // instead of overrunning the array.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    // Binding is what creates the socket's name in the folder; socket() alone makes no file.
    ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    socket_ = sock;
    // The link's own type is neither FIFO nor regular file, so a check has to look at what the
    // link leads to.
    ASSERT_EQ(symlink(dir_.File("fifo").c_str(), dir_.File("link-to-fifo").c_str()), 0);
    paths_ = {dir_.File("fifo"), dir_.File("folder"), dir_.File("socket"), dir_.File("link-to-fifo")};
    // Devices that a system lacks are left out. /dev/zero and /dev/urandom never reach an end when
    // read, and /dev/full answers writes with a full-disk error.
    for (const char* device : {"/dev/zero", "/dev/urandom", "/dev/null", "/dev/full"}) {
      if (zadtest::FileExists(device)) paths_.push_back(device);
    }
  }
  // GoogleTest calls this even when SetUp stopped at an assertion, and -1 then means that there is
  // no socket to close.
  void TearDown() override {
    if (socket_ >= 0) close(socket_);
  }

  zadtest::TempDir dir_;
  int socket_ = -1;
  std::vector<std::string> paths_;
};

// Each open runs in a child process with limits. An open that blocks therefore ends as -1 for that
// path and mode, while a refusal gives 0 and a successful open gives 1.
TEST_F(SpecialFiles, ImageFileRefusesThemInEveryModeAtOnce) {
  for (const std::string& path : paths_) {
    // The four sets of flags cover reading, updating, writing and appending. The braces make each
    // element an int32_t, which the loop needs to deduce one list type.
    for (int32_t flags : {int32_t{zad::ModeRead | zad::ModeBinary}, int32_t{zad::ModeReadUpdate},
                          int32_t{zad::ModeWriteUpdate | zad::ModeBinary}, int32_t{zad::ModeAppend}}) {
      SCOPED_TRACE(path + " flags " + std::to_string(flags));
      const int opened = zadtest::RunInChild(
          [&] {
            zad::ImageFile file;
            return file.Open(path.c_str(), flags) ? 1 : 0;
          },
          zadtest::ChildLimits{});
      EXPECT_EQ(opened, 0) << "-1: the open did not return";
    }
  }
}

TEST_F(SpecialFiles, ConversionsFromOrIntoThemReturnAtOnce) {
  const std::string image = dir_.File("good.bmp");
  zadtest::WriteFileBytes(image, GradientBmp());
  // Taken after good.bmp is written, so that file counts as present before. An out.bin left by one
  // of the refused inputs would show as a difference at the end.
  const std::set<std::string> before = Listing(dir_.Path());
  for (const std::string& path : paths_) {
    // The refusal must not depend on the decoder: each of the five types is expected to give
    // NoImage for the same path.
    for (int type : {ImageBmp, ImageJpeg, ImagePng, ImageGif, ImageWebp}) {
      SCOPED_TRACE(path + " as input of type " + std::to_string(type));
      const int outcome =
          zadtest::RunInChild([&] { return RunOnce(path, type, dir_.File("out.bin"), OutputBinary); }, {});
      EXPECT_EQ(outcome, static_cast<int>(RunOutcome::NoImage));
    }
    for (int kind : Kinds) {
      SCOPED_TRACE(path + " as output of kind " + std::to_string(kind));
      // The input is a good bitmap here, so the output alone can cause the failure. OutputUnusable
      // is expected and not OutputIncomplete, which stands for an output that was begun and could
      // not be finished.
      const int outcome = zadtest::RunInChild([&] { return RunOnce(image, ImageBmp, path, kind); }, {});
      EXPECT_EQ(outcome, static_cast<int>(RunOutcome::OutputUnusable));
    }
  }
  EXPECT_EQ(Listing(dir_.Path()), before) << "nothing created, nothing removed";
}

// ---- The IHDR scan of a PNG header ---------------------------------------------------

// An ImageFile that counts the bytes read through it.
class CountingFile : public zad::ImageFile {
 public:
  // Counts the bytes delivered, not those asked for, so a short read at the end of the file adds
  // its real length. It sees reads made through the virtual call.
  size_t Read(void* buffer, size_t count) override {
    const size_t got = ImageFile::Read(buffer, count);
    bytesRead += got;
    return got;
  }
  // Opening another file does not reset the count; the test below checks it before it opens the
  // file a second time.
  size_t bytesRead = 0;
};

// The file is 4 MiB of zeros, which hold no IHDR anywhere, and the scan may read at most 64 KiB of
// it. A scan that went on to the end would read 64 times that bound.
TEST(PngHeaderScan, StopsAfterAFewKilobytesOfAnythingElse) {
  zadtest::TempDir dir;
  const std::string path = dir.File("zeros.png");
  constexpr size_t Size = 4u << 20;
  zadtest::WriteFileBytes(path, std::vector<uint8_t>(Size, 0));
  CountingFile file;
  ASSERT_TRUE(file.Open(path.c_str(), zad::ModeRead | zad::ModeBinary));
  zad::PngConverter converter(0);
  zad::ImageInfo info;
  EXPECT_FALSE(converter.ReadInfo(file, &info));
  EXPECT_LE(file.bytesRead, size_t{64 * 1024}) << "the scan went on through the file";

  // A PNG image is still found: its IHDR follows the signature.
  zadtest::PngImage image;
  // 5 x 3 pixels with one sample each make the 15 samples assigned below. The two sides differ, so
  // swapped width and height would be noticed.
  image.width = 5;
  image.height = 3;
  image.samples.assign(15, 7);
  zadtest::WriteFileBytes(path, zadtest::EncodePng(image));
  // The same file object and converter are used again, so the refused scan must leave both of them
  // usable.
  ASSERT_TRUE(file.Open(path.c_str(), zad::ModeRead | zad::ModeBinary));
  ASSERT_TRUE(converter.ReadInfo(file, &info));
  EXPECT_EQ(info.width, 5);
  EXPECT_EQ(info.height, 3);
}

// ---- Writes that fail ------------------------------------------------------------------

struct FullDiskCase {
  // Chooses how the scratch disk runs out of room; the text beside it names that way in the
  // failure trace.
  ScratchDisk::Way way;
  const char* what;
};

const FullDiskCase FullDiskWays[] = {
    {ScratchDisk::Way::SmallFileSystem, "a small tmpfs filled to its last byte"},
    {ScratchDisk::Way::FileSizeLimit, "a file-size limit"},
};

// Two ways to fill the disk, three output kinds and two choices of output path give twelve
// combinations. In each one the input, the earlier output and the folder's names are recorded, the
// run fails, and all three are compared.
TEST(FailedWrites, AFullDiskLeavesEveryEarlierFileAsItWas) {
  const std::vector<uint8_t> bitmap = GradientBmp();
  for (const FullDiskCase& way : FullDiskWays) {
    for (int kind : Kinds) {
      for (bool samePath : {false, true}) {
        SCOPED_TRACE(std::string(way.what) + ", kind " + std::to_string(kind) +
                     (samePath ? ", output over its own input" : ", over an earlier output"));
        // Each combination gets its own disk, so neither the filling nor the files of the previous
        // one carry over.
        ScratchDisk disk(way.way);
        if (!disk.Ready()) {
          std::cout << "not tried: " << disk.Why() << "\n";
          // Skipping the whole test here would also drop the other way of filling the disk, which
          // may still work on this system.
          continue;
        }
        const std::string input = disk.File("image.bmp");
        zadtest::WriteFileBytes(input, bitmap);
        // The earlier output is of the same kind: a C source file to append to, or a
        // record to replace.
        const std::string output = samePath ? input : disk.File("earlier.out");
        if (!samePath) {
          // This run comes before the disk is filled and must succeed, otherwise there would be no
          // earlier output to protect.
          ASSERT_EQ(RunOnce(input, ImageBmp, output, kind), static_cast<int>(RunOutcome::Converted));
        }
        // The bytes and names are recorded after the first run and before the failing one, so they
        // describe exactly the state that has to remain.
        const std::vector<uint8_t> inputBytes = zadtest::ReadFileBytes(input);
        const std::vector<uint8_t> outputBytes = zadtest::ReadFileBytes(output);
        std::set<std::string> before = Listing(disk.File(""));

        // The limit lets the copy of an earlier C source through, and stops the new text.
        const long limit = static_cast<long>(kind == OutputSource ? outputBytes.size() + 8 : 8);
        const int outcome = disk.RunFull([&] { return RunOnce(input, ImageBmp, output, kind); }, limit);
        EXPECT_EQ(outcome, static_cast<int>(RunOutcome::OutputIncomplete));
        EXPECT_EQ(zadtest::ReadFileBytes(input), inputBytes);
        EXPECT_EQ(zadtest::ReadFileBytes(output), outputBytes);
        std::set<std::string> after = Listing(disk.File(""));
        // The filler belongs to the scratch disk and not to the conversion. Erasing a name that is
        // not in the set does nothing, so the line suits both ways of filling.
        after.erase(".filler");
        EXPECT_EQ(after, before) << "a file of the run was left behind";
      }
    }
  }
}

// Files are made while the folder still accepts them, then the folder is closed to new names and
// each kind is run on its earlier output and on a free name.
TEST(FailedWrites, AFolderThatTakesNoNewFileFailsAndTouchesNothing) {
  ScratchDisk disk(ScratchDisk::Way::SmallFileSystem);
  // The superuser is not bound by a folder's permission bits, so for that user the test depends on
  // the small file system. Other users go on, and RefuseNewFiles below decides.
  if (geteuid() == 0 && !disk.Ready()) GTEST_SKIP() << disk.Why();
  const std::string input = disk.File("image.bmp");
  zadtest::WriteFileBytes(input, GradientBmp());
  std::vector<std::string> outputs;
  // One output per kind, in the order of Kinds, as the loop below relies on. They must exist
  // before the folder stops taking new files.
  for (int kind : Kinds) {
    outputs.push_back(disk.File("earlier" + std::to_string(kind)));
    ASSERT_EQ(RunOnce(input, ImageBmp, outputs.back(), kind), static_cast<int>(RunOutcome::Converted));
  }
  std::vector<std::vector<uint8_t>> earlier;
  for (const std::string& output : outputs) earlier.push_back(zadtest::ReadFileBytes(output));
  // Recorded as the last step before the folder is closed, when the input and all three outputs
  // are in place.
  const std::set<std::string> before = Listing(disk.File(""));
  if (!disk.RefuseNewFiles()) GTEST_SKIP() << "the folder cannot be made to refuse new files here";

  for (size_t i = 0; i < outputs.size(); ++i) {
    SCOPED_TRACE(outputs[i]);
    // The earlier file exists, yet the run has to report failure and leave it alone; writing into
    // it in place would show in the bytes compared next.
    EXPECT_EQ(RunOnce(input, ImageBmp, outputs[i], Kinds[i]), static_cast<int>(RunOutcome::OutputUnusable));
    EXPECT_EQ(zadtest::ReadFileBytes(outputs[i]), earlier[i]);
    // Since no run may create new.out, the name is still free for the next kind.
    EXPECT_EQ(RunOnce(input, ImageBmp, disk.File("new.out"), Kinds[i]), static_cast<int>(RunOutcome::OutputUnusable));
  }
  EXPECT_EQ(Listing(disk.File("")), before);
}

// ---- Outputs that are replaced --------------------------------------------------------

TEST(ReplacedOutputs, KeepTheirPermissionBitsAndLeaveNoOtherFile) {
  zadtest::TempDir dir;
  const std::string input = dir.File("image.bmp");
  zadtest::WriteFileBytes(input, GradientBmp());
  // The umask can be read only by setting it, so it is set to 0 and put back at once. It belongs
  // to the whole process, and files created between the two calls would get wider permissions.
  const mode_t umaskNow = umask(0);
  umask(umaskNow);
  for (int kind : Kinds) {
    // A new file gets the bits of any new file.
    const std::string fresh = dir.File("fresh" + std::to_string(kind));
    ASSERT_EQ(RunOnce(input, ImageBmp, fresh, kind), static_cast<int>(RunOutcome::Converted));
    // With a umask of 022 this expects 0666 & ~022 = 0644.
    EXPECT_EQ(PermissionBits(fresh), 0666 & ~umaskNow);
    // These values differ from what a newly created file would get. Under a umask of 022, for
    // example, 0620 filtered by the umask would become 0600, so kept bits can be told from bits
    // given at creation.
    for (mode_t bits : {0600, 0640, 0604, 0755, 0620}) {
      // The bits appear in decimal in the trace: 0640 is shown as 416.
      SCOPED_TRACE("kind " + std::to_string(kind) + ", bits " + std::to_string(bits));
      const std::string output = dir.File("kept" + std::to_string(kind));
      // The same name is reused for all five permission values. Writing it afresh makes each round
      // start from one earlier output, without which the appended C source would grow from round
      // to round.
      zadtest::WriteFileBytes(output, zadtest::ReadFileBytes(fresh));
      ASSERT_EQ(chmod(output.c_str(), bits), 0);
      ASSERT_EQ(RunOnce(input, ImageBmp, output, kind), static_cast<int>(RunOutcome::Converted));
      EXPECT_EQ(PermissionBits(output), bits);
      std::vector<uint8_t> expected = zadtest::ReadFileBytes(fresh);
      if (kind == OutputSource) expected.insert(expected.end(), expected.begin(), expected.end());
      EXPECT_EQ(zadtest::ReadFileBytes(output), expected);
    }
  }
  // The input plus two names for each of the three kinds make seven; a temporary file left by any
  // run would be an eighth.
  std::set<std::string> expectedNames = {"image.bmp"};
  for (int kind : Kinds) expectedNames.insert({"fresh" + std::to_string(kind), "kept" + std::to_string(kind)});
  EXPECT_EQ(Listing(dir.Path()), expectedNames);
}

// Each case points link.bin somewhere else, converts through it, and checks that the link is still
// a link and that the file at its end holds the reference bytes.
TEST(ReplacedOutputs, ALinkIsFollowedToTheFileItNames) {
  zadtest::TempDir dir;
  const std::string input = dir.File("image.bmp");
  zadtest::WriteFileBytes(input, GradientBmp());
  ASSERT_EQ(mkdir(dir.File("elsewhere").c_str(), 0700), 0);
  const std::string reference = dir.File("reference.bin");
  // A conversion to a plain path gives the bytes that the linked outputs must equal.
  ASSERT_EQ(RunOnce(input, ImageBmp, reference, OutputBinary), static_cast<int>(RunOutcome::Converted));

  const struct {
    const char* what;
    const char* linkText;  // relative to the link's folder
    const char* target;    // the file the output lands in
    bool targetExists;
  } cases[] = {
      {"a link to a file", "elsewhere/real.bin", "elsewhere/real.bin", true},
      {"a link to a link to a file", "second-link", "elsewhere/chained.bin", true},
      {"a link to a free name", "elsewhere/new.bin", "elsewhere/new.bin", false},
  };
  // Made once for the second case, where link.bin leads to second-link and that leads on to
  // elsewhere/chained.bin. Link texts are resolved from the folder holding the link, so none of
  // them needs the scratch folder's path.
  ASSERT_EQ(symlink("elsewhere/chained.bin", dir.File("second-link").c_str()), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string target = dir.File(c.target);
    // In the third case the link dangles until the run creates the file it names.
    if (c.targetExists) {
      // The three old bytes and the mode 0640 make it visible whether the content was replaced and
      // the permissions were kept.
      zadtest::WriteFileBytes(target, {'o', 'l', 'd'});
      ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    }
    const std::string link = dir.File("link.bin");
    // Removes the link and not the file it leads to. In the first round there is nothing to
    // remove, and the failure is ignored.
    std::remove(link.c_str());
    ASSERT_EQ(symlink(c.linkText, link.c_str()), 0);
    ASSERT_EQ(RunOnce(input, ImageBmp, link, OutputBinary), static_cast<int>(RunOutcome::Converted));
    struct stat status {};
    // lstat looks at the link itself; stat would follow it and report the target's type.
    ASSERT_EQ(lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the link stays a link";
    EXPECT_EQ(zadtest::ReadFileBytes(target), zadtest::ReadFileBytes(reference));
    if (c.targetExists) {
      EXPECT_EQ(PermissionBits(target), 0640u);
    }
  }
  // Replacing a file through a link must not leave a temporary file in the target's folder either.
  EXPECT_EQ(Listing(dir.File("elsewhere")), (std::set<std::string>{"chained.bin", "new.bin", "real.bin"}));
}

// The names a and b lead to each other, so following them reaches no file. The run takes place in
// the test's own process and therefore has to give up by itself.
TEST(ReplacedOutputs, ALinkLoopIsRefused) {
  zadtest::TempDir dir;
  const std::string input = dir.File("image.bmp");
  zadtest::WriteFileBytes(input, GradientBmp());
  ASSERT_EQ(symlink("b", dir.File("a").c_str()), 0);
  ASSERT_EQ(symlink("a", dir.File("b").c_str()), 0);
  EXPECT_EQ(RunOnce(input, ImageBmp, dir.File("a"), OutputHex), static_cast<int>(RunOutcome::OutputUnusable));
  EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"a", "b", "image.bmp"}));
}

}  // namespace
