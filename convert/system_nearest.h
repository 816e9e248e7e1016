// SystemNearest: the system palette's nearest entry to a colour from a few small tables,
// without a search, for the error diffusion. The palette holds the 6 x 6 x 6 cube of
// levels 0, 51, ..., 255; the greys 17 apart (0x11, 0x22, ...) and two more (0x80,
// 0xC0); and the six "corner" colours whose channels are 0 or 0xBF, not all alike. The
// nearest entry is the nearest of three candidates:
//   - the cube colour with each channel rounded to its nearest level (levels are 51
//     apart, so no value lies half way);
//   - the grey nearest to the channel sum s: the squared distance to a grey v is
//     (sum of the squared channels) - 2 v s + 3 v², so which grey is nearest depends on s
//     alone, and so does 3 v² - 2 v s;
//   - a corner colour, which is the nearest only for colours close to it (each channel
//     within 34 of 0 or 166..216 around 0xBF; `ctest -L exhaustive` checks every
//     colour); such colours are answered by the grid instead.
// Equally near entries go to the lower index, as the linear search decides: the greys
// 0xC0 and 0x80 (indices 7 and 8) before the cube, the cube (16 to 231, or the fixed
// colour that an entry of it repeats) before the other greys (232 to 247).
//
// The tables are indexed by a channel's value before clamping (source plus truncated
// error, -256 to 511), so that the clamp costs nothing either. Only a grid of the system
// palette has them (Active); the diffusion over any other palette searches the grid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zad {

class NearestColourGrid;

class SystemNearest {
 public:
  static constexpr int32_t LowestValue = -256;
  static constexpr int32_t HighestValue = 511;

  // What one channel's value contributes. key is 64 (c² - q²) plus the corner mark (1
  // within reach of 0, 4 within reach of 0xBF, else 0), c the value clamped, q its
  // difference from its cube level.
  struct Channel {
    int32_t key;
    uint8_t value;          // c
    uint8_t level;          // c - q: 0, 51, ..., 255
    int8_t difference;      // q, -25..25
    uint8_t weightedLevel;  // the level's number times 1, 6 or 36 (red, green, blue)
  };
  // For a channel sum s: key is 64 (3 v² - 2 v s) for the nearest grey v, plus 16 when the
  // cube wins a tie with it and minus 16 when the grey does; index is its entry's.
  struct Grey {
    int32_t key;
    uint8_t value;
    uint8_t index;
    uint8_t unused[2];
  };
  // The tables, for a loop to keep at hand: red, green and blue are indexed by a value
  // from LowestValue to HighestValue, greys by a channel sum (0 to 765), cubeIndices by
  // the weighted levels' sum.
  struct Tables {
    const Channel* red;
    const Channel* green;
    const Channel* blue;
    const Grey* greys;
    const uint8_t* cubeIndices;
  };
  // A match: each channel's clamped value minus the entry's, and the entry's index.
  struct Match {
    ptrdiff_t red, green, blue;
    uint32_t index;
  };

  // Fills the tables when the grid indexes the system palette; leaves them empty for any
  // other palette.
  void Build(const NearestColourGrid& grid);
  void Clear();
  bool Active() const { return !channels_.empty(); }
  size_t MemoryBytes() const;

  Tables Lookup() const;
  // The packed entry (NearestColourGrid's form) of an index that a match gives.
  uint32_t EntryOf(uint8_t index) const { return entries_[index]; }

  // The match for channel values from LowestValue to HighestValue, in the tables; false
  // (and nothing set) when a corner colour may be the nearest, which the grid answers
  // (MatchOnGrid).
  static bool TryMatch(const Tables& tables, ptrdiff_t red, ptrdiff_t green, ptrdiff_t blue, Match& match) {
    const Channel& r = tables.red[red];
    const Channel& g = tables.green[green];
    const Channel& b = tables.blue[blue];
    const Grey& grey = tables.greys[static_cast<size_t>(r.value) + g.value + b.value];
    // 64 × (grey's squared distance - cube colour's), the tie term and the corner marks.
    const int32_t balance = r.key + g.key + b.key + grey.key;
    if (CornerMayWin(balance)) return false;
    const ptrdiff_t greyWins = balance >> 31;  // all ones
    const ptrdiff_t value = grey.value;
    match.red = r.difference + ((static_cast<ptrdiff_t>(r.level) - value) & greyWins);
    match.green = g.difference + ((static_cast<ptrdiff_t>(g.level) - value) & greyWins);
    match.blue = b.difference + ((static_cast<ptrdiff_t>(b.level) - value) & greyWins);
    const uint32_t cube = tables.cubeIndices[static_cast<size_t>(r.weightedLevel) + g.weightedLevel + b.weightedLevel];
    match.index = cube ^ ((cube ^ grey.index) & static_cast<uint32_t>(greyWins));
    return true;
  }
  // The match the grid gives for the same values, when TryMatch declines.
  static Match MatchOnGrid(const Tables& tables, const NearestColourGrid& grid, ptrdiff_t red, ptrdiff_t green,
                           ptrdiff_t blue);

  // The match by the tables, or by the grid where they decline: the rule that the
  // diffusion follows, stated once for the tests.
  Match MatchOf(const NearestColourGrid& grid, ptrdiff_t red, ptrdiff_t green, ptrdiff_t blue) const;

 private:
  // The low four bits of the balance sum the corner marks: two channels within reach of
  // 0 and one of 0xBF (6), or one and two (9).
  static bool CornerMayWin(int32_t balance) { return ((0x240u >> (balance & 15)) & 1) != 0; }

  std::vector<Channel> channels_;  // red, green, blue, each HighestValue - LowestValue + 1
  std::vector<Grey> greys_;
  std::vector<uint8_t> cubeIndices_;
  std::vector<uint32_t> entries_;
};

}  // namespace zad
