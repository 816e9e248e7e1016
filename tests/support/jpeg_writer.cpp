/*
 * Produces JPEG streams in memory and decodes them again for comparison. WriteJpeg compresses
 * samples under the chosen options, and RecodeProgressive carries the coefficients of an existing
 * stream into a progressive one. The remaining stream functions work on the bytes alone: they walk
 * marker segments to find data, repeat scans or overwrite the frame size without decoding
 * anything. Compression uses the library's standard error handler, which ends the process on a
 * fatal error, whereas DecodeJpegComponents installs a handler that jumps back and reports false.
 */
#include "support/jpeg_writer.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace zadtest {
namespace {

// Fixtures and reference decodes keep their buffers in memory, whichever memory module
// serves the library, so that they never create store files of their own.
constexpr long InMemory = 1L << 30;

// pub has to stay the first member: the library hands back only a jpeg_error_mgr pointer, and
// JumpOnError casts it to the whole structure to reach jump.
struct ErrorJump {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// The library requires that error_exit does not return, so this leaves through longjmp to the
// setjmp in DecodeJpegComponents.
void JumpOnError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorJump*>(cinfo->err)->jump, 1); }

void Silent(j_common_ptr, int) {}

// Takes over a buffer that jpeg_mem_dest filled.
std::vector<uint8_t> TakeBuffer(unsigned char*& buffer, unsigned long size) {
  // jpeg_mem_dest allocates with malloc and leaves the buffer to its caller, so it is copied and
  // then released with free. Destroying the compressor does not release it.
  std::vector<uint8_t> bytes(buffer, buffer + size);
  std::free(buffer);
  buffer = nullptr;
  return bytes;
}

// Names the layout of the samples handed in, not the coded one. Ycck therefore takes CMYK samples,
// which the library converts while compressing.
J_COLOR_SPACE InputSpace(const JpegOptions& options) {
  switch (options.space) {
    case JpegSpace::Grey:
      return JCS_GRAYSCALE;
    case JpegSpace::Cmyk:
    case JpegSpace::Ycck:
      return JCS_CMYK;
    case JpegSpace::YCbCr:
      return options.inputIsYCbCr ? JCS_YCbCr : JCS_RGB;
    case JpegSpace::Rgb:
      break;
  }
  return JCS_RGB;
}

J_COLOR_SPACE CodedSpace(JpegSpace space) {
  switch (space) {
    case JpegSpace::Grey:
      return JCS_GRAYSCALE;
    case JpegSpace::Rgb:
      return JCS_RGB;
    case JpegSpace::Cmyk:
      return JCS_CMYK;
    case JpegSpace::Ycck:
      return JCS_YCCK;
    case JpegSpace::YCbCr:
      break;
  }
  return JCS_YCbCr;
}

}  // namespace

int InputComponents(JpegSpace space) {
  switch (space) {
    case JpegSpace::Grey:
      return 1;
    case JpegSpace::Cmyk:
    case JpegSpace::Ycck:
      return 4;
    default:
      return 3;
  }
}

// samples must hold width x height x InputComponents values; the size is not checked, and the row
// loop reads by pointer.
std::vector<uint8_t> WriteJpeg(int width, int height, const std::vector<uint8_t>& samples,
                               const JpegOptions& options) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  cinfo.mem->max_memory_to_use = InMemory;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);

  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = InputComponents(options.space);
  cinfo.in_color_space = InputSpace(options);
  // The order matters: jpeg_set_defaults needs the input colour space, and jpeg_set_colorspace
  // rebuilds the component table, sampling factors included, so the factors can only be set after
  // both.
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, CodedSpace(options.space));
  jpeg_set_quality(&cinfo, options.quality, TRUE);
  cinfo.comp_info[0].h_samp_factor = options.lumaH;
  cinfo.comp_info[0].v_samp_factor = options.lumaV;
  // The library's presets give 2x2 to the K component of YCCK as well as to the first, so each
  // component after the first is reset. With lumaH and lumaV at 2, the others get half the
  // resolution in both directions.
  for (int c = 1; c < cinfo.num_components; ++c) {
    cinfo.comp_info[c].h_samp_factor = 1;
    cinfo.comp_info[c].v_samp_factor = 1;
  }
  cinfo.restart_interval = options.restartInterval;
  cinfo.arith_code = options.arithmetic ? TRUE : FALSE;
  // The compressor keeps a pointer to this array, so it must live until compression has finished
  // and cannot move into the branch below.
  jpeg_scan_info scans[MAX_COMPS_IN_SCAN] = {};
  if (options.progressive) {
    // Progressive wins when separateScans is set too, since both choices would replace the scan
    // script.
    jpeg_simple_progression(&cinfo);
  } else if (options.separateScans) {
    for (int c = 0; c < cinfo.num_components; ++c) {
      scans[c].comps_in_scan = 1;
      scans[c].component_index[0] = c;
      // Coefficients 0 to 63 are the whole block, so each scan completes its component and the
      // stream stays sequential.
      scans[c].Ss = 0;
      scans[c].Se = 63;
    }
    cinfo.scan_info = scans;
    cinfo.num_scans = cinfo.num_components;
  }

  jpeg_start_compress(&cinfo, TRUE);
  const size_t rowBytes = static_cast<size_t>(width) * cinfo.input_components;
  // jpeg_write_scanlines advances next_scanline, which ends the loop and selects the next row.
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(samples.data() + cinfo.next_scanline * rowBytes);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // buffer and size are final only after jpeg_finish_compress, because the memory destination may
  // reallocate as it grows.
  return TakeBuffer(buffer, size);
}

// jpeg_write_tables opens and closes the destination itself, so there is no start or finish call.
// The input format is set only because jpeg_set_defaults needs one.
std::vector<uint8_t> WriteJpegTables() {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_write_tables(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return TakeBuffer(buffer, size);
}

// Works on quantised DCT coefficients, never on pixels, so no rounding or second quantisation
// takes place.
std::vector<uint8_t> RecodeProgressive(const std::vector<uint8_t>& jpeg) {
  jpeg_decompress_struct source;
  jpeg_error_mgr sourceErrors;
  source.err = jpeg_std_error(&sourceErrors);
  jpeg_create_decompress(&source);
  source.mem->max_memory_to_use = InMemory;
  jpeg_mem_src(&source, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&source, TRUE);
  // These arrays belong to source, which must stay alive until target has finished.
  jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&source);

  jpeg_compress_struct target;
  jpeg_error_mgr targetErrors;
  target.err = jpeg_std_error(&targetErrors);
  jpeg_create_compress(&target);
  target.mem->max_memory_to_use = InMemory;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&target, &buffer, &size);
  jpeg_copy_critical_parameters(&source, &target);
  // Must follow the parameter copy, which resets the compressor to defaults and would discard the
  // scan script.
  jpeg_simple_progression(&target);
  // This call only registers the arrays; the coefficients are read and coded in
  // jpeg_finish_compress.
  jpeg_write_coefficients(&target, coefficients);
  jpeg_finish_compress(&target);
  jpeg_destroy_compress(&target);
  jpeg_finish_decompress(&source);
  jpeg_destroy_decompress(&source);
  return TakeBuffer(buffer, size);
}

std::vector<uint8_t> PatternSamples(int width, int height, int components) {
  std::vector<uint8_t> samples(static_cast<size_t>(width) * height * components);
  // The fixed seed makes the samples identical on every run.
  uint32_t noise = 12345;
  size_t i = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < components; ++c) {
        noise = noise * 1103515245u + 12345u;
        // Component 0 ramps across, 1 ramps down, 2 runs diagonally and 3 repeats the first ramp.
        // At width 16, x = 8 gives 8 * 255 / 15 = 136. The tests for a size of 1 avoid division by
        // zero.
        const int base = c % 3 == 0 ? x * 255 / (width > 1 ? width - 1 : 1)
                         : c % 3 == 1 ? y * 255 / (height > 1 ? height - 1 : 1)
                                      : (x + y) * 255 / (width + height);
        // The remainder is 0 to 40, so the texture shifts the ramp by -20 to 20; a base of 250 may
        // reach 270 and is then clamped to 255.
        const int value = base + static_cast<int>((noise >> 16) % 41) - 20;
        samples[i++] = static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
      }
    }
  }
  return samples;
}

bool DecodeJpegComponents(const std::vector<uint8_t>& jpeg, JpegComponents& decoded) {
  jpeg_decompress_struct cinfo;
  ErrorJump errors;
  cinfo.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = JumpOnError;
  errors.pub.emit_message = Silent;
  JSAMPROW row = nullptr;
  // A fatal error in a later library call returns here with 1, and decoded may be partly filled by
  // then. Warnings do not jump, so a truncated stream can still give true.
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = InMemory;
  jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&cinfo, TRUE);
  // Asking for the coded space switches colour conversion off. These settings belong between
  // reading the header, which sets their defaults, and starting the decoder, which fixes them.
  cinfo.out_color_space = cinfo.jpeg_color_space;
  cinfo.do_fancy_upsampling = FALSE;
  cinfo.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&cinfo);
  decoded.width = static_cast<int>(cinfo.output_width);
  decoded.height = static_cast<int>(cinfo.output_height);
  decoded.components = cinfo.output_components;
  decoded.colourSpace = cinfo.jpeg_color_space;
  decoded.samples.assign(static_cast<size_t>(decoded.width) * decoded.height * decoded.components, 0);
  while (cinfo.output_scanline < cinfo.output_height) {
    row = decoded.samples.data() +
          static_cast<size_t>(cinfo.output_scanline) * decoded.width * decoded.components;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

size_t EntropyDataOffset(const std::vector<uint8_t>& jpeg) {
  size_t at = 2;  // after SOI
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
    const uint8_t marker = jpeg[at + 1];
    // The length counts its own two bytes but not the marker, hence the extra 2 in each step. A
    // segment at offset 2 with length 16 puts the next marker at 20.
    const size_t length = static_cast<size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3];
    if (marker == 0xDA) return at + 2 + length;
    at += 2 + length;
  }
  return 0;
}

std::vector<uint8_t> WithScans(const std::vector<uint8_t>& jpeg, int scans) {
  std::vector<size_t> starts;  // every SOS marker (entropy-coded data never holds one)
  for (size_t i = 0; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) starts.push_back(i);
  }
  const size_t end = jpeg.size() - 2;  // the EOI marker
  // The test of starts comes first, so a stream too short to hold a marker is rejected before end
  // is used as an index.
  if (starts.empty() || jpeg[end] != 0xFF || jpeg[end + 1] != 0xD9) return {};
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
  // With one scan present and three wanted, two copies are appended. A stream that already has
  // enough scans comes back unchanged.
  for (int n = static_cast<int>(starts.size()); n < scans; ++n) {
    out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(starts.back()),
               jpeg.begin() + static_cast<std::ptrdiff_t>(end));
  }
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

std::vector<uint8_t> WithScanRepeated(const std::vector<uint8_t>& jpeg, size_t index, int scans) {
  std::vector<size_t> starts;  // every SOS marker
  for (size_t i = 0; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) starts.push_back(i);
  }
  const size_t end = jpeg.size() - 2;  // the EOI marker
  if (index >= starts.size() || jpeg[end] != 0xFF || jpeg[end + 1] != 0xD9) return {};
  // The scan: its SOS segment and its data, up to the next marker that is no restart.
  const size_t begin = starts[index];
  size_t after = begin + 2 + (static_cast<size_t>(jpeg[begin + 2]) << 8 | jpeg[begin + 3]);
  // 0xFF 0x00 is a stuffed data byte and 0xD0 to 0xD7 are restart markers, so both belong to the
  // scan. Stopping at any other marker leaves out tables that follow the scan.
  while (after + 1 < jpeg.size() &&
         !(jpeg[after] == 0xFF && jpeg[after + 1] != 0 && (jpeg[after + 1] < 0xD0 || jpeg[after + 1] > 0xD7))) {
    ++after;
  }
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
  for (int n = static_cast<int>(starts.size()); n < scans; ++n) {
    out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(begin),
               jpeg.begin() + static_cast<std::ptrdiff_t>(after));
  }
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

std::vector<uint8_t> WithFrameSize(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height) {
  size_t at = 2;  // after SOI
  // The bound of 9 covers the last byte written, at + 8.
  while (at + 9 <= jpeg.size() && jpeg[at] == 0xFF) {
    const uint8_t marker = jpeg[at + 1];
    const size_t length = static_cast<size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3];
    if (marker >= 0xC0 && marker <= 0xC2) {  // baseline, extended or progressive frame header
      // After marker, length and the precision byte, the header holds height before width, high
      // byte first: a width of 40000 (0x9C40) becomes 0x9C, 0x40. A stream without a matching
      // frame header is returned unchanged.
      jpeg[at + 5] = static_cast<uint8_t>(height >> 8);
      jpeg[at + 6] = static_cast<uint8_t>(height);
      jpeg[at + 7] = static_cast<uint8_t>(width >> 8);
      jpeg[at + 8] = static_cast<uint8_t>(width);
      break;
    }
    at += 2 + length;
  }
  return jpeg;
}

std::vector<uint8_t> JpegClaiming(uint16_t width, uint16_t height, bool progressive) {
  JpegOptions options;
  options.progressive = progressive;
  return WithFrameSize(WriteJpeg(16, 16, PatternSamples(16, 16, 3), options), width, height);
}

}  // namespace zadtest
