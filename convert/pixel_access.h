// Pixel access by bit depth: the per-depth readers and writers that SetSourceDepth,
// SetTargetDepth and SetPalette install into a colour mapper's PixelSlots, so that row
// loops make one indirect call per pixel and never test the depth.
#pragma once

#include <cstdint>

#include "convert/colour_record.h"

namespace zad {

class ColourMapper;

// The four slots of a colour mapper's pixel access. A slot function gets the mapper it
// works for (a palette reader reads its source palette, a palette writer asks its
// MatchColour, a writer records the colour it stored as its last written colour); row
// is the first byte of a row, x a pixel position in it.
class PixelSlots {
 public:
  using ReadRawSlot = uint32_t (*)(const ColourMapper& mapper, const uint8_t* row, uint32_t x);
  using ReadColourSlot = void (*)(const ColourMapper& mapper, const uint8_t* row, uint32_t x,
                                  ColourRecord& colour);
  using WriteColourSlot = void (*)(ColourMapper& mapper, uint8_t* row, uint32_t x, const ColourRecord& colour);
  using WriteTransparentSlot = void (*)(ColourMapper& mapper, uint8_t* row, uint32_t x);

  // Inert until a depth is chosen.
  PixelSlots() { SelectInert(); }

  uint32_t ReadRaw(const ColourMapper& mapper, const uint8_t* row, uint32_t x) const {
    return readRaw_(mapper, row, x);
  }
  void ReadColour(const ColourMapper& mapper, const uint8_t* row, uint32_t x, ColourRecord& colour) const {
    readColour_(mapper, row, x, colour);
  }
  void WriteColour(ColourMapper& mapper, uint8_t* row, uint32_t x, const ColourRecord& colour) const {
    writeColour_(mapper, row, x, colour);
  }
  void WriteTransparent(ColourMapper& mapper, uint8_t* row, uint32_t x) const {
    writeTransparent_(mapper, row, x);
  }
  ReadRawSlot RawReader() const { return readRaw_; }

  // Installs ReadRaw and ReadColour for a source depth; an unlisted depth leaves the
  // slots as they were.
  void SelectReaders(int32_t depth, bool alpha);
  // Installs WriteColour and WriteTransparent for a target depth, with transparency
  // modes in force or not, and a target palette or not; an unlisted depth leaves the
  // slots as they were.
  void SelectWriters(int32_t depth, bool transparency, bool palette);
  // Slots that read 0 (black) and write nothing: a mapper whose depth was never
  // chosen, or was given a depth no table lists, then yields a black image instead of
  // calling through an empty slot.
  void SelectInert();
  // Whether ReadRaw answers byte x of the row (8 bits without alpha), so that a row loop
  // may read the bytes itself.
  bool ReadsPlainBytes() const;
  // Whether ReadColour takes pixel x from bytes 3x to 3x + 2 of the row, red first, and
  // sets no alpha (24 bits without alpha), so that a row loop may read them itself.
  bool ReadsRgbBytes() const;
  // Whether WriteColour stores MatchColour's index as byte x of the row (the 8-bit
  // palette writer), so that a row loop may store the match itself.
  bool WritesIndexBytes() const;

 private:
  ReadRawSlot readRaw_ = nullptr;
  ReadColourSlot readColour_ = nullptr;
  WriteColourSlot writeColour_ = nullptr;
  WriteTransparentSlot writeTransparent_ = nullptr;
};

}  // namespace zad
