#include "decoders/bmp_converter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "decoders/bmp_rows.h"
#include "decoders/bmp_run_length.h"

namespace zad {

namespace {

// The source palette's room; a larger colour table keeps its first entries only.
constexpr uint32_t SourcePaletteEntries = 256;
// Bytes of a colour-table entry: blue, green, red (and a reserved byte but in OS/2 files).
constexpr uint32_t CoreEntryBytes = 3;
constexpr uint32_t InfoEntryBytes = 4;

// Seeks to an offset from the start of the file, also one beyond what one seek reaches;
// false when the file cannot be placed there.
bool SeekFromStart(ImageFile& file, uint64_t offset) {
  constexpr uint64_t step = INT32_MAX;
  if (!file.Seek(static_cast<int32_t>(std::min(offset, step)), SeekStart)) return false;
  for (offset -= std::min(offset, step); offset != 0; offset -= std::min(offset, step)) {
    if (!file.Seek(static_cast<int32_t>(std::min(offset, step)), SeekCurrent)) return false;
  }
  return true;
}

bool IsRunLength(BmpPixels pixels) { return pixels == BmpPixels::RunLength8 || pixels == BmpPixels::RunLength4; }

}  // namespace

BmpConverter::BmpConverter(int32_t notifyId) : ImageConverter(notifyId) {}

// Width, height and the bit count as the file states them, whether or not the image
// read accepts them; the headers are judged as the image read judges them, so that a
// refusal of the size can say why.
bool BmpConverter::ReadInfo(ImageFile& file, ImageInfo* info) {
  if (info == nullptr) return false;
  problem_ = ReadBmpHeaders(file, headers_);
  if (problem_ == BmpProblem::None) problem_ = BmpSizeProblem(headers_);
  file.Seek(0, SeekStart);
  if (!headers_.dimensionsRead) return false;
  info->width = headers_.header.biWidth;
  info->height = headers_.header.biHeight;
  info->bitsPerPixel = headers_.header.biBitCount;
  return true;
}

Refusal BmpConverter::LastRefusal() const {
  Refusal refusal = ImageConverter::LastRefusal();
  refusal.found = BmpProblemReason(problem_, headers_);
  return refusal;
}

ReadWarnings BmpConverter::LastWarnings() const {
  ReadWarnings warnings;
  if (missingRows_) {
    const MissingRows fill = CurrentDepth() <= 8 ? MissingRows::FirstColour : MissingRows::Black;
    warnings.push_back(DataEndsEarlyWarning(firstMissing_, lastMissing_, fill));
  }
  if (droppedAlpha_) warnings.push_back(UnusedAlphaWarning());
  return warnings;
}

void BmpConverter::NoteMissingRow(uint32_t row) {
  firstMissing_ = missingRows_ ? std::min(firstMissing_, row) : row;
  lastMissing_ = missingRows_ ? std::max(lastMissing_, row) : row;
  missingRows_ = true;
}

bool BmpConverter::ReadImage(ImageFile& file, int32_t /*length*/) {
  missingRows_ = false;
  droppedAlpha_ = false;
  SetInputFile(&file);
  if (!ReadHeaders(file)) return false;
  if (!AcceptImageSize(static_cast<uint32_t>(headers_.header.biWidth), BmpRowCount(headers_.header))) {
    problem_ = BmpProblem::TooManyPixels;  // the reason is stored as well
    return false;
  }
  AddStatusAndNotify(StatusHeaderRead);
  ReadColourTable(file);
  AddStatusAndNotify(StatusColourTableRead);
  if (!ReadPixels(file)) return false;
  CountFrame();
  AddStatusAndNotify(StatusImageRead | StatusImageComplete);
  return true;
}

ColourRecord BmpConverter::FirstPixelColour() const {
  ColourRecord colour;
  const BitmapFrame* frame = GetFrame(0);
  if (frame != nullptr) ReadColour(frame->data.get(), 0, colour);
  return colour;
}

// Reads both headers from where the file stands, refuses what cannot be decoded, and
// chooses the source depth.
bool BmpConverter::ReadHeaders(ImageFile& file) {
  problem_ = ReadBmpHeaders(file, headers_);
  if (problem_ != BmpProblem::None) return false;
  BmpHeader& header = headers_.header;
  const int32_t depth = BmpSourceDepth(headers_.pixels, header.biBitCount);
  if (headers_.pixels == BmpPixels::Rgb555) header.biBitCount = 15;
  SetSourceDepth(depth);
  SetSourceRowBytes(BytesPerRow(static_cast<uint32_t>(header.biWidth), false, depth));
  return true;
}

// Copies the colour table into the source palette as red, green, blue. Entries that
// the file does not supply, and every entry beyond the table, are black.
void BmpConverter::ReadColourTable(ImageFile& file) {
  const BmpHeader& header = headers_.header;
  uint32_t entries = header.biClrUsed;
  if (entries == 0 && header.biBitCount <= 8) entries = 1u << header.biBitCount;
  const uint32_t kept = std::min(entries, SourcePaletteEntries);
  SetSourcePaletteCount(static_cast<int32_t>(kept));
  if (kept == 0) return;

  // The table follows the headers directly: after a 40-byte header with bit fields the
  // masks are read as its first entries, which only tables of colour pixels, never
  // used, can meet.
  const uint32_t entryBytes = header.biSize == BmpCoreHeader ? CoreEntryBytes : InfoEntryBytes;
  uint8_t table[SourcePaletteEntries * InfoEntryBytes] = {};
  file.Seek(static_cast<int32_t>(BmpFileHeaderBytes + header.biSize), SeekStart);
  file.Read(table, kept * entryBytes);

  uint8_t* palette = MutableSourcePalette();
  std::memset(palette, 0, SourcePaletteEntries * 3);
  for (uint32_t i = 0; i < kept; ++i) {
    const uint8_t* entry = table + i * entryBytes;
    palette[3 * i] = entry[2];
    palette[3 * i + 1] = entry[1];
    palette[3 * i + 2] = entry[0];
  }
}

// Reads the pixels into a new frame, top row first. Uncompressed rows are read in that
// order, each from its place in the file, so that every row is final as soon as it is
// read and may be dithered while later ones are still read. Rows, and run-length
// encoded pixels, that the file does not supply keep the frame's zero fill.
bool BmpConverter::ReadPixels(ImageFile& file) {
  const BmpHeader& header = headers_.header;
  const uint32_t width = static_cast<uint32_t>(header.biWidth);
  const uint32_t height = BmpRowCount(header);
  const uint32_t rowBytes = SourceRowBytes();
  uint32_t size = 0;
  BmpRowReader rows;
  if (!FrameDataSize(height, rowBytes, size) || !rows.Choose(headers_, rowBytes)) return false;
  // Uncompressed rows are final one by one, from the top: the row sink may take each as
  // it is read, even keep them aside.
  const bool runLength = IsRunLength(headers_.pixels);
  const auto frameWidth = static_cast<uint16_t>(width);
  const auto frameHeight = static_cast<uint16_t>(height);
  BitmapFrame* frame = runLength ? CreateFrame(size) : BeginRowsFrame(frameWidth, frameHeight, 0, size);
  if (frame == nullptr) {
    FailWithMessage(MessageOutOfMemory);
    return false;
  }
  if (runLength) {
    frame->width = frameWidth;
    frame->height = frameHeight;
    // Run-length encoded rows are stored bottom row first: those the codes did not
    // finish are the top ones.
    RunLengthEnd end{true, 0};
    if (SeekFromStart(file, header.bfOffBits)) {
      end = DecodeBmpRunLength(file, {frame->data.get(), width, height, rowBytes, CurrentDepth()});
    }
    if (end.cut && end.finishedRows < height) {
      NoteMissingRow(0);
      NoteMissingRow(height - 1 - end.finishedRows);
    }
    return true;
  }
  const bool topDown = header.biHeight < 0;
  RowSink& sink = FrameRows();
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t fileRow = topDown ? y : height - 1 - y;
    uint8_t* row = FrameRowSpace(y);
    // A row the file cannot be placed at is black, as the rows a short file lacks.
    const bool placed = SeekFromStart(file, header.bfOffBits + uint64_t{fileRow} * rows.FileRowStride());
    if (!placed) std::memset(row, 0, rowBytes);
    if (!placed || !rows.ReadRow(file, row)) {
      NoteMissingRow(y);
    }
    sink.Rows(y + 1);
  }
  sink.End(RowSink::Ending::Complete);
  droppedAlpha_ = rows.DroppedAlpha();
  return true;
}

}  // namespace zad
