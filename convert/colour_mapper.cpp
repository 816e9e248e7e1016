#include "convert/colour_mapper.h"

#include <cstdint>
#include <new>

#include "convert/frame_encoder.h"

namespace zad {
namespace {

// Target depth implied by a palette's colour count; every other count means 8 bits.
int32_t DepthForCount(int32_t count) {
  switch (count) {
    case 2: return 1;
    case 4: return 2;
    case 16: return 4;
    case 650: return 16;
    case 1600: return 24;
    case 3200: return 32;
    default: return 8;
  }
}

// The marker that the target writers store for a transparent pixel, as a pixel value.
uint32_t TransparentMarker(int32_t targetDepth, bool palette, const ColourRecord& key) {
  if (targetDepth < 8 || (targetDepth == 8 && palette)) return 0xFF;
  if (targetDepth == 8) {
    // The 3-3-2 packing of the key, as the 8-bit writer without a palette stores it.
    return static_cast<uint32_t>((key.red & 0xE0) | ((key.green >> 3) & 0x1C) | ((key.blue >> 6) & 0x03));
  }
  return 1;  // red 0, green 0, blue 1
}

}  // namespace

ColourMapper::ColourMapper(SimdLevel level) {
  InstallGridMethods(level);
  SelectRowMethods();
}

// ---- The source ---------------------------------------------------------------

uint32_t ColourMapper::BytesPerRow(uint32_t width, bool alpha, int32_t depth) {
  switch (depth) {
    case 1: return (width + 7) / 8;
    case 2: return (width + 3) / 4;
    case 4: return (width + 1) / 2;
    case 8: return alpha ? 2 * width : width;
    case 15:
    case 16: return 2 * width;
    case 24: return alpha ? 4 * width : 3 * width;
    case 32: return 4 * width;
    default: return width;
  }
}

void ColourMapper::SetSourceDepth(int32_t depth) {
  currentDepth_ = depth;
  if (sourceAlpha_) mode_ |= AlphaKey;
  slots_.SelectReaders(depth, sourceAlpha_);
  SelectRowMethods();
  Changed();
}

void ColourMapper::SetSourceAlpha(bool alpha) {
  sourceAlpha_ = alpha;
  Changed();
}

uint8_t* ColourMapper::MutableSourcePalette() {
  Changed();
  return sourcePalette_.data();
}

void ColourMapper::SetSourcePaletteCount(int32_t count) {
  sourcePaletteCount_ = count;
  Changed();
}

// ---- The target ---------------------------------------------------------------

void ColourMapper::SetTargetDepth(int32_t depth) {
  targetDepth_ = depth;
  slots_.SelectWriters(depth, (mode_ & TransparencyBits) != 0, TargetPalette() != nullptr);
  SelectRowMethods();
  Changed();
}

uint32_t ColourMapper::TargetRowBytes(uint32_t width) {
  uint32_t bytes = width;
  if (targetDepth_ < 8 && (mode_ & TransparencyBits) != 0) {
    bytes = width;  // one byte per pixel, room for the marker
  } else {
    switch (targetDepth_) {
      case 1: bytes = (width + 7) / 8; break;
      case 2: bytes = (width + 3) / 4; break;
      case 4: bytes = (width + 1) / 2; break;
      case 16: bytes = 2 * width; break;
      case 24: bytes = 3 * width; break;
      case 32: bytes = 4 * width; break;
      default: bytes = width; break;
    }
  }
  targetRowBytes_ = bytes;
  return bytes;
}

void ColourMapper::SetPalette(const uint8_t* palette, int32_t count) {
  matcher_.SetPalette(palette, count);
  SetTargetDepth(DepthForCount(count));
}

// ---- The mode word and the key ------------------------------------------------

void ColourMapper::SetMode(uint32_t mode) {
  mode_ = mode;
  SelectRowMethods();
  Changed();
}

void ColourMapper::SetTransparentColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  matcher_.SetKeyColour(red, green, blue, alpha);
  mode_ = (mode_ & ~static_cast<uint32_t>(IndexKey)) | ColourKey;
  // Packed rows cannot hold the marker: switch to one byte per pixel.
  if (targetDepth_ < 8) SetTargetDepth(targetDepth_);
  SelectRowMethods();
  Changed();
}

void ColourMapper::SetTransparentIndex(uint8_t index) {
  matcher_.SetKeyIndex(index);
  mode_ = (mode_ & ~static_cast<uint32_t>(ColourKey)) | IndexKey;
  if (targetDepth_ < 8) SetTargetDepth(targetDepth_);
  SelectRowMethods();
  Changed();
}

// ---- The dithering ------------------------------------------------------------

bool ColourMapper::SetDither(const DitherChoice& choice) {
  if (choice.strength < 0 || choice.strength > FullDitherStrength) return false;
  switch (choice.mode) {
    case DitherMode::Default:
    case DitherMode::Fs:
    case DitherMode::None: break;
    case DitherMode::Ordered:
      if (choice.strength > 0 && !ordered_.SetStrength(choice.strength)) return false;
      break;
    default: return false;  // Auto, or no mode at all
  }
  dither_ = choice;
  if (KeepsRuns()) keeping_ = RunKeeping::ForStrength(choice.strength);
  SelectRowMethods();
  Changed();
  return true;
}

bool ColourMapper::KeepsRuns() const {
  return dither_.mode == DitherMode::Fs && dither_.strength > 0 && dither_.strength < FullDitherStrength;
}

// ---- Rows -----------------------------------------------------------------------

bool ColourMapper::AllocDitherRows(uint32_t width) {
  if (!ditherer_.Allocate(width, KeepsRuns())) return false;
  TargetRowBytes(width);
  return true;
}

bool ColourMapper::AllocRowBuffer(uint32_t pixels) {
  rowBuffer_ = std::vector<uint8_t>();
  const uint64_t bytes = 4 * static_cast<uint64_t>(pixels);
  if (bytes > SIZE_MAX) return false;
  try {
    rowBuffer_.resize(static_cast<size_t>(bytes));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// ---- Converted frames ---------------------------------------------------------

bool ColourMapper::ConvertsToTarget() const {
  return !((targetDepth_ < 16 && matcher_.Palette() == nullptr) || targetDepth_ > 16);
}

void ColourMapper::FinishFrame(BitmapFrame& frame) const {
  const bool transparency = (mode_ & TransparencyBits) != 0;
  if (transparency) {
    frame.flags |= FrameTransparent;
    frame.transparentValue = TransparentMarker(targetDepth_, matcher_.Palette() != nullptr, matcher_.Key());
  } else {
    frame.transparentValue = 0;
  }
  // Packed depths with transparency hold one byte per pixel: the frame declares what
  // its rows hold, so that its size and depth agree.
  frame.bitsPerPixel = static_cast<uint8_t>(transparency && targetDepth_ < 8 ? 8 : targetDepth_);
}

void ColourMapper::AdoptTargetDepth() {
  const bool transparency = (mode_ & TransparencyBits) != 0;
  sourceAlpha_ = false;  // converted rows carry no alpha
  SetSourceDepth(transparency && targetDepth_ <= 8 ? 8 : targetDepth_);
}

RowLayout ColourMapper::EncodingLayout() const {
  RowLayout layout;
  layout.mapper = this;
  layout.readRaw = slots_.RawReader();
  layout.currentDepth = currentDepth_;
  layout.targetDepth = targetDepth_;
  layout.sourceAlpha = sourceAlpha_;
  layout.plainBytes = slots_.ReadsPlainBytes();
  return layout;
}

}  // namespace zad
