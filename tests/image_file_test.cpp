/*
 * Runs a wrapper around C file streams against real files in temporary folders: how mode flags
 * become a C mode string, what opening stores or refuses, and what reads, seeks and writes return.
 * Tests share no files or objects, so their order does not matter. The reading tests use a fixture
 * whose bytes encode their own offsets, which lets one ReadByte reveal the current position.
 */
#include "io/image_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace {

using zad::ImageFile;
using zadtest::TempDir;

// Bits 0x01 to 0x20 choose the access and 0x40 adds the "b". 0x6A has 0x02, 0x08, 0x20 and 0x40
// set; 0x02 is the lowest access bit, so the result is "r+b".
TEST(BuildModeString, LowestAccessBitDecides) {
  const struct {
    int32_t flags;
    const char* mode;
  } cases[] = {
      {0x00, "r"},  {0x01, "r"},    {0x40, "rb"},  {0x41, "rb"}, {0x02, "r+"},  {0x04, "w"},
      {0x08, "w+"}, {0x48, "w+b"},  {0x10, "a"},   {0x20, "a+"}, {0x60, "a+b"}, {0x05, "r"},
      {0x0C, "w"},  {0x6A, "r+b"},
  };
  for (const auto& c : cases) EXPECT_EQ(zad::BuildModeString(c.flags), c.mode) << c.flags;
}

// Bit 0x80 is dropped, and 0x01 is added when no access bit is set, so 0x40 is stored as 0x41.
// Competing access bits are kept: 0x05 is stored whole although it opens as "r".
TEST(ImageFileOpen, MasksAndDefaultsTheModeFlags) {
  TempDir dir;
  const std::string path = dir.File("f.bin");
  zadtest::WriteFileBytes(path, {1, 2, 3});
  const struct {
    int32_t flags;
    int32_t storedMode;
  } cases[] = {{0x00, 0x01}, {0x40, 0x41}, {0x84, 0x04}, {0x41, 0x41}, {0x05, 0x05}};
  // The cases share one file and their order counts: those after 0x84 only read, so the file is
  // still empty at the last check.
  for (const auto& c : cases) {
    ImageFile file;
    EXPECT_TRUE(file.Open(path.c_str(), c.flags)) << c.flags;
    EXPECT_EQ(file.GetMode(), c.storedMode) << c.flags;
    file.Close();
    EXPECT_EQ(file.GetMode(), c.storedMode) << "mode survives Close";
  }
  // 0x84 opened with "w": the file was truncated.
  EXPECT_TRUE(zadtest::ReadFileBytes(path).empty());
}

TEST(ImageFileOpen, RefusesNullEmptyAndLongPathsButTriesA259CharacterPath) {
  TempDir dir;
  ImageFile file;
  EXPECT_FALSE(file.Open(nullptr, 0x41));
  EXPECT_FALSE(file.Open("", 0x41));
  EXPECT_EQ(file.GetMode(), 0) << "a refused path stores nothing";

  std::string longest = dir.Path() + "/";
  // Pads the path to exactly 259 characters: a 20-character prefix gets 239. A prefix longer than
  // 259 would make the unsigned subtraction wrap.
  longest += std::string(259 - longest.size(), 'a');
  ASSERT_EQ(longest.size(), 259u);
  EXPECT_TRUE(file.Open(longest.c_str(), 0x48)) << "259 characters reach the C open";
  EXPECT_EQ(file.Path(), longest);
  file.Close();

  const std::string tooLong = longest + "a";
  EXPECT_FALSE(file.Open(tooLong.c_str(), 0x48));
  // Mode 0x48 creates a file that does not exist, so an attempted open would have left one here.
  EXPECT_FALSE(zadtest::FileExists(tooLong)) << "260 characters are refused without trying";
}

TEST(ImageFileOpen, ReopeningClosesTheFirstStreamEvenWhenTheNewPathIsRefused) {
  TempDir dir;
  const std::string path = dir.File("a.bin");
  zadtest::WriteFileBytes(path, {7});
  ImageFile file;
  ASSERT_TRUE(file.Open(path.c_str(), 0x41));
  EXPECT_FALSE(file.Open("", 0x41));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.Read(nullptr, 0), 0u);
}

TEST(ImageFileOpen, FailedOpenLeavesTheFileClosedWithPathAndModeStored) {
  TempDir dir;
  const std::string missing = dir.File("missing.bin");
  ImageFile file;
  EXPECT_FALSE(file.Open(missing.c_str(), 0x41));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.GetMode(), 0x41);
  EXPECT_EQ(file.Path(), missing);
}

TEST(ImageFileClosed, EveryOperationIsAHarmlessNoOp) {
  ImageFile file;
  uint8_t buffer[4] = {9, 9, 9, 9};
  char line[8] = "x";
  const uint16_t wide[] = {'a', 0};
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.ReadByte(), 0xFF);
  EXPECT_EQ(file.Read(buffer, 4), 0u);
  EXPECT_EQ(buffer[0], 9);
  EXPECT_EQ(file.ReadLine(line, sizeof line), 0u);
  EXPECT_FALSE(file.Seek(0, zad::SeekStart));
  EXPECT_EQ(file.GetLength(), 0u);
  EXPECT_EQ(file.Write(buffer, 4), 0u);
  EXPECT_EQ(file.WriteString8("abc"), 0u);
  EXPECT_EQ(file.WriteString16(wide), 0u);
  file.Close();
  EXPECT_FALSE(file.IsOpen());
}

// Byte i holds i modulo 256, so a byte read tells the position it came from: offset 998 gives 998
// - 768 = 230.
class ImageFileData : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<uint8_t> bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    zadtest::WriteFileBytes(path_, bytes);
    ASSERT_TRUE(file_.Open(path_.c_str(), 0x41));
  }
  // The order of these members matters: path_ is initialised from dir_, and destruction runs in
  // reverse, so file_ goes before its folder.
  TempDir dir_;
  std::string path_ = dir_.File("data.bin");
  ImageFile file_;
};

TEST_F(ImageFileData, GetLengthKeepsThePosition) {
  uint8_t buffer[10];
  ASSERT_EQ(file_.Read(buffer, 10), 10u);
  EXPECT_EQ(file_.GetLength(), 1000u);
  EXPECT_EQ(file_.ReadByte(), 10);
}

TEST_F(ImageFileData, SeekOriginsTestCurrentThenEndElseStart) {
  const struct {
    int32_t offset;
    int32_t origin;
    uint8_t next;
  } cases[] = {
      {5, zad::SeekStart, 5},  // position 6 afterwards
      {3, 3, 9},               // both bits: current wins
      {0, 0, 0},               // neither bit: from the start
      {20, 0x10, 20},
      {1, zad::SeekCurrent, 22},
      {-2, zad::SeekEnd, static_cast<uint8_t>(998)},
  };
  // Each read moves the position by one and the relative seeks build on it: offset 5 is read,
  // leaving 6, and 3 from there reads 9. Reordering the cases changes the expected bytes.
  for (const auto& c : cases) {
    ASSERT_TRUE(file_.Seek(c.offset, c.origin)) << c.origin;
    EXPECT_EQ(file_.ReadByte(), static_cast<uint8_t>(c.next)) << c.offset << "/" << c.origin;
  }
  EXPECT_FALSE(file_.Seek(-1, zad::SeekStart));
}

TEST_F(ImageFileData, ReadingPastTheEndGivesFFAndSetsEof) {
  ASSERT_TRUE(file_.Seek(-1, zad::SeekEnd));
  EXPECT_EQ(file_.ReadByte(), static_cast<uint8_t>(999 & 0xFF));
  EXPECT_FALSE(file_.IsEof()) << "only a read past the end sets the indicator";
  // 0xFF is also a valid data byte, as at offset 255, so only IsEof tells the end of the file from
  // data.
  EXPECT_EQ(file_.ReadByte(), 0xFF);
  EXPECT_TRUE(file_.IsEof());
  EXPECT_EQ(file_.ReadByte(), 0xFF);
}

TEST_F(ImageFileData, ZeroCountsAndNullBuffersReadNothing) {
  uint8_t buffer[2];
  EXPECT_EQ(file_.Read(buffer, 0), 0u);
  EXPECT_EQ(file_.Read(nullptr, 2), 0u);
  EXPECT_EQ(file_.ReadLine(nullptr, 8), 0u);
  EXPECT_EQ(file_.ReadByte(), 0) << "nothing was consumed";
}

TEST(ImageFileWrite, StringsAndLines) {
  TempDir dir;
  const std::string path = dir.File("w.bin");
  ImageFile file;
  ASSERT_TRUE(file.Open(path.c_str(), 0x48));
  const uint16_t empty[] = {0};
  const uint16_t wide[] = {0x4142, 0x4443, 0};
  EXPECT_EQ(file.WriteString8("abc"), 3u);
  EXPECT_EQ(file.WriteString16(empty), 0u);
  EXPECT_EQ(file.WriteString16(nullptr), 0u);
  // The count is in 16-bit units, not bytes: two units add four bytes, which makes the length 3 +
  // 4 + 4 = 11.
  EXPECT_EQ(file.WriteString16(wide), 2u);
  EXPECT_EQ(file.WriteString8("\nxyz"), 4u);
  EXPECT_EQ(file.GetLength(), 11u);

  // C requires a repositioning or a flush between writing and reading on one update stream.
  ASSERT_TRUE(file.Seek(0, zad::SeekStart));
  char line[16];
  EXPECT_EQ(file.ReadLine(line, sizeof line), 8u);
  EXPECT_EQ(std::string(line, 3), "abc");
  EXPECT_EQ(line[7], '\n');
  EXPECT_EQ(file.ReadLine(line, 3), 2u) << "size - 1 characters at most";
  EXPECT_STREQ(line, "xy");
  // Closing flushes the stream, so the bytes are on disk before the file is read back by its path.
  file.Close();

  const std::vector<uint8_t> expected = {'a', 'b', 'c', 0x42, 0x41, 0x43, 0x44, '\n', 'x', 'y', 'z'};
  EXPECT_EQ(zadtest::ReadFileBytes(path), expected) << "16-bit units are written in memory order";
}

}  // namespace
