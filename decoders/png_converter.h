// PngConverter: the converter for PNG images. It drives the PNG reading layer and
// stores the image as one frame at the depth its colour type calls for: palette
// indices, grey levels as indices into a grey ramp, 24-bit colour, alpha kept with
// every pixel; a tRNS chunk becomes the transparent index or colour, or for a palette
// with several transparent entries an alpha beside each index.
#pragma once

#include <cstdint>
#include <memory>

#include "convert/image_converter.h"

namespace zad {

struct PngReadState;
struct PngHeader;

class PngConverter : public ImageConverter {
 public:
  explicit PngConverter(int32_t notifyId);
  ~PngConverter() override;

  // Finds IHDR on 8-byte steps from the file's start and reports its width, height and
  // bit depth (bits per sample), with the samples of a pixel that its colour type has;
  // leaves the file at offset 0.
  bool ReadInfo(ImageFile& file, ImageInfo* info) override;
  // Decodes the image at the file's start into a new frame; length is not needed. Image
  // data of a non-interlaced image that ends early or cannot be decoded after libpng
  // delivered rows of it leaves the rest of the frame zero (black, transparent where
  // the frame holds alpha), and the image is still read, as is an image whose every row
  // was delivered before the rest of its stream failed; without a row it is refused.
  bool ReadImage(ImageFile& file, int32_t length) override;
  // The rows that libpng did not deliver, or the damage after the last row, with
  // libpng's words.
  ReadWarnings LastWarnings() const override { return warnings_; }

 private:
  struct StateDeleter {
    void operator()(PngReadState* state) const;
  };
  struct FrameLayout;

  void SetUpColours(const PngHeader& header);
  void CopyPalette(const PngHeader& header);
  void HandOverTransparency(const PngHeader& header);
  bool AssembleFrame(const PngHeader& header);
  bool ReadRows(const PngHeader& header, const FrameLayout& layout, uint8_t* decoded);
  // Whether a read whose row y failed still gives the image (rows from y on zero, or the
  // damage after the last row), with its warning.
  bool KeepRowsBefore(const PngHeader& header, uint32_t y);
  bool ReadPasses(const PngHeader& header, const FrameLayout& layout, uint8_t* frameData, uint8_t* decoded);

  std::unique_ptr<PngReadState, StateDeleter> state_;
  ReadWarnings warnings_;
};

}  // namespace zad
