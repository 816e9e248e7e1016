/*
 * Exercises what a decoder gets from ImageConverter through a BmpConverter that is never given a
 * file, then checks FrameDataSize and SniffFileType on their own. A frame becomes visible in two
 * steps: CreateFrame allocates it, and CountPending on Frames() lets GetFrame and GetFrameSize
 * find it. FailWithMessage stores its text, sets StatusErrorText and calls the callback if one is
 * installed. That callback, Listen, records into the global heard, which has to be reset before
 * the calls to be counted.
 */
#include "convert/image_converter.h"

#include <gtest/gtest.h>

#include <string>

#include "convert/image_type.h"
#include "decoders/bmp_converter.h"
#include "support/temp_dir.h"

namespace {

using namespace zad;

// The base's own behaviour, on a decoder (any will do) that has read nothing.

TEST(ConverterBase, StartsEmptyWithTheDefaults) {
  BmpConverter converter(0);
  EXPECT_EQ(converter.FrameCount(), 0u);
  EXPECT_EQ(converter.GetFrame(0), nullptr);
  EXPECT_EQ(converter.GetFrameSize(0), 0u);
  EXPECT_EQ(converter.TargetDepth(), 8);
  EXPECT_EQ(converter.CurrentDepth(), 8);
  EXPECT_EQ(converter.PaletteCount(), 256);
  EXPECT_EQ(converter.Mode(), 0u);
  EXPECT_EQ(converter.Status(), 0u);
  // ASSERT ends the test at the first nonzero value, where EXPECT could report up to 768 failures.
  for (int i = 0; i < 768; ++i) ASSERT_EQ(converter.SourcePalette()[i], 0) << "source palette is cleared";
}

TEST(ConverterBase, CreatedFramesAreZeroedAndInvisibleUntilCounted) {
  BmpConverter converter(0);
  BitmapFrame* frame = converter.CreateFrame(100);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->bitsPerPixel, 8);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(frame->data[i], 0);
  EXPECT_EQ(converter.GetFrame(0), nullptr);
  EXPECT_EQ(converter.GetFrameSize(0), 0u);

  converter.Frames().CountPending();
  EXPECT_EQ(converter.GetFrame(0), frame);
  EXPECT_EQ(converter.GetFrameSize(0), 100u);
  EXPECT_EQ(converter.GetFrame(1), nullptr);

  // An uncounted entry (a failed read) is replaced by the next CreateFrame.
  ASSERT_NE(converter.CreateFrame(7), nullptr);
  // Takes the place of the 7-byte frame, so after counting there are two frames, not three, and
  // index 1 has size 9.
  BitmapFrame* second = converter.CreateFrame(9);
  converter.Frames().CountPending();
  EXPECT_EQ(converter.FrameCount(), 2u);
  EXPECT_EQ(converter.GetFrame(1), second);
  EXPECT_EQ(converter.GetFrameSize(1), 9u);

  converter.ReleaseFrames();
  EXPECT_EQ(converter.FrameCount(), 0u);
  EXPECT_EQ(converter.GetFrame(0), nullptr);
  // Releasing again with no frames left must be harmless.
  converter.ReleaseFrames();
  EXPECT_EQ(converter.FrameCount(), 0u);
}

TEST(ConverterBase, FrameSizeArithmeticRefusesWhatDoesNotFit) {
  uint32_t size = 0;
  EXPECT_TRUE(FrameDataSize(65535, 65535, size));
  // The product is 4294836225, just below 2^32. The u suffixes matter: as signed 32-bit ints the
  // multiplication would overflow.
  EXPECT_EQ(size, 65535u * 65535u);
  EXPECT_FALSE(FrameDataSize(65535, 4u * 65535u, size)) << "about 17 GB does not fit 32 bits";
  // A zero factor counts as a success and must overwrite size, which held the large product of the
  // first call.
  EXPECT_TRUE(FrameDataSize(0, 12345, size));
  EXPECT_EQ(size, 0u);
  // This product exceeds even 64 bits, where it would wrap to 2^64 - 2.
  EXPECT_FALSE(FrameDataSize(UINT64_MAX, 2, size));
}

struct Heard {
  int calls = 0;
  uint16_t id = 0;
  uint16_t status = 0;
  ImageConverter* converter = nullptr;
};
Heard heard;

void Listen(uint16_t id, uint16_t status, ImageConverter* converter) {
  ++heard.calls;
  heard.id = id;
  heard.status = status;
  heard.converter = converter;
}

TEST(ConverterBase, FailWithMessageStoresTheTextAndTellsTheCallback) {
  BmpConverter converter(7);
  converter.FailWithMessage(MessageOutOfMemory);  // no callback installed: nothing to call
  EXPECT_EQ(converter.Status(), StatusErrorText);

  // Drops whatever was recorded before, so that calls counts the second failure alone.
  heard = Heard{};
  converter.SetNotifyCallback(Listen);
  converter.FailWithMessage(MessageUnsupportedImage);
  EXPECT_EQ(heard.calls, 1);
  EXPECT_EQ(heard.id, 7);
  EXPECT_TRUE(heard.status & StatusErrorText);
  EXPECT_EQ(heard.converter, &converter);
  std::u16string text;
  for (const uint16_t* p = converter.ErrorText(); *p; ++p) text += static_cast<char16_t>(*p);
  EXPECT_EQ(text, u"Unsupported Image Type");
}

TEST(ConverterBase, OverlongMessagesAreCutToTheTextBuffer) {
  BmpConverter converter(0);
  std::vector<uint16_t> longText(200, 'x');
  longText.push_back(0);
  converter.FailWithMessage(longText.data());
  size_t n = 0;
  while (converter.ErrorText()[n] != 0) ++n;
  // The last unit of the buffer is kept for the terminating zero, without which the loop above
  // would run past the text.
  EXPECT_EQ(n, ErrorTextUnits - 1);
}

TEST(SniffFileType, JudgesTheFirstBytesAndRewinds) {
  zadtest::TempDir dir;
  const struct {
    std::vector<uint8_t> head;
    int32_t type;
  } cases[] = {
      {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, ImagePng},
      {{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'}, ImageJpeg},
      {{0xFF, 0xD8, 0xFF, 0xDB, 0, 0x43, 0, 0}, ImageJpeg},
      {{'B', 'M', 0, 0, 0, 0, 0, 0}, ImageBmp},
      {{'B', 'X'}, ImageBmp},
      {{'G', 'I', 'F', '8', '9', 'a', 0, 0}, ImageGif},
      {{'R', 'I', 'F', 'F', 0x24, 0, 0, 0, 'W', 'E', 'B', 'P'}, ImageWebp},
      // The size field's third byte is a 'J': still WebP, not the JPEG test's 'J'.
      {{'R', 'I', 'F', 'F', 0, 0, 'J', 0, 'W', 'E', 'B', 'P'}, ImageWebp},
      {{'R', 'I', 'F', 'F', 0x24, 0, 0, 0, 'W', 'A', 'V', 'E'}, ImageUnknown},
      {{'R', 'I', 'F', 'F', 0x24, 0, 0, 0, 'W', 'E', 'B'}, ImageUnknown},
      {{'h', 'e', 'l', 'l', 'o', 0, 0, 0}, ImageUnknown},
      {{}, ImageUnknown},
  };
  int n = 0;
  for (const auto& c : cases) {
    // n is already incremented when a failure prints it: the case stored in f0 is reported as 1.
    const std::string path = dir.File("f" + std::to_string(n++));
    zadtest::WriteFileBytes(path, c.head);
    ImageFile file;
    ASSERT_TRUE(file.Open(path.c_str(), 0x41));
    EXPECT_EQ(SniffFileType(file), c.type) << n;
    uint8_t first = 0;
    if (!c.head.empty()) {
      // Reads without seeking first, so the byte shows where SniffFileType left the file. The
      // empty case has no byte to compare.
      EXPECT_EQ(file.Read(&first, 1), 1u);
      EXPECT_EQ(first, c.head[0]) << "rewound to offset 0";
    }
  }
}

}  // namespace
