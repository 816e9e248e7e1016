// Pixel access by bit depth: the per-depth readers and writers that SetSourceDepth,
// SetTargetDepth and SetPalette install into a converter's access slots, so that row
// loops make one indirect call per pixel and never test the depth.
#pragma once

#include "convert/image_converter.h"

namespace zad {

// The narrow gate through which the slot functions reach converter state that is not
// public. Selection itself is done by the converter's own SetSourceDepth and
// SetTargetDepth.
struct PixelAccess {
  // Installs ReadRaw and ReadColour for a source depth; an unlisted depth leaves the
  // slots as they were.
  static void SelectReaders(ImageConverter& converter, int32_t depth, bool alpha);
  // Installs WriteColour and WriteTransparent for a target depth under the converter's
  // current mode word; an unlisted depth leaves the slots as they were.
  static void SelectWriters(ImageConverter& converter, int32_t depth);
  // Installs slots that read 0 (black) and write nothing: a converter whose depth was
  // never chosen, or was given a depth no table lists, then yields a black image
  // instead of calling through an empty slot.
  static void SelectInert(ImageConverter& converter);
  // Whether ReadRaw answers byte x of the row (8 bits without alpha), so that a row loop
  // may read the bytes itself.
  static bool ReadsPlainBytes(const ImageConverter& converter);
  // Whether ReadColour takes pixel x from bytes 3x to 3x + 2 of the row, red first, and
  // sets no alpha (24 bits without alpha), so that a row loop may read them itself.
  static bool ReadsRgbBytes(const ImageConverter& converter);
  // Whether WriteColour stores MatchColour's index as byte x of the row (the 8-bit
  // palette writer), so that a row loop may store the match itself.
  static bool WritesIndexBytes(const ImageConverter& converter);
  // The colour a writer actually stored, kept for error diffusion.
  static ColourRecord& LastWritten(ImageConverter& converter) { return converter.lastWritten_; }
};

}  // namespace zad
