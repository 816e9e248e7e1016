#include "decoders/webp_converter.h"

#include <webp/decode.h>

#include <memory>
#include <utility>

#include "decoders/webp_container.h"

namespace zad {
namespace {

const char NoMemory[] = "not enough memory to decode it";

struct DecoderDeleter {
  void operator()(WebPIDecoder* decoder) const { WebPIDelete(decoder); }
};

}  // namespace

// How the frame holds the canvas, and where in it the first frame's rows go.
struct WebpConverter::Layout {
  WebpFrame first;
  bool alpha = false;  // pixels of blue, green, red, alpha; else red, green, blue
  uint32_t rowBytes = 0;

  size_t PixelBytes() const { return alpha ? 4 : 3; }
  // The first frame's top left pixel, and the bytes from there to its last pixel's end.
  size_t FirstOffset() const { return size_t{first.top} * rowBytes + first.left * PixelBytes(); }
  size_t FirstBytes() const { return size_t{rowBytes} * (first.height - 1) + first.width * PixelBytes(); }
};

// How the decoding of the first frame ended.
enum class WebpConverter::Ending { Complete, Cut, Damaged, Unsupported, OutOfMemory };

WebpConverter::WebpConverter(int32_t notifyId) : ImageConverter(notifyId) {}

WebpConverter::~WebpConverter() = default;

bool WebpConverter::ReadInfo(ImageFile& file, ImageInfo* info) {
  if (info == nullptr) return false;
  refusal_.clear();
  file.Seek(0, SeekStart);
  // The canvas follows at most 30 bytes into the file: the first piece holds it, and a
  // file that ends before is refused as the image read refuses it.
  WebpContainer container(file);
  container.ReadMore();
  const bool found = AcceptSignature(container) && ReadUntil(container, WebpParsed::Canvas);
  if (found) {
    const uint32_t width = container.CanvasWidth();
    const uint32_t height = container.CanvasHeight();
    info->width = static_cast<int32_t>(width);
    info->height = static_cast<int32_t>(height);
    info->bitsPerPixel = container.Alpha() ? 32 : 24;
    // The bounds of AcceptCanvas, in its order.
    if (!ImagePixelsSupported(width, height)) {
      refusal_ = TooManyPixelsReason(width, height);
    } else if (width > MaxFrameDimension || height > MaxFrameDimension) {
      refusal_ = TooLargeDimensionsReason(width, height);
    }
  }
  file.Seek(0, SeekStart);
  return found;
}

ReadWarnings WebpConverter::LastWarnings() const {
  ReadWarnings warnings;
  if (cut_) {
    const MissingRows fill = alpha_ ? MissingRows::Transparent : MissingRows::Black;
    const uint32_t first = firstTop_ + decodedRows_;
    const uint32_t last = firstTop_ + firstHeight_ - 1;
    if (decodedRows_ >= firstHeight_) {
      warnings.push_back(DamagedDataWarning(first, first, ""));
    } else {
      warnings.push_back(damaged_ ? UndecodableDataWarning(first, last, fill, "") : DataEndsEarlyWarning(first, last, fill));
    }
  }
  if (laterFrames_ > 0) warnings.push_back(LaterImagesWarning(laterFrames_, "frame"));
  return warnings;
}

Refusal WebpConverter::LastRefusal() const {
  Refusal refusal = ImageConverter::LastRefusal();
  refusal.found = refusal_;
  return refusal;
}

bool WebpConverter::ReadImage(ImageFile& file, int32_t /*length*/) {
  refusal_.clear();
  laterFrames_ = 0;
  decodedRows_ = 0;
  cut_ = false;
  damaged_ = false;
  SetInputFile(&file);
  file.Seek(0, SeekStart);
  WebpContainer container(file);
  container.ReadMore();
  if (!AcceptSignature(container) || !ReadUntil(container, WebpParsed::Canvas) || !AcceptCanvas(container)) {
    return false;
  }
  AddStatusAndNotify(StatusHeaderRead);
  if (!ReadUntil(container, WebpParsed::FirstFrame) || !AssembleFrame(container)) return false;
  if (container.Animated()) {
    const uint32_t frames = CountWebpFrames(file);
    laterFrames_ = frames > 1 ? frames - 1 : 0;
  }
  CountFrame();
  AddStatusAndNotify(StatusImageRead | StatusImageComplete);
  return true;
}

// Every refusal is worded here or right beside the step that finds it.
bool WebpConverter::Fail(std::string reason) {
  refusal_ = std::move(reason);
  return false;
}

bool WebpConverter::AcceptSignature(const WebpContainer& container) {
  if (container.HasSignature()) return true;
  return Fail(container.Held() < WebpSignatureBytes ? "truncated: the file ends inside its header"
                                                    : "not a WebP file (no RIFF and WEBP signature)");
}

// Reads on until the container is parsed as far as goal.
bool WebpConverter::ReadUntil(WebpContainer& container, WebpParsed goal) {
  for (;;) {
    const WebpParsed parsed = container.Parse();
    if (parsed == WebpParsed::Damaged) return Fail("damaged: its chunks do not make a WebP container");
    if (parsed >= goal) return true;
    if (!container.ReadMore()) {
      if (container.OutOfMemory()) {
        FailWithMessage(MessageOutOfMemory);
        return Fail(NoMemory);
      }
      return Fail(goal == WebpParsed::Canvas ? "truncated: the file ends inside its header"
                                             : "truncated: the file ends before its first image");
    }
  }
}

// The bounded-cost limit of every image type, and the frame's 16-bit fields: the
// canvas becomes the frame (a VP8X canvas may state up to 2^24 pixels a side).
bool WebpConverter::AcceptCanvas(const WebpContainer& container) {
  const uint32_t width = container.CanvasWidth();
  const uint32_t height = container.CanvasHeight();
  if (!AcceptImageSize(width, height)) return Fail(TooManyPixelsReason(width, height));
  if (width > MaxFrameDimension || height > MaxFrameDimension) return Fail(TooLargeDimensionsReason(width, height));
  return true;
}

bool WebpConverter::AssembleFrame(WebpContainer& container) {
  Layout layout;
  layout.first = container.FirstFrame();
  const uint32_t width = container.CanvasWidth();
  const uint32_t height = container.CanvasHeight();
  const WebpFrame& first = layout.first;
  const bool coversCanvas = first.left == 0 && first.top == 0 && first.width == width && first.height == height;
  layout.alpha = first.alpha || !coversCanvas;
  layout.rowBytes = BytesPerRow(width, layout.alpha, 24);

  // Only this image's transparency counts, whatever an earlier image on this converter had.
  SetMode(Mode() & ~static_cast<uint32_t>(TransparencyBits));
  SetSourceAlpha(layout.alpha);  // alpha below 128 is transparent
  SetSourceDepth(24);
  SetSourceRowBytes(layout.rowBytes);
  uint32_t frameSize = 0;
  BitmapFrame* frame = FrameDataSize(height, layout.rowBytes, frameSize) ? CreateFrame(frameSize) : nullptr;
  if (frame == nullptr) {
    FailWithMessage(MessageOutOfMemory);
    return Fail(NoMemory);
  }
  frame->flags = 0;
  frame->width = static_cast<uint16_t>(width);
  frame->height = static_cast<uint16_t>(height);
  firstTop_ = first.top;
  firstHeight_ = first.height;
  alpha_ = layout.alpha;

  RowSink& sink = FrameRows();
  sink.Begin(*frame);  // rows are final one by one, from the top
  sink.Rows(first.top);  // above the first frame the canvas is transparent
  if (!FinishRead(DecodeFrame(container, layout, frame->data.get()))) {
    sink.End(RowSink::Ending::Cut);
    return false;
  }
  sink.Rows(height);
  sink.End(RowSink::Ending::Complete);
  return true;
}

// Decodes the first frame into its place in the frame, handing each row over as libwebp
// reports it decoded, and reading the file on while libwebp asks for more.
WebpConverter::Ending WebpConverter::DecodeFrame(WebpContainer& container, const Layout& layout, uint8_t* frameData) {
  WebPDecBuffer output;
  if (!WebPInitDecBuffer(&output)) return Ending::Unsupported;  // a libwebp of another interface
  // Blue, green, red, alpha is the byte order of a little-endian alpha-red-green-blue
  // word, which the 24-bit-with-alpha reader expects; alpha is not premultiplied.
  output.colorspace = layout.alpha ? MODE_BGRA : MODE_RGB;
  output.is_external_memory = 1;
  output.u.RGBA.rgba = frameData + layout.FirstOffset();
  output.u.RGBA.stride = static_cast<int>(layout.rowBytes);
  output.u.RGBA.size = layout.FirstBytes();
  // The default options: no threads of libwebp's own, and the smooth ("fancy")
  // upsampling of lossy chroma that libwebp's other decoding calls use by default.
  const std::unique_ptr<WebPIDecoder, DecoderDeleter> decoder(WebPINewDecoder(&output));
  if (!decoder) return Ending::OutOfMemory;

  RowSink& sink = FrameRows();
  const uint64_t offset = layout.first.offset;
  for (;;) {
    // The bytes held so far, where they are now (they move as more are read).
    const VP8StatusCode status = WebPIUpdate(decoder.get(), container.Data() + offset, container.FrameBytesHeld());
    int decoded = 0;
    if (WebPIDecGetRGB(decoder.get(), &decoded, nullptr, nullptr, nullptr) != nullptr &&
        static_cast<uint32_t>(decoded) > decodedRows_) {
      decodedRows_ = static_cast<uint32_t>(decoded);
      sink.Rows(layout.first.top + decodedRows_);
    }
    switch (status) {
      case VP8_STATUS_OK: return Ending::Complete;
      case VP8_STATUS_SUSPENDED: break;
      case VP8_STATUS_OUT_OF_MEMORY: return Ending::OutOfMemory;
      case VP8_STATUS_UNSUPPORTED_FEATURE: return Ending::Unsupported;
      default: return Ending::Damaged;
    }
    // More data is wanted: the chunk that holds it all ends too soon, or the file does.
    if (container.FrameHeld()) return Ending::Damaged;
    if (!container.ReadMore()) return container.OutOfMemory() ? Ending::OutOfMemory : Ending::Cut;
  }
}

// Whether the decoded frame converts: a complete one does, and one whose data stops or
// goes wrong after libwebp decoded rows of it, with those rows (libwebp tells exactly how
// many are final, and a partly shown picture is what a browser shows of it too).
bool WebpConverter::FinishRead(Ending ending) {
  switch (ending) {
    case Ending::Complete:
      return true;
    case Ending::OutOfMemory:
      FailWithMessage(MessageOutOfMemory);
      return Fail(NoMemory);
    case Ending::Unsupported:
      return Fail("unsupported variant: a WebP coding feature that libwebp does not decode");
    case Ending::Cut:
    case Ending::Damaged:
      cut_ = true;
      damaged_ = ending == Ending::Damaged;
      if (decodedRows_ > 0) return true;
      return Fail(ending == Ending::Cut ? "truncated: the file ends before the first rows of its image"
                                        : "damaged: the image data cannot be decoded");
  }
  return false;
}

}  // namespace zad
