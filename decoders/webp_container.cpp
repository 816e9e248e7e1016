#include "decoders/webp_container.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "io/byte_order.h"

namespace zad {
namespace {

// After the signature, chunks of a four-character code, a 32-bit size and the data,
// padded to an even size.
constexpr size_t ChunkHeaderBytes = 8;
// The first piece holds the header and the first chunk's start: the canvas of a VP8X
// chunk, or the size in a VP8 or VP8L bitstream's header, which follow at most 30
// bytes into the file. Later pieces grow with what is held, up to a bound that keeps
// the decoder's work between two pieces short, so that its rows leave it steadily.
constexpr size_t FirstPieceBytes = 64;
constexpr size_t LargestPieceBytes = 64 * 1024;

struct DemuxDeleter {
  void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};

// Moves the file forward by count bytes from where it stands, also by more than one
// seek reaches; false when the file cannot be placed there.
bool SkipForward(ImageFile& file, uint64_t count) {
  constexpr uint64_t step = INT32_MAX;
  while (count != 0) {
    const uint64_t now = std::min(count, step);
    if (!file.Seek(static_cast<int32_t>(now), SeekCurrent)) return false;
    count -= now;
  }
  return true;
}

}  // namespace

bool WebpContainer::ReadMore() {
  if (ended_) return false;
  // Nothing beyond the RIFF chunk belongs to the image.
  if (readLimit_ == UINT64_MAX && held_ >= ChunkHeaderBytes) {
    readLimit_ = uint64_t{ReadLe32(bytes_.data() + 4)} + ChunkHeaderBytes;
  }
  const size_t want = held_ == 0 ? FirstPieceBytes : std::min(held_, LargestPieceBytes);
  if (held_ >= readLimit_) {
    ended_ = true;
    return false;
  }
  const size_t piece = static_cast<size_t>(std::min<uint64_t>(want, readLimit_ - held_));
  try {
    // Room for all that will be read, once the first frame's end is known (and never
    // beyond the file's end, whatever a chunk claims), so that a large frame's data is
    // not copied while it grows; until then the room doubles.
    if (held_ + piece > bytes_.capacity()) {
      const uint64_t fileEnd = file_.GetLength();
      const uint64_t room =
          frame_.length != 0 ? std::min(readLimit_, fileEnd) : std::min<uint64_t>(fileEnd, 2 * (held_ + piece));
      bytes_.reserve(static_cast<size_t>(std::max<uint64_t>(held_ + piece, room)));
    }
    bytes_.resize(held_ + piece);
  } catch (const std::bad_alloc&) {
    outOfMemory_ = ended_ = true;
    return false;
  } catch (const std::length_error&) {  // more than a vector holds in a 32-bit process
    outOfMemory_ = ended_ = true;
    return false;
  }
  const size_t got = file_.Read(bytes_.data() + held_, piece);
  held_ += got;
  if (got < piece) ended_ = true;
  return got != 0;
}

bool WebpContainer::HasSignature() const {
  return held_ >= WebpSignatureBytes && std::memcmp(bytes_.data(), "RIFF", 4) == 0 &&
         std::memcmp(bytes_.data() + 8, "WEBP", 4) == 0;
}

WebpParsed WebpContainer::Parse() {
  if (held_ < WebpSignatureBytes + ChunkHeaderBytes) return WebpParsed::Incomplete;
  const WebPData data = {bytes_.data(), held_};
  WebPDemuxState state = WEBP_DEMUX_PARSING_HEADER;
  const std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemuxPartial(&data, &state));
  if (state == WEBP_DEMUX_PARSING_HEADER) return WebpParsed::Incomplete;
  if (!demux) return WebpParsed::Damaged;

  canvasWidth_ = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
  canvasHeight_ = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
  const uint32_t flags = WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS);
  animated_ = (flags & ANIMATION_FLAG) != 0;
  alpha_ = (flags & ALPHA_FLAG) != 0;

  WebPIterator iterator;
  if (!WebPDemuxGetFrame(demux.get(), 1, &iterator)) return WebpParsed::Canvas;
  const WebpParsed parsed = ParseFirstFrame(iterator);
  WebPDemuxReleaseIterator(&iterator);
  return parsed;
}

size_t WebpContainer::FrameBytesHeld() const {
  const uint64_t end = std::min<uint64_t>(held_, frame_.offset + frame_.length);
  return end > frame_.offset ? static_cast<size_t>(end - frame_.offset) : 0;
}

WebpParsed WebpContainer::ParseFirstFrame(const WebPIterator& iterator) {
  const uint8_t* fragment = iterator.fragment.bytes;
  if (fragment < bytes_.data() || fragment + iterator.fragment.size > bytes_.data() + held_) {
    return WebpParsed::Damaged;
  }
  // The frame is known once its bitstream's header is held (the demuxer may name an
  // animation frame before): the size the decoder will produce. By then an ALPH chunk
  // before it is held whole.
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(fragment, iterator.fragment.size, &features);
  if (status == VP8_STATUS_NOT_ENOUGH_DATA) return WebpParsed::Canvas;
  if (status != VP8_STATUS_OK || features.width <= 0 || features.height <= 0) return WebpParsed::Damaged;
  frame_.left = static_cast<uint32_t>(iterator.x_offset);
  frame_.top = static_cast<uint32_t>(iterator.y_offset);
  frame_.width = static_cast<uint32_t>(features.width);
  frame_.height = static_cast<uint32_t>(features.height);
  frame_.alpha = iterator.has_alpha != 0;
  frame_.offset = static_cast<uint64_t>(fragment - bytes_.data());
  // Its length, from the headers of its chunks: an ALPH chunk and the bitstream's, or
  // the bitstream's alone, each padded to an even size, as the demuxer delimits a frame.
  uint64_t end = frame_.offset;
  for (bool image = false; !image;) {
    if (end + ChunkHeaderBytes > held_) return WebpParsed::Damaged;
    const uint8_t* chunk = bytes_.data() + end;
    image = std::memcmp(chunk, "ALPH", 4) != 0;
    const uint64_t size = ReadLe32(chunk + 4);
    end += ChunkHeaderBytes + size + (size & 1);
  }
  frame_.length = end - frame_.offset;
  readLimit_ = std::min(readLimit_, end);
  // The demuxer checks this too; the frame is decoded straight into the canvas.
  const bool inside = iterator.x_offset >= 0 && iterator.y_offset >= 0 &&
                      uint64_t{frame_.left} + frame_.width <= canvasWidth_ &&
                      uint64_t{frame_.top} + frame_.height <= canvasHeight_;
  return inside ? WebpParsed::FirstFrame : WebpParsed::Damaged;
}

uint32_t CountWebpFrames(ImageFile& file) {
  uint8_t header[WebpSignatureBytes];
  if (!file.Seek(0, SeekStart) || file.Read(header, sizeof header) != sizeof header) return 0;
  const uint64_t riffEnd = uint64_t{ReadLe32(header + 4)} + ChunkHeaderBytes;
  uint32_t frames = 0;
  for (uint64_t at = WebpSignatureBytes; at + ChunkHeaderBytes <= riffEnd;) {
    uint8_t chunk[ChunkHeaderBytes];
    if (file.Read(chunk, sizeof chunk) != sizeof chunk) break;
    if (std::memcmp(chunk, "ANMF", 4) == 0) ++frames;
    const uint64_t size = ReadLe32(chunk + 4);
    const uint64_t padded = size + (size & 1);
    at += ChunkHeaderBytes + padded;
    if (at >= riffEnd || !SkipForward(file, padded)) break;
  }
  return frames;
}

}  // namespace zad
