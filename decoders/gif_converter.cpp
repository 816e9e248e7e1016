#include "decoders/gif_converter.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "io/byte_order.h"

namespace zad {
namespace {

constexpr size_t SignatureBytes = 6;
// Signature, logical screen width and height, flags, background index, aspect ratio.
constexpr size_t ScreenHeaderBytes = 13;
constexpr uint8_t GlobalTableFlag = 0x80;
constexpr uint8_t TableBitsMask = 0x07;
constexpr int ColourResolutionShift = 4;

// A graphic control extension's block: flags (bit 0: a transparent index is given),
// delay time (two bytes), transparent index.
constexpr uint8_t GraphicControlBytes = 4;
constexpr uint8_t TransparentIndexGiven = 0x01;
constexpr int NoTransparentIndex = -1;

// Index and alpha pairs: an opaque pixel's alpha.
constexpr uint8_t OpaqueAlpha = 0xFF;

// The rows of an interlaced image come in four passes: every 8th row from row 0, every
// 8th from row 4, every 4th from row 2, every 2nd from row 1.
struct InterlacePass {
  uint32_t firstRow;
  uint32_t rowStep;
};
constexpr InterlacePass GifPasses[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

bool IsGifSignature(const uint8_t* bytes) {
  return std::memcmp(bytes, "GIF87a", SignatureBytes) == 0 || std::memcmp(bytes, "GIF89a", SignatureBytes) == 0;
}

// giflib's data source: the converter's file, read from where the decoder stands.
int ReadGifBytes(GifFileType* gif, GifByteType* bytes, int count) {
  if (count <= 0) return 0;
  return static_cast<int>(static_cast<ImageFile*>(gif->UserData)->Read(bytes, static_cast<size_t>(count)));
}

// Passes over sub-blocks (a length byte, that many bytes) up to the empty one; false
// when the file ends first.
bool SkipSubBlocks(ImageFile& file) {
  for (;;) {
    uint8_t length = 0;
    if (file.Read(&length, 1) != 1) return false;
    if (length == 0) return true;
    if (!file.Seek(length, SeekCurrent)) return false;
  }
}

// The image descriptors from where the file stands (after an image's data) to the
// trailer, the end of the file or the first block of no known kind: how many images
// follow. Read block by block, without giflib, which keeps a record of every image it
// meets; nothing is allocated.
uint32_t CountGifImages(ImageFile& file) {
  constexpr uint8_t ImageSeparator = 0x2C;
  constexpr uint8_t ExtensionIntroducer = 0x21;
  constexpr size_t DescriptorBytes = 9;  // left, top, width, height, flags
  constexpr uint8_t LocalTableFlag = 0x80;
  uint32_t images = 0;
  for (;;) {
    uint8_t kind = 0;
    if (file.Read(&kind, 1) != 1) return images;
    if (kind == ExtensionIntroducer) {
      uint8_t label = 0;
      if (file.Read(&label, 1) != 1 || !SkipSubBlocks(file)) return images;
      continue;
    }
    if (kind != ImageSeparator) return images;  // the trailer, or damage
    uint8_t descriptor[DescriptorBytes];
    if (file.Read(descriptor, sizeof descriptor) != sizeof descriptor) return images;
    ++images;
    const uint8_t flags = descriptor[8];
    const int32_t table = (flags & LocalTableFlag) != 0 ? 3 << ((flags & TableBitsMask) + 1) : 0;
    uint8_t codeSize = 0;
    if (!file.Seek(table, SeekCurrent) || file.Read(&codeSize, 1) != 1 || !SkipSubBlocks(file)) return images;
  }
}

const char NoMemory[] = "not enough memory to decode it";
const char HeaderCut[] = "truncated: the file ends inside its header";
const char UnknownVersion[] = "unsupported variant: neither GIF87a nor GIF89a";
const char NoScreenPixels[] = "damaged: the logical screen has no pixels";

}  // namespace

// Where the first image lies on the screen and how the frame holds its pixels.
struct GifConverter::Placement {
  uint32_t screenWidth = 0;
  uint32_t screenHeight = 0;
  uint32_t left = 0;
  uint32_t top = 0;
  uint32_t width = 0;  // the image's own size
  uint32_t height = 0;
  uint32_t visibleWidth = 0;  // of the image, inside the screen
  uint32_t visibleHeight = 0;
  bool interlaced = false;
  int transparentIndex = NoTransparentIndex;
  // Pixels as index and alpha pairs: how the screen around the image is transparent
  // when no transparent index is given.
  bool indexWithAlpha = false;

  bool CoversScreen() const { return visibleWidth == screenWidth && visibleHeight == screenHeight; }
  uint32_t PixelBytes() const { return indexWithAlpha ? 2 : 1; }
  size_t RowBytes() const { return size_t{screenWidth} * PixelBytes(); }

  // Stores a decoded image row at its place in frame row row (alphas are already set).
  void Place(const uint8_t* line, uint8_t* row) const {
    if (!indexWithAlpha) {
      std::memcpy(row + left, line, visibleWidth);
      return;
    }
    uint8_t* pixel = row + 2 * static_cast<size_t>(left);
    for (uint32_t x = 0; x < visibleWidth; ++x, pixel += 2) pixel[0] = line[x];
  }
};

void GifConverter::GifCloser::operator()(GifFileType* gif) const {
  int error = 0;
  DGifCloseFile(gif, &error);
}

GifConverter::GifConverter(int32_t notifyId) : ImageConverter(notifyId) {}

GifConverter::~GifConverter() = default;

bool GifConverter::ReadInfo(ImageFile& file, ImageInfo* info) {
  if (info == nullptr) return false;
  refusal_.clear();
  uint8_t header[ScreenHeaderBytes] = {};
  const size_t read = file.Read(header, sizeof header);
  file.Seek(0, SeekStart);
  // The refusals of the image read for the same bytes (OpenGif, the screen's bounds).
  if (read >= SignatureBytes && !IsGifSignature(header)) return Fail(UnknownVersion);
  if (read != sizeof header) return Fail(HeaderCut);
  const uint16_t width = ReadLe16(header + 6);
  const uint16_t height = ReadLe16(header + 8);
  info->width = width;
  info->height = height;
  const uint8_t flags = header[10];
  info->bitsPerPixel = (flags & GlobalTableFlag) != 0 ? (flags & TableBitsMask) + 1
                                                       : ((flags >> ColourResolutionShift) & TableBitsMask) + 1;
  if (width == 0 || height == 0) refusal_ = NoScreenPixels;
  if (!ImagePixelsSupported(width, height)) refusal_ = TooManyPixelsReason(width, height);
  return true;
}

ReadWarnings GifConverter::LastWarnings() const {
  ReadWarnings warnings;
  if (!cut_.empty()) warnings.push_back(cut_);
  if (laterImages_ > 0) warnings.push_back(LaterImagesWarning(laterImages_, "image"));
  return warnings;
}

Refusal GifConverter::LastRefusal() const {
  Refusal refusal = ImageConverter::LastRefusal();
  refusal.found = refusal_;
  return refusal;
}

bool GifConverter::ReadImage(ImageFile& file, int32_t /*length*/) {
  gif_.reset();
  refusal_.clear();
  cut_.clear();
  laterImages_ = 0;
  SetInputFile(&file);
  if (!OpenGif(file)) return false;
  const GifFileType& gif = *gif_;
  if (gif.SWidth <= 0 || gif.SHeight <= 0) return Fail(NoScreenPixels);
  // The bounded-cost limit of every image type: the screen becomes the frame.
  if (!AcceptImageSize(uint64_t(gif.SWidth), uint64_t(gif.SHeight))) {
    return Fail(TooManyPixelsReason(uint64_t(gif.SWidth), uint64_t(gif.SHeight)));
  }
  AddStatusAndNotify(StatusHeaderRead);

  int transparentIndex = NoTransparentIndex;
  if (!FindFirstImage(transparentIndex)) return false;
  const GifImageDesc& image = gif.Image;
  // The image's rows are decoded to reach the screen's: its own size has the same bound.
  if (!AcceptImageSize(uint64_t(image.Width), uint64_t(image.Height))) {
    return Fail(TooManyPixelsReason(uint64_t(image.Width), uint64_t(image.Height)));
  }
  Placement placement;
  placement.screenWidth = static_cast<uint32_t>(gif.SWidth);
  placement.screenHeight = static_cast<uint32_t>(gif.SHeight);
  placement.left = static_cast<uint32_t>(image.Left);
  placement.top = static_cast<uint32_t>(image.Top);
  placement.width = static_cast<uint32_t>(image.Width);
  placement.height = static_cast<uint32_t>(image.Height);
  const auto visible = [](uint32_t start, uint32_t size, uint32_t screen) {
    return start >= screen ? 0 : std::min(size, screen - start);
  };
  placement.visibleWidth = visible(placement.left, placement.width, placement.screenWidth);
  placement.visibleHeight = visible(placement.top, placement.height, placement.screenHeight);
  // An image beside or below the screen shows nothing at all.
  if (placement.visibleWidth == 0 || placement.visibleHeight == 0) placement.visibleWidth = placement.visibleHeight = 0;
  placement.interlaced = image.Interlace;
  placement.transparentIndex = transparentIndex;
  placement.indexWithAlpha = transparentIndex == NoTransparentIndex && !placement.CoversScreen();

  SetUpColours(transparentIndex, placement);
  if (!AssembleFrame(placement)) return false;
  gif_.reset();
  CountFrame();
  AddStatusAndNotify(StatusImageRead | StatusImageComplete);
  return true;
}

bool GifConverter::Fail(std::string reason) {
  refusal_ = std::move(reason);
  gif_.reset();
  return false;
}

bool GifConverter::OpenGif(ImageFile& file) {
  // giflib checks only "GIF"; the two versions are checked here.
  file.Seek(0, SeekStart);
  uint8_t signature[SignatureBytes] = {};
  const size_t read = file.Read(signature, sizeof signature);
  file.Seek(0, SeekStart);
  if (read != sizeof signature) return Fail(HeaderCut);
  if (!IsGifSignature(signature)) return Fail(UnknownVersion);
  int error = 0;
  gif_.reset(DGifOpen(&file, ReadGifBytes, &error));
  if (gif_) return true;
  if (error == D_GIF_ERR_NOT_ENOUGH_MEM) {
    FailWithMessage(MessageOutOfMemory);
    return Fail(NoMemory);
  }
  return Fail(HeaderCut);
}

bool GifConverter::FindFirstImage(int& transparentIndex) {
  GifFileType* gif = gif_.get();
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) {
      return Fail(gif->Error == D_GIF_ERR_WRONG_RECORD ? "damaged: a block of unknown kind before the first image"
                                                       : "truncated: the file ends before its first image");
    }
    if (record == TERMINATE_RECORD_TYPE) return Fail("damaged: the file holds no image");
    if (record == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) == GIF_OK) return true;
      if (gif->Error == D_GIF_ERR_NOT_ENOUGH_MEM) {
        FailWithMessage(MessageOutOfMemory);
        return Fail(NoMemory);
      }
      return Fail("damaged: the first image's header is cut or states codes of more than 8 bits");
    }
    // An extension: only a graphic control extension matters, the last before the image.
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
      return Fail("truncated: the file ends inside an extension before the first image");
    }
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= GraphicControlBytes) {
      transparentIndex = (block[1] & TransparentIndexGiven) != 0 ? block[4] : NoTransparentIndex;
    }
    while (block != nullptr) {
      if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
        return Fail("truncated: the file ends inside an extension before the first image");
      }
    }
  }
}

void GifConverter::SetUpColours(int transparentIndex, const Placement& placement) {
  // Indices beyond the image's colour table read as black, and so does every index of an
  // image without any table: the palette is cleared first.
  uint8_t* palette = MutableSourcePalette();
  std::memset(palette, 0, 256 * 3);
  const ColorMapObject* table = gif_->Image.ColorMap != nullptr ? gif_->Image.ColorMap : gif_->SColorMap;
  const int count = table != nullptr ? std::min(table->ColorCount, 256) : 0;
  for (int i = 0; i < count; ++i) {
    palette[3 * i] = table->Colors[i].Red;
    palette[3 * i + 1] = table->Colors[i].Green;
    palette[3 * i + 2] = table->Colors[i].Blue;
  }
  SetSourcePaletteCount(count);
  // Only this image's transparency counts, whatever an earlier image on this converter had.
  SetMode(Mode() & ~static_cast<uint32_t>(TransparencyBits));
  // One index a byte: the image data's codes may name any index below 2 to the power of
  // its code size, which may exceed the table.
  SetSourceAlpha(placement.indexWithAlpha);
  SetSourceDepth(8);
  if (transparentIndex != NoTransparentIndex) SetTransparentIndex(static_cast<uint8_t>(transparentIndex));
}

bool GifConverter::AssembleFrame(const Placement& placement) {
  const uint32_t rowBytes = BytesPerRow(placement.screenWidth, placement.indexWithAlpha, 8);
  SetSourceRowBytes(rowBytes);
  uint32_t frameSize = 0;
  std::vector<uint8_t> line;
  bool buffers = FrameDataSize(placement.screenHeight, rowBytes, frameSize);
  if (buffers) {
    try {
      line.resize(std::max<uint32_t>(placement.width, 1));
    } catch (const std::bad_alloc&) {
      buffers = false;
    }
  }
  BitmapFrame* frame = buffers ? CreateFrame(frameSize) : nullptr;
  if (frame == nullptr) {
    FailWithMessage(MessageOutOfMemory);
    return Fail(NoMemory);
  }
  frame->flags = 0;
  frame->width = static_cast<uint16_t>(placement.screenWidth);
  frame->height = static_cast<uint16_t>(placement.screenHeight);
  FillOutside(placement, frame->data.get());
  bool whole = false;
  if (placement.interlaced) {
    whole = ReadInterlacedRows(placement, frame->data.get(), line.data());
  } else {
    FrameRows().Begin(*frame);  // rows are final one by one, from the top
    whole = ReadRows(placement, frame->data.get(), line.data());
  }
  // Rows below the screen, or the whole of an image beside it, were not decoded.
  const bool undecoded = placement.visibleHeight == 0 || (!placement.interlaced && placement.visibleHeight < placement.height);
  if (whole) CountLaterImages(*InputFile(), undecoded);
  return true;
}

void GifConverter::FillOutside(const Placement& placement, uint8_t* frameData) const {
  // The image's pixels start at index 0, so that rows its data does not reach stay 0.
  const size_t rowBytes = placement.RowBytes();
  if (placement.indexWithAlpha) {
    // Around the image index 0 with alpha 0 (as the frame starts); inside it opaque.
    for (uint32_t y = 0; y < placement.visibleHeight; ++y) {
      uint8_t* pixel = frameData + (placement.top + y) * rowBytes + 2 * size_t{placement.left};
      for (uint32_t x = 0; x < placement.visibleWidth; ++x, pixel += 2) pixel[1] = OpaqueAlpha;
    }
    return;
  }
  if (placement.CoversScreen()) return;
  // Around the image the transparent index.
  const int key = placement.transparentIndex;
  for (uint32_t y = 0; y < placement.screenHeight; ++y) {
    uint8_t* row = frameData + y * rowBytes;
    if (y < placement.top || y >= placement.top + placement.visibleHeight) {
      std::memset(row, key, rowBytes);
      continue;
    }
    std::memset(row, key, placement.left);
    const size_t right = size_t{placement.left} + placement.visibleWidth;
    std::memset(row + right, key, rowBytes - right);
  }
}

bool GifConverter::ReadRows(const Placement& placement, uint8_t* frameData, uint8_t* line) {
  RowSink& sink = FrameRows();
  bool whole = true;
  if (placement.visibleWidth > 0) {
    // Rows above the image are final as they are.
    sink.Rows(placement.top);
    const size_t rowBytes = placement.RowBytes();
    for (uint32_t y = 0; y < placement.visibleHeight && whole; ++y) {
      // Pixels that the data does not reach are index 0.
      std::memset(line, 0, placement.width);
      whole = DGifGetLine(gif_.get(), line, static_cast<int>(placement.width)) == GIF_OK;
      placement.Place(line, frameData + (placement.top + y) * rowBytes);
      sink.Rows(placement.top + y + 1);
      if (!whole) NoteCut(placement, y, placement.visibleHeight - y, y + 1 == placement.height);
    }
  }
  sink.Rows(placement.screenHeight);
  sink.End(RowSink::Ending::Complete);
  return whole;
}

bool GifConverter::ReadInterlacedRows(const Placement& placement, uint8_t* frameData, uint8_t* line) {
  if (placement.visibleWidth == 0 || placement.visibleHeight == 0) return true;
  const size_t rowBytes = placement.RowBytes();
  uint32_t decodedRows = 0;  // on the screen
  uint32_t linesLeft = placement.height;
  for (const InterlacePass& pass : GifPasses) {
    // Rows below the screen are decoded too: the later passes follow them.
    for (uint32_t y = pass.firstRow; y < placement.height; y += pass.rowStep) {
      std::memset(line, 0, placement.width);
      const bool decoded = DGifGetLine(gif_.get(), line, static_cast<int>(placement.width)) == GIF_OK;
      if (y < placement.visibleHeight) placement.Place(line, frameData + (placement.top + y) * rowBytes);
      --linesLeft;
      if (!decoded) {
        NoteCut(placement, y, placement.visibleHeight - decodedRows, linesLeft == 0);
        return false;
      }
      if (y < placement.visibleHeight) ++decodedRows;
    }
  }
  return true;
}

void GifConverter::NoteCut(const Placement& placement, uint32_t failedRow, uint32_t missing, bool lastLine) {
  if (missing == 0) return;  // a failure below the screen
  const MissingRows fill = placement.transparentIndex == 0 ? MissingRows::Transparent : MissingRows::FirstColour;
  const int error = gif_->Error;
  const bool endsEarly = error == D_GIF_ERR_READ_FAILED || error == D_GIF_ERR_EOF_TOO_SOON;
  if (endsEarly && lastLine) {
    // giflib reads the data's end mark right after the last line's pixels and fails the
    // line when the file ends before it: the line itself may be whole.
    cut_ = LastRowCutWarning();
  } else if (placement.interlaced) {
    cut_ = InterlacedRowsWarning(missing, placement.visibleHeight, fill, endsEarly ? "" : GifErrorString(error));
  } else {
    const uint32_t first = placement.top + failedRow;
    const uint32_t last = placement.top + placement.visibleHeight - 1;
    cut_ = endsEarly ? DataEndsEarlyWarning(first, last, fill)
                     : UndecodableDataWarning(first, last, fill, GifErrorString(error));
  }
}

void GifConverter::CountLaterImages(ImageFile& file, bool restOfDataUnread) {
  // The sub-blocks of the image that the rows did not take (giflib reads each block
  // whole as it needs it, so the file stands at the next one's length).
  if (restOfDataUnread) {
    GifByteType* block = nullptr;
    do {
      if (DGifGetCodeNext(gif_.get(), &block) == GIF_ERROR) return;
    } while (block != nullptr);
  }
  laterImages_ = CountGifImages(file);
}

}  // namespace zad
