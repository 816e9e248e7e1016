/*
 * zadsplash.h - host interface of the splash-screen converter library.
 *
 * A host names an input image and its type, names an output file, and asks for a
 * conversion. The library decodes the image, maps every pixel onto the fixed
 * 248-colour system palette (transparent pixels become index 255), returns the
 * index of every pixel in the caller's array, and writes the run-length encoded
 * bitmap as C source, a raw binary record or an Intel HEX image.
 *
 * Usable from C89 and later and from C++. All three functions use the C calling
 * convention, also on 32-bit Windows, and must be called from one thread at a time.
 */
#ifndef ZADSPLASH_H
#define ZADSPLASH_H

#if defined(_WIN32)
#  define ZADSPLASH_CALL __cdecl
#  if defined(ZADSPLASH_BUILDING_LIBRARY)
#    define ZADSPLASH_API __declspec(dllexport)
#  else
#    define ZADSPLASH_API
#  endif
#else
#  define ZADSPLASH_CALL
#  if defined(ZADSPLASH_BUILDING_LIBRARY)
#    define ZADSPLASH_API __attribute__((visibility("default")))
#  else
#    define ZADSPLASH_API
#  endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Image types, the second argument of ZadSplashInput. */
enum {
    ImageBmp = 0,  /* Windows or OS/2 BMP */
    ImageJpeg = 1, /* JPEG / JFIF */
    ImagePng = 2   /* PNG */
};

/* Output kinds, the first argument of ConvertImage. */
enum {
    OutputSource = 0, /* C source declaring CustomSplash_Bitmap, appended to the file */
    OutputBinary = 1, /* 10-byte header followed by the encoded data */
    OutputHex = 2     /* Intel HEX image of the same record at 0x40010000 */
};

/*
 * Stores the input image's path and type for the next conversions. Nothing is read
 * or checked here. A null path, or one of 512 characters or more, is stored as an
 * empty path, so that the next conversion fails without touching any file; the type
 * is stored in every case.
 */
ZADSPLASH_API void ZADSPLASH_CALL ZadSplashInput(const char *path, int imageType);

/*
 * Stores the output file's path for the next conversions; a null or too long path
 * (512 characters or more) is stored as empty, as for ZadSplashInput.
 */
ZADSPLASH_API void ZADSPLASH_CALL ZadSplashOutput(const char *path);

/*
 * Converts the stored input image and writes it to the stored output file in the
 * given output kind.
 *
 * pixels must have room for width x height 32-bit entries of the image; it receives
 * the system palette index (0 to 247, or 255 for a transparent pixel) of every pixel,
 * row by row from the top row.
 *
 * Returns nonzero only when the output file has been completely written. Returns 0
 * when the image type is unknown or the image cannot be read (missing, unreadable,
 * of another type, damaged, unsupported); the pixel array and the output file are
 * then left untouched. Returns 0 as well when the output kind is unknown or the
 * output cannot be opened or written; the pixel array has been filled in that case.
 */
ZADSPLASH_API unsigned char ZADSPLASH_CALL ConvertImage(int outputKind, int *pixels);

#ifdef __cplusplus
}
#endif

#endif /* ZADSPLASH_H */
