#include "convert/pixel_access.h"

#include <cstdint>

#include "convert/colour_mapper.h"

namespace zad {

namespace {

// ---- Readers ------------------------------------------------------------------

// Sub-byte depths pack the first pixel of a byte into its most significant bits.
template <int Bits>
uint32_t ReadPackedIndex(const ColourMapper&, const uint8_t* row, uint32_t x) {
  constexpr uint32_t perByte = 8 / Bits;
  constexpr uint32_t mask = (1u << Bits) - 1;
  const uint32_t shift = 8 - Bits * (x % perByte + 1);
  return (row[x / perByte] >> shift) & mask;
}

uint32_t ReadIndex8(const ColourMapper&, const uint8_t* row, uint32_t x) { return row[x]; }

// An 8-bit index with alpha keeps its alpha in the byte after the index.
uint32_t ReadIndexAlpha8(const ColourMapper&, const uint8_t* row, uint32_t x) {
  return row[2 * x] | (static_cast<uint32_t>(row[2 * x + 1]) << 24);
}

uint32_t ReadWord16(const ColourMapper&, const uint8_t* row, uint32_t x) {
  return row[2 * x] | (static_cast<uint32_t>(row[2 * x + 1]) << 8);
}

uint32_t ReadRgb24(const ColourMapper&, const uint8_t* row, uint32_t x) {
  return (static_cast<uint32_t>(row[3 * x]) << 16) | (static_cast<uint32_t>(row[3 * x + 1]) << 8) |
         row[3 * x + 2];
}

uint32_t ReadWord32(const ColourMapper&, const uint8_t* row, uint32_t x) {
  const uint8_t* p = row + 4 * static_cast<size_t>(x);
  return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Palette depths look the index up in the 256-entry source palette. The index comes
// from at most 8 bits of the pixel, so it always lies inside the table. Alpha is left
// as it was: these depths carry none.
void ReadPaletteColour(const ColourMapper& mapper, const uint8_t* row, uint32_t x,
                       ColourRecord& colour) {
  const uint8_t* entry = mapper.SourcePalette() + 3 * (mapper.ReadRaw(row, x) & 0xFF);
  colour.red = entry[0];
  colour.green = entry[1];
  colour.blue = entry[2];
}

void ReadPaletteAlphaColour(const ColourMapper& mapper, const uint8_t* row, uint32_t x,
                            ColourRecord& colour) {
  const uint32_t raw = mapper.ReadRaw(row, x);
  const uint8_t* entry = mapper.SourcePalette() + 3 * (raw & 0xFF);
  colour.red = entry[0];
  colour.green = entry[1];
  colour.blue = entry[2];
  colour.alpha = static_cast<uint8_t>(raw >> 24);
}

// 15- and 16-bit colours are expanded by shifting only: a full 5-bit channel reads as
// 248 and a full 6-bit green as 252, never 255.
void ReadColour555(const ColourMapper& mapper, const uint8_t* row, uint32_t x,
                   ColourRecord& colour) {
  const uint32_t v = mapper.ReadRaw(row, x);
  colour.red = static_cast<int32_t>((v >> 7) & 0xF8);
  colour.green = static_cast<int32_t>((v >> 2) & 0xF8);
  colour.blue = static_cast<int32_t>((v & 0x1F) << 3);
}

void ReadColour565(const ColourMapper& mapper, const uint8_t* row, uint32_t x,
                   ColourRecord& colour) {
  const uint32_t v = mapper.ReadRaw(row, x);
  colour.red = static_cast<int32_t>((v >> 8) & 0xF8);
  colour.green = static_cast<int32_t>((v >> 3) & 0xFC);
  colour.blue = static_cast<int32_t>((v & 0x1F) << 3);
}

// 24-bit pixels are stored red first.
void ReadColour24(const ColourMapper&, const uint8_t* row, uint32_t x, ColourRecord& colour) {
  colour.red = row[3 * x];
  colour.green = row[3 * x + 1];
  colour.blue = row[3 * x + 2];
}

// Pixels with alpha are whole little-endian words, alpha in the top byte: in memory
// blue, green, red, alpha.
void ReadColour32(const ColourMapper& mapper, const uint8_t* row, uint32_t x,
                  ColourRecord& colour) {
  const uint32_t v = mapper.ReadRaw(row, x);
  colour.alpha = static_cast<uint8_t>(v >> 24);
  colour.red = static_cast<int32_t>((v >> 16) & 0xFF);
  colour.green = static_cast<int32_t>((v >> 8) & 0xFF);
  colour.blue = static_cast<int32_t>(v & 0xFF);
}

// ---- Writers ------------------------------------------------------------------

// Sub-byte palette depths merge the index into the existing byte, so a row needs no
// clearing as long as every pixel of it is written.
template <int Bits>
void WritePackedIndex(ColourMapper& mapper, uint8_t* row, uint32_t x, const ColourRecord& colour) {
  constexpr uint32_t perByte = 8 / Bits;
  constexpr uint32_t mask = (1u << Bits) - 1;
  const uint32_t shift = 8 - Bits * (x % perByte + 1);
  const uint32_t index = mapper.MatchColour(colour) & mask;
  uint8_t& byte = row[x / perByte];
  byte = static_cast<uint8_t>((byte & ~(mask << shift)) | (index << shift));
}

// Packed rows have no room for a marker; with a transparency bit set the one-byte
// writer is installed instead, so this one is never reached in a conversion.
void WriteNoMarker(ColourMapper&, uint8_t*, uint32_t) {}

void WriteIndex8(ColourMapper& mapper, uint8_t* row, uint32_t x, const ColourRecord& colour) {
  row[x] = mapper.MatchColour(colour);
}

// Index 255 lies beyond every palette of fewer than 256 colours.
void WriteMarker8(ColourMapper&, uint8_t* row, uint32_t x) { row[x] = 255; }

uint8_t Pack332(int32_t red, int32_t green, int32_t blue) {
  return static_cast<uint8_t>((red & 0xE0) | ((green >> 3) & 0x1C) | ((blue >> 6) & 0x03));
}

void WriteColour332(ColourMapper& mapper, uint8_t* row, uint32_t x, const ColourRecord& colour) {
  row[x] = Pack332(colour.red, colour.green, colour.blue);
  mapper.SetLastWritten(colour);
}

void WriteMarker332(ColourMapper& mapper, uint8_t* row, uint32_t x) {
  const ColourRecord& key = mapper.TransparentKey();
  row[x] = Pack332(key.red, key.green, key.blue);
}

void WriteColour565(ColourMapper& mapper, uint8_t* row, uint32_t x, const ColourRecord& colour) {
  const uint32_t word = ((static_cast<uint32_t>(colour.red) & 0xF8) << 8) |
                        ((static_cast<uint32_t>(colour.green) & 0xFC) << 3) |
                        ((static_cast<uint32_t>(colour.blue) & 0xF8) >> 3);
  row[2 * x] = static_cast<uint8_t>(word);
  row[2 * x + 1] = static_cast<uint8_t>(word >> 8);
  ColourRecord stored = colour;
  stored.red &= 0xF8;
  stored.green &= 0xFC;
  stored.blue &= 0xF8;
  mapper.SetLastWritten(stored);
}

// The marker at 16 and 24 bits is red 0, green 0, blue 1 as the depth stores it.
void WriteMarker565(ColourMapper&, uint8_t* row, uint32_t x) {
  row[2 * x] = 1;
  row[2 * x + 1] = 0;
}

void WriteColour24(ColourMapper&, uint8_t* row, uint32_t x, const ColourRecord& colour) {
  row[3 * x] = static_cast<uint8_t>(colour.blue);
  row[3 * x + 1] = static_cast<uint8_t>(colour.green);
  row[3 * x + 2] = static_cast<uint8_t>(colour.red);
}

void WriteMarker24(ColourMapper&, uint8_t* row, uint32_t x) {
  row[3 * x] = 1;
  row[3 * x + 1] = 0;
  row[3 * x + 2] = 0;
}

// In memory 0xFF, red, green, blue: no opaque pixel starts with the marker's 0.
void WriteColour32(ColourMapper&, uint8_t* row, uint32_t x, const ColourRecord& colour) {
  uint8_t* p = row + 4 * static_cast<size_t>(x);
  p[0] = 0xFF;
  p[1] = static_cast<uint8_t>(colour.red);
  p[2] = static_cast<uint8_t>(colour.green);
  p[3] = static_cast<uint8_t>(colour.blue);
}

void WriteMarker32(ColourMapper&, uint8_t* row, uint32_t x) {
  uint8_t* p = row + 4 * static_cast<size_t>(x);
  p[0] = 0;
  p[1] = 0;
  p[2] = 0;
  p[3] = 1;
}

// ---- Inert slots, before a depth is chosen -----------------------------------

uint32_t ReadNothing(const ColourMapper&, const uint8_t*, uint32_t) { return 0; }
void ReadBlack(const ColourMapper&, const uint8_t*, uint32_t, ColourRecord& colour) {
  colour.red = colour.green = colour.blue = 0;
}
void WriteNothing(ColourMapper&, uint8_t*, uint32_t, const ColourRecord&) {}

struct Readers {
  PixelSlots::ReadRawSlot raw;
  PixelSlots::ReadColourSlot colour;
};

struct Writers {
  PixelSlots::WriteColourSlot colour;
  PixelSlots::WriteTransparentSlot transparent;
};

// False for a depth that no table lists.
bool ReadersFor(int32_t depth, bool alpha, Readers& readers) {
  switch (depth) {
    case 1: readers = {ReadPackedIndex<1>, ReadPaletteColour}; return true;
    case 2: readers = {ReadPackedIndex<2>, ReadPaletteColour}; return true;
    case 4: readers = {ReadPackedIndex<4>, ReadPaletteColour}; return true;
    case 8:
      readers = alpha ? Readers{ReadIndexAlpha8, ReadPaletteAlphaColour} : Readers{ReadIndex8, ReadPaletteColour};
      return true;
    case 15: readers = {ReadWord16, ReadColour555}; return true;
    case 16: readers = {ReadWord16, ReadColour565}; return true;
    case 24: readers = alpha ? Readers{ReadWord32, ReadColour32} : Readers{ReadRgb24, ReadColour24}; return true;
    case 32: readers = {ReadWord32, ReadColour32}; return true;
    default: return false;
  }
}

bool WritersFor(int32_t depth, bool transparency, bool palette, Writers& writers) {
  // Transparent pixels need a marker that a packed index cannot hold: at palette
  // depths every pixel then takes a whole byte, and 255 marks the transparent ones.
  if (transparency && depth <= 8) {
    writers = {WriteIndex8, WriteMarker8};
    return true;
  }
  switch (depth) {
    case 1: writers = {WritePackedIndex<1>, WriteNoMarker}; return true;
    case 2: writers = {WritePackedIndex<2>, WriteNoMarker}; return true;
    case 4: writers = {WritePackedIndex<4>, WriteNoMarker}; return true;
    case 8: writers = palette ? Writers{WriteIndex8, WriteMarker8} : Writers{WriteColour332, WriteMarker332}; return true;
    case 16: writers = {WriteColour565, WriteMarker565}; return true;
    case 24: writers = {WriteColour24, WriteMarker24}; return true;
    case 32: writers = {WriteColour32, WriteMarker32}; return true;
    default: return false;
  }
}

}  // namespace

void PixelSlots::SelectInert() {
  readRaw_ = ReadNothing;
  readColour_ = ReadBlack;
  writeColour_ = WriteNothing;
  writeTransparent_ = WriteNoMarker;
}

bool PixelSlots::WritesIndexBytes() const { return writeColour_ == WriteIndex8; }

bool PixelSlots::ReadsRgbBytes() const { return readColour_ == ReadColour24; }

bool PixelSlots::ReadsPlainBytes() const { return readRaw_ == ReadIndex8; }

void PixelSlots::SelectReaders(int32_t depth, bool alpha) {
  Readers readers{};
  if (!ReadersFor(depth, alpha, readers)) return;
  readRaw_ = readers.raw;
  readColour_ = readers.colour;
}

void PixelSlots::SelectWriters(int32_t depth, bool transparency, bool palette) {
  Writers writers{};
  if (!WritersFor(depth, transparency, palette, writers)) return;
  writeColour_ = writers.colour;
  writeTransparent_ = writers.transparent;
}

}  // namespace zad
