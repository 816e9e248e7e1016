// MemoryImageFile against ImageFile over a file of the same bytes: every operation a
// decoder may call, in long random sequences, gives the same answers and moves to the
// same place, so that a decoder cannot tell an image in memory from its file.
#include "io/memory_image_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

using zad::ImageFile;
using zad::MemoryImageFile;

// The answers of one operation on one stream, and where it left the stream.
struct Answer {
  uint64_t value = 0;
  std::vector<uint8_t> bytes;
  bool eof = false;
  bool open = false;

  bool operator==(const Answer& other) const {
    return value == other.value && bytes == other.bytes && eof == other.eof && open == other.open;
  }
};

// Operation number op (drawn with its arguments) on file.
Answer Apply(ImageFile& file, int op, int32_t offset, int32_t origin, size_t count) {
  Answer answer;
  switch (op) {
    case 0: {
      answer.bytes.assign(count, 0xEE);
      answer.value = file.Read(answer.bytes.data(), count);
      break;
    }
    case 1: {
      answer.bytes.assign(count + 1, 0xEE);
      answer.value = file.ReadLine(reinterpret_cast<char*>(answer.bytes.data()), count + 1);
      answer.bytes.resize(answer.value);
      break;
    }
    case 2:
      answer.value = file.ReadByte();
      break;
    case 3:
      answer.value = file.Seek(offset, origin);
      break;
    case 4:
      answer.value = file.GetLength();
      break;
    default:
      answer.value = file.Write("x", 1) + file.WriteString8("y");
      break;
  }
  answer.eof = file.IsEof();
  answer.open = file.IsOpen();
  return answer;
}

TEST(MemoryImageFile, ReadsSeeksAndEndsAsTheFileOfItsBytes) {
  zadtest::TempDir dir;
  std::mt19937 random(27);
  const size_t sizes[] = {0, 1, 5, 64, 300, 4096};
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random() % 4 == 0 ? '\n' : random());
    const std::string path = dir.File("bytes" + std::to_string(size));
    zadtest::WriteFileBytes(path, bytes);
    for (int sequence = 0; sequence < 20; ++sequence) {
      ImageFile file;
      ASSERT_TRUE(file.Open(path.c_str(), zad::ModeRead | zad::ModeBinary));
      MemoryImageFile memory;
      memory.Attach(bytes.data(), bytes.size());
      EXPECT_EQ(memory.GetMode(), file.GetMode());
      for (int step = 0; step < 200; ++step) {
        const int op = static_cast<int>(random() % 6);
        const int32_t origin = static_cast<int32_t>(random() % 6);  // 0, 1 and 3 count from the start
        const int32_t offset = static_cast<int32_t>(random() % (2 * size + 40)) - static_cast<int32_t>(size + 20);
        const size_t count = random() % 8 == 0 ? 0 : random() % (size / 2 + 20);
        SCOPED_TRACE("step " + std::to_string(step) + ", operation " + std::to_string(op));
        ASSERT_TRUE(Apply(memory, op, offset, origin, count) == Apply(file, op, offset, origin, count));
      }
      file.Close();
      memory.Close();
      EXPECT_TRUE(Apply(memory, 0, 0, 0, 4) == Apply(file, 0, 0, 0, 4)) << "a closed stream reads nothing";
      EXPECT_FALSE(memory.Open(path.c_str(), zad::ModeRead)) << "a memory stream opens no path";
    }
  }
}

}  // namespace
