#include "cli/prepared_conversion.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "convert/image_converter.h"
#include "exports/failure_reason.h"
#include "exports/output_stream.h"
#include "exports/output_writers.h"
#include "exports/system_palette.h"

namespace zad::cli {
namespace {

constexpr int32_t ColourDepth = 24;

// A converter whose image comes from memory: it hands the prepared colours over as the
// frame a decoder would leave, at 24 bits (with alpha when the image has transparency).
class PreparedConverter : public ImageConverter {
 public:
  PreparedConverter() : ImageConverter(0) {}
  bool ReadInfo(ImageFile&, ImageInfo*) override { return false; }
  bool ReadImage(ImageFile&, int32_t) override { return false; }

  // With dither, the frame holds the colours for the remap pass; without, its rows are
  // matched as they are handed over, as the JPEG decoder matches its rows.
  bool Load(const ColourImage& image, bool dither) {
    SetPalette(SystemPalette, SystemPaletteCount, 0);
    SetSourceAlpha(image.transparency);
    SetSourceDepth(ColourDepth);
    const uint32_t rowBytes = BytesPerRow(image.width, image.transparency, ColourDepth);
    const uint32_t frameRowBytes = dither ? rowBytes : TargetRowBytes(image.width);
    const uint64_t frameBytes = uint64_t{frameRowBytes} * image.height;
    if (frameBytes > UINT32_MAX) return false;
    BitmapFrame* frame = CreateFrame(static_cast<uint32_t>(frameBytes));
    std::vector<uint8_t> row;
    try {
      row.resize(rowBytes);
    } catch (const std::bad_alloc&) {
      frame = nullptr;
    }
    if (frame == nullptr) return false;
    frame->flags = image.grey ? FrameGrey : 0;
    frame->width = static_cast<uint16_t>(image.width);
    frame->height = static_cast<uint16_t>(image.height);
    for (uint32_t y = 0; y < image.height; ++y) {
      uint8_t* frameRow = frame->data.get() + static_cast<size_t>(y) * frameRowBytes;
      uint8_t* source = dither ? frameRow : row.data();
      FillRow(image, y, source);
      if (!dither) ConvertRow(source, frameRow, image.width);
    }
    if (!dither) {
      FinishFrame(*frame);
      AdoptTargetDepth();
    }
    CountFrame();
    return true;
  }

 private:
  // The 24-bit reader takes red, green, blue; with alpha a pixel is a little-endian word
  // with alpha on top: in memory blue, green, red, alpha.
  static void FillRow(const ColourImage& image, uint32_t y, uint8_t* row) {
    const uint8_t* in = image.pixels.data() + static_cast<size_t>(y) * image.width * ColourImageChannels;
    for (uint32_t x = 0; x < image.width; ++x, in += ColourImageChannels) {
      if (image.transparency) {
        const uint8_t pixel[4] = {in[2], in[1], in[0], in[3]};
        std::memcpy(row + 4 * static_cast<size_t>(x), pixel, 4);
      } else {
        std::memcpy(row + 3 * static_cast<size_t>(x), in, 3);
      }
    }
  }
};

bool WriteFrame(const BitmapFrame& frame, uint32_t size, const PreparedOutput& output, std::string& error) {
  const int32_t kind = static_cast<int32_t>(output.form);
  if (output.form == OutputForm::Hex && !HexImageFits(size)) {
    error = AboutFile(output.path, HexImageTooLargeReason(size));
    return false;
  }
  OutputStream out;
  if (!out.Open(output.path.c_str(),
                output.form == OutputForm::Source ? OutputStream::AppendText : OutputStream::ReplaceBinary)) {
    error = AboutFile(output.path, IsFullDiskError(out.LastErrno()) ? IncompleteOutputReason(out.LastErrno())
                                                                    : UnopenableOutputReason(output.path));
    return false;
  }
  const char* prefix = output.symbolPrefix.empty() ? DefaultSymbolPrefix : output.symbolPrefix.c_str();
  const bool wrote = WriteOutput(out, kind, frame, size, BitsPerPix, prefix);
  // Only a complete output takes the file's place; the stream discards any other.
  if (wrote && out.Close()) return true;
  error = AboutFile(output.path, IncompleteOutputReason(out.LastErrno()));
  return false;
}

}  // namespace

bool ConvertPrepared(const ColourImage& image, const PreparedOutput& output, std::vector<uint8_t>* indices,
                     WrittenBitmap& written, std::string& error) {
  PreparedConverter converter;
  const bool converted =
      converter.Load(image, output.dither) && (!output.dither || converter.RemapFrames()) && converter.FrameCount() == 1;
  if (!converted) {
    converter.ReleaseFrames();
    error = OutOfMemoryReason();
    return false;
  }
  const BitmapFrame& frame = *converter.GetFrame(0);
  if (indices != nullptr) indices->assign(frame.data.get(), frame.data.get() + size_t{image.width} * image.height);
  converter.EncodeFrames(BitsPerPix);
  const uint32_t size = converter.GetFrameSize(0);
  bool done = (frame.flags & FrameEncoded) != 0;
  if (!done) {
    error = OutOfMemoryReason();
  } else {
    done = WriteFrame(frame, size, output, error);
  }
  if (done) written = WrittenBitmap{frame.flags, BitsPerPix, frame.width, frame.height, size};
  converter.ReleaseFrames();
  return done;
}

}  // namespace zad::cli
