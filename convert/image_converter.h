// ImageConverter: the abstract base of the image decoders. It defines the two-step
// reading protocol (ReadInfo, then ReadImage), the mode and status words, the error
// text and the notification, and owns the parts that hold the decoded image and work
// on it: the frame list, the colour mapper (pixel access, palette matching, dithering),
// the encoder. Its other operations are the parts' own, under the names the decoders
// and the run call them by.
//
// Pixel formats are chosen once per depth change by installing function slots
// (SetSourceDepth, SetTargetDepth, SetPalette); row loops never test the depth.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "convert/bitmap_frame.h"
#include "convert/colour_mapper.h"
#include "convert/frame_encoder.h"
#include "convert/frame_list.h"
#include "convert/frame_remap.h"
#include "convert/in_place_sinks.h"
#include "convert/read_warnings.h"
#include "convert/refusal.h"
#include "convert/row_sink.h"
#include "convert/simd/simd_level.h"
#include "convert/size_reasons.h"
#include "io/image_file.h"

namespace zad {

// Status word bits; the word only gains bits during an image read.
enum ConverterStatus : uint32_t {
  StatusErrorText = 0x02,
  StatusHeaderRead = 0x04,
  StatusColourTableRead = 0x08,
  StatusImageRead = 0x10,      // set by every image read but JPEG's
  StatusImageComplete = 0x20,  // set by every image read
};

// Longest error text, terminator included.
constexpr size_t ErrorTextUnits = 82;

// The two messages a converter stores, as 16-bit texts.
extern const uint16_t MessageOutOfMemory[];
extern const uint16_t MessageUnsupportedImage[];

class ImageConverter {
 public:
  using NotifyCallback = void (*)(uint16_t notifyId, uint16_t status, ImageConverter* converter);

  explicit ImageConverter(int32_t notifyId);
  ImageConverter(const ImageConverter&) = delete;
  ImageConverter& operator=(const ImageConverter&) = delete;
  virtual ~ImageConverter();

  // Fills info from the file's header without creating a frame (on failure info is left
  // as it was); leaves the file at offset 0 unless info is null (then the file is not
  // touched).
  virtual bool ReadInfo(ImageFile& file, ImageInfo* info) = 0;
  // Reads the whole image into a new, counted frame; on failure no frame is counted.
  virtual bool ReadImage(ImageFile& file, int32_t length) = 0;
  // Why the last read (ReadInfo or ReadImage) gave no image, in this decoder's words:
  // the one place a run learns the reason from. The base gives the error text (as the
  // over-limit reason, or as reported); a decoder adds what it found, or what its
  // library reported.
  virtual Refusal LastRefusal() const;
  // The frames of an animation after the first, which the last read left out (0 when
  // the image had none, or the decoder does not count them).
  virtual uint32_t LaterFrames() const { return 0; }
  // What the last ReadImage that gave an image found degraded in the file (read_warnings.h):
  // data that ends early or cannot be decoded, images or frames left out, a channel not
  // used; empty when nothing was. Each decoder states its own; the base has none.
  virtual ReadWarnings LastWarnings() const { return {}; }

  // ---- Frame list -------------------------------------------------------------
  BitmapFrame* GetFrame(uint32_t index) const { return frames_.Get(index); }
  uint32_t GetFrameSize(uint32_t index) const { return frames_.DataSize(index); }
  uint32_t FrameCount() const { return frames_.Count(); }
  // Appends an uncounted entry with size zeroed bytes; none when they cannot be had.
  BitmapFrame* CreateFrame(uint32_t size);
  void ReleaseFrames();

  // ---- Mode, status, messages -------------------------------------------------
  void SetMode(uint32_t mode) { mapper_.SetMode(mode); }
  uint32_t Mode() const { return mapper_.Mode(); }
  uint32_t Status() const { return status_; }
  void FailWithMessage(const uint16_t* text);
  // Refuses the image for what it would cost (its size, its store, its scans): reason,
  // in words that fit an error text, becomes the error text, and OverLimit() is true.
  void FailOverLimit(const std::string& reason);
  bool OverLimit() const { return overLimit_; }
  // Whether the stored error text is MessageOutOfMemory: the read stopped for memory,
  // not for anything in the image.
  bool RanOutOfMemory() const;
  // True when an image of width x height pixels is within MaxImagePixels; otherwise it
  // fails with the reason (FailOverLimit) and answers false. Every decoder asks before
  // it allocates anything for the image's pixels.
  bool AcceptImageSize(uint64_t width, uint64_t height);
  const uint16_t* ErrorText() const { return errorText_.data(); }
  void Notify();
  void SetNotifyCallback(NotifyCallback callback) { notifyCallback_ = callback; }

  // ---- Pixel access by depth (the colour mapper's) ----------------------------
  static uint32_t BytesPerRow(uint32_t width, bool alpha, int32_t depth) {
    return ColourMapper::BytesPerRow(width, alpha, depth);
  }
  void SetSourceDepth(int32_t depth) { mapper_.SetSourceDepth(depth); }
  void SetTargetDepth(int32_t depth) { mapper_.SetTargetDepth(depth); }
  uint32_t TargetRowBytes(uint32_t width) { return mapper_.TargetRowBytes(width); }
  bool AllocRowBuffer(uint32_t pixels) { return mapper_.AllocRowBuffer(pixels); }
  uint32_t ReadRaw(const uint8_t* row, uint32_t x) const { return mapper_.ReadRaw(row, x); }
  void ReadColour(const uint8_t* row, uint32_t x, ColourRecord& colour) const { mapper_.ReadColour(row, x, colour); }
  void WriteColour(uint8_t* row, uint32_t x, const ColourRecord& colour) { mapper_.WriteColour(row, x, colour); }
  void WriteTransparent(uint8_t* row, uint32_t x) { mapper_.WriteTransparent(row, x); }

  // ---- Palette and colour matching (the colour mapper's) -----------------------
  void SetPalette(const uint8_t* palette, int32_t count, int32_t /*unused*/) { mapper_.SetPalette(palette, count); }
  void SetTransparentColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    mapper_.SetTransparentColour(red, green, blue, alpha);
  }
  void SetTransparentIndex(uint8_t index) { mapper_.SetTransparentIndex(index); }
  uint8_t MatchColour(const ColourRecord& colour) { return mapper_.MatchColour(colour); }
  void ConvertRow(const uint8_t* source, uint8_t* target, uint32_t count) { mapper_.ConvertRow(source, target, count); }
  bool AllocDitherRows(uint32_t width) { return mapper_.AllocDitherRows(width); }
  void FreeDitherRows() { mapper_.FreeDitherRows(); }
  void DitherRow(uint32_t width, const uint8_t* source, uint8_t* target) { mapper_.DitherRow(width, source, target); }

  // ---- Whole-frame passes -----------------------------------------------------
  bool RemapFrames() { return zad::RemapFrames(frames_, mapper_, sinks_->FrameRowsRemap()); }
  void FinishFrame(BitmapFrame& frame) const { mapper_.FinishFrame(frame); }
  void AdoptTargetDepth() { mapper_.AdoptTargetDepth(); }
  bool EncodeFrames(int force) { return encoder_.EncodeFrames(frames_, force, mapper_.EncodingLayout()); }
  // Encodes (or, with output null, measures) one row of count pixels.
  uint32_t EncodeRow(uint8_t* output, const uint8_t* row, uint32_t count) const {
    return encoder_.EncodeRow(output, row, count, mapper_.EncodingLayout());
  }

  // ---- The sinks a decoder hands its rows to ------------------------------------
  // Until a run attaches others, the in-place ones (convert/in_place_sinks.h): a frame's
  // final rows are left for RemapFrames, rows made as RGB are matched on the caller's
  // thread. Attached sinks (pipeline/ builds the ones that convert rows on a second
  // thread while later rows still decode, over Frames(), Mapper() and Encoder()) are
  // the converter's from then on; every index and encoded byte is the same with either.
  // Null restores the in-place ones. Attach between image reads.
  void AttachSinks(std::unique_ptr<RowSinks> sinks);

  // ---- State read by decoders, passes and tests -------------------------------
  int32_t TargetDepth() const { return mapper_.TargetDepth(); }
  int32_t CurrentDepth() const { return mapper_.CurrentDepth(); }
  int32_t PaletteCount() const { return mapper_.PaletteCount(); }
  const uint8_t* TargetPalette() const { return mapper_.TargetPalette(); }
  const uint8_t* SourcePalette() const { return mapper_.SourcePalette(); }
  int32_t SourcePaletteCount() const { return mapper_.SourcePaletteCount(); }
  bool SourceAlpha() const { return mapper_.SourceAlpha(); }
  const ColourRecord& TransparentKey() const { return mapper_.TransparentKey(); }
  uint32_t SourceRowBytes() const { return mapper_.SourceRowBytes(); }
  ImageFile* InputFile() const { return inputFile_; }

  // ---- The parts ----------------------------------------------------------------
  FrameList& Frames() { return frames_; }
  const FrameList& Frames() const { return frames_; }
  ColourMapper& Mapper() { return mapper_; }
  const ColourMapper& Mapper() const { return mapper_; }
  FrameEncoder& Encoder() { return encoder_; }

 protected:
  uint8_t* MutableSourcePalette() { return mapper_.MutableSourcePalette(); }
  void SetSourcePaletteCount(int32_t count) { mapper_.SetSourcePaletteCount(count); }
  void SetSourceAlpha(bool alpha) { mapper_.SetSourceAlpha(alpha); }
  void SetSourceRowBytes(uint32_t bytes) { mapper_.SetSourceRowBytes(bytes); }
  void SetInputFile(ImageFile* file) { inputFile_ = file; }
  uint8_t* RowBuffer() { return mapper_.RowBuffer(); }
  // The vector code of the row methods, chosen when the converter was made.
  SimdLevel Simd() const { return mapper_.Simd(); }
  // Adds status bits and tells the notification callback, when one is installed.
  void AddStatusAndNotify(uint32_t bits);
  // Counts the entry that the last CreateFrame appended.
  void CountFrame() { frames_.CountPending(); }
  // Where a decoder that reports its rows as they become final hands them (once the
  // frame that its last CreateFrame appended has its size, and the source's depth,
  // palette and transparency are set): the sink that may begin RemapFrames' work
  // behind the decoder.
  RowSink& FrameRows() { return sinks_->FrameRows(); }
  // For a decoder that makes its rows one by one from the top, each where
  // FrameRowSpace says, and hands each to FrameRows() as it is final: appends the frame
  // of width x height pixels with flags and size bytes of rows at the source's depth
  // (which, with the palette and transparency, must be set), and begins its row sink
  // (Begin). The sink may keep the rows aside (RowSink::KeepRowsAside): the frame then
  // holds no data for them. Null (nothing begun) when the memory cannot be had.
  BitmapFrame* BeginRowsFrame(uint16_t width, uint16_t height, uint8_t flags, uint32_t size);
  // Where row y of that frame is made: the sink's room, else the frame's own row.
  uint8_t* FrameRowSpace(uint32_t y);
  // Where a decoder that makes RGB rows outside the frame (JPEG) hands them, once the
  // frame that its last CreateFrame appended has its size and the row buffer is
  // allocated (AllocRowBuffer): the sink that matches them into the frame at the target
  // depth (and may run-length encode them, behind the decoder).
  ConvertingRowSink& MatchedRows() { return sinks_->MatchedRows(); }

 private:
  // Stops what the sinks have begun: rows not yet matched, an early remap.
  void StopSinks();

  NotifyCallback notifyCallback_ = nullptr;
  FrameList frames_;
  ColourMapper mapper_;
  FrameEncoder encoder_;
  ImageFile* inputFile_ = nullptr;
  std::array<uint16_t, ErrorTextUnits> errorText_{};
  uint32_t status_ = 0;
  int32_t notifyId_ = 0;
  bool overLimit_ = false;
  InPlaceSinks inPlace_{mapper_};
  RowSinks* sinks_ = &inPlace_;
  // The attached sinks, with the threads they start. Declared last, so that their
  // threads have stopped before any other member goes.
  std::unique_ptr<RowSinks> attached_;
};

}  // namespace zad
