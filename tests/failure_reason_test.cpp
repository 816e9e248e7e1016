// The reasons a host reads from ZadSplashLastError: the words for each kind of failed
// conversion or size query, naming the file they are about, and the empty string after
// a success.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include <filesystem>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "exports/image_dll.h"
#include "support/bmp_writer.h"
#include "support/child_process.h"
#include "support/gif_writer.h"
#include "support/webp_writer.h"
#include "support/jpeg_writer.h"
#include "support/png_writer.h"
#include "support/sanitizers.h"
#include "support/temp_dir.h"
#include "zadsplash.h"

namespace {

using zadtest::BmpSpec;
using zadtest::TempDir;
using Bytes = std::vector<uint8_t>;

BmpSpec SmallBmp() {
  BmpSpec spec;
  spec.width = 2;
  spec.height = 2;
  spec.rows = {{0xFF, 0xFF, 0xFF, 0, 0, 0}, {0, 0, 0xFF, 0xFF, 0, 0}};
  return spec;
}

Bytes SmallPng() {
  zadtest::PngImage image;
  image.width = 3;
  image.height = 2;
  image.samples = {0, 40, 80, 120, 160, 200};
  return zadtest::EncodePng(image);
}

struct ReasonCase {
  const char* name;
  // Writes the input (IN) of the case into the folder.
  std::function<void(const TempDir&)> prepare;
  std::string input;  // {DIR} stands for the folder
  int imageType;
  std::string output;
  int outputKind;
  std::string reason;  // after ConvertImage; {IN} and {INLEN}: the input path and its length
};

void PrintTo(const ReasonCase& c, std::ostream* os) { *os << c.name; }

std::string Replace(std::string text, const std::string& name, const std::string& value) {
  for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size())) {
    text.replace(at, name.size(), value);
  }
  return text;
}

std::string Expand(const std::string& text, const TempDir& dir) { return Replace(text, "{DIR}", dir.Path()); }

void Nothing(const TempDir&) {}
void GoodBmp(const TempDir& dir) { zadtest::WriteBmp(dir.File("in"), SmallBmp()); }
void GifWithoutImage(const TempDir& dir) {
  zadtest::GifImage gif;
  gif.screenWidth = gif.screenHeight = 4;
  gif.globalTable = {0, 0, 0, 255, 255, 255};
  gif.hasImage = false;
  zadtest::WriteFileBytes(dir.File("in"), zadtest::EncodeGif(gif));
}

// A WebP whose image data is garbled right after its bitstream's header.
void GarbledWebp(const TempDir& dir) {
  zadtest::WebpStill still;
  still.picture = zadtest::MakeRgbaPicture(12, 8, 1, false);
  Bytes webp = zadtest::EncodeWebp(still);
  for (size_t i = zadtest::WebpImageChunkOffset(webp) + 8 + 5; i < webp.size(); ++i) webp[i] = 0xFF;
  zadtest::WriteFileBytes(dir.File("in"), webp);
}

// A small baseline JPEG whose frame header is rewritten to another coding process
// (marker) and sample precision: the variants that tools write and the decoder refuses.
void JpegWithFrameHeader(const TempDir& dir, uint8_t marker, uint8_t precision) {
  Bytes jpeg = zadtest::WriteJpeg(8, 8, Bytes(8 * 8 * 3, 0x80), zadtest::JpegOptions{});
  // The marker segments after SOI, up to the baseline frame header.
  size_t at = 2;
  while (at + 4 < jpeg.size() && jpeg[at + 1] != 0xC0) at += 2 + (jpeg[at + 2] << 8 | jpeg[at + 3]);
  ASSERT_LT(at + 4, jpeg.size());
  jpeg[at + 1] = marker;
  jpeg[at + 4] = precision;
  zadtest::WriteFileBytes(dir.File("in"), jpeg);
}

const std::string LongName(600, 'n');

const ReasonCase ReasonCases[] = {
    {"Converted", GoodBmp, "{DIR}/in", ImageBmp, "{DIR}/out", OutputBinary, ""},
    {"UnknownImageType", GoodBmp, "{DIR}/in", 7, "{DIR}/out", OutputBinary,
     "unknown image type 7 (0 BMP, 1 JPEG, 2 PNG, 3 GIF, 4 WebP, 255 by content)"},
    {"GifWithoutAnImage", GifWithoutImage, "{DIR}/in", ImageGif, "{DIR}/out", OutputBinary,
     "{DIR}/in: damaged: the file holds no image"},
    {"GarbledWebp", GarbledWebp, "{DIR}/in", ImageWebp, "{DIR}/out", OutputBinary,
     "{DIR}/in: damaged: the image data cannot be decoded"},
    {"PngStatedAsWebp", [](const TempDir& d) { zadtest::WriteFileBytes(d.File("in"), SmallPng()); }, "{DIR}/in",
     ImageWebp, "{DIR}/out", OutputBinary, "{DIR}/in: the content is a PNG image, not WebP"},
    {"NoInputNamed", Nothing, "", ImageBmp, "{DIR}/out", OutputBinary, "no input image is named"},
    {"InputPathNotStored", Nothing, LongName, ImagePng, "{DIR}/out", OutputBinary,
     "the input path is 600 characters long; the library stores paths of up to 511"},
    {"InputPathNotOpened", Nothing, "{DIR}/" + std::string(300, 'p'), ImagePng, "{DIR}/out", OutputBinary,
     "{IN}: the path is {INLEN} characters long; the library opens paths of up to 259"},
    {"MissingInput", Nothing, "{DIR}/missing.png", ImagePng, "{DIR}/out", OutputBinary,
     "{DIR}/missing.png: No such file or directory"},
    {"InputIsAFolder", [](const TempDir& d) { std::filesystem::create_directory(d.File("in")); }, "{DIR}/in",
     ImageJpeg, "{DIR}/out", OutputBinary, "{DIR}/in: Is a directory"},
    {"PngStatedAsBmp", [](const TempDir& d) { zadtest::WriteFileBytes(d.File("in"), SmallPng()); }, "{DIR}/in",
     ImageBmp, "{DIR}/out", OutputBinary, "{DIR}/in: the content is a PNG image, not BMP"},
    {"CompressedBmp",
     [](const TempDir& d) {
       BmpSpec spec = SmallBmp();
       spec.bitCount = 8;
       spec.compression = 4;  // JPEG inside a BMP
       spec.table = {{0, 0, 0}};
       spec.rows = {{0, 0}, {0, 0}};
       zadtest::WriteBmp(d.File("in"), spec);
     },
     "{DIR}/in", ImageBmp, "{DIR}/out", OutputBinary, "{DIR}/in: unsupported variant: compressed BMP (JPEG)"},
    {"PngDataCutShort",
     [](const TempDir& d) {
       Bytes png = SmallPng();
       png.resize(png.size() - 20);  // inside the image data, past the header
       zadtest::WriteFileBytes(d.File("in"), png);
     },
     "{DIR}/in", ImagePng, "{DIR}/out", OutputBinary, "{DIR}/in: not a readable PNG image: damaged or truncated"},
    {"CmykJpeg",
     [](const TempDir& d) {
       zadtest::WriteFileBytes(d.File("in"), zadtest::WriteJpeg(8, 8, Bytes(8 * 8 * 4, 0x20),
                                                                {zadtest::JpegSpace::Cmyk}));
     },
     "{DIR}/in", ImageJpeg, "{DIR}/out", OutputBinary,
     "{DIR}/in: unsupported variant: CMYK JPEG (four colour components)"},
    {"TwelveBitJpeg", [](const TempDir& d) { JpegWithFrameHeader(d, 0xC1, 12); }, "{DIR}/in", ImageJpeg,
     "{DIR}/out", OutputBinary, "{DIR}/in: unsupported variant: 12-bit samples"},
    {"LosslessJpeg", [](const TempDir& d) { JpegWithFrameHeader(d, 0xC3, 8); }, "{DIR}/in", ImageJpeg,
     "{DIR}/out", OutputBinary, "{DIR}/in: unsupported variant: lossless JPEG"},
    {"HierarchicalJpeg", [](const TempDir& d) { JpegWithFrameHeader(d, 0xC5, 8); }, "{DIR}/in", ImageJpeg,
     "{DIR}/out", OutputBinary, "{DIR}/in: unsupported variant: hierarchical JPEG"},
    {"UnknownOutputKind", GoodBmp, "{DIR}/in", ImageBmp, "{DIR}/out", 3,
     "unknown output kind 3 (0 C source, 1 binary record, 2 Intel HEX)"},
    {"NoOutputNamed", GoodBmp, "{DIR}/in", ImageBmp, "", OutputHex, "no output file is named"},
    {"OutputPathNotStored", GoodBmp, "{DIR}/in", ImageBmp, std::string(700, 'o'), OutputHex,
     "the output path is 700 characters long; the library stores paths of up to 511"},
    {"OutputFolderMissing", GoodBmp, "{DIR}/in", ImageBmp, "{DIR}/no/such/out.c", OutputSource,
     "{DIR}/no/such/out.c: cannot be written: the folder {DIR}/no/such does not exist"},
    {"OutputIsAFolder",
     [](const TempDir& d) {
       GoodBmp(d);
       std::filesystem::create_directory(d.File("out"));
     },
     "{DIR}/in", ImageBmp, "{DIR}/out", OutputHex, "{DIR}/out: cannot be written: it is a folder"},
};

class FailureReason : public testing::TestWithParam<ReasonCase> {};

TEST_P(FailureReason, NamesWhatWentWrongAndTheFile) {
  const ReasonCase& c = GetParam();
  TempDir dir;
  c.prepare(dir);
  const std::string input = Expand(c.input, dir);
  const std::string reason =
      Replace(Replace(Expand(c.reason, dir), "{INLEN}", std::to_string(input.size())), "{IN}", input);
  zad::ImageDll dll;
  dll.SetInput(c.input.empty() ? nullptr : input.c_str(), c.imageType);
  dll.SetOutput(c.output.empty() ? nullptr : Expand(c.output, dir).c_str());
  int32_t pixels[64] = {};
  EXPECT_EQ(dll.RunConversion(c.outputKind, pixels), reason.empty());
  EXPECT_EQ(dll.LastError(), reason);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailureReason, testing::ValuesIn(ReasonCases),
                         [](const testing::TestParamInfo<ReasonCase>& info) { return info.param.name; });

TEST(FailureReason, AFullDiskIsNamed) {
  TempDir dir;
  GoodBmp(dir);
  const std::string output = dir.File("out.hex");
  // In a process whose files cannot grow beyond 8 bytes, as on a full disk.
  const auto convert = [&] {
    zad::ImageDll dll;
    dll.SetInput(dir.File("in").c_str(), ImageBmp);
    dll.SetOutput(output.c_str());
    const bool failed = !dll.RunConversion(OutputHex, nullptr);
    return failed && dll.LastError() == output + ": could not be written completely: no space left on the device" ? 0 : 1;
  };
  EXPECT_EQ(zadtest::RunInChild(convert, zadtest::ChildLimits{10, 8}), 0);
}

// A full disk found while the earlier text of a C source is copied into the new file
// is a full disk too, not an output that cannot be opened.
TEST(FailureReason, AFullDiskFoundByTheCopyOfAnEarlierSourceIsNamed) {
  TempDir dir;
  GoodBmp(dir);
  const std::string output = dir.File("screens.c");
  const std::string earlier(100000, '\n');
  zadtest::WriteFileBytes(output, Bytes(earlier.begin(), earlier.end()));
  const auto convert = [&] {
    zad::ImageDll dll;
    dll.SetInput(dir.File("in").c_str(), ImageBmp);
    dll.SetOutput(output.c_str());
    const bool failed = !dll.RunConversion(OutputSource, nullptr);
    return failed && dll.LastError() == output + ": could not be written completely: no space left on the device" ? 0
                                                                                                                    : 1;
  };
  EXPECT_EQ(zadtest::RunInChild(convert, zadtest::ChildLimits{10, 50000}), 0);
  EXPECT_EQ(zadtest::ReadFileBytes(output).size(), earlier.size());
}

// Small files of every type that claim 16384 x 16384 pixels, within every bound, in a
// process that can have far less memory than their frames: each decoder tells it as
// memory, none as damage.
TEST(FailureReason, RunningOutOfMemoryIsNamedForEveryDecoder) {
#if defined(ZADTEST_SANITIZED)
  GTEST_SKIP() << "a sanitizer's allocator cannot run within an address-space limit";
#else
  constexpr uint16_t Side = 16384;
  zadtest::BmpSpec bmp;
  bmp.width = bmp.height = Side;
  zadtest::GifImage gif;
  gif.screenWidth = gif.screenHeight = Side;
  gif.globalTable = {0, 0, 0, 255, 255, 255};
  gif.width = gif.height = 1;
  gif.indices = {1};
  const Bytes png = zadtest::JoinPngChunks({
      zadtest::MakePngChunk("IHDR", zadtest::PngIhdrData(Side, Side, 8, zadtest::PngTypeRgb, false)),
      zadtest::MakePngChunk("IDAT", zadtest::DeflateBytes(Bytes(100, 0))),
      zadtest::MakePngChunk("IEND", {}),
  });
  const Bytes jpeg =
      zadtest::WithFrameSize(zadtest::WriteJpeg(16, 16, zadtest::PatternSamples(16, 16, 3), zadtest::JpegOptions{}),
                             Side, Side);
  const struct {
    const char* name;
    int type;
    Bytes image;
  } cases[] = {{"image.bmp", ImageBmp, zadtest::BuildBmp(bmp)},
               {"image.png", ImagePng, png},
               {"image.gif", ImageGif, zadtest::EncodeGif(gif)},
               {"image.jpg", ImageJpeg, jpeg}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string input = dir.File(c.name);
    zadtest::WriteFileBytes(input, c.image);
    const auto convert = [&] {
      // Room for what the process holds now and 96 MiB more: a frame of 16384 x 16384
      // pixels takes 256 MiB at the least.
      long pages = 0;
      if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
      }
      const rlim_t room = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{96} << 20);
      const rlimit limit{room, room};
      if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) return 2;
      zad::ImageDll dll;
      dll.SetInput(input.c_str(), c.type);
      dll.SetOutput(dir.File("out.bin").c_str());
      const bool failed = !dll.RunConversion(OutputBinary, nullptr);
      return failed && dll.LastError() == input + ": not enough memory to convert it" ? 0 : 1;
    };
    EXPECT_EQ(zadtest::RunInChild(convert, zadtest::ChildLimits{}), 0);
    EXPECT_FALSE(zadtest::FileExists(dir.File("out.bin")));
  }
#endif
}

TEST(FailureReason, FilesThatAreNotRegularFilesAreNamed) {
  if (!zadtest::FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  GoodBmp(dir);
  zad::ImageDll dll;
  dll.SetInput(dir.File("in").c_str(), ImageBmp);
  dll.SetOutput("/dev/full");
  EXPECT_FALSE(dll.RunConversion(OutputHex, nullptr));
  EXPECT_STREQ(dll.LastError(), "/dev/full: cannot be written: it is not a regular file (a FIFO, device or socket)");
  dll.SetInput("/dev/zero", ImagePng);
  EXPECT_FALSE(dll.RunConversion(OutputHex, nullptr));
  EXPECT_STREQ(dll.LastError(), "/dev/zero: not a regular file (a FIFO, device or socket)");
}

TEST(FailureReason, TheJpegLibrarysOwnWordsWhenTheHeaderLooksRight) {
  // A progressive JPEG whose second scan names more components than the frame has: its
  // frame header is a good one, and the library's message says what is wrong instead of
  // the converter's general "Unsupported Image Type".
  TempDir dir;
  zadtest::JpegOptions options;
  options.progressive = true;
  Bytes jpeg = zadtest::WriteJpeg(16, 16, zadtest::PatternSamples(16, 16, 3), options);
  size_t second = zadtest::EntropyDataOffset(jpeg);
  while (second + 4 < jpeg.size() && !(jpeg[second] == 0xFF && jpeg[second + 1] == 0xDA)) ++second;
  ASSERT_LT(second + 4, jpeg.size());
  jpeg[second + 4] = 9;
  zadtest::WriteFileBytes(dir.File("scans.jpg"), jpeg);
  zad::ImageDll dll;
  dll.SetInput(dir.File("scans.jpg").c_str(), ImageJpeg);
  dll.SetOutput(dir.File("out").c_str());
  EXPECT_FALSE(dll.RunConversion(OutputBinary, nullptr));
  EXPECT_EQ(dll.LastError(),
            dir.File("scans.jpg") + ": not a readable JPEG image (the decoder reports \"Bogus marker length\")");
}

// An image refused for what it would cost is told in the converter's own words.
TEST(FailureReason, AnImageBeyondTheLimitsInTheConvertersWords) {
  TempDir dir;
  zadtest::JpegOptions options{zadtest::JpegSpace::Grey};
  options.progressive = true;
  const Bytes flat = zadtest::WriteJpeg(16, 16, Bytes(16 * 16, 100), options);
  zadtest::WriteFileBytes(dir.File("scans.jpg"), zadtest::WithScans(flat, 600));
  zad::ImageDll dll;
  dll.SetInput(dir.File("scans.jpg").c_str(), ImageJpeg);
  dll.SetOutput(dir.File("out").c_str());
  EXPECT_FALSE(dll.RunConversion(OutputBinary, nullptr));
  EXPECT_EQ(dll.LastError(), dir.File("scans.jpg") + ": unsupported: more than 500 scans");
}

TEST(FailureReason, IsEmptyAfterASuccessAndStaysUntilTheNextCall) {
  TempDir dir;
  GoodBmp(dir);
  ZadSplashInput(dir.File("missing").c_str(), ImageBmp);
  ZadSplashOutput(dir.File("out").c_str());
  EXPECT_STREQ(ZadSplashLastError(), "") << "nothing has failed yet in this process";
  EXPECT_FALSE(ConvertImage(OutputBinary, nullptr));
  const char* reason = ZadSplashLastError();
  const std::string missing = dir.File("missing") + ": No such file or directory";
  EXPECT_EQ(reason, missing);
  // Setting new paths does not disturb the text a host is still showing.
  ZadSplashInput(dir.File("in").c_str(), ImageBmp);
  EXPECT_EQ(reason, missing);
  EXPECT_TRUE(ConvertImage(OutputBinary, nullptr));
  EXPECT_STREQ(ZadSplashLastError(), "");

  int width = 0, height = 0;
  ZadSplashInput(dir.File("missing").c_str(), ImageBmp);
  EXPECT_FALSE(ZadSplashImageSize(&width, &height));
  EXPECT_EQ(std::string(ZadSplashLastError()), missing);
  ZadSplashInput(dir.File("in").c_str(), ImageBmp);
  EXPECT_TRUE(ZadSplashImageSize(&width, &height));
  EXPECT_STREQ(ZadSplashLastError(), "");
}

// A one-time signal from one thread to another (a mutex and a condition variable, which
// the thread checkers see as ordering the two sides).
class Signal {
 public:
  void Give() {
    const std::lock_guard<std::mutex> lock(mutex_);
    given_ = true;
    changed_.notify_all();
  }
  void Await() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return given_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool given_ = false;
};

// Calls from several threads take turns on the one set of settings; the reason a thread
// reads is the one of its own last call, whatever other threads did in between.
TEST(FailureReason, EachThreadReadsTheReasonOfItsOwnLastCall) {
  TempDir dir;
  GoodBmp(dir);
  const std::string missing = dir.File("missing");
  Signal failed, otherCallDone;
  std::thread failing([&] {
    ZadSplashInput(missing.c_str(), ImageBmp);
    ZadSplashOutput(dir.File("out").c_str());
    EXPECT_FALSE(ConvertImage(OutputBinary, nullptr));
    const char* reason = ZadSplashLastError();
    failed.Give();
    otherCallDone.Await();
    EXPECT_EQ(std::string(reason), missing + ": No such file or directory");
    EXPECT_EQ(std::string(ZadSplashLastError()), missing + ": No such file or directory");
  });
  std::thread succeeding([&] {
    failed.Await();
    int width = 0, height = 0;
    ZadSplashInput(dir.File("in").c_str(), ImageBmp);
    EXPECT_TRUE(ZadSplashImageSize(&width, &height));
    EXPECT_STREQ(ZadSplashLastError(), "");
  });
  succeeding.join();
  otherCallDone.Give();
  failing.join();
}

}  // namespace
