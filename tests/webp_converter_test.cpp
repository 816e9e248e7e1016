/*
 * Runs WebpConverter on small WebP files made in memory and compares what it leaves in its frame
 * with libwebp's own decoding. Helpers encode, cut and patch the files; the fixture writes each
 * one to a temporary folder, decodes it with a new converter and keeps that converter, so that a
 * test can ask for its pixels, flags and refusal. The tests cover complete files, data that ends
 * early or is damaged, refusals with their exact reasons, and the reading of the size alone.
 */
#include "decoders/webp_converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/webp_writer.h"

namespace {

using namespace zad;
using zadtest::RgbaPicture;
using zadtest::WebpCoding;
using zadtest::WebpStill;
using Bytes = std::vector<uint8_t>;

// The alpha flag goes both into the making of the picture and into its coding, so the two agree
// here. The layout test builds its own WebpStill where they must differ.
Bytes Still(uint32_t width, uint32_t height, WebpCoding coding, bool alpha, uint32_t seed = 1) {
  WebpStill still;
  still.picture = zadtest::MakeRgbaPicture(width, height, seed, alpha);
  still.coding = coding;
  still.alpha = alpha;
  return zadtest::EncodeWebp(still);
}

// Takes its own copy, so the caller's whole file stays available as the reference. keep must not
// exceed the size, or resize would append zeros instead of cutting.
Bytes Cut(Bytes bytes, size_t keep) {
  bytes.resize(keep);
  return bytes;
}

// The top byte is widened before its shift: as an int, a byte of 128 or more shifted by 24 would
// not fit. The four bytes from at on must exist.
uint32_t Le32(const Bytes& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// Overwrites four bytes in place, lowest first, and never grows the array: 1000 becomes E8 03 00
// 00.
void PutLe32(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A RIFF header and a VP8X chunk stating a canvas, and what follows it.
Bytes ExtendedHeader(uint32_t width, uint32_t height, uint8_t flags, const Bytes& rest = {}) {
  // The VP8X chunk states 10 bytes: the flags, three zeros and the two 3-byte sizes appended
  // below. Bytes 4 to 7, the RIFF size, stay zero until the end of the function.
  Bytes bytes = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'X', 10, 0, 0, 0, flags, 0, 0, 0};
  // A canvas size is stored less one in 24 bits, lowest byte first: 70000 is stored as 69999,
  // bytes 6F 11 01. The largest that fits is 2^24, stored as FF FF FF.
  for (uint32_t size : {width - 1, height - 1}) {
    for (int i = 0; i < 3; ++i) bytes.push_back(static_cast<uint8_t>(size >> (8 * i)));
  }
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  PutLe32(bytes, 4, 1000);  // more than the file holds: a file that goes on
  return bytes;
}

// Keeps the converter of the last Decode, so that a test can question it afterwards, whether the
// read succeeded or was refused.
class WebpConverterTest : public testing::Test {
 protected:
  // Each case reads one image with a converter of its own, as a conversion run does.
  bool Decode(const Bytes& webp) {
    // A test calls Decode once per case: the previous converter gives up its frames before it is
    // replaced, as TearDown does for the last one.
    if (converter_) converter_->ReleaseFrames();
    converter_ = std::make_unique<WebpConverter>(0);
    const std::string path = dir_.File("image.webp");
    zadtest::WriteFileBytes(path, webp);
    ImageFile file;
    // Recorded as a failure in its own right, since false alone would look like a refusal by the
    // converter.
    if (!file.Open(path.c_str(), ModeRead | ModeBinary)) {
      ADD_FAILURE() << "cannot open " << path;
      return false;
    }
    return converter_->ReadImage(file, static_cast<int32_t>(file.GetLength()));
  }

  // What the frame holds, as the remap reads it: red, green, blue and alpha of each
  // pixel (255 where the frame has no alpha).
  RgbaPicture Shown() const {
    RgbaPicture shown;
    const BitmapFrame* frame = converter_->GetFrame(0);
    // Without a frame the picture stays as constructed, with no pixels.
    if (frame == nullptr) return shown;
    shown.width = frame->width;
    shown.height = frame->height;
    for (uint32_t y = 0; y < frame->height; ++y) {
      // Rows lie SourceRowBytes apart, which is the converter's figure and not computed from the
      // width here.
      const uint8_t* row = frame->data.get() + static_cast<size_t>(y) * converter_->SourceRowBytes();
      for (uint32_t x = 0; x < frame->width; ++x) {
        ColourRecord colour;
        converter_->ReadColour(row, x, colour);
        // Both branches of the alpha choice must be bytes: with a plain 255 the result would be an
        // int, which a braced list of bytes does not accept.
        shown.rgba.insert(shown.rgba.end(), {static_cast<uint8_t>(colour.red), static_cast<uint8_t>(colour.green),
                                             static_cast<uint8_t>(colour.blue),
                                             converter_->SourceAlpha() ? colour.alpha : uint8_t{255}});
      }
    }
    return shown;
  }

  // Runs after a failed ASSERT too. The pointer is null in a test that never calls Decode, such as
  // the one for ReadInfo.
  void TearDown() override {
    if (converter_) converter_->ReleaseFrames();
  }

  std::unique_ptr<WebpConverter> converter_;
  zadtest::TempDir dir_;
};

// Pixel rows [first, last) of a picture.
Bytes Rows(const RgbaPicture& picture, uint32_t first, uint32_t last) {
  // Four bytes a pixel: at a width of 320 a row takes 1280 bytes, and rows [0, 2) are bytes 0 to
  // 2559. Equal first and last give an empty result.
  const size_t rowBytes = size_t{picture.width} * 4;
  return Bytes(picture.rgba.begin() + first * rowBytes, picture.rgba.begin() + last * rowBytes);
}

// The expected picture when alpha is not coded: the colours stay, even under pixels that were
// transparent, and each fourth byte becomes 255.
RgbaPicture Opaque(RgbaPicture picture) {
  for (size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = 255;
  return picture;
}

// The expected pixels come from libwebp, and for the two small lossless cases from the source
// picture as well. Lossy coding changes pixels, so those cases leave exact empty.
TEST_F(WebpConverterTest, EachLayoutHoldsThePixelsThatLibwebpDecodesOnItsOwn) {
  const RgbaPicture small = zadtest::MakeRgbaPicture(37, 23, 3, true);
  WebpStill losslessAlpha{small, WebpCoding::Lossless, true};
  WebpStill losslessOpaque{small, WebpCoding::Lossless, false};
  WebpStill partitioned{zadtest::MakeRgbaPicture(300, 220, 14, false), WebpCoding::Lossy, false, 90, 8};
  const Bytes lossyFrame = Still(40, 30, WebpCoding::Lossy, false, 5);
  const Bytes lossyAlphaFrame = Still(40, 30, WebpCoding::Lossy, true, 6);
  const Bytes wholeCanvas = Still(64, 48, WebpCoding::Lossy, false, 7);
  const Bytes laterFrame = Still(64, 48, WebpCoding::Lossless, false, 8);
  const struct {
    const char* what;
    Bytes webp;
    RgbaPicture exact;  // the picture itself, where the coding keeps it
    // True also for an opaque first frame that leaves part of the canvas bare: 40 x 30 at 6, 4 on
    // a 64 x 48 canvas needs transparent surroundings.
    bool alpha;         // the frame holds an alpha beside each pixel
    // Frames after the first: an animation of three frames gives 2, a still image 0.
    uint32_t laterFrames;
  } cases[] = {
      {"lossless with alpha", zadtest::EncodeWebp(losslessAlpha), small, true, 0},
      {"lossless without alpha", zadtest::EncodeWebp(losslessOpaque), Opaque(small), false, 0},
      {"lossy", Still(35, 21, WebpCoding::Lossy, false), {}, false, 0},
      {"lossy with alpha (an ALPH chunk)", Still(35, 21, WebpCoding::Lossy, true), {}, true, 0},
      // Larger than one piece of the file: decoded in several calls of the incremental
      // decoder, each resumed where the last one ran out of data.
      {"lossy over several pieces", Still(320, 240, WebpCoding::Lossy, true, 9), {}, true, 0},
      {"lossless over several pieces", Still(256, 200, WebpCoding::Lossless, true, 10), {}, true, 0},
      {"lossy in eight token partitions over several pieces", zadtest::EncodeWebp(partitioned), {}, false, 0},
      {"an animation whose first frame covers the canvas",
       zadtest::AssembleWebpAnimation(64, 48, {{wholeCanvas, 0, 0}, {laterFrame, 0, 0}}), {}, false, 1},
      {"a first frame smaller than its canvas",
       zadtest::AssembleWebpAnimation(64, 48, {{lossyFrame, 6, 4}, {laterFrame, 0, 0}, {laterFrame, 0, 0}}), {},
       true, 2},
      {"a smaller first frame with alpha, at the canvas's corner",
       zadtest::AssembleWebpAnimation(64, 48, {{lossyAlphaFrame, 24, 18}, {laterFrame, 0, 0}}), {}, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Decode(c.webp)) << converter_->LastRefusal().found;
    EXPECT_EQ(converter_->LastRefusal().found, "");
    EXPECT_EQ(converter_->SourceAlpha(), c.alpha);
    // 24 with or without alpha; the alpha shows in SourceAlpha and in the AlphaKey bit of the
    // mode. ReadInfo, by contrast, reports 32 bits for an image with alpha.
    EXPECT_EQ(converter_->CurrentDepth(), 24);
    EXPECT_EQ((converter_->Mode() & AlphaKey) != 0, c.alpha);
    EXPECT_FALSE(converter_->Cut());
    EXPECT_EQ(static_cast<const ImageConverter&>(*converter_).LaterFrames(), c.laterFrames);
    const RgbaPicture shown = Shown();
    // libwebp's animation decoder shows the first frame on a cleared canvas; for a
    // still image its one-call decoder is a second, separate reference.
    const RgbaPicture canvas = zadtest::DecodeFirstCanvas(c.webp);
    // The sizes are compared first, because pictures of 64 x 48 and 48 x 64 hold equally many
    // bytes.
    ASSERT_EQ(shown.width, canvas.width);
    ASSERT_EQ(shown.height, canvas.height);
    EXPECT_EQ(shown.rgba, canvas.rgba);
    // No later frames means a still image here, as each animation among the cases has at least two
    // frames.
    if (c.laterFrames == 0) {
      EXPECT_EQ(shown.rgba, zadtest::DecodeWebpRgba(c.webp).rgba);
    }
    if (!c.exact.rgba.empty()) {
      EXPECT_EQ(shown.rgba, c.exact.rgba);
    }
  }
}

// The rows libwebp decoded before the data stopped or went wrong are those of the
// whole file's decoding; the rest of the frame is zero (black, or transparent).
TEST_F(WebpConverterTest, DataThatStopsEarlyOrGoesWrongKeepsTheRowsDecodedBeforeIt) {
  const Bytes lossless = Still(256, 200, WebpCoding::Lossless, true, 11);
  const Bytes lossy = Still(320, 240, WebpCoding::Lossy, false, 12);
  const Bytes lossyAlpha = Still(320, 240, WebpCoding::Lossy, true, 13);
  const Bytes partitioned =
      zadtest::EncodeWebp(WebpStill{zadtest::MakeRgbaPicture(320, 240, 15, false), WebpCoding::Lossy, false, 90, 4});
  // The image chunk states half its length: its data ends inside the bitstream.
  Bytes shortChunk = lossless;
  const size_t chunk = zadtest::WebpImageChunkOffset(shortChunk);
  // The size field follows the chunk's four-letter name, hence + 4. Clearing the lowest bit keeps
  // the size even, so that no padding byte is due: 5002 becomes 2501, then 2500. The file itself
  // keeps its length.
  PutLe32(shortChunk, chunk + 4, Le32(shortChunk, chunk + 4) / 2 & ~1u);
  const struct {
    const char* what;
    Bytes webp;
    // The undamaged file, whose decoding gives the expected rows.
    Bytes whole;
  } cases[] = {
      {"lossless, cut in half", Cut(lossless, lossless.size() / 2), lossless},
      {"lossy, cut at two thirds", Cut(lossy, lossy.size() * 2 / 3), lossy},
      // Inside the last partition: libwebp starts once every partition has begun.
      {"lossy in four token partitions, cut at 95 %", Cut(partitioned, partitioned.size() * 95 / 100), partitioned},
      {"lossy with alpha, cut at three quarters", Cut(lossyAlpha, lossyAlpha.size() * 3 / 4), lossyAlpha},
      {"lossless, its chunk shorter than its data", shortChunk, lossless},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Stopping early is no refusal once rows were decoded: ReadImage succeeds and Cut reports the
    // loss.
    ASSERT_TRUE(Decode(c.webp)) << converter_->LastRefusal().found;
    EXPECT_TRUE(converter_->Cut());
    const RgbaPicture shown = Shown();
    const RgbaPicture whole = zadtest::DecodeWebpRgba(c.whole);
    const uint32_t decoded = converter_->DecodedRows();
    EXPECT_GT(decoded, 0u);
    // At least one row must be missing, or the check of the last row for zeros below would meet
    // decoded pixels.
    EXPECT_LT(decoded, shown.height);
    EXPECT_EQ(Rows(shown, 0, decoded), Rows(whole, 0, decoded));
    // Zero: black, and transparent where the frame holds alpha.
    Bytes zero(size_t{shown.width} * 4, 0);
    // Shown fills in 255 where the frame has no alpha, so an untouched pixel then reads 0, 0, 0,
    // 255. With alpha the loop does not run and all four bytes stay zero.
    for (size_t i = 3; !converter_->SourceAlpha() && i < zero.size(); i += 4) zero[i] = 255;
    EXPECT_EQ(Rows(shown, shown.height - 1, shown.height), zero);
  }
}

TEST_F(WebpConverterTest, RefusesWhatItCannotDecodeAndSaysWhy) {
  const Bytes small = Still(24, 16, WebpCoding::Lossy, false);
  const size_t smallChunk = zadtest::WebpImageChunkOffset(small);
  Bytes beyondRiff = Still(24, 16, WebpCoding::Lossless, false);
  // The chunk now claims 5000 bytes while the RIFF size stays as it was, so the two contradict
  // each other.
  PutLe32(beyondRiff, zadtest::WebpImageChunkOffset(beyondRiff) + 4, 5000);
  Bytes garbled = Still(24, 16, WebpCoding::Lossless, false);
  // Skips the 8-byte chunk header and the 5-byte lossless header, which holds the dimensions. The
  // size therefore still reads correctly and the failure comes from the image data.
  for (size_t i = zadtest::WebpImageChunkOffset(garbled) + 8 + 5; i < garbled.size(); ++i) garbled[i] = 0xFF;
  Bytes wave = small;
  // Only the form type at offset 8 changes; the RIFF signature before it stays valid.
  std::copy_n("WAVE", 4, wave.begin() + 8);
  const Bytes animationHeader = {'A', 'N', 'I', 'M', 6, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const struct {
    const char* what;
    Bytes webp;
    std::string reason;
    // Set only for the pixel bound: 2^24 x 255 is 4278190080 pixels. The canvas 70000 wide has
    // just 140000 and is refused for its width, which leaves this false.
    bool overLimit;
  } cases[] = {
      {"a RIFF file of another kind", wave, "not a WebP file (no RIFF and WEBP signature)", false},
      {"cut inside the RIFF header", Cut(small, 10), "truncated: the file ends inside its header", false},
      {"cut inside the VP8X chunk", Cut(ExtendedHeader(64, 48, 0x10), 25), "truncated: the file ends inside its header",
       false},
      // Beyond the pixel bound and wider than a bitmap: the bound (at the bound:
      // tests/decoder_protocol_test.cpp).
      {"a canvas 2^24 pixels wide", ExtendedHeader(1u << 24, 255, 0x02, animationHeader),
       TooManyPixelsReason(1u << 24, 255), true},
      {"a canvas wider than 65535", ExtendedHeader(70000, 2, 0x02, animationHeader),
       TooLargeDimensionsReason(70000, 2), false},
      {"an animation that ends before its first frame", ExtendedHeader(64, 48, 0x02, animationHeader),
       "truncated: the file ends before its first image", false},
      {"an image chunk reaching past the RIFF chunk", beyondRiff, "damaged: its chunks do not make a WebP container",
       false},
      {"cut before the first rows", Cut(small, smallChunk + 8 + 30), "truncated: the file ends before the first rows of its image",
       false},
      {"a lossless bitstream garbled after its header", garbled, "damaged: the image data cannot be decoded", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(Decode(c.webp));
    EXPECT_EQ(converter_->LastRefusal().found, c.reason);
    // A refusal must leave no partly filled frame behind.
    EXPECT_EQ(converter_->FrameCount(), 0u);
    EXPECT_EQ(converter_->OverLimit(), c.overLimit);
  }
}

TEST_F(WebpConverterTest, InformationReadReportsTheCanvasAndLeavesTheFileAtItsStart) {
  const Bytes animation =
      zadtest::AssembleWebpAnimation(90, 70, {{Still(40, 30, WebpCoding::Lossy, false), 6, 4}});
  // A well-formed VP8X chunk in a RIFF file of another form type, so only the type can cause the
  // refusal.
  Bytes avi = ExtendedHeader(64, 48, 0);
  std::copy_n("AVI ", 4, avi.begin() + 8);
  const struct {
    const char* what;
    Bytes webp;
    // False for the file cut to 20 bytes: the 12-byte RIFF header and one 8-byte chunk header fit,
    // but no dimensions.
    bool found;
    ImageInfo info;
  } cases[] = {
      {"lossy", Still(35, 21, WebpCoding::Lossy, false), true, {35, 21, 24}},
      {"lossless with alpha", Still(17, 9, WebpCoding::Lossless, true), true, {17, 9, 32}},
      {"lossy with alpha", Still(17, 9, WebpCoding::Lossy, true), true, {17, 9, 32}},
      {"an animation: its canvas", animation, true, {90, 70, 24}},
      {"a canvas wider than a bitmap: as stated", ExtendedHeader(70000, 2, 0x10), true, {70000, 2, 32}},
      {"the header only", Cut(Still(35, 21, WebpCoding::Lossy, false), 20), false, {}},
      {"another RIFF file", avi, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_.File("info.webp");
    zadtest::WriteFileBytes(path, c.webp);
    ImageFile file;
    ASSERT_TRUE(file.Open(path.c_str(), ModeRead | ModeBinary));
    // No case expects -1, so a field that ReadInfo reports as found but does not write is noticed.
    ImageInfo info{-1, -1, -1};
    WebpConverter converter(0);
    EXPECT_EQ(converter.ReadInfo(file, &info), c.found);
    if (c.found) {
      EXPECT_EQ(info.width, c.info.width);
      EXPECT_EQ(info.height, c.info.height);
      EXPECT_EQ(info.bitsPerPixel, c.info.bitsPerPixel);
    }
    // Every case begins with RIFF, so reading R shows that the position is back at 0. This is
    // checked after a refusal too.
    EXPECT_EQ(file.ReadByte(), 'R');
  }
}

}  // namespace
