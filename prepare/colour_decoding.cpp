/*
 * Turns an image file into RGBA pixels with their transparency, along with the size, the warnings
 * or the reason for a refusal. DecodeColours gets a decoder, has it read the header and then the
 * image, and copies its first frame into the caller's ColourImage before the decoder's frames are
 * released. The copy takes one of two paths: a JPEG frame already holds 24-bit colour and only
 * needs its channels reordered, while the pixels of other types are read at the source's depth
 * through the converter, which also supplies the transparency key.
 */
#include "prepare/colour_decoding.h"

#include <climits>
#include <memory>
#include <new>

#include "convert/image_converter.h"
#include "convert/image_type.h"
#include "decoders/decoder_factory.h"
#include "decoders/jpeg_converter.h"

namespace zad {
namespace {

// The colours of a frame at the image's own depth, read through the converter's pixel
// readers, and the library's transparency decision for each pixel (the key index, alpha
// below 128 against the alpha itself, the key colour).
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
      // An index key is kept in the red field of the key record, and it is compared with the low 8
      // bits of the raw pixel value.
      if ((mode & IndexKey) != 0 && (converter.ReadRaw(row, x) & 0xFF) == static_cast<uint32_t>(key.red)) alpha = 0;
      // The key colour counts only when the mode has no AlphaKey; with both bits set, the pixel's
      // own alpha stands.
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
  // The frame is read as one run of 3-byte pixels, so its rows must follow each other without
  // padding.
  for (size_t i = 0; i < static_cast<size_t>(frame.width) * frame.height; ++i, in += 3, out += ColourImageChannels) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    out[3] = 255;
  }
}

// Without a frame the refusal is copied first, then a passed limit is reported ahead of a lack of
// memory, and NoImage is what remains when the converter claims neither.
DecodeEnd ReadFrameColours(const ImageConverter& converter, int32_t imageType, DecodedColours& decoded) {
  const BitmapFrame* frame = converter.GetFrame(0);
  if (frame == nullptr || frame->data == nullptr) {
    decoded.refusal = converter.LastRefusal();
    if (converter.OverLimit()) return DecodeEnd::OverLimits;
    return converter.RanOutOfMemory() ? DecodeEnd::OutOfMemory : DecodeEnd::NoImage;
  }
  decoded.warnings = converter.LastWarnings();
  ColourImage& image = decoded.image;
  if (!AllocateColourImage(image, frame->width, frame->height)) return DecodeEnd::OutOfMemory;
  image.grey = (frame->flags & FrameGrey) != 0;
  // A JPEG's mode is ignored because ReadColourFrame gives every pixel alpha 255.
  image.transparency = imageType != ImageJpeg && (converter.Mode() & TransparencyBits) != 0;
  if (imageType == ImageJpeg) {
    ReadColourFrame(*frame, image);
  } else {
    ReadSourceFrame(converter, *frame, image);
  }
  return DecodeEnd::Decoded;
}

}  // namespace

bool AllocateColourImage(ColourImage& image, uint32_t width, uint32_t height) {
  // Computed in 64 bits and compared before narrowing: 65535 x 65535 pixels take 17,179,344,900
  // bytes, more than a 32-bit size_t holds.
  const uint64_t bytes = uint64_t{width} * height * ColourImageChannels;
  if (bytes > SIZE_MAX) return false;
  try {
    image.pixels.assign(static_cast<size_t>(bytes), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  image.width = width;
  image.height = height;
  return true;
}

std::unique_ptr<ImageConverter> PreparationDecoder(int32_t imageType, const JpegScaleChooser& chooser) {
  if (imageType != ImageJpeg) return CreateDecoder(imageType);
  std::unique_ptr<JpegConverter> jpeg(new (std::nothrow) JpegConverter(0));
  if (jpeg == nullptr) return nullptr;
  jpeg->ChooseScale(chooser);
  // It converts its rows while it reads them: to 24-bit colour here.
  jpeg->SetTargetDepth(24);
  return jpeg;
}

DecodeEnd DecodeColours(ImageFile& file, int32_t imageType, const JpegScaleChooser& chooser, DecodedColours& decoded) {
  std::unique_ptr<ImageConverter> converter = PreparationDecoder(imageType, chooser);
  if (converter == nullptr) return DecodeEnd::OutOfMemory;
  ImageInfo info;
  converter->ReadInfo(file, &info);
  const uint32_t length = file.GetLength();
  // The length is passed as a signed 32-bit number, so a longer file is announced as INT32_MAX
  // rather than as a negative length.
  converter->ReadImage(file, length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length));
  const DecodeEnd end = ReadFrameColours(*converter, imageType, decoded);
  if (end == DecodeEnd::Decoded) {
    decoded.width = decoded.image.width;
    decoded.height = decoded.image.height;
    const uint32_t reduction =
        imageType == ImageJpeg ? static_cast<const JpegConverter&>(*converter).ScaleDenominator() : 1;
    // The header's size, of which the frame is a reduced decode.
    if (reduction != 1 && info.width > 0 && info.height > 0 &&
        JpegScaledSide(static_cast<uint32_t>(info.width), reduction) == decoded.image.width &&
        JpegScaledSide(static_cast<uint32_t>(info.height), reduction) == decoded.image.height) {
      // Taken only when both sides agree: a header of 1001 x 600 at reduction 2 must have given
      // 501 x 300. Otherwise the frame's own size stays.
      decoded.reduction = reduction;
      decoded.width = static_cast<uint32_t>(info.width);
      decoded.height = static_cast<uint32_t>(info.height);
    }
  }
  // Must come after ReadFrameColours, which reads the pixels straight from the converter's frame.
  converter->ReleaseFrames();
  return end;
}

}  // namespace zad
