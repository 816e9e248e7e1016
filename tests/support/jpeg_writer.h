// JPEG fixtures made with the JPEG library's own compressor, and the library's own
// decoding of them into component rows, from which tests compute what a converter must
// deliver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zadtest {

// The colour space a fixture is coded in.
enum class JpegSpace {
  YCbCr,  // JFIF, from RGB input (or YCbCr input, see JpegOptions::inputIsYCbCr)
  Grey,   // one component
  Rgb,    // three components without colour transform, with an Adobe marker
  Cmyk,   // four components, Adobe marker
  Ycck,   // four components, Adobe marker with transform 2
};

struct JpegOptions {
  JpegSpace space = JpegSpace::YCbCr;
  bool inputIsYCbCr = false;  // YCbCr: the samples are Y, Cb, Cr already
  int lumaH = 1;              // sampling factors of the first component: 1x1 4:4:4,
  int lumaV = 1;              // 2x1 4:2:2, 2x2 4:2:0; the others are 1x1
  bool progressive = false;
  bool separateScans = false;  // sequential, one scan per component
  unsigned restartInterval = 0;  // in MCUs
  bool arithmetic = false;
  int quality = 85;
};

// Components per pixel of the samples WriteJpeg expects for a colour space.
int InputComponents(JpegSpace space);

// Codes width x height pixels of interleaved samples (InputComponents per pixel).
std::vector<uint8_t> WriteJpeg(int width, int height, const std::vector<uint8_t>& samples,
                               const JpegOptions& options);

// A stream of tables only: SOI, DQT, DHT, EOI.
std::vector<uint8_t> WriteJpegTables();

// The same coefficients recoded as a progressive stream (losslessly, as a transcoder does).
std::vector<uint8_t> RecodeProgressive(const std::vector<uint8_t>& jpeg);

// Smooth gradients with a little texture: varied colours in every block.
std::vector<uint8_t> PatternSamples(int width, int height, int components);

// What the library delivers for a stream in its own colour space, box upsampled, with
// the accurate integer inverse DCT: one row of width x components samples per line.
struct JpegComponents {
  int width = 0;
  int height = 0;
  int components = 0;
  int colourSpace = 0;  // the library's J_COLOR_SPACE
  std::vector<uint8_t> samples;
};
bool DecodeJpegComponents(const std::vector<uint8_t>& jpeg, JpegComponents& decoded);

// The last scan of a stream repeated until the stream holds scans scans; empty when the
// stream has no scan or does not end with EOI.
std::vector<uint8_t> WithScans(const std::vector<uint8_t>& jpeg, int scans);

// Scan index (from 0) of a stream repeated after the last scan until the stream holds
// scans scans: a few bytes for a pass over every block of the components it covers.
// Empty when the stream has no such scan or does not end with EOI.
std::vector<uint8_t> WithScanRepeated(const std::vector<uint8_t>& jpeg, size_t index, int scans);

// The byte offset of the first SOS segment's entropy-coded data, or 0.
size_t EntropyDataOffset(const std::vector<uint8_t>& jpeg);

// The stream with its frame header claiming width x height pixels (each at most 65535),
// the entropy-coded data unchanged: a small file with a large claim.
std::vector<uint8_t> WithFrameSize(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height);
// A 16 x 16 YCbCr image (baseline or progressive) whose frame header states width x
// height: a small file that claims a large image.
std::vector<uint8_t> JpegClaiming(uint16_t width, uint16_t height, bool progressive);

}  // namespace zadtest
