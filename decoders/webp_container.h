// WebpContainer: the start of a WebP file, read piece by piece and parsed with libwebp's
// demuxer, as far as the converter needs it: the canvas, and where the first frame lies
// on it and in the file. The file is read only up to where the first frame's image
// data ends (plus one piece), so that an animation's later frames, or chunks after the
// image, cost no memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "io/image_file.h"

struct WebPIterator;

namespace zad {

// "RIFF", the size of what follows, "WEBP": how every WebP file begins.
constexpr size_t WebpSignatureBytes = 12;

// The first frame as the container places it on the canvas; its size is that of its
// own image data (the bitstream's header), which the decoder produces.
struct WebpFrame {
  uint32_t left = 0;
  uint32_t top = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool alpha = false;  // its image data has an alpha channel
  // Where its image data (an ALPH chunk and a VP8 chunk, or a VP8L chunk, each padded
  // to an even size) lies in the file, as those chunks' headers say.
  uint64_t offset = 0;
  uint64_t length = 0;
};

// How far the bytes held describe the file, in the order a file is read.
enum class WebpParsed {
  Damaged,     // the demuxer refuses the chunks (or could not get memory to parse them)
  Incomplete,  // not even the canvas is known yet
  Canvas,      // the canvas is known, the first frame not yet
  FirstFrame,  // the first frame's place and its image data's start are known
};

class WebpContainer {
 public:
  explicit WebpContainer(ImageFile& file) : file_(file) {}

  // Reads the next piece of the file (the first one small, each later one as large as
  // what is held, up to 64 KiB); false when the file has ended, or its RIFF chunk, or
  // once the first frame is known its image data, or when memory for the piece cannot
  // be had (OutOfMemory()).
  bool ReadMore();
  // Whether the file begins "RIFF", a size, "WEBP" (WebpSignatureBytes held).
  bool HasSignature() const;
  // Parses the bytes held; the answers below hold from Canvas on.
  WebpParsed Parse();

  uint32_t CanvasWidth() const { return canvasWidth_; }
  uint32_t CanvasHeight() const { return canvasHeight_; }
  bool Animated() const { return animated_; }
  // The container declares an alpha channel (a still image's, or an animation's).
  bool Alpha() const { return alpha_; }
  // From FirstFrame on: the frame, and how many bytes of its image data are held
  // (all of them when FrameHeld()). The demuxer is needed no further: its bytes are
  // read on with ReadMore.
  const WebpFrame& FirstFrame() const { return frame_; }
  size_t FrameBytesHeld() const;
  bool FrameHeld() const { return FrameBytesHeld() == frame_.length; }

  // The bytes held, from the start of the file (their place changes as more are read).
  const uint8_t* Data() const { return bytes_.data(); }
  size_t Held() const { return held_; }
  bool OutOfMemory() const { return outOfMemory_; }

 private:
  WebpParsed ParseFirstFrame(const WebPIterator& iterator);

  ImageFile& file_;
  std::vector<uint8_t> bytes_;
  size_t held_ = 0;
  uint64_t readLimit_ = UINT64_MAX;  // the RIFF chunk's end, then the first frame's
  bool ended_ = false;
  bool outOfMemory_ = false;
  uint32_t canvasWidth_ = 0;
  uint32_t canvasHeight_ = 0;
  bool animated_ = false;
  bool alpha_ = false;
  WebpFrame frame_;
};

// The frames of an animation, counted from the file's chunk headers (ANMF chunks) by
// seeking from one to the next, within the RIFF chunk and as far as the file goes; 0
// for a file without them. Leaves the file at an unspecified position.
uint32_t CountWebpFrames(ImageFile& file);

}  // namespace zad
