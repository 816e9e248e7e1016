#include "exports/image_dll.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <string>

#include "convert/image_type.h"
#include "convert/simd/simd_level.h"
#include "convert/read_warnings.h"
#include "convert/string_helpers.h"
#include "convert/system_palette.h"
#include "decoders/decoder_factory.h"
#include "exports/bitmap_writing.h"
#include "exports/failure_reason.h"
#include "exports/header_inspection.h"
#include "exports/output_writers.h"
#include "pipeline/conversion_pipeline.h"
#include "prepare/dither_selection.h"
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

// Whether the preparation can run on this processor: a 32-bit x86 build computes it
// with SSE2 (prepare/CMakeLists.txt), so that its bytes are every build's.
bool PreparationRuns() {
#if defined(__i386__) || defined(_M_IX86)
  return Sse2Available();
#else
  return true;
#endif
}

constexpr char PreparationNeedsSse2[] = "the preparation settings need a processor with SSE2";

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
  inputInMemory_ = false;
  heldImage_.reset();
  heldSize_ = 0;
  heldRefusal_ = HeldImageRefusal::None;
}

void ImageDll::SetOutput(const char* path) {
  outputRefusedLength_ = StorePath(outputPath_, path);
  outputInMemory_ = false;
  outputBuffer_ = OutputStream::MemoryTarget();
  bufferRefusal_ = BufferRefusal::None;
  outputStream_.UseMemory(nullptr);
}

bool ImageDll::SetInputMemory(const void* data, size_t size, int32_t imageType) {
  SetInput(nullptr, imageType);
  inputInMemory_ = true;
  lastError_[0] = 0;
  // Images are read with 32-bit lengths, as files are (ImageFile::GetLength).
  if (data == nullptr && size > 0) {
    heldRefusal_ = HeldImageRefusal::NullData;
  } else if (uint64_t{size} > UINT32_MAX) {
    heldRefusal_ = HeldImageRefusal::TooLarge;
  } else {
    heldImage_.reset(new (std::nothrow) uint8_t[size > 0 ? size : 1]);
    if (heldImage_ == nullptr) heldRefusal_ = HeldImageRefusal::NoMemory;
  }
  heldSize_ = size;
  if (heldRefusal_ == HeldImageRefusal::None) {
    if (size > 0) std::memcpy(heldImage_.get(), data, size);
    return true;
  }
  StoreError([this] { return AboutFile(MemoryImageName, HeldImageReason(heldRefusal_, heldSize_)); });
  return false;
}

bool ImageDll::SetOutputMemory(void* buffer, size_t capacity, size_t* written) {
  SetOutput(nullptr);
  outputInMemory_ = true;
  lastError_[0] = 0;
  if (written == nullptr) {
    bufferRefusal_ = BufferRefusal::NullWritten;
  } else if (buffer == nullptr && capacity > 0) {
    bufferRefusal_ = BufferRefusal::NullBuffer;
  }
  outputBuffer_.capacity = capacity;
  if (bufferRefusal_ != BufferRefusal::None) {
    StoreError([this] { return AboutFile(OutputBufferName, BufferRefusalReason(bufferRefusal_, outputBuffer_.capacity)); });
    return false;
  }
  outputBuffer_.buffer = buffer;
  outputBuffer_.written = written;
  outputStream_.UseMemory(&outputBuffer_);
  return true;
}

bool ImageDll::SetSymbolName(const char* prefix) {
  lastError_[0] = 0;
  if (prefix != nullptr && !IsSymbolPrefix(prefix)) {
    StoreError([prefix] { return SymbolPrefixReason(prefix); });
    return false;
  }
  SetSymbolPrefix(prefix);
  return true;
}

bool ImageDll::StorePreparation(const PreparationSettings& changed) {
  lastError_[0] = 0;
  std::string refusal = SettingsRefusal(changed);
  if (!refusal.empty()) {
    StoreError([&refusal] { return refusal; });
    return false;
  }
  preparation_ = changed;
  return true;
}

bool ImageDll::SetDither(int32_t mode, int32_t strength) {
  PreparationSettings changed = preparation_;
  changed.dither = DitherChoice{static_cast<DitherMode>(mode), strength};
  if (!StorePreparation(changed)) return false;
  // Only the diffusion and the ordered dither have a strength: the other modes keep none,
  // so that DitherDefault at any strength is the plain conversion.
  if (changed.dither.mode != DitherMode::Fs && changed.dither.mode != DitherMode::Ordered) {
    preparation_.dither.strength = FullDitherStrength;
  }
  return true;
}

bool ImageDll::SetGeometry(int32_t mode, int32_t width, int32_t height, int32_t flags) {
  PreparationSettings changed = preparation_;
  changed.geometry = static_cast<GeometryMode>(mode);
  changed.geometryFlags = static_cast<uint32_t>(flags);
  if (IsGeometryMode(mode) && changed.Scales() && (width < 0 || height < 0)) {
    lastError_[0] = 0;
    StoreError([width, height] {
      return "a geometry size of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    });
    return false;
  }
  // The size of GeometryNone is the image's own: what the host passes is not kept.
  changed.width = changed.Scales() ? static_cast<uint32_t>(width) : 0;
  changed.height = changed.Scales() ? static_cast<uint32_t>(height) : 0;
  return StorePreparation(changed);
}

bool ImageDll::SetBackground(uint32_t rgb, bool enabled) {
  PreparationSettings changed = preparation_;
  changed.backgroundSet = enabled;
  changed.background = enabled ? rgb : 0;
  return StorePreparation(changed);
}

bool ImageDll::SetMaxRecordSize(uint32_t bytes) {
  PreparationSettings changed = preparation_;
  changed.maxRecordBytes = bytes;
  return StorePreparation(changed);
}

void ImageDll::ResetPreparation() {
  lastError_[0] = 0;
  preparation_ = PreparationSettings();
}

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

void ImageDll::KeepWarning() {
  // Cut to fit, as a reason is; a warning that cannot be worded for memory is dropped.
  std::string warning;
  try {
    warning = AboutFile(InputName(), runWarnings_);
  } catch (const std::bad_alloc&) {
    return;
  }
  const size_t length = std::min(warning.size(), LastErrorUnits - 1);
  std::memcpy(lastWarning_, warning.data(), length);
  lastWarning_[length] = 0;
}

void ImageDll::SetSymbolPrefix(const char* prefix) {
  const char* chosen = IsSymbolPrefix(prefix) ? prefix : DefaultSymbolPrefix;
  std::memcpy(symbolPrefix_, chosen, std::strlen(chosen) + 1);
}

bool ImageDll::RunConversion(int32_t outputKind, int32_t* pixels) {
  lastDetail_[0] = 0;
  lastError_[0] = 0;
  lastWarning_[0] = 0;
  runWarnings_.clear();
  lastWritten_ = WrittenBitmap();
  preparedFailure_.clear();
  runDither_ = DitherChoice();
  if (outputBuffer_.written != nullptr) *outputBuffer_.written = 0;
  try {
    lastOutcome_ = ConvertAndWrite(outputKind, pixels);
  } catch (const std::bad_alloc&) {
    // Nothing may escape into the host; a run that ran out of memory simply failed.
    lastOutcome_ = RunOutcome::OutOfMemory;
  }
  if (lastOutcome_ != RunOutcome::Converted) {
    StoreError([this, outputKind] { return RunFailure(lastOutcome_, outputKind); });
  } else {
    lastWrittenKind_ = outputKind;
    lastDither_ = runDither_;
    if (!runWarnings_.empty()) KeepWarning();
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
    // Streams of its own: a size query leaves the run's input streams alone.
    ImageFile file;
    MemoryImageFile memory;
    measured = MeasureImage(file, memory, measuredWidth, measuredHeight);
  } catch (const std::bad_alloc&) {
    StoreError([this] { return AboutFile(InputName(), OutOfMemoryReason()); });
  }
  if (!measured) return false;
  *width = measuredWidth;
  *height = measuredHeight;
  return true;
}

ImageFile& ImageDll::OpenInput(ImageFile& file, MemoryImageFile& memory) {
  if (inputInMemory_) {
    inputOpenError_ = 0;
    if (heldImage_ != nullptr) memory.Attach(heldImage_.get(), heldSize_);
    return memory;
  }
  errno = 0;
  const bool opened = file.Open(inputPath_, ModeRead | ModeBinary);
  inputOpenError_ = opened ? 0 : errno;
  return file;
}

int32_t ImageDll::ResolveType(ImageFile& input) const {
  if (imageType_ != ImageAuto) return imageType_;
  return input.IsOpen() ? SniffFileType(input) : ImageUnknown;
}

bool ImageDll::MeasureImage(ImageFile& fileStream, MemoryImageFile& memoryStream, int32_t& width, int32_t& height) {
  if (!IsImageTypeSetting(imageType_)) {
    StoreError([this] { return UnknownImageTypeReason(imageType_); });
    return false;
  }
  ImageFile& file = OpenInput(fileStream, memoryStream);
  const int32_t type = ResolveType(file);
  if (!IsPlainConversion(preparation_) && IsImageType(type) && file.IsOpen()) {
    return MeasurePreparedImage(file, type, width, height);
  }
  std::unique_ptr<ImageConverter> converter = CreateDecoder(type);  // none for content of no type
  if (!converter && IsImageType(type)) throw std::bad_alloc();
  ImageInfo info;
  if (converter && file.IsOpen() && converter->ReadInfo(file, &info) && FitsSplashBitmap(info)) {
    // A header that the image read refuses on its own (a variant, a depth, masks that
    // share bits) is refused here with the same words: the decoder's own judgement of
    // it (BMP, GIF, WebP), else what the header shows (PNG, JPEG).
    std::string refusal = converter->LastRefusal().found;
    if (refusal.empty()) refusal = InspectImageHeader(file, type);
    if (refusal.empty()) {
      width = info.width;
      height = info.height < 0 ? -info.height : info.height;
      return true;
    }
    StoreError([&] { return AboutFile(InputName(), refusal); });
    return false;
  }
  StoreError([&] { return InputFailure(file, type, converter ? converter->LastRefusal() : Refusal()); });
  return false;
}

bool ImageDll::MeasurePreparedImage(ImageFile& file, int32_t type, int32_t& width, int32_t& height) {
  if (!PreparationRuns()) {
    StoreError([] { return std::string(PreparationNeedsSse2); });
    return false;
  }
  PreparedMeasure measure;
  if (MeasurePrepared(preparation_, file, type, measure) != PreparationOutcome::Mapped) {
    StoreError([&] { return PreparationFailure(measure.outcome, measure.reason, measure.refusal, file, type); });
    return false;
  }
  // A header that the image read refuses, as the plain size query refuses it.
  std::string refusal;
  if (file.Seek(0, SeekStart)) refusal = InspectImageHeader(file, type);
  if (!refusal.empty()) {
    StoreError([&] { return AboutFile(InputName(), refusal); });
    return false;
  }
  width = static_cast<int32_t>(measure.bitmap.width);
  height = static_cast<int32_t>(measure.bitmap.height);
  return true;
}

std::string ImageDll::PreparationFailure(PreparationOutcome outcome, const std::string& reason,
                                         const Refusal& refusal, ImageFile& file, int32_t type) const {
  switch (outcome) {
    case PreparationOutcome::Refused:
    case PreparationOutcome::OverBudget:
      return AboutFile(InputName(), reason);
    case PreparationOutcome::OutOfMemory:
      return AboutFile(InputName(), OutOfMemoryReason());
    case PreparationOutcome::NoImage:
    case PreparationOutcome::ImageOverLimits:
    case PreparationOutcome::Mapped:
      break;
  }
  return InputFailure(file, type, refusal);
}

std::string ImageDll::InputFailure(ImageFile& file, int32_t type, const Refusal& refusal) const {
  if (inputInMemory_) {
    if (heldRefusal_ != HeldImageRefusal::None) return AboutFile(MemoryImageName, HeldImageReason(heldRefusal_, heldSize_));
  } else if (inputPath_[0] == 0) {
    return UnnamedPathReason(PathRole::Input, inputRefusedLength_);
  }
  // A refusal for cost: the converter's own words say which bound and by how much.
  if (!refusal.overLimit.empty()) return AboutFile(InputName(), refusal.overLimit);
  const char* path = inputInMemory_ ? nullptr : inputPath_;
  return AboutFile(InputName(), UnreadableImageReason(file, path, inputOpenError_, imageType_, type, refusal));
}

std::string ImageDll::UnusableOutput(int32_t outputKind) const {
  if (!outputInMemory_) return outputPath_[0] == 0 ? UnnamedPathReason(PathRole::Output, outputRefusedLength_) : "";
  if (bufferRefusal_ != BufferRefusal::None) {
    return AboutFile(OutputBufferName, BufferRefusalReason(bufferRefusal_, outputBuffer_.capacity));
  }
  return outputKind == OutputSource ? AboutFile(OutputBufferName, SourceIntoBufferReason()) : "";
}

std::string ImageDll::RunFailure(RunOutcome outcome, int32_t outputKind) {
  switch (outcome) {
    case RunOutcome::UnknownImageType:
      return UnknownImageTypeReason(imageType_);
    case RunOutcome::NoImage:
    case RunOutcome::ImageOverLimits:
      if (!preparedFailure_.empty()) return preparedFailure_;
      return InputFailure(inputInMemory_ ? inputMemory_ : inputFile_, runType_,
                          converter_ ? converter_->LastRefusal() : Refusal());
    case RunOutcome::OutOfMemory:
      return AboutFile(InputName(), OutOfMemoryReason());
    case RunOutcome::PreparationRefused:
      return preparedFailure_;
    case RunOutcome::UnknownOutputKind:
      return UnknownOutputKindReason(outputKind);
    case RunOutcome::OutputUnusable:
      if (outputInMemory_ || outputPath_[0] == 0) return UnusableOutput(outputKind);
      return WriteFailure(outcome, outputPath_, encodedSize_, outputStream_);
    case RunOutcome::OutputTooLarge:
    case RunOutcome::OutputIncomplete:
    case RunOutcome::OutputTooSmall:
      return WriteFailure(outcome, OutputName(), encodedSize_, outputStream_);
    case RunOutcome::NotRun:
    case RunOutcome::Converted:
      break;
  }
  return "";
}

RunOutcome ImageDll::ConvertAndWrite(int32_t outputKind, int32_t* pixels) {
  // An unknown type is refused before the input is opened, so that no file is held open.
  if (!IsImageTypeSetting(imageType_)) return RunOutcome::UnknownImageType;
  ImageFile& input = OpenInput(inputFile_, inputMemory_);  // a failed open reads as no data
  runType_ = ResolveType(input);
  if (!IsImageType(runType_)) return RunOutcome::NoImage;  // ImageAuto: content of no type
  if (!IsPlainConversion(preparation_)) return PrepareAndWrite(input, outputKind, pixels);
  runDither_ = DitherChoice{ResolvedDither(DitherMode::Default, runType_), FullDitherStrength};
  converter_ = CreateDecoder(runType_);
  if (!converter_) return RunOutcome::OutOfMemory;
  ImageConverter& converter = *converter_;
  if (runType_ == ImageJpeg) converter.SetMode(ConvertOnRead);  // matched row by row, never dithered
  // Rows are dithered or matched on a second thread as they arrive. Without a pixel
  // array nothing reads the frame's indices, so rows that can be are kept aside and go
  // straight into the encoding.
  const RowsAside aside = pixels == nullptr ? RowsAside::Kept : RowsAside::Never;
  converter.AttachSinks(
      std::make_unique<ConversionPipeline>(converter.Frames(), converter.Mapper(), converter.Encoder(), aside));
  converter.SetPalette(SystemPalette, SystemPaletteCount, 0);
  // The binary record and the Intel HEX image are written while the rows are encoded,
  // into the output's new file (or gathered for the host's buffer), which is put in
  // place only once complete (an output that cannot be opened now is tried again, and
  // its failure told, after the reading).
  const bool streamable = !outputInMemory_ || UnusableOutput(outputKind).empty();
  if (streamable && streamed_.Open(outputPath_, outputKind)) converter.Encoder().StreamTo(&streamed_);

  // The header summary is not needed: the frame carries everything that is written.
  ImageInfo infoPic;
  converter.ReadInfo(input, &infoPic);
  const uint32_t length = input.GetLength();
  converter.ReadImage(input, length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length));
  if (converter.GetFrame(0) == nullptr) {
    if (converter.OverLimit()) return RunOutcome::ImageOverLimits;
    return converter.RanOutOfMemory() ? RunOutcome::OutOfMemory : RunOutcome::NoImage;
  }
  // What the decoder found degraded: told only if the run converts.
  runWarnings_ = JoinWarnings(converter.LastWarnings());

  // Remap: BMP, PNG, GIF and WebP frames are dithered to the system palette (a JPEG's
  // rows were matched as they decoded).
  if (runType_ != ImageJpeg && !converter.RemapFrames()) return RunOutcome::OutOfMemory;
  // Copy: the host's indices are copied while the bitmap is encoded and written.
  IndexCopy indexCopy;
  indexCopy.Start(converter.Frames(), converter.Encoder(), pixels);

  // Always encoded, whether or not that saves space: the device reads only encoded data.
  converter.EncodeFrames(BitsPerPix);
  const BitmapFrame& frame = *converter.GetFrame(0);
  if ((frame.flags & FrameEncoded) == 0) return RunOutcome::OutOfMemory;
  const uint32_t size = converter.GetFrameSize(0);

  // The input is closed before the output is put in place (or opened, when it was not
  // streamed), so both may name the same file.
  input.Close();
  if (!IsOutputKind(outputKind)) return RunOutcome::UnknownOutputKind;
  if (outputInMemory_ && !UnusableOutput(outputKind).empty()) return RunOutcome::OutputUnusable;
  encodedSize_ = size;
  // EndRun discards an output that an exception leaves open.
  RunOutcome written = RunOutcome::NotRun;
  if (streamed_.Holds(frame, size)) {
    written = streamed_.Finish(frame, size, lastWritten_);
  } else {
    streamed_.Discard();
    written = WriteBitmap(outputStream_, outputPath_, outputKind, frame, size, symbolPrefix_, lastWritten_);
  }
  indexCopy.Finish();
  return written;
}

RunOutcome ImageDll::PrepareAndWrite(ImageFile& input, int32_t outputKind, int32_t* pixels) {
  if (!PreparationRuns()) {
    preparedFailure_ = PreparationNeedsSse2;
    return RunOutcome::PreparationRefused;
  }
  // The host's array has the room of the size query's answer: a bitmap that comes out
  // larger (the image changed since) is refused before an index is written.
  IndexArray indices{pixels, 0};
  if (pixels != nullptr) {
    PreparedMeasure measure;
    if (MeasurePrepared(preparation_, input, runType_, measure) == PreparationOutcome::Mapped) {
      indices.capacity = uint64_t{measure.bitmap.width} * measure.bitmap.height;
    }
    if (!input.Seek(0, SeekStart)) return RunOutcome::NoImage;
  }
  PreparedBitmap bitmap;
  switch (PrepareAndMap(preparation_, input, runType_, indices, bitmap)) {
    case PreparationOutcome::Mapped:
      break;
    case PreparationOutcome::OutOfMemory:
      return RunOutcome::OutOfMemory;
    case PreparationOutcome::ImageOverLimits:
    case PreparationOutcome::NoImage:
    case PreparationOutcome::Refused:
    case PreparationOutcome::OverBudget:
      preparedFailure_ = PreparationFailure(bitmap.outcome, bitmap.reason, bitmap.refusal, input, runType_);
      return bitmap.outcome == PreparationOutcome::OverBudget || bitmap.outcome == PreparationOutcome::Refused
                 ? RunOutcome::PreparationRefused
                 : RunOutcome::NoImage;
  }
  runWarnings_ = JoinWarnings(bitmap.warnings);
  runDither_ = bitmap.dither;
  if (runDither_.mode == DitherMode::None) runDither_.strength = FullDitherStrength;

  // As the plain run: the input closed before the output is put in place.
  input.Close();
  if (!IsOutputKind(outputKind)) return RunOutcome::UnknownOutputKind;
  if (outputInMemory_ && !UnusableOutput(outputKind).empty()) return RunOutcome::OutputUnusable;
  encodedSize_ = bitmap.dataSize;
  return WriteBitmap(outputStream_, outputPath_, outputKind, *bitmap.Frame(), bitmap.dataSize, symbolPrefix_,
                     lastWritten_);
}

void ImageDll::EndRun() {
  if (converter_) {
    converter_->Encoder().StreamTo(nullptr);
    CopyConverterDetail(converter_.get(), lastDetail_);
    converter_->ReleaseFrames();  // the destructor leaves the frames to their owner
    converter_.reset();
  }
  inputFile_.Close();
  inputMemory_.Close();
  streamed_.Discard();
  outputStream_.Discard();  // an output still open here is incomplete
}

}  // namespace zad
