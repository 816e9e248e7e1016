/*
 * Holds what the decoders share around a read: the choice of row sinks, the creation and release
 * of frames, and the status word with its error text. Sinks may still be working on frames, so
 * their work is stopped or discarded before frames are created or released. Failures go through
 * FailWithMessage, and RanOutOfMemory and LastRefusal later work out the cause from the text and
 * flags it left.
 */
#include "convert/image_converter.h"

#include <cstring>
#include <new>

#include "convert/image_type.h"
#include "convert/string_helpers.h"

namespace zad {

const uint16_t MessageOutOfMemory[] = {'O', 'u', 't', ' ', 'O', 'f', ' ', 'M', 'e', 'm',
                                       'o', 'r', 'y', 0};
const uint16_t MessageUnsupportedImage[] = {'U', 'n', 's', 'u', 'p', 'p', 'o', 'r', 't', 'e', 'd',
                                            ' ', 'I', 'm', 'a', 'g', 'e', ' ', 'T', 'y', 'p', 'e', 0};

// The vector code is chosen here, once per conversion (the mapper's default), for the
// mapper's row methods and the encoder's.
ImageConverter::ImageConverter(int32_t notifyId) : encoder_(mapper_.Simd()), notifyId_(notifyId) {}

ImageConverter::~ImageConverter() { StopSinks(); }

void ImageConverter::StopSinks() {
  sinks_->MatchedRows().End(RowSink::Ending::Cut);
  sinks_->FrameRowsRemap().Discard();
}

// The old sinks are stopped while they still exist, because the move destroys them; sinks_ must
// then be repointed at once.
void ImageConverter::AttachSinks(std::unique_ptr<RowSinks> sinks) {
  StopSinks();
  attached_ = std::move(sinks);
  sinks_ = attached_ != nullptr ? attached_.get() : &inPlace_;
}

BitmapFrame* ImageConverter::CreateFrame(uint32_t size) {
  sinks_->FrameRowsRemap().Discard();
  encoder_.Reset(false);
  const int32_t depth = mapper_.CurrentDepth();
  return frames_.Create(size, static_cast<uint8_t>(depth == 15 ? 16 : depth));
}

void ImageConverter::ReleaseFrames() {
  StopSinks();
  encoder_.Reset(true);
  frames_.Release();
}

void ImageConverter::FailWithMessage(const uint16_t* text) {
  size_t i = 0;
  // Copies at most 81 units, so the terminator always fits in the 82; a null text leaves an empty
  // one.
  for (; text != nullptr && text[i] != 0 && i + 1 < errorText_.size(); ++i) errorText_[i] = text[i];
  errorText_[i] = 0;
  status_ |= StatusErrorText;
  if (notifyCallback_) Notify();
}

void ImageConverter::FailOverLimit(const std::string& reason) {
  std::vector<uint16_t> text(reason.begin(), reason.end());
  text.push_back(0);
  // Set before the message goes out, since the callback receives this converter and may ask
  // OverLimit().
  overLimit_ = true;
  FailWithMessage(text.data());
}

bool ImageConverter::RanOutOfMemory() const {
  if ((status_ & StatusErrorText) == 0) return false;
  size_t i = 0;
  while (MessageOutOfMemory[i] != 0 && errorText_[i] == MessageOutOfMemory[i]) ++i;
  // Both texts must end at the same place, so a longer text that merely starts with the message
  // does not count.
  return MessageOutOfMemory[i] == 0 && errorText_[i] == 0;
}

bool ImageConverter::AcceptImageSize(uint64_t width, uint64_t height) {
  if (ImagePixelsSupported(width, height)) return true;
  FailOverLimit(TooManyPixelsReason(width, height));
  return false;
}

Refusal ImageConverter::LastRefusal() const {
  Refusal refusal;
  if ((status_ & StatusErrorText) != 0) {
    char text[ErrorTextUnits] = {};
    AppendWideToNarrowN(text, errorText_.data(), ErrorTextUnits - 1);
    refusal.reported = text;
  }
  if (overLimit_) refusal.overLimit = refusal.reported;
  return refusal;
}

void ImageConverter::Notify() {
  // The callback is not tested here: callers must check that one is installed.
  notifyCallback_(static_cast<uint16_t>(notifyId_), static_cast<uint16_t>(status_), this);
}

void ImageConverter::AddStatusAndNotify(uint32_t bits) {
  status_ |= bits;
  if (notifyCallback_) Notify();
}

}  // namespace zad
