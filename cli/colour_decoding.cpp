#include "cli/colour_decoding.h"

#include <climits>
#include <memory>
#include <new>

#include "convert/image_converter.h"
#include "convert/image_type.h"
#include "decoders/decoder_factory.h"
#include "exports/failure_reason.h"
#include "io/image_file.h"

namespace zad::cli {
namespace {

// The colours of a BMP, PNG, GIF or WebP frame at the image's own depth, read through the
// converter's pixel readers, and the library's transparency decision for each pixel
// (the key index, alpha below 128 against the alpha itself, the key colour).
void ReadSourceFrame(const ImageConverter& converter, const BitmapFrame& frame, ColourImage& image) {
  const uint32_t mode = converter.Mode();
  const ColourRecord& key = converter.TransparentKey();
  const uint32_t rowBytes = ImageConverter::BytesPerRow(frame.width, converter.SourceAlpha(), converter.CurrentDepth());
  uint8_t* out = image.pixels.data();
  for (uint32_t y = 0; y < frame.height; ++y) {
    const uint8_t* row = frame.data.get() + static_cast<size_t>(y) * rowBytes;
    for (uint32_t x = 0; x < frame.width; ++x, out += ColourImageChannels) {
      ColourRecord colour;
      colour.alpha = 255;
      converter.ReadColour(row, x, colour);
      uint8_t alpha = (mode & AlphaKey) != 0 ? colour.alpha : 255;
      if ((mode & IndexKey) != 0 && (converter.ReadRaw(row, x) & 0xFF) == static_cast<uint32_t>(key.red)) alpha = 0;
      if ((mode & (AlphaKey | ColourKey)) == ColourKey && colour.red == key.red && colour.green == key.green &&
          colour.blue == key.blue) {
        alpha = 0;
      }
      out[0] = static_cast<uint8_t>(colour.red);
      out[1] = static_cast<uint8_t>(colour.green);
      out[2] = static_cast<uint8_t>(colour.blue);
      out[3] = alpha;
    }
  }
}

// A JPEG frame, converted while it was decoded into 24-bit colour: the 24-bit writer
// stores blue, green, red.
void ReadColourFrame(const BitmapFrame& frame, ColourImage& image) {
  const uint8_t* in = frame.data.get();
  uint8_t* out = image.pixels.data();
  for (size_t i = 0; i < static_cast<size_t>(frame.width) * frame.height; ++i, in += 3, out += ColourImageChannels) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    out[3] = 255;
  }
}

}  // namespace

bool DecodeColours(const std::string& path, int32_t type, ColourImage& image, std::string& error) {
  std::unique_ptr<ImageConverter> converter = CreateDecoder(type);
  if (converter == nullptr) {
    error = AboutFile(path, OutOfMemoryReason());
    return false;
  }
  // The JPEG decoder converts its rows while it reads them: to 24-bit colour here.
  if (type == ImageJpeg) converter->SetTargetDepth(24);
  ImageFile file;
  file.Open(path.c_str(), ModeRead | ModeBinary);
  ImageInfo info;
  converter->ReadInfo(file, &info);
  const uint32_t length = file.GetLength();
  converter->ReadImage(file, length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length));
  const BitmapFrame* frame = converter->GetFrame(0);
  bool decoded = frame != nullptr && frame->data != nullptr;
  if (decoded) {
    try {
      image.width = frame->width;
      image.height = frame->height;
      image.pixels.assign(static_cast<size_t>(frame->width) * frame->height * ColourImageChannels, 0);
    } catch (const std::bad_alloc&) {
      error = AboutFile(path, OutOfMemoryReason());
      decoded = false;
    }
  } else {
    // The library's own words: the decoder's refusal and what the header shows.
    error = AboutFile(path, UnreadableImageReason(file, path.c_str(), 0, type, converter->LastRefusal()));
  }
  if (decoded) {
    image.grey = (frame->flags & FrameGrey) != 0;
    image.transparency = type != ImageJpeg && (converter->Mode() & TransparencyBits) != 0;
    if (type == ImageJpeg) {
      ReadColourFrame(*frame, image);
    } else {
      ReadSourceFrame(*converter, *frame, image);
    }
  }
  converter->ReleaseFrames();
  return decoded;
}

}  // namespace zad::cli
