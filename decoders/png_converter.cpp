#include "decoders/png_converter.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "decoders/png_decoder.h"

namespace zad {

namespace {

// Copies one decoded row of width pixels into frameRowBytes bytes of frame layout.
using RowCopier = void (*)(const uint8_t* decoded, uint8_t* row, uint32_t width, uint32_t frameRowBytes);

// Stores a raw pixel value (as ReadRaw delivers it) at pixel x of a frame row that
// starts zero-filled.
using PixelPlacer = void (*)(uint8_t* row, uint32_t x, uint32_t value);

// Packed and 8-bit samples are already in frame layout.
void CopyUnchanged(const uint8_t* decoded, uint8_t* row, uint32_t /*width*/, uint32_t frameRowBytes) {
  std::memcpy(row, decoded, frameRowBytes);
}

// 16-bit samples, high byte first: each frame byte is a sample's high byte.
void CopyHighBytes(const uint8_t* decoded, uint8_t* row, uint32_t /*width*/, uint32_t frameRowBytes) {
  for (uint32_t i = 0; i < frameRowBytes; ++i) row[i] = decoded[2 * i];
}

// RGBA becomes blue, green, red, alpha: the byte order of a little-endian
// alpha-red-green-blue word, which the 24-bit-with-alpha reader expects.
void CopyRgba8(const uint8_t* decoded, uint8_t* row, uint32_t width, uint32_t /*frameRowBytes*/) {
  for (uint32_t x = 0; x < width; ++x, decoded += 4, row += 4) {
    row[0] = decoded[2];
    row[1] = decoded[1];
    row[2] = decoded[0];
    row[3] = decoded[3];
  }
}

void CopyRgba16(const uint8_t* decoded, uint8_t* row, uint32_t width, uint32_t /*frameRowBytes*/) {
  for (uint32_t x = 0; x < width; ++x, decoded += 8, row += 4) {
    row[0] = decoded[4];
    row[1] = decoded[2];
    row[2] = decoded[0];
    row[3] = decoded[6];
  }
}

void Place1(uint8_t* row, uint32_t x, uint32_t value) {
  row[x / 8] |= static_cast<uint8_t>(value << (7 - x % 8));
}

void Place2(uint8_t* row, uint32_t x, uint32_t value) {
  row[x / 4] |= static_cast<uint8_t>(value << (6 - 2 * (x % 4)));
}

void Place4(uint8_t* row, uint32_t x, uint32_t value) {
  row[x / 2] |= static_cast<uint8_t>(x % 2 == 0 ? value << 4 : value);
}

void Place8(uint8_t* row, uint32_t x, uint32_t value) { row[x] = static_cast<uint8_t>(value); }

void Place8Alpha(uint8_t* row, uint32_t x, uint32_t value) {
  row[2 * x] = static_cast<uint8_t>(value);
  row[2 * x + 1] = static_cast<uint8_t>(value >> 24);
}

void Place24(uint8_t* row, uint32_t x, uint32_t value) {
  row[3 * x] = static_cast<uint8_t>(value >> 16);
  row[3 * x + 1] = static_cast<uint8_t>(value >> 8);
  row[3 * x + 2] = static_cast<uint8_t>(value);
}

void Place24Alpha(uint8_t* row, uint32_t x, uint32_t value) {
  row[4 * x] = static_cast<uint8_t>(value);
  row[4 * x + 1] = static_cast<uint8_t>(value >> 8);
  row[4 * x + 2] = static_cast<uint8_t>(value >> 16);
  row[4 * x + 3] = static_cast<uint8_t>(value >> 24);
}

RowCopier CopierFor(const PngHeader& header) {
  if (header.colourType == PngRgba) return header.bitDepth == 16 ? CopyRgba16 : CopyRgba8;
  return header.bitDepth == 16 ? CopyHighBytes : CopyUnchanged;
}

PixelPlacer PlacerFor(int32_t depth, bool alpha) {
  switch (depth) {
    case 1: return Place1;
    case 2: return Place2;
    case 4: return Place4;
    case 8: return alpha ? Place8Alpha : Place8;
    default: return alpha ? Place24Alpha : Place24;
  }
}

// One Adam7 pass: where its pixels lie in the image.
struct InterlacePass {
  uint32_t firstColumn;
  uint32_t columnStep;
  uint32_t firstRow;
  uint32_t rowStep;
};

constexpr InterlacePass Adam7Passes[7] = {
    {0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4}, {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2},
};

// Pixels (or rows) of a pass along one axis: 0 when its first lies outside the image.
uint32_t PassExtent(uint32_t size, uint32_t first, uint32_t step) {
  return size > first ? (size - first + step - 1) / step : 0;
}

// A frame byte of a grey level, for 1-, 2-, 4- and 8-bit samples: the ramp step
// spreads the sample range evenly over 0 to 255.
uint8_t GreyRampStep(int bitDepth) {
  switch (bitDepth) {
    case 1: return 0xFF;
    case 2: return 0x55;
    case 4: return 0x11;
    default: return 0x01;
  }
}

// The frame byte of a tRNS sample: the high byte of a 16-bit sample, an 8-bit sample
// as it is, a packed grey level as its ramp entry. False when no pixel of the image can
// have the sample (a value beyond the bit depth), so that it marks nothing.
bool ReduceSample(uint16_t sample, int bitDepth, bool grey, uint8_t& reduced) {
  if (bitDepth == 16) {
    reduced = static_cast<uint8_t>(sample >> 8);
    return true;
  }
  if (sample >= (1u << bitDepth)) return false;
  reduced = static_cast<uint8_t>(grey ? sample * GreyRampStep(bitDepth) : sample);
  return true;
}

// Sample x of a decoded palette row of bitDepth bits, first pixel in the most
// significant bits.
uint8_t PaletteSample(const uint8_t* decoded, uint32_t x, int bitDepth) {
  if (bitDepth == 8) return decoded[x];
  const uint32_t perByte = 8u / static_cast<uint32_t>(bitDepth);
  const uint32_t shift = 8u - static_cast<uint32_t>(bitDepth) * (x % perByte + 1);
  return static_cast<uint8_t>((decoded[x / perByte] >> shift) & ((1u << bitDepth) - 1));
}

// Palette entries whose tRNS alpha is below this are transparent, as pixels of an image
// with an alpha channel are.
constexpr uint8_t OpaqueAlpha = 128;

// The samples of a pixel of a colour type (0 for a type PNG does not have).
int32_t SamplesOf(uint8_t colourType) {
  switch (colourType) {
    case PngGrey: case PngPalette: return 1;
    case PngGreyAlpha: return 2;
    case PngRgb: return 3;
    case PngRgba: return 4;
    default: return 0;
  }
}

// How far ReadInfo looks for the IHDR chunk. In a PNG file it is at byte 8; anything
// that has none in its first bytes is no PNG image that the decoder could read.
constexpr uint32_t PngHeaderScanLimit = 4096;

}  // namespace

struct PngConverter::FrameLayout {
  RowCopier copy;
  PixelPlacer place;
  uint32_t rowBytes;
  // Palette rows stored as index and alpha pairs, the alpha from the tRNS entries.
  bool indexWithAlpha;

  void Copy(const PngHeader& header, const uint8_t* decoded, uint8_t* row) const {
    if (!indexWithAlpha) {
      copy(decoded, row, header.width, rowBytes);
      return;
    }
    for (uint32_t x = 0; x < header.width; ++x) {
      const uint8_t index = PaletteSample(decoded, x, header.bitDepth);
      row[2 * x] = index;
      row[2 * x + 1] = index < header.transparentAlphaCount ? header.transparentAlpha[index] : 0xFF;
    }
  }
};

void PngConverter::StateDeleter::operator()(PngReadState* state) const { FreePngState(state); }

PngConverter::PngConverter(int32_t notifyId) : ImageConverter(notifyId) {}

PngConverter::~PngConverter() = default;

bool PngConverter::ReadInfo(ImageFile& file, ImageInfo* info) {
  if (info == nullptr) return false;
  // The scan steps 8 bytes at a time without following chunk lengths: in a PNG file
  // the signature passes as the first length and type, and IHDR comes right after. It
  // gives up after PngHeaderScanLimit bytes, so that a large file of anything else
  // costs no more than a small one.
  bool found = false;
  for (uint32_t scanned = 0; scanned < PngHeaderScanLimit; scanned += 8) {
    uint8_t field[8] = {};
    if (file.Read(field, 4) != 4) break;
    file.Read(field + 4, 4);
    if (std::memcmp(field + 4, "IHDR", 4) != 0) continue;
    const uint32_t length = (uint32_t{field[0]} << 24) | (uint32_t{field[1]} << 16) |
                            (uint32_t{field[2]} << 8) | field[3];
    uint8_t body[13];
    if (length == 13 && file.Read(body, sizeof body) == sizeof body) {
      auto bigEndian = [&body](int at) {
        return (uint32_t{body[at]} << 24) | (uint32_t{body[at + 1]} << 16) | (uint32_t{body[at + 2]} << 8) |
               body[at + 3];
      };
      info->width = static_cast<int32_t>(bigEndian(0));
      info->height = static_cast<int32_t>(bigEndian(4));
      info->bitsPerPixel = body[8];
      info->samplesPerPixel = SamplesOf(body[9]);
      found = true;
    }
    break;
  }
  file.Seek(0, SeekStart);
  return found;
}

bool PngConverter::ReadImage(ImageFile& file, int32_t /*length*/) {
  state_.reset();
  warnings_.clear();
  SetInputFile(&file);
  if (!CheckPngSignature(file)) return false;
  state_.reset(CreatePngState(file));
  if (!state_) return false;

  // Large (about 1 KiB) and only needed during the header read.
  std::unique_ptr<PngHeader> header(new (std::nothrow) PngHeader);
  if (!header || !ReadPngHeaderChunks(*state_, *header)) return false;
  // libpng already refuses larger images; the frame's 16-bit fields depend on it.
  if (header->width > MaxFrameDimension || header->height > MaxFrameDimension) return false;
  if (!AcceptImageSize(header->width, header->height)) return false;

  SetUpColours(*header);
  if (header->colourType == PngPalette) CopyPalette(*header);
  if (header->hasTransparency) HandOverTransparency(*header);
  AddStatusAndNotify(StatusHeaderRead);

  if (!AssembleFrame(*header)) return false;
  CountFrame();
  AddStatusAndNotify(StatusImageRead | StatusImageComplete);
  return true;
}

void PngConverter::SetUpColours(const PngHeader& header) {
  // Entries the image does not define read as black, whatever an earlier image on this
  // converter left there.
  uint8_t* palette = MutableSourcePalette();
  std::memset(palette, 0, 256 * 3);

  const bool grey = header.colourType == PngGrey || header.colourType == PngGreyAlpha;
  if (grey) {
    const int sampleBits = header.bitDepth == 16 ? 8 : header.bitDepth;
    const uint32_t levels = 1u << sampleBits;
    const uint8_t step = GreyRampStep(sampleBits);
    for (uint32_t i = 0; i < levels; ++i) std::memset(palette + 3 * i, static_cast<int>(i * step), 3);
  }

  const bool alpha = header.colourType == PngGreyAlpha || header.colourType == PngRgba;
  SetSourceAlpha(alpha);
  switch (header.colourType) {
    case PngGrey:
    case PngPalette: SetSourceDepth(header.bitDepth == 16 ? 8 : header.bitDepth); break;
    case PngGreyAlpha: SetSourceDepth(8); break;
    default: SetSourceDepth(24); break;  // RGB, RGBA
  }
}

void PngConverter::CopyPalette(const PngHeader& header) {
  std::memcpy(MutableSourcePalette(), header.palette, 3 * static_cast<size_t>(header.paletteCount));
  SetSourcePaletteCount(header.paletteCount);
}

void PngConverter::HandOverTransparency(const PngHeader& header) {
  switch (header.colourType) {
    case PngPalette: {
      // A single fully transparent entry is the transparent index. When several entries
      // are transparent, or one only partly, each pixel keeps its entry's alpha beside
      // its index, so that every entry below alpha 128 is transparent.
      int transparent = 0;
      int first = 0;
      for (int i = header.transparentAlphaCount - 1; i >= 0; --i) {
        if (header.transparentAlpha[i] < OpaqueAlpha) {
          ++transparent;
          first = i;
        }
      }
      if (transparent == 1 && header.transparentAlpha[first] == 0) {
        SetTransparentIndex(static_cast<uint8_t>(first));
      } else if (transparent > 0) {
        SetSourceAlpha(true);
        SetSourceDepth(8);
      }
      break;
    }
    case PngGrey: {
      uint8_t grey = 0;
      if (ReduceSample(header.transparentGrey, header.bitDepth, true, grey)) SetTransparentColour(grey, grey, grey, 0);
      break;
    }
    case PngRgb: {
      uint8_t red = 0, green = 0, blue = 0;
      if (ReduceSample(header.transparentRed, header.bitDepth, false, red) &&
          ReduceSample(header.transparentGreen, header.bitDepth, false, green) &&
          ReduceSample(header.transparentBlue, header.bitDepth, false, blue)) {
        SetTransparentColour(red, green, blue, 0);
      }
      break;
    }
    default: break;  // libpng accepts no tRNS for images with an alpha channel
  }
}

bool PngConverter::AssembleFrame(const PngHeader& header) {
  const FrameLayout layout{CopierFor(header), PlacerFor(CurrentDepth(), SourceAlpha()),
                           BytesPerRow(header.width, SourceAlpha(), CurrentDepth()),
                           header.colourType == PngPalette && SourceAlpha()};
  SetSourceRowBytes(layout.rowBytes);

  uint32_t frameSize = 0;
  std::vector<uint8_t> decoded;
  bool buffers = AllocRowBuffer(layout.rowBytes) && FrameDataSize(header.height, layout.rowBytes, frameSize);
  if (buffers) {
    try {
      decoded.resize(header.rowBytes);
    } catch (const std::bad_alloc&) {
      buffers = false;
    }
  }
  const bool grey = header.colourType == PngGrey || header.colourType == PngGreyAlpha;
  const uint8_t flags = grey ? FrameGrey : 0;
  const auto width = static_cast<uint16_t>(header.width);
  const auto height = static_cast<uint16_t>(header.height);
  // Rows of a non-interlaced image are final one by one, from the top: the row sink
  // may take each as it is made, even keep them aside.
  BitmapFrame* frame = nullptr;
  if (buffers) frame = header.interlaced ? CreateFrame(frameSize) : BeginRowsFrame(width, height, flags, frameSize);
  if (frame == nullptr) {
    FailWithMessage(MessageOutOfMemory);
    return false;
  }
  if (!header.interlaced) return ReadRows(header, layout, decoded.data());
  frame->flags = flags;
  frame->width = width;
  frame->height = height;
  return ReadPasses(header, layout, frame->data.get(), decoded.data());
}

bool PngConverter::ReadRows(const PngHeader& header, const FrameLayout& layout, uint8_t* decoded) {
  RowSink& sink = FrameRows();
  for (uint32_t y = 0; y < header.height; ++y) {
    const bool read = ReadPngRow(*state_, decoded);
    if (!read && !KeepRowsBefore(header, y)) {
      sink.End(RowSink::Ending::Cut);
      return false;
    }
    // The last row is delivered even when the stream fails after it; the rows the
    // stream does not reach are zero (rows kept aside have no zero fill of their own).
    uint8_t* row = FrameRowSpace(y);
    if (read || PngRowsComplete(*state_)) {
      layout.Copy(header, decoded, row);
    } else {
      std::memset(row, 0, layout.rowBytes);
    }
    if (!read) {
      for (uint32_t rest = y + 1; rest < header.height; ++rest) {
        sink.Rows(rest);
        std::memset(FrameRowSpace(rest), 0, layout.rowBytes);
      }
      break;
    }
    sink.Rows(y + 1);
  }
  sink.Rows(header.height);
  sink.End(RowSink::Ending::Complete);
  return true;
}

bool PngConverter::KeepRowsBefore(const PngHeader& header, uint32_t y) {
  const std::string reported = PngErrorText(*state_);
  if (PngRowsComplete(*state_)) {
    warnings_.push_back(DamagedDataWarning(header.height, header.height, reported));
    return true;
  }
  if (y == 0) return false;  // not a single row: no image
  const MissingRows fill = SourceAlpha() ? MissingRows::Transparent
                           : header.colourType == PngPalette ? MissingRows::FirstColour
                                                              : MissingRows::Black;
  warnings_.push_back(PngFileEnded(*state_) ? DataEndsEarlyWarning(y, header.height - 1, fill)
                                             : UndecodableDataWarning(y, header.height - 1, fill, reported));
  return true;
}

bool PngConverter::ReadPasses(const PngHeader& header, const FrameLayout& layout, uint8_t* frameData,
                              uint8_t* decoded) {
  uint8_t* passRow = RowBuffer();
  for (const InterlacePass& pass : Adam7Passes) {
    // libpng stores no rows for a pass without pixels.
    if (PassExtent(header.width, pass.firstColumn, pass.columnStep) == 0 ||
        PassExtent(header.height, pass.firstRow, pass.rowStep) == 0) {
      continue;
    }
    for (uint32_t y = pass.firstRow; y < header.height; y += pass.rowStep) {
      if (!ReadPngRow(*state_, decoded)) {
        // Only a failure after the last pass's last row keeps the image: a pass cut short
        // would leave a lattice of holes in every row.
        if (!PngRowsComplete(*state_)) return false;
        warnings_.push_back(DamagedDataWarning(header.height, header.height, PngErrorText(*state_)));
      }
      layout.Copy(header, decoded, passRow);
      uint8_t* frameRow = frameData + static_cast<size_t>(y) * layout.rowBytes;
      uint32_t j = 0;
      for (uint32_t x = pass.firstColumn; x < header.width; x += pass.columnStep, ++j) {
        layout.place(frameRow, x, ReadRaw(passRow, j));
      }
    }
  }
  return true;
}

}  // namespace zad
