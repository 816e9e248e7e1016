// ImageDll: the one global object behind the three exported functions. It keeps the
// host's settings between calls and holds the resources of a conversion run.
#pragma once

#include <cstdint>
#include <memory>

#include "convert/image_converter.h"
#include "exports/index_copy.h"
#include "exports/output_stream.h"
#include "exports/output_writers.h"
#include "exports/run_outcome.h"
#include "io/image_file.h"

namespace zad {

// Room for a stored path, terminator included: paths of 512 characters or more are
// not stored (see StorePath).
constexpr size_t SettingPathUnits = 512;

// What the last run wrote: the header fields of its bitmap and the size of its encoded
// data (all zero when it wrote nothing).
struct WrittenBitmap {
  uint8_t flags = 0;
  uint8_t bitsPerPixel = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint32_t dataSize = 0;
};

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

  // One complete conversion with the stored settings; true only when the output file
  // was completely written.
  bool RunConversion(int32_t outputKind, int32_t* pixels);

  // How the last run ended, and the error text that its converter stored ("Out Of
  // Memory", "Unsupported Image Type"), empty when it stored none. For tools linked
  // against the library; the shared library exports only the three host functions.
  RunOutcome LastOutcome() const { return lastOutcome_; }
  const char* LastDetail() const { return lastDetail_; }
  const WrittenBitmap& LastWritten() const { return lastWritten_; }

  const char* InputPath() const { return inputPath_; }
  const char* OutputPath() const { return outputPath_; }
  int32_t ImageType() const { return imageType_; }

 private:
  static void StorePath(char (&setting)[SettingPathUnits], const char* path);
  // The run's steps in order, up to the first that fails.
  RunOutcome ConvertAndWrite(int32_t outputKind, int32_t* pixels);
  // Starts handing the host one palette index per pixel, row by row from the top.
  static void StartIndexCopy(IndexCopy& copy, const BitmapFrame& frame, uint32_t size, int32_t* pixels);
  // Keeps the converter's error text, releases the frames and the converter, and
  // closes both files, however the run ended.
  void EndRun();

  char inputPath_[SettingPathUnits] = {};
  char outputPath_[SettingPathUnits] = {};
  int32_t imageType_ = 0;
  char symbolPrefix_[MaxSymbolPrefix + 1] = {};
  std::unique_ptr<ImageConverter> converter_;
  ImageFile inputFile_;
  OutputStream outputStream_;
  RunOutcome lastOutcome_ = RunOutcome::NotRun;
  char lastDetail_[ErrorTextUnits] = {};
  WrittenBitmap lastWritten_;
};

// The library's global instance, constructed at load and destroyed at unload.
ImageDll& GlobalImageDll();

}  // namespace zad
