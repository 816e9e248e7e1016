#include "decoders/png_decoder.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include "convert/bitmap_frame.h"
#include "io/image_file.h"

// The functions that call into libpng are written in plain C style: libpng reports an
// error by a longjmp back to the setjmp of the guarded function that called it, and no
// object with a destructor may live in the frames that the jump passes over.

namespace zad {

struct PngReadState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  char error[128] = {};  // libpng's words for its last error
  bool fileEnded = false;  // the data source found the file at its end
  bool rowsComplete = false;  // the last failed row read came after the image's last row
};

namespace {

constexpr uint8_t PngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

void OnPngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngReadState*>(png_get_error_ptr(png));
  if (state != nullptr) std::snprintf(state->error, sizeof state->error, "%s", message != nullptr ? message : "");
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp /*png*/, png_const_charp /*message*/) {}

// The data source: exactly the bytes libpng asks for, from wherever the file stands.
void ReadFromFile(png_structp png, png_bytep data, size_t length) {
  ImageFile* file = static_cast<ImageFile*>(png_get_io_ptr(png));
  if (file->Read(data, length) != length) {
    static_cast<PngReadState*>(png_get_error_ptr(png))->fileEnded = true;
    png_error(png, "file ends early");
  }
}

void ApplySettings(png_structp png, ImageFile& file) {
  png_set_read_fn(png, &file, ReadFromFile);
  png_set_sig_bytes(png, sizeof PngSignature);
  // A damaged critical chunk is used as it stands; a damaged ancillary chunk is
  // dropped, so a tRNS with a wrong CRC gives no transparency.
  png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_DEFAULT);
  // Frames hold 16-bit dimensions: libpng refuses anything larger in the header,
  // before any row buffer exists.
  png_set_user_limits(png, MaxFrameDimension, MaxFrameDimension);
  // The chunks that matter are PLTE and tRNS, a few hundred bytes at most.
  png_set_chunk_malloc_max(png, 64 * 1024);
  // Every ancillary chunk but tRNS (gamma, colour spaces, text, profiles, ...) is
  // skipped unread: none of them changes the decoded rows. Unknown critical chunks
  // still fail.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  // The zlib checksum of the image data is always verified. The last argument is a
  // flag: PNG_OPTION_OFF, being non-zero, would switch the check off.
  png_set_option(png, PNG_IGNORE_ADLER32, 0);
}

bool ReadInfoGuarded(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  return true;
}

bool ReadRowGuarded(png_structp png, png_bytep row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_row(png, row, nullptr);
  return true;
}

// Whether libpng had finished the image's rows when it failed: the row read copies its
// row out before it counts it, and after the last row (of the last pass) it reads the
// rest of the compressed stream, so that a failure there leaves the row number at the
// height (a non-interlaced image) or the pass beyond the last (an interlaced one).
bool RowsFinished(png_structp png, png_infop info) {
  if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) return png_get_current_pass_number(png) >= 7;
  return png_get_current_row_number(png) >= png_get_image_height(png, info);
}

void CollectHeader(png_structp png, png_infop info, PngHeader& header) {
  header.width = png_get_image_width(png, info);
  header.height = png_get_image_height(png, info);
  header.bitDepth = png_get_bit_depth(png, info);
  header.colourType = png_get_color_type(png, info);
  header.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  header.channels = png_get_channels(png, info);
  header.pixelDepth = header.channels * header.bitDepth;
  const uint64_t bits = static_cast<uint64_t>(header.pixelDepth) * header.width;
  header.rowBytes = static_cast<uint32_t>((bits + 7) / 8);
}

void CollectPalette(png_structp png, png_infop info, PngHeader& header) {
  header.paletteCount = 0;
  png_colorp entries = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &entries, &count) == 0 || entries == nullptr) return;
  if (count > 256) count = 256;
  for (int i = 0; i < count; ++i) {
    header.palette[3 * i] = entries[i].red;
    header.palette[3 * i + 1] = entries[i].green;
    header.palette[3 * i + 2] = entries[i].blue;
  }
  header.paletteCount = count;
}

void CollectTransparency(png_structp png, png_infop info, PngHeader& header) {
  header.hasTransparency = false;
  png_bytep alphas = nullptr;
  int count = 0;
  png_color_16p key = nullptr;
  if (png_get_tRNS(png, info, &alphas, &count, &key) == 0) return;
  header.hasTransparency = true;
  if (header.colourType == PngPalette) {
    if (alphas == nullptr || count < 0) count = 0;
    if (count > 256) count = 256;
    if (count > 0) std::memcpy(header.transparentAlpha, alphas, static_cast<size_t>(count));
    header.transparentAlphaCount = count;
  } else if (key != nullptr) {
    header.transparentGrey = key->gray;
    header.transparentRed = key->red;
    header.transparentGreen = key->green;
    header.transparentBlue = key->blue;
  } else {
    header.hasTransparency = false;
  }
}

}  // namespace

bool CheckPngSignature(ImageFile& file) {
  uint8_t bytes[sizeof PngSignature] = {};
  return file.Read(bytes, sizeof bytes) == sizeof bytes && std::memcmp(bytes, PngSignature, sizeof bytes) == 0;
}

PngReadState* CreatePngState(ImageFile& file) {
  PngReadState* state = new (std::nothrow) PngReadState;
  if (state == nullptr) return nullptr;
  state->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state, OnPngError, OnPngWarning);
  if (state->png != nullptr) state->info = png_create_info_struct(state->png);
  if (state->info == nullptr) {
    FreePngState(state);
    return nullptr;
  }
  ApplySettings(state->png, file);
  return state;
}

void FreePngState(PngReadState* state) {
  if (state == nullptr) return;
  if (state->png != nullptr) png_destroy_read_struct(&state->png, state->info ? &state->info : nullptr, nullptr);
  delete state;
}

bool ReadPngHeaderChunks(PngReadState& state, PngHeader& header) {
  // Defects that PNG decoders commonly tolerate in the chunks before the image data
  // (a tRNS of the wrong length, a PLTE in a greyscale image) drop the chunk.
  png_set_benign_errors(state.png, 1);
  if (!ReadInfoGuarded(state.png, state.info)) return false;
  CollectHeader(state.png, state.info, header);
  CollectPalette(state.png, state.info, header);
  CollectTransparency(state.png, state.info, header);
  // In the image data every defect is fatal: a wrong checksum, data left after the
  // last row or a stream that ends early must fail the read, not warn.
  png_set_benign_errors(state.png, 0);
  return true;
}

bool ReadPngRow(PngReadState& state, uint8_t* row) {
  if (ReadRowGuarded(state.png, row)) return true;
  state.rowsComplete = RowsFinished(state.png, state.info);
  return false;
}

const char* PngErrorText(const PngReadState& state) { return state.error; }

bool PngRowsComplete(const PngReadState& state) { return state.rowsComplete; }

bool PngFileEnded(const PngReadState& state) { return state.fileEnded; }

}  // namespace zad
