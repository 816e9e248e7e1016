// FrameEncoder: the run-length encoding of a frame list's frames (the packet format of
// convert/run_length_encoding.h), whole frame by whole frame, or row by row while the
// rows are converted, and the rows it replaced, kept for a reader still copying them.
// It reads pixels only through what it is handed (RowLayout) and owns everything it
// writes.
#pragma once

#include <cstdint>
#include <vector>

#include "convert/bitmap_frame.h"
#include "convert/frame_list.h"
#include "convert/simd/simd_level.h"

namespace zad {

class ColourMapper;
struct ByteRowEncoding;

// How the rows to be encoded are laid out and read: the colour mapper's ReadRaw slot,
// the depths and whether ReadRaw answers a row's bytes as they are (8 bits without
// alpha). ColourMapper::EncodingLayout gives it.
struct RowLayout {
  using ReadRaw = uint32_t (*)(const ColourMapper& mapper, const uint8_t* row, uint32_t x);
  const ColourMapper* mapper = nullptr;
  ReadRaw readRaw = nullptr;
  int32_t currentDepth = 8;
  int32_t targetDepth = 8;
  bool sourceAlpha = false;
  bool plainBytes = false;
};

class FrameEncoder {
 public:
  // The byte rows are encoded with the vector code of level.
  explicit FrameEncoder(SimdLevel level);

  // Encodes (or, with output null, measures) one row of count pixels.
  uint32_t EncodeRow(uint8_t* output, const uint8_t* row, uint32_t count, const RowLayout& layout) const;
  // Encodes every counted frame that still holds its rows, each walked twice (measured,
  // then encoded into one allocation of exactly its size), or adopts the encoding made
  // row by row; force 0 keeps a frame whose encoding would not be smaller. True when a
  // frame was encoded.
  bool EncodeFrames(FrameList& frames, int force, const RowLayout& layout);

  // ---- Row by row ---------------------------------------------------------------
  // Begins encoding frame's rows of rowBytes bytes, one byte per pixel, as they come
  // (EncodeConvertedRow); does nothing (so that EncodeFrames walks the frame) for rows
  // of another layout, a target depth without byte packets, or without the memory.
  void BeginRows(const BitmapFrame& frame, uint32_t rowBytes, int32_t targetDepth);
  // Row y of that frame, which must follow the last one encoded; out of order, the row
  // encoding is dropped.
  void EncodeConvertedRow(const uint8_t* row, uint32_t y);
  // The frame being encoded row by row, or null; and how many of its rows are done.
  const BitmapFrame* RowsFrame() const { return rowEncoding_.frame; }
  uint32_t RowsEncoded() const { return rowEncoding_.rows; }
  void DropRows() { rowEncoding_ = RowEncoding(); }

  // ---- The replaced rows ----------------------------------------------------------
  // With on, the rows that an encoding replaces are kept until Reset.
  void KeepReplacedRows(bool on) { keepReplacedRows_ = on; }
  // Drops the row encoding and the kept rows (with giveBack, their memory too).
  void Reset(bool giveBack);

 private:
  // The encoding of a frame's rows made while they were converted.
  struct RowEncoding {
    const BitmapFrame* frame = nullptr;
    FrameData data;  // reserved for the largest encoding, shrunk when adopted
    uint64_t capacity = 0;
    uint32_t rows = 0;
    uint64_t size = 0;
    std::vector<uint8_t> lastRows;  // room for a row that may not fit what is left
  };
  // Makes the row encoding entry's encoded data when it covers the whole frame as
  // EncodeFrames would encode it; false otherwise (it is then dropped).
  bool AdoptRowEncoding(FrameEntry& entry, int force, const RowLayout& layout);
  // Gives the frame its encoded data, keeping the rows when asked to.
  void ReplaceWithEncoding(BitmapFrame& frame, FrameData encoded);

  const ByteRowEncoding* byteRows_;  // the byte-row encoding for the level
  RowEncoding rowEncoding_;
  std::vector<FrameData> replacedRows_;
  bool keepReplacedRows_ = false;
};

}  // namespace zad
