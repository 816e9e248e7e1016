// Pixel access by bit depth: the per-depth readers and writers that SetSourceDepth,
// SetTargetDepth and SetPalette install into a converter's PixelSlots, so that row
// loops make one indirect call per pixel and never test the depth.
#pragma once

#include <cstdint>

#include "convert/colour_record.h"

namespace zad {

class ImageConverter;

// The four slots of a converter's pixel access. A slot function gets the converter it
// works for (a palette reader reads its source palette, a palette writer asks its
// MatchColour); row is the first byte of a row, x a pixel position in it.
class PixelSlots {
 public:
  using ReadRawSlot = uint32_t (*)(const ImageConverter& converter, const uint8_t* row, uint32_t x);
  using ReadColourSlot = void (*)(const ImageConverter& converter, const uint8_t* row, uint32_t x,
                                  ColourRecord& colour);
  using WriteColourSlot = void (*)(ImageConverter& converter, uint8_t* row, uint32_t x, const ColourRecord& colour);
  using WriteTransparentSlot = void (*)(ImageConverter& converter, uint8_t* row, uint32_t x);

  // Inert until a depth is chosen.
  PixelSlots() { SelectInert(); }

  uint32_t ReadRaw(const ImageConverter& converter, const uint8_t* row, uint32_t x) const {
    return readRaw_(converter, row, x);
  }
  void ReadColour(const ImageConverter& converter, const uint8_t* row, uint32_t x, ColourRecord& colour) const {
    readColour_(converter, row, x, colour);
  }
  void WriteColour(ImageConverter& converter, uint8_t* row, uint32_t x, const ColourRecord& colour) const {
    writeColour_(converter, row, x, colour);
  }
  void WriteTransparent(ImageConverter& converter, uint8_t* row, uint32_t x) const {
    writeTransparent_(converter, row, x);
  }
  ReadRawSlot RawReader() const { return readRaw_; }

  // Installs ReadRaw and ReadColour for a source depth; an unlisted depth leaves the
  // slots as they were.
  void SelectReaders(int32_t depth, bool alpha);
  // Installs WriteColour and WriteTransparent for a target depth, with transparency
  // modes in force or not, and a target palette or not; an unlisted depth leaves the
  // slots as they were.
  void SelectWriters(int32_t depth, bool transparency, bool palette);
  // Slots that read 0 (black) and write nothing: a converter whose depth was never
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

// The narrow gate through which the writers record the colour they actually stored,
// kept for error diffusion.
struct PixelAccess {
  static ColourRecord& LastWritten(ImageConverter& converter);
};

}  // namespace zad
