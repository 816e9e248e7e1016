/*
 * Turns an image type number into a newly allocated converter, which the caller owns through its
 * ImageConverter base.
 */
#include "decoders/decoder_factory.h"

#include <new>

#include "convert/image_type.h"
#include "decoders/bmp_converter.h"
#include "decoders/gif_converter.h"
#include "decoders/jpeg_converter.h"
#include "decoders/png_converter.h"
#include "decoders/webp_converter.h"

namespace zad {

std::unique_ptr<ImageConverter> CreateDecoder(int32_t imageType) {
  switch (imageType) {
    case ImageBmp:
      // When memory runs out, nothrow new gives null without running the constructor, so callers
      // get the same empty pointer as for an unknown type and must test for it.
      return std::unique_ptr<ImageConverter>(new (std::nothrow) BmpConverter(0));
    case ImageJpeg:
      return std::unique_ptr<ImageConverter>(new (std::nothrow) JpegConverter(0));
    case ImagePng:
      return std::unique_ptr<ImageConverter>(new (std::nothrow) PngConverter(0));
    case ImageGif:
      return std::unique_ptr<ImageConverter>(new (std::nothrow) GifConverter(0));
    case ImageWebp:
      return std::unique_ptr<ImageConverter>(new (std::nothrow) WebpConverter(0));
    default:
      return nullptr;
  }
}

}  // namespace zad
