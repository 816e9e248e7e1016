// PaletteBuilder: derives an image-specific palette by median cut. Pixels are counted in
// a histogram of 32 x 32 x 32 colour cells (5 bits per channel); the occupied cells are
// split into up to 256 boxes, and each box's count-weighted mean colour becomes one
// palette entry, beside 16 fixed standard colours at the caller's position.
//
// The object holds its tables inline (about 200 KB): allocate it on the heap.
#pragma once

#include <array>
#include <cstdint>

namespace zad {

class ColourMapper;
class FrameList;

// One box of the median cut: a segment of the colour list, inclusive at both ends.
struct ColourBox {
  uint16_t first = 0;
  uint16_t last = 0;
  uint32_t count = 0;  // sum of the cells' counters
  int32_t level = 0;   // 0 for the first box, parent + 1 for both halves of a split
  // Per channel (red, green, blue) the bounds of the cells' channel values (5-bit value × 8).
  std::array<uint8_t, 3> minimum{};
  std::array<uint8_t, 3> maximum{};
};

class PaletteBuilder {
 public:
  static constexpr uint32_t CellCount = 32768;
  static constexpr uint32_t CounterLimit = 0xFFFF;
  static constexpr uint32_t FixedColourCount = 16;
  static constexpr uint32_t MaxBoxes = 256;

  // Cell code: blue in bits 10-14, green in 5-9, red in 0-4.
  static uint32_t CellOf(uint32_t red, uint32_t green, uint32_t blue) {
    return ((blue >> 3) << 10) | ((green >> 3) << 5) | (red >> 3);
  }

  // Counts one pixel; a cell stops at CounterLimit instead of wrapping.
  void CountColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t unused);

  // Builds last - first + 1 colours into entries first..last and the 16 fixed colours
  // into entries fixedPosition..fixedPosition + 15 (box colours win where they overlap);
  // returns last + 1. A request outside first <= last <= 255, fixedPosition <= 240 is
  // refused with 0 and changes nothing. Without any counted pixel only the fixed colours
  // are written.
  uint32_t BuildPalette(uint32_t first, uint32_t last, uint32_t fixedPosition);

  uint32_t Counter(uint32_t cell) const { return histogram_[cell]; }
  // 256 entries of red, green, blue.
  const uint8_t* Palette() const { return palette_.data(); }
  uint32_t BoxCount() const { return boxCount_; }
  const ColourBox& Box(uint32_t index) const { return boxes_[index]; }

 private:
  void SetBounds(ColourBox& box) const;
  int ChooseBoxToSplit() const;
  void SplitBox(uint32_t index);
  void WriteMeans(uint32_t first);

  std::array<uint32_t, CellCount> histogram_{};
  std::array<uint16_t, CellCount> colourList_{};
  std::array<ColourBox, MaxBoxes> boxes_{};
  std::array<uint8_t, 256 * 3> palette_{};
  uint32_t boxCount_ = 0;
};

// Counts every pixel of every counted frame of frames, read with the mapper's
// ReadColour. With ColourKey set, pixels equal to the transparent key colour are left
// out. Frames whose data is run-length encoded, or too short for their rows, are skipped.
void CountFrames(const FrameList& frames, const ColourMapper& mapper, PaletteBuilder& builder);

}  // namespace zad
