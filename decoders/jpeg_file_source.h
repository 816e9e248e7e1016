// JpegFileSource: the JPEG library's data source over the converter's input file. It
// reads 256 bytes at a time from wherever the file stands and never seeks; past the end
// of the data the library sees an endless supply of EOI markers, so it never suspends.
#pragma once

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace zad {

constexpr size_t JpegSourceBufferSize = 256;

// Installs the source on a decompression object whose client_data points at the
// ImageConverter whose input file is read. The source and its buffer come from the
// object's permanent pool the first time; later installations reuse them, emptied.
void InstallJpegFileSource(j_decompress_ptr cinfo);

}  // namespace zad
