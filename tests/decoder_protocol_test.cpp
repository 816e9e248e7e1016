// The reading protocol that every decoder keeps alike, checked once for all of them over
// one table: the information read (what it reports, where it leaves the file, with or
// without a record to fill), the image read after it, the notifications, files of other
// content, and the pixel bound. What is particular to a format stays in its own test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "convert/image_converter.h"
#include "convert/size_reasons.h"
#include "convert/system_palette.h"
#include "decoders/bmp_converter.h"
#include "decoders/gif_converter.h"
#include "decoders/jpeg_converter.h"
#include "decoders/png_converter.h"
#include "decoders/webp_converter.h"
#include "support/bmp_writer.h"
#include "support/gif_writer.h"
#include "support/jpeg_writer.h"
#include "support/png_writer.h"
#include "support/temp_dir.h"
#include "support/webp_writer.h"
#include "zadsplash.h"

namespace {

using namespace zad;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t Width = 5;
constexpr uint32_t Height = 3;

// ---- Each decoder's files -------------------------------------------------------------

Bytes SmallBmp() {
  return zadtest::BuildBmp(zadtest::Bmp24Spec(Width, Height, zadtest::PatternSamples(Width, Height, 3)));
}

Bytes SmallPng() {
  zadtest::PngImage image;
  image.width = Width;
  image.height = Height;
  image.colourType = zadtest::PngTypeRgb;
  for (uint8_t sample : zadtest::PatternSamples(Width, Height, 3)) image.samples.push_back(sample);
  return zadtest::EncodePng(image);
}

Bytes SmallJpeg() { return zadtest::WriteJpeg(Width, Height, zadtest::PatternSamples(Width, Height, 3), {}); }

Bytes SmallGif() {
  zadtest::GifImage gif;
  gif.screenWidth = gif.width = Width;
  gif.screenHeight = gif.height = Height;
  gif.globalTable = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  for (uint32_t i = 0; i < Width * Height; ++i) gif.indices.push_back(static_cast<uint8_t>(i % 4));
  return zadtest::EncodeGif(gif);
}

Bytes SmallWebp() {
  zadtest::WebpStill still;
  still.picture = zadtest::MakeRgbaPicture(Width, Height, 1, false);
  return zadtest::EncodeWebp(still);
}

// How the read of a claim at the pixel bound ends.
enum class AtTheBound {
  Reads,    // the image, its pixels beyond the file's data blank
  Refused,  // for what its data lacks, not for its size
  Untried,  // it would decode every one of the 2^28 pixels: too slow for a unit test
};

template <typename Converter>
std::unique_ptr<ImageConverter> Make(int32_t notifyId) {
  return std::make_unique<Converter>(notifyId);
}

// One decoder, with the files that show its protocol.
struct Decoder {
  const char* name;
  int32_t type;  // the image type the run creates it for
  std::unique_ptr<ImageConverter> (*make)(int32_t notifyId);
  Bytes (*small)();  // an image of Width × Height pixels that it decodes completely
  int32_t bitsPerPixel;  // as its information read reports it for that image
  // The status word after each notification of a complete read, in order.
  std::vector<uint16_t> notified;
  // A small file whose header states an image of width x height pixels.
  Bytes (*claiming)(uint32_t width, uint32_t height);
  AtTheBound atTheBound;
};

const Decoder Decoders[] = {
    {"Bmp", ImageBmp, Make<BmpConverter>, SmallBmp, 24,
     {StatusHeaderRead, StatusHeaderRead | StatusColourTableRead,
      StatusHeaderRead | StatusColourTableRead | StatusImageRead | StatusImageComplete},
     [](uint32_t width, uint32_t height) {
       return zadtest::BmpClaiming(static_cast<int32_t>(width), static_cast<int32_t>(height), 1);
     },
     AtTheBound::Reads},
    {"Png", ImagePng, Make<PngConverter>, SmallPng, 8,
     {StatusHeaderRead, StatusHeaderRead | StatusImageRead | StatusImageComplete}, zadtest::PngClaiming,
     AtTheBound::Refused},
    {"Jpeg", ImageJpeg, Make<JpegConverter>, SmallJpeg, 24, {StatusImageComplete},
     [](uint32_t width, uint32_t height) {
       return zadtest::JpegClaiming(static_cast<uint16_t>(width), static_cast<uint16_t>(height), false);
     },
     AtTheBound::Untried},
    {"Gif", ImageGif, Make<GifConverter>, SmallGif, 2,
     {StatusHeaderRead, StatusHeaderRead | StatusImageRead | StatusImageComplete},
     [](uint32_t width, uint32_t height) {
       return zadtest::GifClaiming(static_cast<uint16_t>(width), static_cast<uint16_t>(height));
     },
     AtTheBound::Reads},
    {"Webp", ImageWebp, Make<WebpConverter>, SmallWebp, 24,
     {StatusHeaderRead, StatusHeaderRead | StatusImageRead | StatusImageComplete}, zadtest::WebpClaiming,
     AtTheBound::Reads},
};

void PrintTo(const Decoder& decoder, std::ostream* out) { *out << decoder.name; }

// A file on disk, opened the way the conversion run opens its input.
class OpenFile {
 public:
  explicit OpenFile(const Bytes& bytes) {
    const std::string path = dir_.File("image");
    zadtest::WriteFileBytes(path, bytes);
    opened_ = file_.Open(path.c_str(), ModeRead | ModeBinary);
  }
  ImageFile& File() { return file_; }
  bool Opened() const { return opened_; }
  // The next bytes, as many as are left of count.
  Bytes Next(size_t count) {
    Bytes bytes(count);
    bytes.resize(file_.Read(bytes.data(), count));
    return bytes;
  }

 private:
  zadtest::TempDir dir_;
  ImageFile file_;
  bool opened_ = false;
};

// The decoder's converter set up as the conversion run sets one up.
std::unique_ptr<ImageConverter> Converter(const Decoder& decoder, int32_t notifyId = 0) {
  std::unique_ptr<ImageConverter> converter = decoder.make(notifyId);
  if (decoder.type == ImageJpeg) converter->SetMode(ConvertOnRead);
  converter->SetPalette(SystemPalette, SystemPaletteCount, 0);
  return converter;
}

Bytes FrameBytes(const ImageConverter& converter) {
  const BitmapFrame* frame = converter.GetFrame(0);
  if (frame == nullptr) return {};
  return Bytes(frame->data.get(), frame->data.get() + converter.GetFrameSize(0));
}

std::string Narrow(const uint16_t* text) {
  std::string narrow;
  for (; *text != 0; ++text) narrow += static_cast<char>(*text);
  return narrow;
}

// What the notification callback heard.
struct Heard {
  std::vector<uint16_t> statuses;
  std::vector<uint16_t> ids;
  std::vector<ImageConverter*> converters;
};
Heard heard;

void Listen(uint16_t id, uint16_t status, ImageConverter* converter) {
  heard.statuses.push_back(status);
  heard.ids.push_back(id);
  heard.converters.push_back(converter);
}

class DecoderProtocol : public testing::TestWithParam<Decoder> {
 protected:
  void SetUp() override { heard = Heard{}; }
  void TearDown() override { heard = Heard{}; }
};

// ---- The information read -------------------------------------------------------------

TEST_P(DecoderProtocol, TheInformationReadReportsTheImageAndLeavesTheFileAtItsStart) {
  const Decoder& decoder = GetParam();
  const Bytes small = decoder.small();
  OpenFile file(small);
  ASSERT_TRUE(file.Opened());
  std::unique_ptr<ImageConverter> converter = Converter(decoder);
  converter->SetNotifyCallback(Listen);
  ImageInfo info{-1, -1, -1};
  ASSERT_TRUE(converter->ReadInfo(file.File(), &info));
  EXPECT_EQ(info.width, static_cast<int32_t>(Width));
  EXPECT_EQ(info.height, static_cast<int32_t>(Height));
  EXPECT_EQ(info.bitsPerPixel, decoder.bitsPerPixel);
  EXPECT_EQ(file.Next(4), Bytes(small.begin(), small.begin() + 4)) << "the file is back at offset 0";
  EXPECT_EQ(converter->FrameCount(), 0u);
  EXPECT_EQ(converter->GetFrame(0), nullptr);
  EXPECT_EQ(converter->Status(), 0u);
  EXPECT_TRUE(heard.statuses.empty()) << "an information read notifies nothing";
}

TEST_P(DecoderProtocol, TheInformationReadWithoutARecordLeavesTheFileAlone) {
  const Bytes small = GetParam().small();
  OpenFile file(small);
  ASSERT_TRUE(file.File().Seek(3, SeekStart));
  std::unique_ptr<ImageConverter> converter = Converter(GetParam());
  EXPECT_FALSE(converter->ReadInfo(file.File(), nullptr));
  EXPECT_EQ(file.Next(1), Bytes{small[3]}) << "still at offset 3";
  EXPECT_EQ(converter->Status(), 0u);
}

// ---- The image read -------------------------------------------------------------------

// The information read and then the image read, as a conversion runs them: the same image
// as the image read alone, its notifications in order, and no refusal.
TEST_P(DecoderProtocol, TheImageReadFollowsTheInformationReadAndNotifiesItsSteps) {
  const Decoder& decoder = GetParam();
  const Bytes small = decoder.small();
  OpenFile alone(small);
  std::unique_ptr<ImageConverter> reference = Converter(decoder);
  ASSERT_TRUE(reference->ReadImage(alone.File(), static_cast<int32_t>(small.size())));

  OpenFile file(small);
  std::unique_ptr<ImageConverter> converter = Converter(decoder, 7);
  converter->SetNotifyCallback(Listen);
  ImageInfo info;
  ASSERT_TRUE(converter->ReadInfo(file.File(), &info));
  ASSERT_TRUE(converter->ReadImage(file.File(), static_cast<int32_t>(small.size())));
  EXPECT_EQ(converter->InputFile(), &file.File());
  ASSERT_EQ(converter->FrameCount(), 1u);
  EXPECT_EQ(converter->GetFrame(0)->width, Width);
  EXPECT_EQ(converter->GetFrame(0)->height, Height);
  EXPECT_EQ(FrameBytes(*converter), FrameBytes(*reference));
  EXPECT_EQ(converter->Status(), decoder.notified.back());
  EXPECT_EQ(heard.statuses, decoder.notified);
  EXPECT_EQ(heard.ids, std::vector<uint16_t>(decoder.notified.size(), 7));
  EXPECT_EQ(heard.converters, std::vector<ImageConverter*>(decoder.notified.size(), converter.get()));
  const Refusal refusal = converter->LastRefusal();
  EXPECT_EQ(refusal.found, "");
  EXPECT_EQ(refusal.overLimit, "");
  EXPECT_EQ(refusal.reported, "");
  converter->ReleaseFrames();
  reference->ReleaseFrames();
}

// Other content: every other decoder's image, an empty file, a few bytes of text.
TEST_P(DecoderProtocol, FilesOfOtherContentAreRefusedWithoutAFrame) {
  const Decoder& decoder = GetParam();
  const std::string text = "not an image\n";
  std::vector<std::pair<std::string, Bytes>> others = {{"an empty file", {}},
                                                       {"text", Bytes(text.begin(), text.end())}};
  for (const Decoder& other : Decoders) {
    if (other.type != decoder.type) others.emplace_back(std::string("a ") + other.name + " image", other.small());
  }
  for (const auto& [what, bytes] : others) {
    SCOPED_TRACE(what);
    OpenFile file(bytes);
    std::unique_ptr<ImageConverter> converter = Converter(decoder);
    ImageInfo info{-1, -1, -1};
    EXPECT_FALSE(converter->ReadInfo(file.File(), &info));
    EXPECT_EQ(info.width, -1) << "the record is left as it was";
    EXPECT_EQ(info.height, -1);
    EXPECT_EQ(info.bitsPerPixel, -1);
    EXPECT_EQ(file.Next(4), Bytes(bytes.begin(), bytes.begin() + std::min<size_t>(4, bytes.size())))
        << "the file is back at offset 0";
    ASSERT_TRUE(file.File().Seek(0, SeekStart));
    EXPECT_FALSE(converter->ReadImage(file.File(), static_cast<int32_t>(bytes.size())));
    EXPECT_EQ(converter->FrameCount(), 0u);
    EXPECT_EQ(converter->GetFrame(0), nullptr);
    EXPECT_EQ(converter->Status(), 0u);
    EXPECT_FALSE(converter->OverLimit());
  }
}

// ---- The pixel bound ------------------------------------------------------------------

// An image of more than 2^28 pixels is refused with its reason right after its header,
// before anything is allocated for its pixels (the files claim far more than they hold);
// one at the bound is read.
TEST_P(DecoderProtocol, AnImageBeyondThePixelBoundIsRefusedAfterItsHeader) {
  const Decoder& decoder = GetParam();
  const struct {
    uint32_t width, height;
  } beyond[] = {{16384, 16385}, {16385, 16384}, {65500, 65500}};
  for (const auto& size : beyond) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    const Bytes claim = decoder.claiming(size.width, size.height);
    OpenFile file(claim);
    std::unique_ptr<ImageConverter> converter = Converter(decoder);
    converter->SetNotifyCallback(Listen);
    heard = Heard{};
    EXPECT_FALSE(converter->ReadImage(file.File(), static_cast<int32_t>(claim.size())));
    EXPECT_TRUE(converter->OverLimit());
    const std::string reason = TooManyPixelsReason(size.width, size.height);
    EXPECT_EQ(Narrow(converter->ErrorText()), reason);
    EXPECT_EQ(converter->LastRefusal().overLimit, reason);
    EXPECT_EQ(converter->Status(), uint32_t{StatusErrorText});
    EXPECT_EQ(heard.statuses, std::vector<uint16_t>{StatusErrorText});
    EXPECT_EQ(converter->FrameCount(), 0u);
  }
  if (decoder.atTheBound == AtTheBound::Untried) return;
  const Bytes atTheBound = decoder.claiming(16384, 16384);
  OpenFile file(atTheBound);
  std::unique_ptr<ImageConverter> converter = Converter(decoder);
  const bool read = converter->ReadImage(file.File(), static_cast<int32_t>(atTheBound.size()));
  EXPECT_FALSE(converter->OverLimit()) << Narrow(converter->ErrorText());
  EXPECT_EQ(read, decoder.atTheBound == AtTheBound::Reads) << Narrow(converter->ErrorText());
  converter->ReleaseFrames();
}

INSTANTIATE_TEST_SUITE_P(EveryDecoder, DecoderProtocol, testing::ValuesIn(Decoders),
                         [](const testing::TestParamInfo<Decoder>& info) { return std::string(info.param.name); });

}  // namespace
