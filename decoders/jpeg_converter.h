// JpegConverter: the ImageConverter for JPEG images (JFIF and Adobe-marked, sequential,
// progressive, Huffman or arithmetic coded), decoded by the installed JPEG library. Each
// decoded row is converted to RGB by the system's own formulas and matched straight into
// the frame at the target depth, so the frame it delivers needs no remap pass: it hands
// each row to the converter's matching sink (MatchedRows), which matches it, on a
// second thread while the next rows decode where it can.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include <jpeglib.h>

#include "convert/image_converter.h"
#include "convert/row_sink.h"
#include "decoders/jpeg_scale.h"

namespace zad {

// Most scans a JPEG stream may hold. Every scan of a multi-scan image costs a pass over
// all of its blocks (and its store files) while a few bytes can describe one, so without
// a bound a small file could keep a conversion busy for hours; common encoders write a
// few dozen at most.
constexpr int JpegMaxScans = 500;

// Most store a multi-scan image's whole-image buffers may need: 1 GiB. The library keeps
// every coefficient of such an image (128 bytes per 8 x 8 block of each component) and
// passes over all of them once per scan, in store files beyond the memory budget; a few
// header bytes can claim that much, and writing it would take long and fill a disk.
constexpr uint64_t JpegMaxStoreBytes = uint64_t{1} << 30;

// Most store that the scans of a multi-scan image may pass over together: each scan
// reads and writes the whole-image buffers of the components it covers, so that the
// work of a small file grows with scans x store; 16 GiB is 16 passes over the largest
// store, or 43 over one of 384 MiB (a 8192 x 8192 image at 4:4:4). The common encoders'
// scan scripts cover their components 3 to 6 times (libjpeg's progressive default 4.7
// times at 4:4:4 and 5.3 times at 4:2:0), and even a script of a scan for every
// coefficient of every component about 64 times: every such file within 256 MiB of
// store still converts.
constexpr uint64_t JpegMaxScanWork = uint64_t{16} << 30;

// The bytes of the whole-image buffer of one component: 128 bytes per 8 x 8 block, in
// whole MCUs across and down.
uint64_t JpegComponentStoreBytes(uint64_t widthInBlocks, uint64_t heightInBlocks, int hSampling, int vSampling);

// The bytes of the whole-image buffers that the library requests for the image whose
// header has been read: 0 for an image in a single scan, which needs none. Only called
// with the library's error exit armed.
uint64_t JpegWholeImageBytes(jpeg_decompress_struct& decompress);

// The reasons of a JPEG refused for its scans, the same whoever finds them (the read,
// or the size query's look at the markers).
std::string TooManyScansReason();
std::string ScanWorkReason(uint32_t width, uint32_t height);

// The system's YCbCr to RGB conversion: integer fractions of 1.4, 0.344, 0.714 and 1.77,
// each truncated toward zero, and a green that is always one lower.
void YCbCrToRgb(int y, int cb, int cr, uint8_t rgb[3]);
// YCbCrToRgb for a row of pixels in place, three samples (Y, Cb, Cr) each: the plain
// method, or the one of a SIMD level, which gives the same bytes.
RowToRgbMethod YCbCrRowToRgbFor(SimdLevel level);

class JpegConverter : public ImageConverter {
 public:
  explicit JpegConverter(int32_t notifyId);

  // Reads the markers up to the first scan; the file is at offset 0 afterwards.
  bool ReadInfo(ImageFile& file, ImageInfo* info) override;
  // Decodes the whole image into one frame at the target depth; the length is not used.
  bool ReadImage(ImageFile& file, int32_t length) override;
  // With the JPEG library's message of its last fatal error as what was reported
  // ("Bogus Huffman table definition"), when there was one.
  Refusal LastRefusal() const override;
  // The JPEG library's warnings about the image data, given while the scans were read
  // (the data ends early: the rows from there on are grey, or lack a scan's data; it is
  // damaged: the library's words): the first of them, with the row where it stood.
  ReadWarnings LastWarnings() const override;

  // Decodes at the scale chooser gives for the header's size (jpeg_scale.h; empty, the
  // default: full size) from the next read on: the frame is then the reduced size, and
  // ReadInfo and ReadImage hold the pixel bound for that size (the store bound, which
  // the coefficients of the whole image need at any scale, stays as it is). ReadInfo
  // reports the header's own size.
  void ChooseScale(JpegScaleChooser chooser) { scaleChooser_ = std::move(chooser); }
  // The denominator of the scale the last header read chose (1: full size).
  uint32_t ScaleDenominator() const { return scaleDenominator_; }

 private:
  // Turns one decoded row, in the image's own colour space, into 3-byte RGB in place.
  using RowToRgb = RowToRgbMethod;

  // OverLimit: refused for what it would cost, the reason stored (FailOverLimit).
  enum class DecodeResult { NoImage, Unsupported, OverLimit, OutOfMemory, RowsFailed, Complete };

  // A warning of the library's (a message of level -1: corrupt or missing data), where
  // the input stood when it came.
  struct DataWarning {
    int scan;       // the scans begun so far
    uint32_t row;   // the first output row of the rows being read
    bool afterEnd;  // given once the data source had found the file's end
    char message[JMSG_LENGTH_MAX];
  };
  // Which part of the image read the library is in: only warnings about the scans'
  // data count (a header's, or those after the last row, leave the picture whole).
  enum class ReadPhase { Header, Scans, Done };

  // The library's error manager: fatal errors jump back to the read in progress; the
  // warnings of the scans are kept, in fixed room, since they come from inside the
  // library.
  struct ErrorManager {
    jpeg_error_mgr pub;  // first, so that the library's error pointer is ours
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];  // of the last fatal error, for the user
    ReadPhase phase;
    bool ended;           // the data source found the file's end (JWRN_JPEG_EOF)
    int endedScan;
    bool damaged;         // damage holds the first other warning
    DataWarning damage;
  };
  static void ErrorExit(j_common_ptr cinfo);
  static void EmitMessage(j_common_ptr cinfo, int level);
  static void OutputMessage(j_common_ptr cinfo);
  // The library's progress monitor, called as it reads input and before each scan's
  // first row: beyond JpegMaxScans scans, or once the scans' passes over the store
  // exceed JpegMaxScanWork, it refuses the image and ends the read through the error
  // exit.
  static void LimitScans(j_common_ptr cinfo);

  // Creates the decompression object over the input file and reads the header; true when
  // it reached the first scan. Only called with the error jump armed.
  bool StartHeader();
  // Whether the image the header describes is within the bounds of its cost: its pixels
  // as they are decoded (AcceptImageSize, at the chosen scale, which it sets) and the
  // store its whole-image buffers need (JpegMaxStoreBytes); otherwise the reason is
  // stored.
  bool AcceptCost();
  // The image read from the header to the last row; the decompression object is left for
  // the caller to destroy, whatever the outcome.
  DecodeResult Decode();
  // Chooses the rows' colour space and the decoding options; false for colour spaces
  // without a conversion to RGB.
  bool SetDecodingOptions();

  jpeg_decompress_struct decompress_;
  ErrorManager errors_;
  jpeg_progress_mgr progress_{};
  RowToRgb rowToRgb_ = nullptr;
  JpegScaleChooser scaleChooser_;
  uint32_t scaleDenominator_ = 1;
  int scanCounted_ = 0;     // the last scan whose work is counted
  uint64_t scanWork_ = 0;   // store bytes that the scans so far pass over
  // Of the last image read: whether it had several scans, and its rows.
  bool multiScan_ = false;
  uint32_t outputHeight_ = 0;
};

}  // namespace zad
