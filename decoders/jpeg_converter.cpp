#include "decoders/jpeg_converter.h"

#include <cstring>
#include <string>

#include <jerror.h>

#include "convert/simd/sse2_kernels.h"
#include "decoders/jpeg_file_source.h"
#include "decoders/jpeg_memory.h"
#include "decoders/jpeg_scan_survey.h"

namespace zad {
namespace {

uint8_t Clamp(int value) { return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value)); }

// Grey samples, one byte per pixel, widened from the right so that no sample is
// overwritten before it is read.
void GreyRowToRgb(uint8_t* row, uint32_t width) {
  for (uint32_t x = width; x-- > 0;) {
    const uint8_t grey = row[x];
    row[3 * x] = grey;
    row[3 * x + 1] = grey;
    row[3 * x + 2] = grey;
  }
}

void RgbRowToRgb(uint8_t*, uint32_t) {}

// The terms of the conversion to RGB, each a function of one chroma sample (d = Cr -
// 128, e = Cb - 128, quotients truncated toward zero), tabulated once so that a pixel
// costs three lookups and no division.
struct ChromaTerms {
  int16_t red[256];      // d + 4d / 10
  int16_t greenCb[256];  // 344e / 1000
  int16_t greenCr[256];  // 714d / 1000
  int16_t blue[256];     // e + 77e / 100
};

constexpr ChromaTerms MakeChromaTerms() {
  ChromaTerms terms{};
  for (int sample = 0; sample < 256; ++sample) {
    const int v = sample - 128;
    terms.red[sample] = static_cast<int16_t>(v + 4 * v / 10);
    terms.greenCb[sample] = static_cast<int16_t>(344 * v / 1000);
    terms.greenCr[sample] = static_cast<int16_t>(714 * v / 1000);
    terms.blue[sample] = static_cast<int16_t>(v + 77 * v / 100);
  }
  return terms;
}

constexpr ChromaTerms Chroma = MakeChromaTerms();


// The pixels of a row from first on, one at a time.
void YCbCrPixelsToRgb(uint8_t* row, uint32_t first, uint32_t width) {
  for (uint32_t x = first; x < width; ++x) {
    uint8_t* pixel = row + 3 * static_cast<size_t>(x);
    YCbCrToRgb(pixel[0], pixel[1], pixel[2], pixel);
  }
}

void YCbCrRowToRgbPlain(uint8_t* row, uint32_t width) { YCbCrPixelsToRgb(row, 0, width); }

#if ZADSPLASH_SSE2_KERNELS
void YCbCrRowToRgbSse2(uint8_t* row, uint32_t width) { YCbCrPixelsToRgb(row, sse2::YCbCrEightsToRgb(row, width), width); }
#endif

}  // namespace

RowToRgbMethod YCbCrRowToRgbFor(SimdLevel level) {
#if ZADSPLASH_SSE2_KERNELS
  if (level == SimdLevel::Sse2) return YCbCrRowToRgbSse2;
#endif
  static_cast<void>(level);
  return YCbCrRowToRgbPlain;
}

void YCbCrToRgb(int y, int cb, int cr, uint8_t rgb[3]) {
  // R = y + d + t(4d / 10), G = y - t(344e / 1000) - t(714d / 1000) - 1,
  // B = y + e + t(77e / 100), t truncating toward zero, as the fractions require.
  rgb[0] = Clamp(y + Chroma.red[cr & 0xFF]);
  rgb[1] = Clamp(y - Chroma.greenCb[cb & 0xFF] - Chroma.greenCr[cr & 0xFF] - 1);
  rgb[2] = Clamp(y + Chroma.blue[cb & 0xFF]);
}

JpegConverter::JpegConverter(int32_t notifyId) : ImageConverter(notifyId) {
  std::memset(&decompress_, 0, sizeof decompress_);
  std::memset(&errors_, 0, sizeof errors_);
}

Refusal JpegConverter::LastRefusal() const {
  Refusal refusal = ImageConverter::LastRefusal();
  if (errors_.message[0] != 0) refusal.reported = errors_.message;
  return refusal;
}

void JpegConverter::ErrorExit(j_common_ptr cinfo) {
  ErrorManager* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, errors->message);
  std::longjmp(errors->jump, 1);
}

namespace {

// Output rows that one iMCU row of the scans (the unit in which the library reads
// them) gives, at the output's scale.
uint32_t RowsPerInputRow(const jpeg_decompress_struct& decompress) {
#if JPEG_LIB_VERSION >= 70
  const int blockRows = decompress.min_DCT_v_scaled_size;
#else
  const int blockRows = decompress.min_DCT_scaled_size;
#endif
  return static_cast<uint32_t>(decompress.max_v_samp_factor > 0 ? decompress.max_v_samp_factor : 1) *
         static_cast<uint32_t>(blockRows > 0 ? blockRows : DCTSIZE);
}

}  // namespace

// Warnings (level -1: corrupt or truncated data) while the scans are read are kept, the
// first of each kind; nothing is ever printed.
void JpegConverter::EmitMessage(j_common_ptr cinfo, int level) {
  ErrorManager* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
  if (level != -1 || errors->phase != ReadPhase::Scans || !cinfo->is_decompressor) return;
  const auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (cinfo->err->msg_code == JWRN_JPEG_EOF) {
    if (!errors->ended) errors->endedScan = decompress->input_scan_number;
    errors->ended = true;
    return;
  }
  if (errors->damaged) return;
  DataWarning& damage = errors->damage;
  damage.afterEnd = errors->ended;
  damage.scan = decompress->input_scan_number;
  const uint64_t row = uint64_t{decompress->input_iMCU_row} * RowsPerInputRow(*decompress);
  damage.row = static_cast<uint32_t>(row < decompress->output_height ? row : decompress->output_height);
  (*cinfo->err->format_message)(cinfo, damage.message);
  errors->damaged = true;
}

ReadWarnings JpegConverter::LastWarnings() const {
  const ErrorManager& errors = errors_;
  if (errors.phase != ReadPhase::Done) return {};
  const uint32_t height = outputHeight_;
  if (errors.damaged) {
    const DataWarning& damage = errors.damage;
    const uint32_t last = height > 0 ? height - 1 : 0;
    // The data ran out where the decoder still needed it (it meets the end-of-image
    // marker the data source puts there): the rows from there on hold no data of that
    // scan.
    if (damage.afterEnd && damage.row < height) {
      if (!multiScan_ || damage.scan <= 1) return {DataEndsEarlyWarning(damage.row, last, MissingRows::Grey)};
      return {ScanEndsEarlyWarning(damage.scan, damage.row, last)};
    }
    return {DamagedDataWarning(damage.row, height, damage.message)};
  }
  // A file of several scans that ends between two: any later scans are missing (a file
  // of one scan that only lacks its end marker has every row).
  if (errors.ended && multiScan_) return {MissingScansWarning(errors.endedScan)};
  return {};
}

void JpegConverter::OutputMessage(j_common_ptr) {}

std::string TooManyScansReason() { return "unsupported: more than " + std::to_string(JpegMaxScans) + " scans"; }

std::string ScanWorkReason(uint32_t width, uint32_t height) {
  return "too costly: the scans of " + std::to_string(width) + " x " + std::to_string(height) +
         " pass over more than " + std::to_string(JpegMaxScanWork >> 20) + " MiB of store";
}

void JpegConverter::LimitScans(j_common_ptr cinfo) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
  auto* converter = static_cast<JpegConverter*>(static_cast<ImageConverter*>(cinfo->client_data));
  if (decompress->input_scan_number > JpegMaxScans) {
    converter->FailOverLimit(TooManyScansReason());
    (*cinfo->err->error_exit)(cinfo);
  }
  if (!jpeg_has_multiple_scans(decompress) || decompress->input_scan_number == converter->scanCounted_) return;
  // A new scan, before its first row: the buffers of the components it covers.
  converter->scanCounted_ = decompress->input_scan_number;
  for (int i = 0; i < decompress->comps_in_scan; ++i) {
    const jpeg_component_info& component = *decompress->cur_comp_info[i];
    converter->scanWork_ += JpegComponentStoreBytes(component.width_in_blocks, component.height_in_blocks,
                                                    component.h_samp_factor, component.v_samp_factor);
  }
  if (converter->scanWork_ > JpegMaxScanWork) {
    converter->FailOverLimit(ScanWorkReason(decompress->image_width, decompress->image_height));
    (*cinfo->err->error_exit)(cinfo);
  }
}

uint64_t JpegComponentStoreBytes(uint64_t widthInBlocks, uint64_t heightInBlocks, int hSampling, int vSampling) {
  auto roundUp = [](uint64_t value, uint64_t multiple) { return (value + multiple - 1) / multiple * multiple; };
  const uint64_t h = hSampling > 0 ? static_cast<uint64_t>(hSampling) : 1;
  const uint64_t v = vSampling > 0 ? static_cast<uint64_t>(vSampling) : 1;
  return roundUp(widthInBlocks, h) * roundUp(heightInBlocks, v) * sizeof(JBLOCK);
}

uint64_t JpegWholeImageBytes(jpeg_decompress_struct& decompress) {
  if (!jpeg_has_multiple_scans(&decompress)) return 0;
  uint64_t bytes = 0;
  for (int c = 0; c < decompress.num_components; ++c) {
    // One buffer per component.
    const jpeg_component_info& component = decompress.comp_info[c];
    bytes += JpegComponentStoreBytes(component.width_in_blocks, component.height_in_blocks, component.h_samp_factor,
                                     component.v_samp_factor);
  }
  return bytes;
}

bool JpegConverter::AcceptCost() {
  const uint32_t width = decompress_.image_width;
  const uint32_t height = decompress_.image_height;
  scaleDenominator_ = JpegScaleDenominator(scaleChooser_, width, height);
  if (scaleDenominator_ == 1) {
    if (!AcceptImageSize(width, height)) return false;
  } else if (!ImagePixelsSupported(JpegScaledSide(width, scaleDenominator_), JpegScaledSide(height, scaleDenominator_))) {
    // In the words of the image's own size: its reduced decode is still too large.
    FailOverLimit(TooManyPixelsReason(width, height));
    return false;
  }
  const uint64_t store = JpegWholeImageBytes(decompress_);
  if (store <= JpegMaxStoreBytes) return true;
  constexpr uint64_t MiB = uint64_t{1} << 20;
  FailOverLimit("image too large: " + std::to_string(width) + " x " + std::to_string(height) +
                " in several scans needs " + std::to_string((store + MiB - 1) / MiB) + " MiB of store");
  return false;
}

bool JpegConverter::StartHeader() {
  // A fresh object: destroying one that creation left half made must find no pools.
  std::memset(&decompress_, 0, sizeof decompress_);
  scanCounted_ = 0;
  scanWork_ = 0;
  errors_.message[0] = 0;
  errors_.phase = ReadPhase::Header;
  errors_.ended = false;
  errors_.damaged = false;
  decompress_.err = jpeg_std_error(&errors_.pub);
  errors_.pub.error_exit = ErrorExit;
  errors_.pub.emit_message = EmitMessage;
  errors_.pub.output_message = OutputMessage;
  jpeg_create_decompress(&decompress_);
  decompress_.client_data = static_cast<ImageConverter*>(this);
  InstallJpegFileSource(&decompress_);
  return jpeg_read_header(&decompress_, FALSE) == JPEG_HEADER_OK;
}

bool JpegConverter::ReadInfo(ImageFile& file, ImageInfo* info) {
  if (info == nullptr) return false;
  SetInputFile(&file);
  volatile bool headerRead = false;
  if (setjmp(errors_.jump) == 0 && StartHeader()) {
    // An image the read would refuse for its cost is refused here already, so that a
    // host that sizes its array from this answer never allocates for it; a refused
    // header leaves info as it was, as any failed read does.
    headerRead = AcceptCost();
    if (headerRead && jpeg_has_multiple_scans(&decompress_)) {
      // The scans' bounds as well, from the markers, so that the size query refuses
      // what the image read would.
      const std::string refusal = JpegScanRefusal(file, scaleChooser_);
      if (!refusal.empty()) {
        FailOverLimit(refusal);
        headerRead = false;
      }
    }
    if (headerRead) {
      info->width = static_cast<int32_t>(decompress_.image_width);
      info->height = static_cast<int32_t>(decompress_.image_height);
      info->bitsPerPixel = 8 * decompress_.num_components;
    }
  }
  jpeg_destroy_decompress(&decompress_);
  file.Seek(0, SeekStart);
  return headerRead;
}

bool JpegConverter::SetDecodingOptions() {
  // The library delivers rows in the image's own colour space; the conversion to RGB is
  // ours (rowToRgb_), with the system's coefficients instead of the library's.
  switch (decompress_.jpeg_color_space) {
    case JCS_GRAYSCALE:
      rowToRgb_ = GreyRowToRgb;
      break;
    case JCS_RGB:
      rowToRgb_ = RgbRowToRgb;
      break;
    case JCS_YCbCr:
      rowToRgb_ = YCbCrRowToRgbFor(Simd());
      break;
    default:  // CMYK, YCCK and unidentified spaces have no conversion to RGB
      return false;
  }
  decompress_.out_color_space = decompress_.jpeg_color_space;
  decompress_.do_fancy_upsampling = FALSE;  // chroma samples replicated, never blended
  decompress_.do_block_smoothing = FALSE;
  decompress_.dct_method = JDCT_ISLOW;
  decompress_.buffered_image = FALSE;
  decompress_.raw_data_out = FALSE;
  decompress_.quantize_colors = FALSE;
  // Watches the scans that jpeg_start_decompress reads for a multi-scan image.
  progress_.progress_monitor = LimitScans;
  decompress_.progress = &progress_;
  return true;
}

JpegConverter::DecodeResult JpegConverter::Decode() {
  // What a fatal error from the library means depends on how far the read has come.
  volatile DecodeResult onError = DecodeResult::NoImage;
  if (setjmp(errors_.jump) != 0) {
    if (OverLimit()) return DecodeResult::OverLimit;
    // Memory that the library or its stores could not have, at any step.
    return errors_.pub.msg_code == JERR_OUT_OF_MEMORY ? DecodeResult::OutOfMemory : onError;
  }

  if (!StartHeader()) return DecodeResult::NoImage;
  // Before anything is allocated for the image or written to a store.
  if (!AcceptCost()) return DecodeResult::OverLimit;
  // The library's own reduced decode: 1/d of each side, rounded up.
  decompress_.scale_num = 1;
  decompress_.scale_denom = scaleDenominator_;
  jpeg_calc_output_dimensions(&decompress_);
  SetSourceDepth(24);  // rows reach ConvertRow as RGB, 3 bytes per pixel
  const uint32_t width = decompress_.output_width;
  const uint32_t height = decompress_.output_height;
  const uint32_t stride = TargetRowBytes(width);

  onError = DecodeResult::Unsupported;
  if (!SetDecodingOptions()) return DecodeResult::Unsupported;
  multiScan_ = jpeg_has_multiple_scans(&decompress_);
  outputHeight_ = height;
  errors_.phase = ReadPhase::Scans;
  jpeg_start_decompress(&decompress_);  // multi-scan images: reads every scan now

  onError = DecodeResult::RowsFailed;
  uint32_t size = 0;
  if (!FrameDataSize(height, stride, size)) return DecodeResult::OutOfMemory;
  BitmapFrame* frame = CreateFrame(size);
  if (frame == nullptr || !AllocRowBuffer(width)) return DecodeResult::OutOfMemory;
  frame->width = static_cast<uint16_t>(width);
  frame->height = static_cast<uint16_t>(height);
  frame->bitsPerPixel = static_cast<uint8_t>(TargetDepth());

  // The sink is the converter's, outside this function: a fatal error's jump leaves it
  // as it is, and ReadImage ends it.
  ConvertingRowSink& sink = MatchedRows();
  sink.TakeRowsAs(rowToRgb_);
  sink.Begin(*frame);
  while (decompress_.output_scanline < height) {
    const uint32_t y = decompress_.output_scanline;
    JSAMPROW row = sink.RowSpace(y);
    if (jpeg_read_scanlines(&decompress_, &row, 1) != 1) return DecodeResult::RowsFailed;
    sink.Rows(y + 1);
  }
  sink.End(RowSink::Ending::Complete);
  FinishFrame(*frame);
  AdoptTargetDepth();

  // The frame is complete: whatever the rest of the stream holds does not matter.
  onError = DecodeResult::Complete;
  errors_.phase = ReadPhase::Done;
  jpeg_finish_decompress(&decompress_);
  return DecodeResult::Complete;
}

bool JpegConverter::ReadImage(ImageFile& file, int32_t) {
  SetInputFile(&file);
  ResetJpegStoreCounter();
  // Scans beyond their bounds are refused before the first is read (the progress
  // monitor still holds the bounds while the library reads).
  const std::string refusal = JpegScanRefusal(file, scaleChooser_);
  file.Seek(0, SeekStart);
  if (!refusal.empty()) {
    FailOverLimit(refusal);
    return false;
  }
  const DecodeResult result = Decode();
  // A read that failed part-way leaves its rows unmatched; the frame is not counted.
  MatchedRows().End(RowSink::Ending::Cut);
  jpeg_destroy_decompress(&decompress_);

  switch (result) {
    case DecodeResult::Complete:
      CountFrame();
      AddStatusAndNotify(StatusImageComplete);
      return true;
    case DecodeResult::Unsupported:
      FailWithMessage(MessageUnsupportedImage);
      return false;
    case DecodeResult::OutOfMemory:
      FailWithMessage(MessageOutOfMemory);
      return false;
    case DecodeResult::OverLimit:  // the reason is stored already
    case DecodeResult::NoImage:
    case DecodeResult::RowsFailed:
      break;
  }
  return false;
}

}  // namespace zad
