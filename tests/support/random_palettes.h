// Palettes for checking a nearest-colour matcher against the linear search: random
// tables of every size with repeated entries, and tables shaped to strain a matcher
// (clusters, ties placed on cell borders, one colour over and over).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zadtest {

struct TestPalette {
  std::string what;
  std::vector<uint8_t> entries;  // red, green, blue per entry
  int32_t Count() const { return static_cast<int32_t>(entries.size() / 3); }
};

// A small deterministic generator (xorshift), so that a failure can be replayed.
class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed == 0 ? 1 : seed) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // 0 .. bound - 1.
  uint32_t Below(uint32_t bound) { return Next() % bound; }

 private:
  uint32_t state_;
};

// Random palettes of 2 to 256 entries, many with repeats, followed by shaped ones.
std::vector<TestPalette> PalettesToCheck(uint32_t seed, int randomCount);

}  // namespace zadtest
