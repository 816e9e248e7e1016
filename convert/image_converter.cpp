#include "convert/image_converter.h"

#include <cstring>
#include <new>

#include "convert/image_type.h"
#include "convert/pixel_access.h"
#include "pipeline/match_sink.h"
#include "pipeline/remap_sink.h"

namespace zad {

const uint16_t MessageOutOfMemory[] = {'O', 'u', 't', ' ', 'O', 'f', ' ', 'M', 'e', 'm',
                                       'o', 'r', 'y', 0};
const uint16_t MessageUnsupportedImage[] = {'U', 'n', 's', 'u', 'p', 'p', 'o', 'r', 't', 'e', 'd',
                                            ' ', 'I', 'm', 'a', 'g', 'e', ' ', 'T', 'y', 'p', 'e', 0};

std::string TooManyPixelsReason(uint64_t width, uint64_t height) {
  return "unsupported: " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels; a splash bitmap has at most 2^28 pixels";
}

std::string TooLargeDimensionsReason(uint64_t width, uint64_t height) {
  return "unsupported: " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels; a splash bitmap is at most 65535 pixels wide and high";
}

ImageConverter::ImageConverter(int32_t notifyId)
    : encoder_(ChosenSimdLevel()), notifyId_(notifyId), remapSink_(std::make_unique<RemapSink>(*this)),
      matchSink_(std::make_unique<MatchSink>(*this)) {
  // The vector code is chosen here, once per conversion, and installed with the methods.
  const SimdLevel level = ChosenSimdLevel();
  InstallGridMethods(level);
  SelectRowMethods();
}

ImageConverter::~ImageConverter() {
  matchSink_->End(RowSink::Ending::Cut);
  remapSink_->Discard();
}

RowSink& ImageConverter::FrameRows() { return *remapSink_; }

ConvertingRowSink& ImageConverter::MatchedRows() { return *matchSink_; }

BitmapFrame* ImageConverter::CreateFrame(uint32_t size) {
  remapSink_->Discard();
  encoder_.Reset(false);
  return frames_.Create(size, static_cast<uint8_t>(currentDepth_ == 15 ? 16 : currentDepth_));
}

void ImageConverter::ReleaseFrames() {
  matchSink_->End(RowSink::Ending::Cut);
  remapSink_->Discard();
  encoder_.Reset(true);
  frames_.Release();
}

RowLayout ImageConverter::EncodingLayout() const {
  RowLayout layout;
  layout.converter = this;
  layout.readRaw = slots_.RawReader();
  layout.currentDepth = currentDepth_;
  layout.targetDepth = targetDepth_;
  layout.sourceAlpha = sourceAlpha_;
  layout.plainBytes = slots_.ReadsPlainBytes();
  return layout;
}

void ImageConverter::BeginEncodingRows(const BitmapFrame& frame, uint32_t rowBytes) {
  if (!convertWhileReading_) {
    encoder_.DropRows();
    return;
  }
  encoder_.BeginRows(frame, rowBytes, targetDepth_);
}

void ImageConverter::FailWithMessage(const uint16_t* text) {
  size_t i = 0;
  for (; text != nullptr && text[i] != 0 && i + 1 < errorText_.size(); ++i) errorText_[i] = text[i];
  errorText_[i] = 0;
  status_ |= StatusErrorText;
  if (notifyCallback_) Notify();
}

void ImageConverter::FailOverLimit(const std::string& reason) {
  std::vector<uint16_t> text(reason.begin(), reason.end());
  text.push_back(0);
  overLimit_ = true;
  FailWithMessage(text.data());
}

bool ImageConverter::RanOutOfMemory() const {
  if ((status_ & StatusErrorText) == 0) return false;
  size_t i = 0;
  while (MessageOutOfMemory[i] != 0 && errorText_[i] == MessageOutOfMemory[i]) ++i;
  return MessageOutOfMemory[i] == 0 && errorText_[i] == 0;
}

bool ImageConverter::AcceptImageSize(uint64_t width, uint64_t height) {
  if (ImagePixelsSupported(width, height)) return true;
  FailOverLimit(TooManyPixelsReason(width, height));
  return false;
}

void ImageConverter::Notify() {
  notifyCallback_(static_cast<uint16_t>(notifyId_), static_cast<uint16_t>(status_), this);
}

void ImageConverter::AddStatusAndNotify(uint32_t bits) {
  status_ |= bits;
  if (notifyCallback_) Notify();
}

int32_t SniffFileType(ImageFile& file) {
  uint8_t head[12] = {};  // bytes a short file does not supply count as zero
  file.Read(head, sizeof head);
  int32_t type = ImageUnknown;
  // A RIFF container of WebP: "RIFF", its size, "WEBP". Judged first, since the size's
  // bytes may hold anything (the 'J' of the JPEG test below).
  if (std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0) {
    type = ImageWebp;
  } else if (head[0] == 'B') {
    type = ImageBmp;
  } else if (head[0] == 'G') {
    type = ImageGif;
  } else if (head[1] == 'P') {
    type = ImagePng;
  } else if (head[6] == 'J') {
    type = ImageJpeg;
  } else if (head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
    type = ImageJpeg;
  }
  file.Seek(0, SeekStart);
  return type;
}

}  // namespace zad
