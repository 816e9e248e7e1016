#include "decoders/jpeg_file_source.h"

#include <jerror.h>

#include "convert/image_converter.h"

namespace zad {
namespace {

struct JpegFileSource {
  jpeg_source_mgr pub;  // first, so that the library's source pointer is ours
  JOCTET* buffer;
};

constexpr JOCTET EndOfImage[2] = {0xFF, 0xD9};

JpegFileSource& SourceOf(j_decompress_ptr cinfo) { return *reinterpret_cast<JpegFileSource*>(cinfo->src); }

void InitSource(j_decompress_ptr) {}

void TermSource(j_decompress_ptr) {}

// Refills the buffer from the input file; at its end (or when it cannot be read) the
// buffer holds an EOI marker instead, as often as the library asks, with the library's
// warning of a file that ends early, as its own data sources give it.
boolean FillInputBuffer(j_decompress_ptr cinfo) {
  JpegFileSource& source = SourceOf(cinfo);
  ImageFile* file = static_cast<ImageConverter*>(cinfo->client_data)->InputFile();
  size_t count = file != nullptr ? file->Read(source.buffer, JpegSourceBufferSize) : 0;
  if (count == 0) {
    WARNMS(cinfo, JWRN_JPEG_EOF);
    source.buffer[0] = EndOfImage[0];
    source.buffer[1] = EndOfImage[1];
    count = sizeof EndOfImage;
  }
  source.pub.next_input_byte = source.buffer;
  source.pub.bytes_in_buffer = count;
  return TRUE;
}

// Skips n bytes, refilling as needed, but never past the EOI that stands in for the end of
// the data: the library must still find it.
void SkipInputData(j_decompress_ptr cinfo, long n) {
  if (n <= 0) return;
  jpeg_source_mgr& pub = SourceOf(cinfo).pub;
  size_t remaining = static_cast<size_t>(n);
  while (remaining > pub.bytes_in_buffer) {
    remaining -= pub.bytes_in_buffer;
    FillInputBuffer(cinfo);
    if (pub.bytes_in_buffer == sizeof EndOfImage && pub.next_input_byte[0] == EndOfImage[0] &&
        pub.next_input_byte[1] == EndOfImage[1]) {
      remaining = 0;
    }
  }
  pub.next_input_byte += remaining;
  pub.bytes_in_buffer -= remaining;
}

}  // namespace

void InstallJpegFileSource(j_decompress_ptr cinfo) {
  if (cinfo->src == nullptr) {
    auto* source = static_cast<JpegFileSource*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegFileSource)));
    source->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, JpegSourceBufferSize * sizeof(JOCTET)));
    cinfo->src = &source->pub;
  }
  jpeg_source_mgr& pub = *cinfo->src;
  pub.init_source = InitSource;
  pub.fill_input_buffer = FillInputBuffer;
  pub.skip_input_data = SkipInputData;
  pub.resync_to_restart = jpeg_resync_to_restart;
  pub.term_source = TermSource;
  pub.next_input_byte = nullptr;
  pub.bytes_in_buffer = 0;
}

}  // namespace zad
