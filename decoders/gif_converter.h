// GifConverter: the converter for GIF images (GIF87a and GIF89a). It decodes the first
// image with giflib and stores the logical screen as one frame of 8-bit indices into
// that image's colour table: the image at its place on the screen, clipped to it, and
// the screen around it transparent. The transparent index of a graphic control
// extension before the image becomes the transparent index, as a palette PNG's tRNS
// entry does, so that the same pixels convert to the same bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "convert/image_converter.h"

struct GifFileType;

namespace zad {

class GifConverter : public ImageConverter {
 public:
  explicit GifConverter(int32_t notifyId);
  ~GifConverter() override;

  // Reports the logical screen's width and height, and the bits of the global colour
  // table (of the stated colour resolution when there is none); leaves the file at
  // offset 0. A screen that the image read would refuse is reported as it is stated,
  // with the refusal.
  bool ReadInfo(ImageFile& file, ImageInfo* info) override;
  // Decodes the first image of the file into a new frame of the screen's size; length
  // is not needed. Image data that ends early or holds a code that cannot be decoded
  // leaves the rest of the image at index 0, and the image is still read.
  bool ReadImage(ImageFile& file, int32_t length) override;
  // With why the last read failed, in words for a user (empty after a success).
  Refusal LastRefusal() const override;
  // The images after the first, which the conversion leaves out, as the last image
  // read counted them (0 when its first image's data did not decode to its end).
  uint32_t LaterFrames() const override { return laterImages_; }
  // Image data that ends early or cannot be decoded (the rows it leaves at index 0),
  // and the later images left out.
  ReadWarnings LastWarnings() const override;

 private:
  struct GifCloser {
    void operator()(GifFileType* gif) const;
  };
  struct Placement;

  bool Fail(std::string reason);
  bool OpenGif(ImageFile& file);
  bool FindFirstImage(int& transparentIndex);
  void SetUpColours(int transparentIndex, const Placement& placement);
  bool AssembleFrame(const Placement& placement);
  void FillOutside(const Placement& placement, uint8_t* frameData) const;
  // Both true when the image's data decoded to its end.
  bool ReadRows(const Placement& placement, uint8_t* frameData, uint8_t* line);
  bool ReadInterlacedRows(const Placement& placement, uint8_t* frameData, uint8_t* line);
  // Notes the rows that giflib's failure in image row failedRow (the image's last line
  // read, or not) leaves at index 0: the missing rows on the screen from that one on, or
  // of an interlaced image those of its passes not reached.
  void NoteCut(const Placement& placement, uint32_t failedRow, uint32_t missing, bool lastLine);
  // Passes over the rest of the image's data that the screen did not need, and counts
  // the images after it.
  void CountLaterImages(ImageFile& file, bool restOfDataUnread);

  std::unique_ptr<GifFileType, GifCloser> gif_;
  std::string refusal_;
  std::string cut_;  // the warning of image data cut short or undecodable
  uint32_t laterImages_ = 0;
};

}  // namespace zad
