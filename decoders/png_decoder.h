// The PNG reading layer: libpng behind a data source over an ImageFile, set up so that
// it delivers the header chunks and then the unfiltered rows exactly as stored (no
// transformation, interlace passes one after the other). Every libpng error ends the
// operation in progress with a false result.
#pragma once

#include <cstdint>

namespace zad {

class ImageFile;

// libpng's read and info structures for one image read; opaque outside this layer.
struct PngReadState;

// PNG colour types.
enum PngColourType : int {
  PngGrey = 0,
  PngRgb = 2,
  PngPalette = 3,
  PngGreyAlpha = 4,
  PngRgba = 6,
};

// What the chunks before the image data supplied.
struct PngHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  int bitDepth = 0;
  int colourType = 0;
  bool interlaced = false;
  int channels = 0;
  int pixelDepth = 0;     // channels × bit depth
  uint32_t rowBytes = 0;  // one decoded row of the full width

  // PLTE of a palette image: red, green, blue per entry.
  uint8_t palette[256 * 3] = {};
  int paletteCount = 0;

  // An accepted tRNS chunk: alphas of the first palette entries, or the 16-bit
  // sample key of a grey (grey) or true-colour (red, green, blue) image.
  bool hasTransparency = false;
  uint8_t transparentAlpha[256] = {};
  int transparentAlphaCount = 0;
  uint16_t transparentGrey = 0;
  uint16_t transparentRed = 0;
  uint16_t transparentGreen = 0;
  uint16_t transparentBlue = 0;
};

// Reads 8 bytes from the file's position: true only for the PNG signature.
bool CheckPngSignature(ImageFile& file);

// libpng's structures reading from file, the signature counted as consumed; none
// when they cannot be created. The file must outlive the state.
PngReadState* CreatePngState(ImageFile& file);
void FreePngState(PngReadState* state);

// Reads the chunks up to the first image data chunk and fills header. False when
// libpng rejects the datastream; the state is then only fit to be freed.
bool ReadPngHeaderChunks(PngReadState& state, PngHeader& header);

// Reads the next stored row (of the current pass when interlaced) into row, which
// holds header.rowBytes bytes. False when libpng reports an error; after the last row
// that includes the end of the compressed stream and its checksum.
bool ReadPngRow(PngReadState& state, uint8_t* row);

// libpng's words for the error that ended the last operation that failed ("Not enough
// image data"; the data source's "file ends early"); empty when none did.
const char* PngErrorText(const PngReadState& state);
// Whether the last ReadPngRow that failed had still delivered its row and every row
// before it: the error came from the rest of the compressed stream, after the image's
// last row (data beyond the rows, a wrong Adler-32, the stream continued in a chunk
// that is not IDAT).
bool PngRowsComplete(const PngReadState& state);
// Whether an operation failed because the file ended before what libpng asked for.
bool PngFileEnded(const PngReadState& state);

}  // namespace zad
