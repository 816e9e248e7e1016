#include "decoders/jpeg_scan_survey.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "convert/bitmap_frame.h"
#include "decoders/jpeg_converter.h"

namespace zad {
namespace {

// The file read a buffer at a time, byte by byte.
class ByteReader {
 public:
  explicit ByteReader(ImageFile& file) : file_(file) {}
  // The next byte, or -1 at the end.
  int Next() {
    if (at_ == held_) {
      held_ = file_.Read(buffer_, sizeof buffer_);
      at_ = 0;
      if (held_ == 0) return -1;
    }
    return buffer_[at_++];
  }
  // Reads count bytes into out; false at the end.
  bool Take(uint8_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const int byte = Next();
      if (byte < 0) return false;
      out[i] = static_cast<uint8_t>(byte);
    }
    return true;
  }
  bool Skip(size_t count) {
    for (size_t i = 0; i < count; ++i) {
      if (Next() < 0) return false;
    }
    return true;
  }

 private:
  ImageFile& file_;
  uint8_t buffer_[16 * 1024];
  size_t held_ = 0;
  size_t at_ = 0;
};

struct Component {
  int id = 0;
  int h = 1;
  int v = 1;
  uint64_t storeBytes = 0;
};

struct Frame {
  bool read = false;
  bool progressive = false;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<Component> components;
};

// The frame header's fields, and each component's store as the decoder sizes it.
bool ReadFrame(const uint8_t* body, size_t length, uint8_t marker, Frame& frame) {
  if (length < 6) return false;
  frame.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
  frame.height = static_cast<uint32_t>(body[1] << 8 | body[2]);
  frame.width = static_cast<uint32_t>(body[3] << 8 | body[4]);
  const size_t count = body[5];
  if (length < 6 + 3 * count || count == 0) return false;
  int maxH = 1;
  int maxV = 1;
  for (size_t i = 0; i < count; ++i) {
    Component component;
    component.id = body[6 + 3 * i];
    component.h = std::max(1, body[7 + 3 * i] >> 4);
    component.v = std::max(1, body[7 + 3 * i] & 0x0F);
    maxH = std::max(maxH, component.h);
    maxV = std::max(maxV, component.v);
    frame.components.push_back(component);
  }
  for (Component& component : frame.components) {
    // The library's width_in_blocks and height_in_blocks.
    const uint64_t across = (uint64_t{frame.width} * component.h + 8u * maxH - 1) / (8u * maxH);
    const uint64_t down = (uint64_t{frame.height} * component.v + 8u * maxV - 1) / (8u * maxV);
    component.storeBytes = JpegComponentStoreBytes(across, down, component.h, component.v);
  }
  frame.read = true;
  return true;
}

// The store that a scan's components pass over; false when the scan names none of the
// frame's.
uint64_t ScanStore(const uint8_t* body, size_t length, const Frame& frame, size_t& covered) {
  covered = length > 0 ? body[0] : 0;
  uint64_t bytes = 0;
  for (size_t i = 0; i < covered && 2 + 2 * i < length; ++i) {
    for (const Component& component : frame.components) {
      if (component.id == body[1 + 2 * i]) bytes += component.storeBytes;
    }
  }
  return bytes;
}

// Reads up to the next marker after a scan's entropy-coded data: a 0xFF that is no
// stuffed zero, restart marker or fill byte. The marker's code, or -1 at the end.
int SkipEntropyData(ByteReader& reader) {
  for (;;) {
    int byte = reader.Next();
    while (byte >= 0 && byte != 0xFF) byte = reader.Next();
    if (byte < 0) return -1;
    while (byte == 0xFF) byte = reader.Next();
    if (byte < 0) return -1;
    if (byte != 0x00 && (byte < 0xD0 || byte > 0xD7)) return byte;
  }
}

}  // namespace

std::string JpegScanRefusal(ImageFile& file, const JpegScaleChooser& chooser) {
  if (!file.Seek(0, SeekStart)) return "";
  ByteReader reader(file);
  if (reader.Next() != 0xFF || reader.Next() != 0xD8) return "";
  Frame frame;
  int scans = 0;
  uint64_t work = 0;
  int marker = -1;
  std::vector<uint8_t> body;
  for (;;) {
    if (marker < 0) {
      int byte = reader.Next();
      if (byte != 0xFF) return "";
      while (byte == 0xFF) byte = reader.Next();
      if (byte < 0) return "";
      marker = byte;
    }
    if (marker == 0xD9) return "";  // the end of the image
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length field
      marker = -1;
      continue;
    }
    uint8_t field[2];
    if (!reader.Take(field, 2)) return "";
    const size_t length = static_cast<size_t>(field[0] << 8 | field[1]);
    if (length < 2) return "";
    const bool frameHeader = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (marker != 0xDA && !frameHeader) {
      if (!reader.Skip(length - 2)) return "";
      marker = -1;
      continue;
    }
    body.resize(length - 2);
    if (!reader.Take(body.data(), body.size())) return "";
    if (frameHeader) {
      if (frame.read || !ReadFrame(body.data(), body.size(), static_cast<uint8_t>(marker), frame)) return "";
      // An image beyond the bounds of its size or its store is refused for those first.
      uint64_t store = 0;
      for (const Component& component : frame.components) store += component.storeBytes;
      const uint32_t d = JpegScaleDenominator(chooser, frame.width, frame.height);
      if (!ImagePixelsSupported(JpegScaledSide(frame.width, d), JpegScaledSide(frame.height, d)) ||
          store > JpegMaxStoreBytes) {
        return "";
      }
      marker = -1;
      continue;
    }
    // A scan.
    if (!frame.read) return "";
    size_t covered = 0;
    const uint64_t store = ScanStore(body.data(), body.size(), frame, covered);
    // A sequential image whose first scan covers every component is read in one pass
    // and keeps no store: its scans cost nothing more.
    if (scans == 0 && !frame.progressive && covered == frame.components.size()) return "";
    ++scans;
    if (scans > JpegMaxScans) return TooManyScansReason();
    work += store;
    if (work > JpegMaxScanWork) return ScanWorkReason(frame.width, frame.height);
    marker = SkipEntropyData(reader);
    if (marker < 0) return "";
  }
}

}  // namespace zad
