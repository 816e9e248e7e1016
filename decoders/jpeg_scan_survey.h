// A look at a JPEG stream's markers, without decoding it, for the bounds on its scans:
// how many it has (JpegMaxScans) and how much store they pass over together
// (JpegMaxScanWork), counted as the decoder counts them while it reads. The size query
// refuses such a file from it as the conversion would, and the conversion refuses it
// before its first scan instead of after the work it allows.
#pragma once

#include <string>

#include "decoders/jpeg_scale.h"
#include "io/image_file.h"

namespace zad {

// The reason the scans of the stream in file (read from its start) exceed a bound, in
// the decoder's words; empty when they do not, for a stream in one scan (which needs no
// store), or for a stream whose markers do not reach a scan (the decoder judges it).
// The pixel bound applies to the image as chooser has it decoded (JpegScaleChooser; empty:
// at full size). Leaves the file at an unspecified position.
std::string JpegScanRefusal(ImageFile& file, const JpegScaleChooser& chooser);

}  // namespace zad
