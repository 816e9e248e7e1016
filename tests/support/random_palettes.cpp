#include "support/random_palettes.h"

namespace zadtest {
namespace {

void Add(std::vector<uint8_t>& entries, uint32_t red, uint32_t green, uint32_t blue) {
  entries.push_back(static_cast<uint8_t>(red));
  entries.push_back(static_cast<uint8_t>(green));
  entries.push_back(static_cast<uint8_t>(blue));
}

TestPalette RandomPalette(Random& random) {
  TestPalette palette;
  const uint32_t count = 2 + random.Below(255);
  const uint32_t repeats = random.Below(4);  // 0: none; otherwise about 1 in 2, 4 or 8
  for (uint32_t i = 0; i < count; ++i) {
    if (i > 0 && repeats != 0 && random.Below(2u << repeats) < 2) {
      const uint32_t earlier = random.Below(i);
      Add(palette.entries, palette.entries[3 * earlier], palette.entries[3 * earlier + 1],
          palette.entries[3 * earlier + 2]);
    } else {
      Add(palette.entries, random.Below(256), random.Below(256), random.Below(256));
    }
  }
  palette.what = "random, " + std::to_string(count) + " entries, repeats " + std::to_string(repeats);
  return palette;
}

}  // namespace

std::vector<TestPalette> PalettesToCheck(uint32_t seed, int randomCount) {
  Random random(seed);
  std::vector<TestPalette> palettes;
  for (int i = 0; i < randomCount; ++i) palettes.push_back(RandomPalette(random));

  TestPalette two{"two entries, the same colour twice", {}};
  Add(two.entries, 90, 10, 200);
  Add(two.entries, 90, 10, 200);
  palettes.push_back(two);

  // Everything within a few levels: far from the cluster, every entry is nearly as near
  // as any other, and the cells' lists grow past what they hold.
  TestPalette cluster{"256 entries clustered in a 6-level box", {}};
  for (uint32_t i = 0; i < 256; ++i) Add(cluster.entries, 120 + i % 6, 120 + (i / 6) % 6, 120 + (i / 36) % 6);
  palettes.push_back(cluster);

  // Pairs of entries mirrored across cell borders, so that many colours lie exactly
  // halfway between two entries and the first of them must win.
  TestPalette ties{"entries mirrored across cell borders", {}};
  for (uint32_t level = 4; level < 252 && ties.Count() < 254; level += 23) {
    Add(ties.entries, level + 3, 100, 60);
    Add(ties.entries, level - 3, 100, 60);
    Add(ties.entries, 30, level - 4, level + 4);
  }
  palettes.push_back(ties);

  // A grey ramp and the corners of the cube, each entry repeated.
  TestPalette greys{"greys and cube corners, each twice", {}};
  for (uint32_t k = 0; k < 16; ++k) {
    Add(greys.entries, 17 * k, 17 * k, 17 * k);
    Add(greys.entries, 17 * k, 17 * k, 17 * k);
  }
  for (uint32_t corner = 0; corner < 8; ++corner) {
    Add(greys.entries, (corner & 1) * 255, (corner >> 1 & 1) * 255, (corner >> 2 & 1) * 255);
  }
  palettes.push_back(greys);
  return palettes;
}

}  // namespace zadtest
