#include "exports/image_dll.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <string>

#include "convert/image_type.h"
#include "convert/string_helpers.h"
#include "convert/system_palette.h"
#include "decoders/decoder_factory.h"
#include "exports/bitmap_writing.h"
#include "exports/failure_reason.h"
#include "exports/header_inspection.h"
#include "exports/output_writers.h"
#include "pipeline/conversion_pipeline.h"
#include "zadsplash.h"

namespace zad {
namespace {

// The size that a header states, as the frame will have it: a BMP stored top row first
// states a negative height.
bool FitsSplashBitmap(const ImageInfo& info) {
  const int64_t height = info.height < 0 ? -int64_t{info.height} : info.height;
  return info.width > 0 && info.width <= int64_t{MaxFrameDimension} && height > 0 &&
         height <= int64_t{MaxFrameDimension} &&
         ImagePixelsSupported(static_cast<uint64_t>(info.width), static_cast<uint64_t>(height));
}

// The converter's error text in 8-bit characters; empty when it stored none.
void CopyConverterDetail(const ImageConverter* converter, char (&detail)[ErrorTextUnits]) {
  detail[0] = 0;
  if (converter != nullptr && (converter->Status() & StatusErrorText)) {
    AppendWideToNarrowN(detail, converter->ErrorText(), ErrorTextUnits - 1);
  }
}

}  // namespace

ImageDll::ImageDll() { SetSymbolPrefix(nullptr); }

ImageDll::~ImageDll() = default;

size_t ImageDll::StorePath(char (&setting)[SettingPathUnits], const char* path) {
  setting[0] = 0;
  if (path == nullptr) return 0;
  const void* end = std::memchr(path, 0, SettingPathUnits);
  if (end == nullptr) return std::strlen(path);  // 512 characters or more
  std::memcpy(setting, path, static_cast<const char*>(end) - path + 1);
  return 0;
}

void ImageDll::SetInput(const char* path, int32_t imageType) {
  inputRefusedLength_ = StorePath(inputPath_, path);
  imageType_ = imageType;
}

void ImageDll::SetOutput(const char* path) { outputRefusedLength_ = StorePath(outputPath_, path); }

template <typename MakeReason>
void ImageDll::StoreError(MakeReason makeReason) {
  std::string reason;
  try {
    reason = makeReason();
  } catch (const std::bad_alloc&) {
    std::strcpy(lastError_, "not enough memory");
    return;
  }
  const size_t length = std::min(reason.size(), LastErrorUnits - 1);
  std::memcpy(lastError_, reason.data(), length);
  lastError_[length] = 0;
}

void ImageDll::SetSymbolPrefix(const char* prefix) {
  const char* chosen = IsSymbolPrefix(prefix) ? prefix : DefaultSymbolPrefix;
  std::memcpy(symbolPrefix_, chosen, std::strlen(chosen) + 1);
}

bool ImageDll::RunConversion(int32_t outputKind, int32_t* pixels) {
  lastDetail_[0] = 0;
  lastError_[0] = 0;
  lastWritten_ = WrittenBitmap();
  try {
    lastOutcome_ = ConvertAndWrite(outputKind, pixels);
  } catch (const std::bad_alloc&) {
    // Nothing may escape into the host; a run that ran out of memory simply failed.
    lastOutcome_ = RunOutcome::OutOfMemory;
  }
  if (lastOutcome_ != RunOutcome::Converted) {
    StoreError([this, outputKind] { return RunFailure(lastOutcome_, outputKind); });
  }
  EndRun();
  return lastOutcome_ == RunOutcome::Converted;
}

bool ImageDll::ReadImageSize(int32_t* width, int32_t* height) {
  lastError_[0] = 0;
  int32_t measuredWidth = 0;
  int32_t measuredHeight = 0;
  bool measured = false;
  if (width == nullptr || height == nullptr) {
    StoreError([] { return std::string("no place for the width and the height (a null pointer)"); });
    return false;
  }
  try {
    ImageFile file;  // of its own: a size query leaves the run's input stream alone
    measured = MeasureImage(file, measuredWidth, measuredHeight);
  } catch (const std::bad_alloc&) {
    StoreError([this] { return AboutFile(inputPath_, OutOfMemoryReason()); });
  }
  if (!measured) return false;
  *width = measuredWidth;
  *height = measuredHeight;
  return true;
}

bool ImageDll::OpenInput(ImageFile& file) {
  errno = 0;
  const bool opened = file.Open(inputPath_, ModeRead | ModeBinary);
  inputOpenError_ = opened ? 0 : errno;
  return opened;
}

bool ImageDll::MeasureImage(ImageFile& file, int32_t& width, int32_t& height) {
  if (!IsImageType(imageType_)) {
    StoreError([this] { return UnknownImageTypeReason(imageType_); });
    return false;
  }
  OpenInput(file);
  std::unique_ptr<ImageConverter> converter = CreateDecoder(imageType_);
  if (!converter) throw std::bad_alloc();
  ImageInfo info;
  if (file.IsOpen() && converter->ReadInfo(file, &info) && FitsSplashBitmap(info)) {
    // A header that the image read refuses on its own (a variant, a depth, masks that
    // share bits) is refused here with the same words: the decoder's own judgement of
    // it (BMP, GIF, WebP), else what the header shows (PNG, JPEG).
    std::string refusal = converter->LastRefusal().found;
    if (refusal.empty()) refusal = InspectImageHeader(file, imageType_);
    if (refusal.empty()) {
      width = info.width;
      height = info.height < 0 ? -info.height : info.height;
      return true;
    }
    StoreError([&] { return AboutFile(inputPath_, refusal); });
    return false;
  }
  StoreError([&] { return InputFailure(file, converter.get()); });
  return false;
}

std::string ImageDll::InputFailure(ImageFile& file, const ImageConverter* converter) const {
  if (inputPath_[0] == 0) return UnnamedPathReason(PathRole::Input, inputRefusedLength_);
  const Refusal refusal = converter != nullptr ? converter->LastRefusal() : Refusal();
  // A refusal for cost: the converter's own words say which bound and by how much.
  if (!refusal.overLimit.empty()) return AboutFile(inputPath_, refusal.overLimit);
  return AboutFile(inputPath_, UnreadableImageReason(file, inputPath_, inputOpenError_, imageType_, refusal));
}

std::string ImageDll::RunFailure(RunOutcome outcome, int32_t outputKind) {
  switch (outcome) {
    case RunOutcome::UnknownImageType:
      return UnknownImageTypeReason(imageType_);
    case RunOutcome::NoImage:
    case RunOutcome::ImageOverLimits:
      return InputFailure(inputFile_, converter_.get());
    case RunOutcome::OutOfMemory:
      return AboutFile(inputPath_, OutOfMemoryReason());
    case RunOutcome::UnknownOutputKind:
      return UnknownOutputKindReason(outputKind);
    case RunOutcome::OutputUnusable:
      if (outputPath_[0] == 0) return UnnamedPathReason(PathRole::Output, outputRefusedLength_);
      return WriteFailure(outcome, outputPath_, encodedSize_, outputStream_);
    case RunOutcome::OutputTooLarge:
    case RunOutcome::OutputIncomplete:
      return WriteFailure(outcome, outputPath_, encodedSize_, outputStream_);
    case RunOutcome::NotRun:
    case RunOutcome::Converted:
      break;
  }
  return "";
}

RunOutcome ImageDll::ConvertAndWrite(int32_t outputKind, int32_t* pixels) {
  // An unknown type is refused before the input is opened, so that no file is held open.
  if (!IsImageType(imageType_)) return RunOutcome::UnknownImageType;
  OpenInput(inputFile_);  // a failed open reads as no data
  converter_ = CreateDecoder(imageType_);
  if (!converter_) return RunOutcome::OutOfMemory;
  ImageConverter& converter = *converter_;
  if (imageType_ == ImageJpeg) converter.SetMode(ConvertOnRead);  // matched row by row, never dithered
  // Rows are dithered or matched on a second thread as they arrive.
  converter.AttachSinks(std::make_unique<ConversionPipeline>(converter.Frames(), converter.Mapper(), converter.Encoder()));
  converter.SetPalette(SystemPalette, SystemPaletteCount, 0);

  // The header summary is not needed: the frame carries everything that is written.
  ImageInfo infoPic;
  converter.ReadInfo(inputFile_, &infoPic);
  const uint32_t length = inputFile_.GetLength();
  converter.ReadImage(inputFile_, length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length));
  if (converter.GetFrame(0) == nullptr) {
    if (converter.OverLimit()) return RunOutcome::ImageOverLimits;
    return converter.RanOutOfMemory() ? RunOutcome::OutOfMemory : RunOutcome::NoImage;
  }

  // Remap: BMP, PNG, GIF and WebP frames are dithered to the system palette (a JPEG's
  // rows were matched as they decoded).
  if (imageType_ != ImageJpeg && !converter.RemapFrames()) return RunOutcome::OutOfMemory;
  // Copy: the host's indices are copied while the bitmap is encoded and written.
  IndexCopy indexCopy;
  indexCopy.Start(converter.Frames(), converter.Encoder(), pixels);

  // Always encoded, whether or not that saves space: the device reads only encoded data.
  converter.EncodeFrames(BitsPerPix);
  const BitmapFrame& frame = *converter.GetFrame(0);
  if ((frame.flags & FrameEncoded) == 0) return RunOutcome::OutOfMemory;
  const uint32_t size = converter.GetFrameSize(0);

  // The input is closed before the output is opened, so both may name the same file.
  inputFile_.Close();
  if (!IsOutputKind(outputKind)) return RunOutcome::UnknownOutputKind;
  encodedSize_ = size;
  // EndRun discards an output that an exception leaves open.
  const RunOutcome written =
      WriteBitmap(outputStream_, outputPath_, outputKind, frame, size, symbolPrefix_, lastWritten_);
  indexCopy.Finish();
  return written;
}

void ImageDll::EndRun() {
  if (converter_) {
    CopyConverterDetail(converter_.get(), lastDetail_);
    converter_->ReleaseFrames();  // the destructor leaves the frames to their owner
    converter_.reset();
  }
  inputFile_.Close();
  outputStream_.Discard();  // an output still open here is incomplete
}

}  // namespace zad
