// ColourMapper: turns rows of pixels at one depth into rows at another. It holds what
// the rows are read as (the source depth, alpha and palette), what they become (the
// target depth and palette, matched by its ColourMatcher), the transparency modes, and
// the methods that do the work, chosen once per change of those (SelectRowMethods) and
// for the processor (the SIMD level, chosen when it is made): the pixel slots, the
// matching of a row (ConvertRow) and its dithering (DitherRow) in the mode that
// SetDither chose, serpentine Floyd-Steinberg over the Ditherer's error rows unless told
// otherwise. No row asks which kind of pixels it holds, nor which mode is in force.
//
// A decoder sets the source as it reads the header; the run sets the target. Every
// setting that changes what a row becomes bumps Generation(), so that work begun on rows
// ahead of time can tell whether it still holds.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "convert/bitmap_frame.h"
#include "convert/colour_matcher.h"
#include "convert/colour_record.h"
#include "convert/dither_mode.h"
#include "convert/ditherer.h"
#include "convert/grid_rows.h"
#include "convert/nearest_colour_grid.h"
#include "convert/ordered_dither.h"
#include "convert/pixel_access.h"
#include "convert/run_keeping.h"
#include "convert/simd/simd_level.h"

namespace zad {

// Mode word bits.
enum ConverterMode : uint32_t {
  ConvertOnRead = 0x02,  // rows are converted to the target depth while decoding
  AlphaKey = 0x08,       // alpha below 128 is transparent
  ColourKey = 0x10,      // the transparent key colour is transparent
  IndexKey = 0x20,       // the transparent key index is transparent
  TransparencyBits = AlphaKey | ColourKey | IndexKey,
};

struct RowLayout;

class ColourMapper {
 public:
  // The row methods use the vector code of level: by default the one a conversion
  // starting now uses.
  explicit ColourMapper(SimdLevel level = ChosenSimdLevel());
  ColourMapper(const ColourMapper&) = delete;
  ColourMapper& operator=(const ColourMapper&) = delete;

  // ---- The source: what rows are read as --------------------------------------
  // Bytes of one unpadded row of width pixels at a depth, with alpha or not.
  static uint32_t BytesPerRow(uint32_t width, bool alpha, int32_t depth);
  // Installs the readers of the depth (with alpha when SourceAlpha, which also sets
  // AlphaKey); an unlisted depth keeps the readers.
  void SetSourceDepth(int32_t depth);
  int32_t CurrentDepth() const { return currentDepth_; }
  void SetSourceAlpha(bool alpha);
  bool SourceAlpha() const { return sourceAlpha_; }
  // The 256 red, green, blue entries that palette depths read (cleared: unset entries
  // read as black). Asking for the writable table counts as a change of it.
  const uint8_t* SourcePalette() const { return sourcePalette_.data(); }
  uint8_t* MutableSourcePalette();
  int32_t SourcePaletteCount() const { return sourcePaletteCount_; }
  void SetSourcePaletteCount(int32_t count);
  // The bytes of a source row, as the decoder that fills the frame says.
  uint32_t SourceRowBytes() const { return sourceRowBytes_; }
  void SetSourceRowBytes(uint32_t bytes) { sourceRowBytes_ = bytes; }

  // ---- The target: what rows become -----------------------------------------
  // Installs the writers of the depth for the transparency modes in force and the
  // target palette (or none); an unlisted depth keeps the writers.
  void SetTargetDepth(int32_t depth);
  int32_t TargetDepth() const { return targetDepth_; }
  // The bytes of a target row of width pixels (one a pixel below 8 bits with a
  // transparency mode), kept as TargetRowBytesStored.
  uint32_t TargetRowBytes(uint32_t width);
  uint32_t TargetRowBytesStored() const { return targetRowBytes_; }
  // count entries of red, green, blue bytes, referenced, not copied; the count chooses
  // the target depth (2, 4, 16 entries: 1, 2, 4 bits; 650, 1600, 3200: 16, 24, 32; any
  // other: 8).
  void SetPalette(const uint8_t* palette, int32_t count);
  int32_t PaletteCount() const { return matcher_.Count(); }
  const uint8_t* TargetPalette() const { return matcher_.Palette(); }

  // ---- The mode word and the transparency key ---------------------------------
  void SetMode(uint32_t mode);
  uint32_t Mode() const { return mode_; }
  // The key colour (ColourKey) or index (IndexKey), each excluding the other; below 8
  // bits the writers then store one byte a pixel, room for the marker.
  void SetTransparentColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
  void SetTransparentIndex(uint8_t index);
  const ColourRecord& TransparentKey() const { return matcher_.Key(); }

  // ---- The dithering --------------------------------------------------------------
  // What DitherRow makes of a row, from the next row on (a frame is dithered in one
  // mode: set it before AllocDitherRows):
  //   - Fs at strength 100 (and Default, which a mapper starts with): serpentine
  //     Floyd-Steinberg error diffusion, the library's own;
  //   - Fs at strength 1 to 99: the run-keeping diffusion (convert/run_keeping.h), whose
  //     diffused share and run tolerance follow the strength;
  //   - None, and Fs or Ordered at strength 0: the nearest colour of each pixel, what
  //     ConvertRow gives;
  //   - Ordered at strength 1 to 100: the ordered dither at the palette's cube levels
  //     (convert/ordered_dither.h), the strength scaling its thresholds' spread.
  // Every mode takes the same transparency decision and matches through the same
  // nearest colour. False, and nothing changed, for Auto (a choice that the search of
  // convert/dither_search.h makes among these), an unknown mode, a strength outside 0 to
  // 100 or the memory of the ordered thresholds (32 KiB) not to be had.
  bool SetDither(const DitherChoice& choice);
  const DitherChoice& Dither() const { return dither_; }

  // Bumped by every change of the settings above (not by the row bytes, the error rows
  // or the matching grid, which follow from them): equal generations, equal rows.
  uint32_t Generation() const { return generation_; }

  // ---- Pixels through the slots -----------------------------------------------
  uint32_t ReadRaw(const uint8_t* row, uint32_t x) const { return slots_.ReadRaw(*this, row, x); }
  void ReadColour(const uint8_t* row, uint32_t x, ColourRecord& colour) const {
    slots_.ReadColour(*this, row, x, colour);
  }
  void WriteColour(uint8_t* row, uint32_t x, const ColourRecord& colour) { slots_.WriteColour(*this, row, x, colour); }
  void WriteTransparent(uint8_t* row, uint32_t x) { slots_.WriteTransparent(*this, row, x); }
  PixelSlots::ReadRawSlot RawReader() const { return slots_.RawReader(); }

  // The nearest target palette entry (the first of equals); while dithering, its colour
  // becomes the last written colour.
  uint8_t MatchColour(const ColourRecord& colour) {
    // Inline for the pixel writers: colours inside the cube are answered by the grid.
    const NearestColourGrid* grid = matcher_.Grid();
    if (((colour.red | colour.green | colour.blue) & ~0xFF) == 0 && grid != nullptr) {
      const uint32_t entry = grid->NearestEntry(colour.red, colour.green, colour.blue);
      if (ditherer_.Active()) RecordWrittenEntry(entry);
      return static_cast<uint8_t>(entry >> 24);
    }
    return MatchWithoutGrid(colour);
  }

  // ---- Rows ---------------------------------------------------------------------
  // count pixels of a source row into a target row, each matched on its own.
  void ConvertRow(const uint8_t* source, uint8_t* target, uint32_t count) { (this->*convertRow_)(source, target, count); }
  // Cleared error rows for rows of width pixels, scanning left to right first; false
  // (and no rows) without the memory.
  bool AllocDitherRows(uint32_t width);
  void FreeDitherRows() { ditherer_.Free(); }
  bool Dithering() const { return ditherer_.Active(); }
  // One row of width pixels, dithered in the mode set (SetDither) with the errors of
  // the rows before; the scan direction turns after it. A row wider than the error rows
  // is converted plainly.
  void DitherRow(uint32_t width, const uint8_t* source, uint8_t* target) { (this->*ditherRow_)(width, source, target); }
  // Pending diffusion errors of a channel (0 red, 1 green, 2 blue), scaled by 1024; cell
  // k belongs to pixel k - 1. After DitherRow the current row holds what was sent to
  // the row below and the next row what the finished row held.
  std::vector<int32_t> CurrentErrors(int channel) const { return ditherer_.CurrentErrors(channel); }
  std::vector<int32_t> NextErrors(int channel) const { return ditherer_.NextErrors(channel); }

  // The colour the writers last stored, which the diffusion takes the error against.
  const ColourRecord& LastWritten() const { return lastWritten_; }
  void SetLastWritten(const ColourRecord& colour) { lastWritten_ = colour; }
  // The colour of a packed grid entry (red, green, blue in bits 0 to 23) as the last
  // written; its alpha is left as it was.
  void RecordWrittenEntry(uint32_t entry) {
    lastWritten_.red = static_cast<int32_t>(entry & 0xFF);
    lastWritten_.green = static_cast<int32_t>((entry >> 8) & 0xFF);
    lastWritten_.blue = static_cast<int32_t>((entry >> 16) & 0xFF);
  }

  // A row of 4 bytes for each of pixels units, where a decoder makes a row before it is
  // converted; false (and none) without the memory.
  bool AllocRowBuffer(uint32_t pixels);
  uint8_t* RowBuffer() { return rowBuffer_.data(); }

  // The vector code of the row methods.
  SimdLevel Simd() const { return simdLevel_; }

  // ---- Converted frames -------------------------------------------------------
  // Whether rows can be converted to the target at all: palette depths need a palette
  // to match against, and 24 and 32 bits are not produced.
  bool ConvertsToTarget() const;
  // Makes a frame converted under these settings declare what its rows hold: the
  // transparency flag and marker, the target depth (8 for packed depths with
  // transparency, which hold one byte a pixel).
  void FinishFrame(BitmapFrame& frame) const;
  // Converted rows become the source: read back at the target depth, without alpha.
  void AdoptTargetDepth();
  // How the encoder reads the frames' rows: the raw reader and the depths.
  RowLayout EncodingLayout() const;

 private:
  // Indexes the palette at the first match, then answers colours outside the cube.
  uint8_t MatchWithoutGrid(const ColourRecord& colour);
  // Takes the grid of the target palette as it is now.
  void TakeGrid();
  void Changed() { ++generation_; }

  // ---- Row methods (convert/palette_matching.cpp) -------------------------------
  // Installed once per change of the depths, the palette, the grid or the mode
  // (SelectRowMethods), so that no row asks which kind of pixels it holds; the grid
  // methods are chosen once, for the processor, when the mapper is made.
  using ConvertRowMethod = void (ColourMapper::*)(const uint8_t* source, uint8_t* target, uint32_t count);
  using DitherRowMethod = void (ColourMapper::*)(uint32_t width, const uint8_t* source, uint8_t* target);
  using ReadRowMethod = void (ColourMapper::*)(uint32_t width, const uint8_t* source);
  using DiffuseRowMethod = void (ColourMapper::*)(uint32_t width, uint8_t* target);
  void InstallGridMethods(SimdLevel level);
  void SelectRowMethods();
  // ConvertRow's methods.
  void ConvertRgbOverGrid(const uint8_t* source, uint8_t* target, uint32_t count);
  void ConvertTakingGrid(const uint8_t* source, uint8_t* target, uint32_t count);
  template <bool Keyed, bool IndexBytes>
  void ConvertPixels(const uint8_t* source, uint8_t* target, uint32_t count);
  // DitherRow's methods: in two passes over the Ditherer's rows (the diffusions and the
  // ordered dither), or the nearest colour of each pixel (ConvertRow).
  void DitherInPasses(uint32_t width, const uint8_t* source, uint8_t* target);
  void DitherNearest(uint32_t width, const uint8_t* source, uint8_t* target);
  // The two passes: the row's colours read and packed, then dithered and matched in the
  // mode set (diffuseRow_; the grid taken first when it is pending).
  void ReadRgbBytes(uint32_t width, const uint8_t* source);
  template <bool Keyed>
  void ReadThroughReader(uint32_t width, const uint8_t* source);
  void DiffuseOverGrid(uint32_t width, uint8_t* target);
  void DiffuseTakingGrid(uint32_t width, uint8_t* target);
  void DiffuseThroughWriter(uint32_t width, uint8_t* target);
  void KeepRunsOverGrid(uint32_t width, uint8_t* target);
  void KeepRunsThroughWriter(uint32_t width, uint8_t* target);
  void OrderedOverGrid(uint32_t width, uint8_t* target);
  void OrderedThroughWriter(uint32_t width, uint8_t* target);
  // Whether the mode set is the run-keeping diffusion, which needs the wide error rows.
  bool KeepsRuns() const;
  SimdLevel simdLevel_ = SimdLevel::Plain;
  MatchRgbRowMethod matchRgbRow_ = nullptr;
  DitherGridRowMethod ditherGridRow_ = nullptr;
  ConvertRowMethod convertRow_ = nullptr;
  DitherRowMethod ditherRow_ = nullptr;
  ReadRowMethod readRow_ = nullptr;
  DiffuseRowMethod diffuseRow_ = nullptr;

  // The pixel readers and writers installed for the depths.
  PixelSlots slots_;
  ColourRecord lastWritten_;
  // The error rows and the scan direction of the dithering, the mode and what it needs.
  Ditherer ditherer_;
  DitherChoice dither_;
  RunKeeping keeping_;
  OrderedDither ordered_;
  // The target palette, its grid and the transparency key.
  ColourMatcher matcher_;
  std::array<uint8_t, 256 * 3> sourcePalette_{};  // cleared: unset entries read as black
  std::vector<uint8_t> rowBuffer_;
  int32_t targetDepth_ = 8;
  int32_t currentDepth_ = 8;
  int32_t sourcePaletteCount_ = 0;
  uint32_t sourceRowBytes_ = 0;
  uint32_t targetRowBytes_ = 0;
  uint32_t mode_ = 0;
  uint32_t generation_ = 0;
  bool sourceAlpha_ = false;
};

}  // namespace zad
