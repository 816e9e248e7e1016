// ImageDll: the one global object behind the exported functions. It keeps the
// host's settings between calls and holds the resources of a conversion run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "convert/image_converter.h"
#include "exports/bitmap_writing.h"
#include "exports/failure_reason.h"
#include "exports/output_stream.h"
#include "exports/output_writers.h"
#include "exports/run_outcome.h"
#include "io/image_file.h"
#include "io/memory_image_file.h"
#include "pipeline/index_copy.h"
#include "prepare/prepare_and_map.h"
#include "prepare/preparation_settings.h"

namespace zad {

// Room for a stored path, terminator included: paths of 512 characters or more are
// not stored (see StorePath).
constexpr size_t SettingPathUnits = 512;

// Room for the reason of the last failure, terminator included: a path and what went
// wrong with it, a folder's path included (longer reasons are cut).
constexpr size_t LastErrorUnits = 3 * SettingPathUnits;

class ImageDll {
 public:
  ImageDll();
  ImageDll(const ImageDll&) = delete;
  ImageDll& operator=(const ImageDll&) = delete;
  virtual ~ImageDll();

  // The host's settings. A null path, or one that does not fit, is stored as empty so
  // that a later run cannot open a file that a shortened path would name.
  void SetInput(const char* path, int32_t imageType);
  void SetOutput(const char* path);
  // The prefix of the C source's names (PREFIX_BitmapData, PREFIX_Bitmap), for tools
  // linked against the library; null, or one that IsSymbolPrefix refuses, restores the
  // exports' "CustomSplash".
  void SetSymbolPrefix(const char* prefix);

  // The settings of a host that works in memory. Each answers false, with the reason as
  // LastError, for what it refuses; a refused input or output stays the run's, so that
  // the next runs fail with the same reason until another is set.
  // The image at data[0, size) as the input, read as imageType (ImageAuto included): the
  // bytes are copied here, so that no pointer of the host's is kept. Refused: a null
  // pointer with a size, 4 GiB or more, no memory for the copy. SetInput makes a file the
  // input again.
  bool SetInputMemory(const void* data, size_t size, int32_t imageType);
  // The host's buffer as the output of binary records and Intel HEX images (the pointers
  // are kept until SetOutput makes a file the output again). Refused: a null written, a
  // null buffer with a capacity.
  bool SetOutputMemory(void* buffer, size_t capacity, size_t* written);
  // SetSymbolPrefix for the host: null restores "CustomSplash"; a prefix that
  // IsSymbolPrefix refuses is refused, with the prefix left as it was.
  bool SetSymbolName(const char* prefix);

  // The preparation settings (prepare/preparation_settings.h), one setter for each
  // export. Each answers false, with the reason as LastError and the setting as it was,
  // for a value that the settings refuse; a success empties LastError.
  bool SetDither(int32_t mode, int32_t strength);
  bool SetGeometry(int32_t mode, int32_t width, int32_t height, int32_t flags);
  bool SetBackground(uint32_t rgb, bool enabled);
  bool SetMaxRecordSize(uint32_t bytes);
  // Every preparation setting back to its default; the input, output and prefix stay.
  void ResetPreparation();
  const PreparationSettings& Preparation() const { return preparation_; }

  // One complete conversion with the stored settings; true only when the output file
  // was completely written.
  bool RunConversion(int32_t outputKind, int32_t* pixels);

  // The width and height (positive) of the stored input image as the decoder of the
  // stored type reads them from its header: the size of the array that RunConversion
  // fills. False, with width and height untouched, when the header cannot be read or
  // states a size that no splash bitmap has. Changes no setting and writes no file.
  bool ReadImageSize(int32_t* width, int32_t* height);

  // The reason of the last failed RunConversion or ReadImageSize in English words
  // (failure_reason.h); empty after a success. Valid until the next of those calls.
  const char* LastError() const { return lastError_; }
  // What the last RunConversion that converted found degraded in its image ("PATH: the
  // image data ends early: rows 118 to 239 are grey"; several joined by "; "), from the
  // decoder's warnings (convert/read_warnings.h); empty when nothing was, and after a
  // failed run. ReadImageSize leaves it as it is. Valid until the next RunConversion.
  const char* LastWarning() const { return lastWarning_; }

  // How the last run ended, and the error text that its converter stored ("Out Of
  // Memory", "Unsupported Image Type", or for ImageOverLimits the reason in words, such as
  // "image too large: W x H in several scans needs N MiB of store"), empty when it
  // stored none. For tools linked against the library; hosts read ZadSplashLastError.
  RunOutcome LastOutcome() const { return lastOutcome_; }
  const char* LastDetail() const { return lastDetail_; }
  const WrittenBitmap& LastWritten() const { return lastWritten_; }
  // The output kind of the last run that converted.
  int32_t LastWrittenKind() const { return lastWrittenKind_; }
  // The dither that the last run that converted used: never Default (the type's rule
  // resolved) nor Auto (the choice it made); None at full strength.
  DitherChoice LastDither() const { return lastDither_; }

  const char* InputPath() const { return inputPath_; }
  const char* OutputPath() const { return outputPath_; }
  int32_t ImageType() const { return imageType_; }
  bool InputInMemory() const { return inputInMemory_; }
  bool OutputInMemory() const { return outputInMemory_; }

 private:
  // Stores path, or an empty path when it is null or too long; the length of a path
  // refused for its length, 0 otherwise.
  static size_t StorePath(char (&setting)[SettingPathUnits], const char* path);
  // The run's steps in order, up to the first that fails.
  RunOutcome ConvertAndWrite(int32_t outputKind, int32_t* pixels);
  // The run's steps when a preparation setting is not its default: the image prepared
  // and mapped by PrepareAndMap, then written as the plain run writes.
  RunOutcome PrepareAndWrite(ImageFile& input, int32_t outputKind, int32_t* pixels);
  // The bitmap's size that the preparation makes of the opened input, read as type.
  bool MeasurePreparedImage(ImageFile& file, int32_t type, int32_t& width, int32_t& height);
  // Stores a changed preparation setting when the settings take it, else its reason.
  bool StorePreparation(const PreparationSettings& changed);
  // The stream of the stored input: file opened on its path (keeping the system's reason
  // of a failure), or memory over the held bytes (left closed when they were refused).
  ImageFile& OpenInput(ImageFile& file, MemoryImageFile& memory);
  // The type the stored type comes to for the opened input: its content's for ImageAuto
  // (ImageUnknown for content of no type the library reads).
  int32_t ResolveType(ImageFile& input) const;
  // How reasons name the input and the output: their paths, or the words for memory.
  const char* InputName() const { return inputInMemory_ ? MemoryImageName : inputPath_; }
  const char* OutputName() const { return outputInMemory_ ? OutputBufferName : outputPath_; }
  // The header's size of the stored input image, read by the decoder of its type; false,
  // with the reason stored, when there is none.
  bool MeasureImage(ImageFile& file, MemoryImageFile& memory, int32_t& width, int32_t& height);
  // Why the input in file, read as type, gave no image, from the decoder's refusal.
  std::string InputFailure(ImageFile& file, int32_t type, const Refusal& refusal) const;
  // Why a preparation that ended as outcome gave no bitmap: reason for the outcomes that
  // carry their words, else the decoder's refusal as InputFailure says it.
  std::string PreparationFailure(PreparationOutcome outcome, const std::string& reason, const Refusal& refusal,
                                 ImageFile& file, int32_t type) const;
  // Why the output cannot be opened before anything is tried: no path, a refused buffer,
  // or a buffer asked for C source; empty otherwise.
  std::string UnusableOutput(int32_t outputKind) const;
  // The words for how a run ended, for the outcomes that are failures.
  std::string RunFailure(RunOutcome outcome, int32_t outputKind);
  // Stores reason (cut to fit) as the last error; a failure to make it leaves the
  // reason of running out of memory.
  template <typename MakeReason>
  void StoreError(MakeReason makeReason);
  // Keeps the run's warnings (cut to fit), about the input, as the last warning.
  void KeepWarning();
  // Keeps the converter's error text, releases the frames and the converter, closes
  // the input and discards an unfinished output, however the run ended.
  void EndRun();

  char inputPath_[SettingPathUnits] = {};
  char outputPath_[SettingPathUnits] = {};
  int32_t imageType_ = 0;
  char symbolPrefix_[MaxSymbolPrefix + 1] = {};
  // The image the host handed over, while it is the input: a copy of its bytes.
  bool inputInMemory_ = false;
  std::unique_ptr<uint8_t[]> heldImage_;
  size_t heldSize_ = 0;
  HeldImageRefusal heldRefusal_ = HeldImageRefusal::None;
  // The host's buffer, while it is the output.
  bool outputInMemory_ = false;
  OutputStream::MemoryTarget outputBuffer_;
  BufferRefusal bufferRefusal_ = BufferRefusal::None;
  int32_t runType_ = 0;  // the type the run reads the input as
  size_t inputRefusedLength_ = 0;
  size_t outputRefusedLength_ = 0;
  int inputOpenError_ = 0;  // errno of the last failed input open
  uint32_t encodedSize_ = 0;  // of the bitmap the last run wrote, or tried to
  PreparationSettings preparation_;
  // A prepared run's words for its failure (PreparationFailure), made while its input is open.
  std::string preparedFailure_;
  std::unique_ptr<ImageConverter> converter_;
  ImageFile inputFile_;
  MemoryImageFile inputMemory_;
  OutputStream outputStream_;
  // The run's output written while its rows are encoded, over outputStream_.
  StreamedBitmap streamed_{outputStream_};
  RunOutcome lastOutcome_ = RunOutcome::NotRun;
  char lastDetail_[ErrorTextUnits] = {};
  char lastError_[LastErrorUnits] = {};
  WrittenBitmap lastWritten_;
  int32_t lastWrittenKind_ = 0;
  DitherChoice lastDither_;
  DitherChoice runDither_;  // of the run in progress
  // The warnings of the run in progress, kept as the last warning when it converts.
  std::string runWarnings_;
  char lastWarning_[LastErrorUnits] = {};
};

// The library's global instance, constructed at load and destroyed at unload.
ImageDll& GlobalImageDll();

}  // namespace zad
