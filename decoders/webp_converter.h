// WebpConverter: the converter for WebP images, lossy or lossless, with or without
// alpha, and of an animation the first frame. libwebp's demuxer finds the first frame
// and its place on the canvas (WebpContainer); libwebp's incremental decoder decodes it
// straight into the frame, which holds the canvas, and tells how many rows are final,
// so that they are dithered while later ones decode. The frame is 24-bit colour, or
// with an alpha beside every pixel where the first frame has alpha or leaves part of
// the canvas uncovered (transparent there, as the first frame of an animation shows on
// its cleared canvas): the same pixels convert to the bytes of the equivalent RGB or
// RGBA PNG.
#pragma once

#include <cstdint>
#include <string>

#include "convert/image_converter.h"

namespace zad {

class WebpContainer;
enum class WebpParsed;

class WebpConverter : public ImageConverter {
 public:
  explicit WebpConverter(int32_t notifyId);
  ~WebpConverter() override;

  // Reports the canvas's width and height, and 32 bits per pixel when the container
  // declares alpha, else 24; reads the file's first bytes (further only where the image
  // read would too, to refuse it) and leaves it at offset 0. The refusals of the image
  // read that those bytes show are stated (a canvas the frame cannot hold is reported as
  // it is stated, with the refusal).
  bool ReadInfo(ImageFile& file, ImageInfo* info) override;
  // Decodes the first frame onto a new frame of the canvas's size; length is not
  // needed. Image data that is cut short or damaged after the first rows leaves the
  // rest of the frame as libwebp left it, zero where it wrote nothing (black, or
  // transparent where the frame holds alpha), and the image is still read; without a
  // single decoded row it is refused.
  bool ReadImage(ImageFile& file, int32_t length) override;
  // With why the last read failed, in words for a user (empty after a success).
  Refusal LastRefusal() const override;
  // The frames of an animation after the first, which the conversion leaves out (0
  // for a still image), as the last image read found them.
  uint32_t LaterFrames() const override { return laterFrames_; }
  // Whether the last image read stopped before the end of the first frame's data (a
  // cut or damaged file), and how many of the frame's rows libwebp decoded.
  bool Cut() const { return cut_; }
  uint32_t DecodedRows() const { return decodedRows_; }
  // The first frame's rows that libwebp did not decode, and the later frames left out.
  ReadWarnings LastWarnings() const override;

 private:
  struct Layout;
  enum class Ending;

  bool Fail(std::string reason);
  bool AcceptSignature(const WebpContainer& container);
  bool ReadUntil(WebpContainer& container, WebpParsed goal);
  bool AcceptCanvas(const WebpContainer& container);
  bool AssembleFrame(WebpContainer& container);
  Ending DecodeFrame(WebpContainer& container, const Layout& layout, uint8_t* frameData);
  bool FinishRead(Ending ending);

  std::string refusal_;
  uint32_t laterFrames_ = 0;
  uint32_t decodedRows_ = 0;
  bool cut_ = false;
  // Of the last image read that gave a frame: the first frame's place, whether its data
  // went wrong (rather than ended), whether the frame holds alpha.
  uint32_t firstTop_ = 0;
  uint32_t firstHeight_ = 0;
  bool damaged_ = false;
  bool alpha_ = false;
};

}  // namespace zad
