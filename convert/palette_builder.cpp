#include "convert/palette_builder.h"

#include <algorithm>

#include "convert/colour_mapper.h"
#include "convert/frame_list.h"


namespace zad {
namespace {

// The 16 standard colours, the same as the first 16 entries of the system palette.
constexpr uint8_t FixedColours[PaletteBuilder::FixedColourCount][3] = {
    {0, 0, 0},       {191, 0, 0},   {0, 191, 0},   {191, 191, 0},
    {0, 0, 191},     {191, 0, 191}, {0, 191, 191}, {192, 192, 192},
    {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

// The frame flag that CountFrames takes as the alpha flag of a frame's rows; no frame
// made in this system carries it.
constexpr uint8_t FrameAlphaFlag = 0x80;

enum Channel { Red = 0, Green = 1, Blue = 2 };

// A cell's channel value: its 5-bit value times 8 (0, 8, ... 248).
inline uint8_t ChannelValue(uint32_t cell, int channel) {
  return static_cast<uint8_t>(((cell >> (5 * channel)) & 0x1F) << 3);
}

// Ties go to blue before green before red: each test that holds overrides the earlier.
int ChooseAxis(const ColourBox& box) {
  const int red = box.maximum[Red] - box.minimum[Red];
  const int green = box.maximum[Green] - box.minimum[Green];
  const int blue = box.maximum[Blue] - box.minimum[Blue];
  int axis = Red;
  if (green >= red && green >= blue) axis = Green;
  if (blue >= red && blue >= green) axis = Blue;
  return axis;
}

}  // namespace

void PaletteBuilder::CountColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t) {
  uint32_t& counter = histogram_[CellOf(red, green, blue)];
  if (counter < CounterLimit) ++counter;
}

void PaletteBuilder::SetBounds(ColourBox& box) const {
  box.minimum = {255, 255, 255};
  box.maximum = {0, 0, 0};
  for (uint32_t k = box.first; k <= box.last; ++k) {
    for (int channel = Red; channel <= Blue; ++channel) {
      const uint8_t value = ChannelValue(colourList_[k], channel);
      box.minimum[channel] = std::min(box.minimum[channel], value);
      box.maximum[channel] = std::max(box.maximum[channel], value);
    }
  }
}

// The box of lowest level that can still be split (more than one cell, level below
// 255); the lowest box number among equal levels. -1 when there is none.
int PaletteBuilder::ChooseBoxToSplit() const {
  int chosen = -1;
  for (uint32_t i = 0; i < boxCount_; ++i) {
    const ColourBox& box = boxes_[i];
    if (box.first == box.last || box.level >= 255) continue;
    if (chosen < 0 || box.level < boxes_[chosen].level) chosen = static_cast<int>(i);
  }
  return chosen;
}

void PaletteBuilder::SplitBox(uint32_t index) {
  ColourBox& box = boxes_[index];
  const int axis = ChooseAxis(box);
  // Cells with equal axis values keep the order of their codes, so that the split does
  // not depend on the sort algorithm of the standard library.
  std::sort(colourList_.begin() + box.first, colourList_.begin() + box.last + 1,
            [axis](uint16_t a, uint16_t b) {
              const uint8_t va = ChannelValue(a, axis);
              const uint8_t vb = ChannelValue(b, axis);
              return va != vb ? va < vb : a < b;
            });

  const uint32_t half = box.count / 2;
  uint32_t sum = 0;
  uint32_t k = box.first;
  while (sum < half && k < box.last) sum += histogram_[colourList_[k++]];

  ColourBox upper;
  upper.first = static_cast<uint16_t>(k);
  upper.last = box.last;
  upper.count = box.count - sum;
  upper.level = box.level + 1;
  box.last = static_cast<uint16_t>(k - 1);
  box.count = sum;
  box.level += 1;
  SetBounds(box);
  SetBounds(upper);
  boxes_[boxCount_++] = upper;
}

// Means in single precision, truncated toward zero, as stored palettes were made.
void PaletteBuilder::WriteMeans(uint32_t first) {
  for (uint32_t i = 0; i < boxCount_; ++i) {
    const ColourBox& box = boxes_[i];
    float sums[3] = {0.0f, 0.0f, 0.0f};
    for (uint32_t k = box.first; k <= box.last; ++k) {
      const uint32_t cell = colourList_[k];
      const float weight = static_cast<float>(histogram_[cell]);
      for (int channel = Red; channel <= Blue; ++channel) {
        sums[channel] += static_cast<float>(ChannelValue(cell, channel)) * weight;
      }
    }
    uint8_t* entry = &palette_[3 * (first + i)];
    for (int channel = Red; channel <= Blue; ++channel) {
      const float mean = sums[channel] / static_cast<float>(box.count);
      entry[channel] = static_cast<uint8_t>(std::min(mean, 255.0f));
    }
  }
}

uint32_t PaletteBuilder::BuildPalette(uint32_t first, uint32_t last, uint32_t fixedPosition) {
  if (first > last || last > 255 || fixedPosition > 256 - FixedColourCount) return 0;
  const uint32_t wanted = last - first + 1;

  uint32_t occupied = 0;
  uint32_t total = 0;
  for (uint32_t cell = 0; cell < CellCount; ++cell) {
    if (histogram_[cell] == 0) continue;
    colourList_[occupied++] = static_cast<uint16_t>(cell);
    total += histogram_[cell];
  }

  boxCount_ = 0;
  if (occupied > 0) {
    ColourBox& whole = boxes_[0];
    whole = ColourBox{};
    whole.first = 0;
    whole.last = static_cast<uint16_t>(occupied - 1);
    whole.count = total;
    SetBounds(whole);
    boxCount_ = 1;
    while (boxCount_ < wanted) {
      const int chosen = ChooseBoxToSplit();
      if (chosen < 0) break;
      SplitBox(static_cast<uint32_t>(chosen));
    }
  }

  for (uint32_t i = 0; i < FixedColourCount; ++i) {
    std::copy(FixedColours[i], FixedColours[i] + 3, &palette_[3 * (fixedPosition + i)]);
  }
  WriteMeans(first);
  return last + 1;
}

void CountFrames(const FrameList& frames, const ColourMapper& mapper, PaletteBuilder& builder) {
  const bool skipKey = (mapper.Mode() & ColourKey) != 0;
  const ColourRecord& key = mapper.TransparentKey();
  for (uint32_t f = 0; f < frames.Count(); ++f) {
    const BitmapFrame& frame = *frames.Get(f);
    if (frame.flags & FrameEncoded || frame.height == 0) continue;
    const uint64_t stride = ColourMapper::BytesPerRow(frame.width, (frame.flags & FrameAlphaFlag) != 0,
                                                      frame.bitsPerPixel);
    // The reader walks a row at the mapper's depth: every row it reads must lie inside
    // the frame's data.
    const uint64_t readerBytes = ColourMapper::BytesPerRow(frame.width, mapper.SourceAlpha(), mapper.CurrentDepth());
    if ((frame.height - 1) * stride + readerBytes > frames.DataSize(f)) continue;

    for (uint32_t y = 0; y < frame.height; ++y) {
      const uint8_t* row = frame.data.get() + y * stride;
      ColourRecord colour;
      for (uint32_t x = 0; x < frame.width; ++x) {
        mapper.ReadColour(row, x, colour);
        if (skipKey && colour.red == key.red && colour.green == key.green && colour.blue == key.blue) {
          continue;
        }
        builder.CountColour(static_cast<uint8_t>(colour.red), static_cast<uint8_t>(colour.green),
                            static_cast<uint8_t>(colour.blue), 0);
      }
    }
  }
}

}  // namespace zad
