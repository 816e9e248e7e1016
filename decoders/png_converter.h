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
  // bit depth (bits per sample); leaves the file at offset 0.
  bool ReadInfo(ImageFile& file, ImageInfo* info) override;
  // Decodes the image at the file's start into a new frame; length is not needed.
  bool ReadImage(ImageFile& file, int32_t length) override;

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
  bool ReadPasses(const PngHeader& header, const FrameLayout& layout, uint8_t* frameData, uint8_t* decoded);

  std::unique_ptr<PngReadState, StateDeleter> state_;
};

}  // namespace zad
