// ImageConverter: the abstract base of the three image decoders. It defines the
// two-step reading protocol (ReadInfo, then ReadImage), owns the decoded image as a
// list of frames, and holds the state on which pixel access, palette matching, the
// remap pass and run-length encoding operate.
//
// Pixel formats are chosen once per depth change by installing function slots
// (SetSourceDepth, SetTargetDepth, SetPalette); row loops never test the depth.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "convert/bitmap_frame.h"
#include "convert/colour_matcher.h"
#include "convert/colour_record.h"
#include "convert/ditherer.h"
#include "convert/frame_encoder.h"
#include "convert/frame_list.h"
#include "convert/grid_rows.h"
#include "convert/nearest_colour_grid.h"
#include "convert/pixel_access.h"
#include "convert/simd/simd_level.h"
#include "io/image_file.h"
#include "pipeline/row_sink.h"

namespace zad {

class MatchSink;
class RemapSink;

// Mode word bits.
enum ConverterMode : uint32_t {
  ConvertOnRead = 0x02,  // rows are converted to the target depth while decoding
  AlphaKey = 0x08,       // alpha below 128 is transparent
  ColourKey = 0x10,      // the transparent key colour is transparent
  IndexKey = 0x20,       // the transparent key index is transparent
  TransparencyBits = AlphaKey | ColourKey | IndexKey,
};

// Status word bits; the word only gains bits during an image read.
enum ConverterStatus : uint32_t {
  StatusErrorText = 0x02,
  StatusHeaderRead = 0x04,
  StatusColourTableRead = 0x08,
  StatusImageRead = 0x10,      // set by the BMP and PNG image reads
  StatusImageComplete = 0x20,  // set by every image read
};

// Longest error text, terminator included.
constexpr size_t ErrorTextUnits = 82;

// The two messages a converter stores, as 16-bit texts.
extern const uint16_t MessageOutOfMemory[];
extern const uint16_t MessageUnsupportedImage[];

// The reason an image of more than MaxImagePixels is refused, in words ("unsupported:
// W x H pixels; ..."); it fits an error text.
std::string TooManyPixelsReason(uint64_t width, uint64_t height);
// The reason an image wider or higher than MaxFrameDimension is refused ("unsupported:
// W x H pixels; ..."); it fits an error text.
std::string TooLargeDimensionsReason(uint64_t width, uint64_t height);

class ImageConverter {
 public:
  // Pixel access slots. row is the first byte of a row, x a pixel position in it.
  using ReadRawSlot = PixelSlots::ReadRawSlot;
  using ReadColourSlot = PixelSlots::ReadColourSlot;
  using WriteColourSlot = PixelSlots::WriteColourSlot;
  using WriteTransparentSlot = PixelSlots::WriteTransparentSlot;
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
  // Why the decoding library stopped the last read, in its own words; empty when it
  // did not (or the decoder has no such library).
  virtual const char* LibraryMessage() const { return ""; }
  // The frames of an animation after the first, which the last read left out (0 when
  // the image had none, or the decoder does not count them).
  virtual uint32_t LaterFrames() const { return 0; }

  // ---- Frame list -------------------------------------------------------------
  BitmapFrame* GetFrame(uint32_t index) const { return frames_.Get(index); }
  uint32_t GetFrameSize(uint32_t index) const { return frames_.DataSize(index); }
  uint32_t FrameCount() const { return frames_.Count(); }
  // Appends an uncounted entry with size zeroed bytes; none when they cannot be had.
  BitmapFrame* CreateFrame(uint32_t size);
  void ReleaseFrames();

  // ---- Mode, status, messages -------------------------------------------------
  void SetMode(uint32_t mode);
  uint32_t Mode() const { return mode_; }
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

  // ---- Pixel access by depth --------------------------------------------------
  static uint32_t BytesPerRow(uint32_t width, bool alpha, int32_t depth);
  void SetSourceDepth(int32_t depth);
  void SetTargetDepth(int32_t depth);
  uint32_t TargetRowBytes(uint32_t width);
  bool AllocRowBuffer(uint32_t pixels);

  uint32_t ReadRaw(const uint8_t* row, uint32_t x) const { return slots_.ReadRaw(*this, row, x); }
  void ReadColour(const uint8_t* row, uint32_t x, ColourRecord& colour) const {
    slots_.ReadColour(*this, row, x, colour);
  }
  void WriteColour(uint8_t* row, uint32_t x, const ColourRecord& colour) {
    slots_.WriteColour(*this, row, x, colour);
  }
  void WriteTransparent(uint8_t* row, uint32_t x) { slots_.WriteTransparent(*this, row, x); }

  // ---- Palette and colour matching --------------------------------------------
  void SetPalette(const uint8_t* palette, int32_t count, int32_t unused);
  void SetTransparentColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
  void SetTransparentIndex(uint8_t index);
  // The nearest target palette entry (the first of equals); while dithering, its colour
  // becomes the last written colour.
  uint8_t MatchColour(const ColourRecord& colour) {
    // Inline for the pixel writers: colours inside the cube are answered by the grid.
    const NearestColourGrid* grid = matcher_.Grid();
    if (((colour.red | colour.green | colour.blue) & ~0xFF) == 0 && grid != nullptr) {
      const uint32_t entry = grid->NearestEntry(colour.red, colour.green, colour.blue);
      if (ditherer_.Active()) {
        lastWritten_.red = static_cast<int32_t>(entry & 0xFF);
        lastWritten_.green = static_cast<int32_t>((entry >> 8) & 0xFF);
        lastWritten_.blue = static_cast<int32_t>((entry >> 16) & 0xFF);
      }
      return static_cast<uint8_t>(entry >> 24);
    }
    return MatchWithoutGrid(colour);
  }
  void ConvertRow(const uint8_t* source, uint8_t* target, uint32_t count);
  bool AllocDitherRows(uint32_t width);
  void FreeDitherRows();
  void DitherRow(uint32_t width, const uint8_t* source, uint8_t* target);

  // ---- Whole-frame passes -----------------------------------------------------
  bool RemapFrames();
  void FinishFrame(BitmapFrame& frame);
  void AdoptTargetDepth();
  bool EncodeFrames(int force) { return encoder_.EncodeFrames(frames_, force, EncodingLayout()); }
  // Encodes (or, with output null, measures) one row of count pixels.
  uint32_t EncodeRow(uint8_t* output, const uint8_t* row, uint32_t count) const {
    return encoder_.EncodeRow(output, row, count, EncodingLayout());
  }
  // With on, rows are converted on a second thread while later rows still decode: a
  // decoder that reports its rows as they become final has RemapFrames' work begun
  // early (RemapFrames then only completes it, FrameRows), and the rows a decoder makes
  // as RGB are matched there and run-length encoded right away (MatchedRows). Every index, every
  // dithering step and every encoded byte is the same as converting on the caller's
  // thread, which is what happens whenever the second thread cannot be used (none to
  // be had, other settings by then, rows missing).
  void SetConvertWhileReading(bool on) { convertWhileReading_ = on; }
  // With on, EncodeFrames keeps the rows it replaces by their encoding until the frames
  // are released, for a reader that is still copying from them.
  void KeepRowsWhenEncoding(bool on) { encoder_.KeepReplacedRows(on); }
  bool ConvertWhileReading() const { return convertWhileReading_; }

  // ---- State read by decoders, passes and tests -------------------------------
  int32_t TargetDepth() const { return targetDepth_; }
  int32_t CurrentDepth() const { return currentDepth_; }
  int32_t PaletteCount() const { return matcher_.Count(); }
  const uint8_t* TargetPalette() const { return matcher_.Palette(); }
  const uint8_t* SourcePalette() const { return sourcePalette_.data(); }
  int32_t SourcePaletteCount() const { return sourcePaletteCount_; }
  bool SourceAlpha() const { return sourceAlpha_; }
  bool Dithering() const { return ditherer_.Active(); }
  const ColourRecord& TransparentKey() const { return matcher_.Key(); }
  const ColourRecord& LastWritten() const { return lastWritten_; }
  uint32_t SourceRowBytes() const { return sourceRowBytes_; }
  // The vector code this converter's row methods use, chosen when it was made.
  SimdLevel Simd() const { return simdLevel_; }
  uint32_t TargetRowBytesStored() const { return targetRowBytes_; }
  ImageFile* InputFile() const { return inputFile_; }
  // Pending diffusion errors of a channel (0 red, 1 green, 2 blue), scaled by 1024; cell
  // k belongs to pixel k - 1. After DitherRow the current row holds what was sent to
  // the row below and the next row what the finished row held.
  std::vector<int32_t> CurrentErrors(int channel) const { return ditherer_.CurrentErrors(channel); }
  std::vector<int32_t> NextErrors(int channel) const { return ditherer_.NextErrors(channel); }

 protected:
  uint8_t* MutableSourcePalette() { return sourcePalette_.data(); }
  void SetSourcePaletteCount(int32_t count) { sourcePaletteCount_ = count; }
  void SetSourceAlpha(bool alpha) { sourceAlpha_ = alpha; }
  void SetSourceRowBytes(uint32_t bytes) { sourceRowBytes_ = bytes; }
  void SetInputFile(ImageFile* file) { inputFile_ = file; }
  uint8_t* RowBuffer() { return rowBuffer_.data(); }
  // Adds status bits and tells the notification callback, when one is installed.
  void AddStatusAndNotify(uint32_t bits);
  // Counts the entry that the last CreateFrame appended.
  void CountFrame() { frames_.CountPending(); }
  // Where a decoder that reports its rows as they become final hands them (once the
  // frame that its last CreateFrame appended has its size, and the source's depth,
  // palette and transparency are set): the sink that begins RemapFrames' work behind
  // the decoder.
  RowSink& FrameRows();
  // Where a decoder that makes RGB rows outside the frame (JPEG) hands them, once the
  // frame that its last CreateFrame appended has its size and the row buffer is
  // allocated (AllocRowBuffer): the sink that matches them into the frame at the target
  // depth and run-length encodes them, behind the decoder where it can.
  ConvertingRowSink& MatchedRows();

 private:
  friend struct PixelAccess;  // the writers record the colour they stored
  // The early remap works on the remap state, the last written colour and the encoder.
  friend class RemapSink;
  // The matching sink converts rows into the frame and encodes them.
  friend class MatchSink;

  // For the sinks, told to convert while reading: each converted row of the frame, one
  // byte per pixel, is run-length encoded at once (the encoder's EncodeConvertedRow,
  // rows in order from the top), and EncodeFrames adopts that encoding instead of
  // walking the frame again. The bytes are the same.
  void BeginEncodingRows(const BitmapFrame& frame, uint32_t rowBytes);

  // Indexes the palette at the first match, then answers colours outside the cube.
  uint8_t MatchWithoutGrid(const ColourRecord& colour);
  // Takes the grid of the target palette as it is now.
  void TakeGrid();

  // ---- Row methods (convert/palette_matching.cpp) -------------------------------
  // Installed once per change of the depths, the palette, the grid or the mode
  // (SelectRowMethods), so that no row asks which kind of pixels it holds; the grid
  // methods are chosen once, for the processor, when the converter is made.
  using ConvertRowMethod = void (ImageConverter::*)(const uint8_t* source, uint8_t* target, uint32_t count);
  using ReadRowMethod = void (ImageConverter::*)(uint32_t width, const uint8_t* source);
  using DiffuseRowMethod = void (ImageConverter::*)(uint32_t width, uint8_t* target);
  void InstallGridMethods(SimdLevel level);
  void SelectRowMethods();
  // ConvertRow's methods.
  void ConvertRgbOverGrid(const uint8_t* source, uint8_t* target, uint32_t count);
  void ConvertTakingGrid(const uint8_t* source, uint8_t* target, uint32_t count);
  template <bool Keyed, bool IndexBytes>
  void ConvertPixels(const uint8_t* source, uint8_t* target, uint32_t count);
  // The two passes of DitherRow: the row's colours read and packed, then diffused and
  // matched.
  void ReadRgbBytes(uint32_t width, const uint8_t* source);
  template <bool Keyed>
  void ReadThroughReader(uint32_t width, const uint8_t* source);
  void DiffuseOverGrid(uint32_t width, uint8_t* target);
  void DiffuseTakingGrid(uint32_t width, uint8_t* target);
  void DiffuseThroughWriter(uint32_t width, uint8_t* target);
  SimdLevel simdLevel_ = SimdLevel::Plain;
  MatchRgbRowMethod matchRgbRow_ = nullptr;
  DitherGridRowMethod ditherGridRow_ = nullptr;
  ConvertRowMethod convertRow_ = nullptr;
  ReadRowMethod readRow_ = nullptr;
  DiffuseRowMethod diffuseRow_ = nullptr;

  // The remap of one frame: its new buffer and the row layouts on either side.
  struct RemapJob {
    BitmapFrame* frame = nullptr;
    FrameData converted;
    uint32_t sourceRowBytes = 0;
    uint32_t targetRowBytes = 0;
    uint32_t targetSize = 0;
  };
  bool RemapAllowed() const;
  // Obtains the dithering rows and the new buffer; false (and nothing held) when the
  // frame's rows cannot be read or the memory cannot be had.
  bool PrepareRemap(const FrameEntry& entry, RemapJob& job);
  void RemapRow(const RemapJob& job, uint32_t y) {
    DitherRow(job.frame->width, job.frame->data.get() + static_cast<size_t>(y) * job.sourceRowBytes,
              job.converted.get() + static_cast<size_t>(y) * job.targetRowBytes);
  }
  void CompleteRemap(FrameEntry& entry, RemapJob& job);
  // What the encoder reads the frames' rows with.
  RowLayout EncodingLayout() const;

  NotifyCallback notifyCallback_ = nullptr;
  // The pixel readers and writers installed for the depths.
  PixelSlots slots_;
  ColourRecord lastWritten_;
  FrameList frames_;
  FrameEncoder encoder_;
  ImageFile* inputFile_ = nullptr;
  // The error rows and the scan direction of the dithering.
  Ditherer ditherer_;
  // The target palette, its grid and the transparency key.
  ColourMatcher matcher_;
  std::array<uint8_t, 256 * 3> sourcePalette_{};  // cleared: unset entries read as black
  std::vector<uint8_t> rowBuffer_;
  std::array<uint16_t, ErrorTextUnits> errorText_{};
  int32_t targetDepth_ = 8;
  int32_t currentDepth_ = 8;
  int32_t sourcePaletteCount_ = 0;
  uint32_t sourceRowBytes_ = 0;
  uint32_t targetRowBytes_ = 0;
  uint32_t status_ = 0;
  uint32_t mode_ = 0;
  int32_t notifyId_ = 0;
  bool convertWhileReading_ = false;
  bool overLimit_ = false;
  bool sourceAlpha_ = false;
  // The remap begun behind the decoder, with its second thread. Declared last, so that
  // its thread has stopped before any other member goes.
  std::unique_ptr<RemapSink> remapSink_;
  // The matching of converted rows behind the decoder, with its second thread.
  std::unique_ptr<MatchSink> matchSink_;
};

// The type of image a file holds, judged from its first 12 bytes (an image type of
// convert/image_type.h, ImageUnknown for other content); the file is left at offset 0.
int32_t SniffFileType(ImageFile& file);

}  // namespace zad
