/*
 * Encodes palette indices as an 8-bit palette PNG through libpng. The path form checks the
 * picture, opens the file and calls the stream form, which builds the palette, looks for
 * transparent pixels and starts the encoder. A libpng error jumps back into the encoder, which
 * frees libpng's structures and returns false; the message waits in a plain struct until the
 * stream form copies it into the caller's string.
 */
#include "cli/preview_png.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "convert/system_palette.h"
#include "readers/splash_file.h"

namespace zad::cli {
namespace {

constexpr int PaletteEntries = 256;

// What the libpng error handler leaves for the caller; plain data, since the handler
// leaves by longjmp.
struct WriteFailure {
  std::jmp_buf jump;
  char message[200];
};

void OnPngError(png_structp png, png_const_charp message) {
  // The error pointer is the struct that EncodePng gave to png_create_write_struct.
  auto* failure = static_cast<WriteFailure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message);
  // libpng does not allow its error handler to return, hence the jump to the setjmp in EncodePng.
  std::longjmp(failure->jump, 1);
}

// Empty rather than null, because without a handler libpng prints its warnings on standard error.
void OnPngWarning(png_structp, png_const_charp) {}

struct PngPalette {
  png_color colours[PaletteEntries];
  png_byte alpha[PaletteEntries];
};

PngPalette BuildPalette() {
  // Zeroed, so entries past the system colours stay black. The source table is flat, three bytes a
  // colour: entry 2 comes from bytes 6, 7 and 8.
  PngPalette palette{};
  for (int i = 0; i < SystemPaletteCount; ++i) {
    palette.colours[i] = {SystemPalette[i * 3], SystemPalette[i * 3 + 1], SystemPalette[i * 3 + 2]};
  }
  std::fill(std::begin(palette.alpha), std::end(palette.alpha), png_byte{255});
  palette.alpha[TransparentIndex] = 0;
  return palette;
}

// The whole libpng conversation. No object with a destructor lives here, because a
// libpng error leaves this function by longjmp.
bool EncodePng(std::FILE* file, uint32_t width, uint32_t height, const uint8_t* indices, bool transparent,
               const PngPalette& palette, WriteFailure& failure) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
  if (png == nullptr) {
    std::snprintf(failure.message, sizeof failure.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    std::snprintf(failure.message, sizeof failure.message, "out of memory");
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Errors in the libpng calls below come back here with a non-zero value. Both png and info get
  // their values before setjmp and keep them until they are destroyed, so they can still be used
  // after the jump.
  if (setjmp(failure.jump) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette.colours, PaletteEntries);
  // Must come before png_write_info, which writes the chunks that precede the pixels. An opaque
  // picture goes without the transparency chunk.
  if (transparent) png_set_tRNS(png, info, palette.alpha, PaletteEntries, nullptr);
  png_write_info(png, info);
  for (uint32_t y = 0; y < height; ++y) {
    // One byte a pixel and no padding between rows: at width 480, row 2 starts at index 960.
    png_write_row(png, indices + static_cast<size_t>(y) * width);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Whether the indices make a picture a PNG can hold; false with the reason.
bool Drawable(uint32_t width, uint32_t height, const std::vector<uint8_t>& indices, std::string& error) {
  if (width == 0 || height == 0) {
    error = "a PNG cannot show an empty bitmap (" + std::to_string(width) + " x " + std::to_string(height) + ")";
    return false;
  }
  // The encoder reads width x height bytes through a bare pointer, so a shorter vector would be
  // read past its end.
  if (indices.size() != static_cast<uint64_t>(width) * height) {
    error = "internal error: the pixel count does not match the bitmap";
    return false;
  }
  return true;
}

}  // namespace

bool WritePreviewPng(std::FILE* file, uint32_t width, uint32_t height, const std::vector<uint8_t>& indices,
                     std::string& error) {
  // Repeated for callers that bring their own stream; the path form has already asked.
  if (!Drawable(width, height, indices, error)) return false;
  const PngPalette palette = BuildPalette();
  const bool transparent = std::find(indices.begin(), indices.end(), TransparentIndex) != indices.end();
  WriteFailure failure{};
  const bool written = EncodePng(file, width, height, indices.data(), transparent, palette, failure);
  if (!written) error = failure.message;
  return written;
}

bool WritePreviewPng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& indices,
                     std::string& error) {
  // Judged before the file is opened, so that a refusal leaves an earlier file alone.
  if (!Drawable(width, height, indices, error)) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = readers::OpenFailureReason(path, errno);
    return false;
  }
  bool written = WritePreviewPng(file, width, height, indices, error);
  // Closing flushes the last buffered bytes, so a full disk may show only here. An earlier
  // encoding error keeps its own message, since the reason is replaced only if the writing had
  // succeeded.
  if (std::fclose(file) != 0 && written) {
    error = std::strerror(errno);
    written = false;
  }
  // Reached only after this function opened the file, so a failed fopen removes nothing.
  if (!written) std::remove(path.c_str());
  return written;
}

}  // namespace zad::cli
