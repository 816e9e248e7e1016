/*
 * zadsplash.h - host interface of the splash-screen converter library.
 *
 * A host names an input image and its type, names an output file, and asks for a
 * conversion. The library decodes the image, maps every pixel onto the fixed
 * 248-colour system palette (transparent pixels become index 255), returns the
 * index of every pixel in the caller's array, and writes the run-length encoded
 * bitmap as C source, a raw binary record or an Intel HEX image (docs/formats.md
 * gives the three forms byte for byte).
 *
 * The calls of a conversion:
 *
 *     int width, height, *pixels;
 *     ZadSplashInput("logo.png", ImagePng);
 *     ZadSplashOutput("splash.hex");
 *     if (!ZadSplashImageSize(&width, &height)) -> ZadSplashLastError() says why
 *     pixels = malloc((size_t)width * height * sizeof(int));
 *     if (!ConvertImage(OutputHex, pixels))     -> ZadSplashLastError() says why
 *     else if (*ZadSplashLastWarning())         -> converted, from damaged or partial data
 *
 * Settings: the input path and type and the output path are kept by the library
 * between calls, until the host sets them again or unloads the library; nothing else
 * is kept from one conversion to the next (the last reason of a failure aside).
 *
 * Threads: the settings (input path and type, output path) are one per process, not
 * one per thread. The functions may be called from several threads: each call takes
 * one lock inside the library, so calls run one after another, and a conversion or
 * size query uses the settings as they stand when it starts, whole, until it returns.
 * A thread that must convert its own input into its own output has to keep the other
 * threads from changing the settings between its calls (its own lock around them);
 * the reason of a failure is kept per thread (ZadSplashLastError), and so is the
 * warning of a degraded conversion (ZadSplashLastWarning). ConvertImage may
 * use one more thread of its own while it runs (the 32-bit DLL through the Windows
 * API, Windows Vista or later); it ends before ConvertImage returns, and the
 * environment variable ZADSPLASH_THREADS=1 keeps every step on the caller's thread.
 *
 * Temporary files: a JPEG coded in several scans (a progressive one, for instance) is
 * decoded within a memory budget of 40000 bytes; what does not fit goes into store
 * files, one per colour component, in the system's temporary folder (TMPDIR, else /tmp;
 * on Windows the folder GetTempPath names), each created new under a unique name,
 * readable by its owner only, and removed when the conversion ends (where none can be
 * created, the data stays in memory). The output is written to a new file beside it
 * and renamed over it only when complete; nothing else is left behind. C source is
 * appended under an exclusive lock of the file (flock; in the DLL LockFileEx), held
 * from the reading of its earlier text until the new file is in place, so that any
 * number of processes and threads appending to one file all land.
 *
 * Files: input and output must be regular files (an output may also be a new name or
 * a link to a regular file); a FIFO, device, socket or folder is refused at once, so
 * that no call waits on one.
 *
 * Usable from C89 and later and from C++. All functions use the C calling convention,
 * also on 32-bit Windows, where the DLL exports them by name and by the ordinals
 * 1 ConvertImage, 2 ZadSplashInput, 3 ZadSplashOutput, 4 ZadSplashImageSize,
 * 5 ZadSplashLastError, 6 ZadSplashLastWarning, 14 ZadSplashPalette and
 * 15 ZadSplashVersion. Each function
 * has a pointer type below its declaration (ZadSplashConvertImageFn and so on) for a
 * host that resolves it at run time:
 *
 *     HMODULE dll = LoadLibraryA("zadsplash.dll");
 *     ZadSplashPaletteFn palette = (ZadSplashPaletteFn)GetProcAddress(dll, MAKEINTRESOURCEA(14));
 *     unsigned char rgb[ZADSPLASH_PALETTE_COLOURS * 3];
 *     if (palette != NULL) palette(rgb);
 */
#ifndef ZADSPLASH_H
#define ZADSPLASH_H

/* The version of this interface: the major number changes only when a host written
 * for an earlier one would break. */
#define ZADSPLASH_VERSION_MAJOR 1
#define ZADSPLASH_VERSION_MINOR 3
#define ZADSPLASH_VERSION_PATCH 0
#define ZADSPLASH_VERSION "1.3.0"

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
    ImagePng = 2,  /* PNG */
    ImageGif = 3,  /* GIF87a or GIF89a, the first image */
    ImageWebp = 4  /* WebP, lossy or lossless, the first frame of an animation */
};

/* Output kinds, the first argument of ConvertImage. */
enum {
    OutputSource = 0, /* C source declaring CustomSplash_Bitmap, appended to the file */
    OutputBinary = 1, /* 10-byte header followed by the encoded data */
    OutputHex = 2     /* Intel HEX image of the same record at 0x40010000 */
};

/*
 * Stores the input image's path and type for the next conversions and size queries.
 * path: a NUL-terminated path as the C run-time's fopen takes it; paths of 260
 * characters or more cannot be opened. imageType: ImageBmp, ImageJpeg, ImagePng,
 * ImageGif or ImageWebp, the host's statement of what the file holds (the file is read
 * as that type; nothing compares the two). Nothing is read or checked here. A null path, or one of 512
 * characters or more, is stored as an empty path, so that the next conversion fails
 * without touching any file; the type is stored in every case.
 */
ZADSPLASH_API void ZADSPLASH_CALL ZadSplashInput(const char *path, int imageType);
typedef void(ZADSPLASH_CALL *ZadSplashInputFn)(const char *path, int imageType);

/*
 * Stores the output file's path for the next conversions; a null or too long path
 * (512 characters or more) is stored as empty, as for ZadSplashInput.
 */
ZADSPLASH_API void ZADSPLASH_CALL ZadSplashOutput(const char *path);
typedef void(ZADSPLASH_CALL *ZadSplashOutputFn)(const char *path);

/*
 * Converts the stored input image and writes it to the stored output file in the
 * given output kind (OutputSource appends to the file; the other kinds replace it).
 *
 * pixels: null, or room for width x height ints (ZadSplashImageSize gives both). It
 * receives the system palette index of every pixel, 0 to 247, or 255 for a
 * transparent pixel, row by row from the top row: pixels[y * width + x]. With a null
 * array nothing is copied and the conversion goes on as usual.
 *
 * Returns 1 only when the output file has been completely written; a file whose image
 * data is cut short or damaged after its first rows still converts, with what it holds,
 * and ZadSplashLastWarning says what was degraded. Returns 0 when the
 * image type is unknown or the image cannot be read (missing, unreadable, of another
 * type, damaged, unsupported, or beyond the limits of its cost: more than 2^28 pixels,
 * a JPEG of several scans needing more than 1 GiB of store files or of more than 500
 * scans, all refused right after the header); the pixel array and the output file are then left
 * untouched. Returns 0 as well when the output kind is unknown or the output cannot be
 * opened or written; the pixel array has been filled in that case. After a 0,
 * ZadSplashLastError tells why.
 */
ZADSPLASH_API unsigned char ZADSPLASH_CALL ConvertImage(int outputKind, int *pixels);
typedef unsigned char(ZADSPLASH_CALL *ZadSplashConvertImageFn)(int outputKind, int *pixels);

/*
 * Reads the header of the stored input image as the stored type, and on success
 * writes the image's width and height, the size of the array that ConvertImage fills
 * (width x height entries; both at least 1 and at most 65535, at most 2^28 pixels
 * together, as in 16384 x 16384; the height positive also for a BMP stored top row
 * first), and returns 1. Otherwise returns 0 and writes
 * nothing; ZadSplashLastError tells why. A JPEG of several scans whose store would
 * exceed 1 GiB is refused here as by ConvertImage. A header that reads does not promise that
 * the rest of the image does: ConvertImage may still refuse damaged image data.
 * Changes no setting and writes no file; like ConvertImage it replaces the reason
 * that ZadSplashLastError gives. Null width or height: returns 0.
 */
ZADSPLASH_API unsigned char ZADSPLASH_CALL ZadSplashImageSize(int *width, int *height);
typedef unsigned char(ZADSPLASH_CALL *ZadSplashImageSizeFn)(int *width, int *height);

/*
 * The reason of the last failed ConvertImage or ZadSplashImageSize, in English words
 * without a line end, for the host's user: a reason about a file begins with its path
 * and a colon ("logo.jpg: unsupported variant: CMYK JPEG (four colour components)",
 * "out/splash.hex: could not be written completely: no space left on the device"). The empty
 * string after a success and before any conversion or size query. Never null; the
 * text belongs to the library and stays valid until the calling thread's next call of
 * ConvertImage or ZadSplashImageSize. Each thread reads the reason of its own last call,
 * whatever other threads call in between.
 */
ZADSPLASH_API const char *ZADSPLASH_CALL ZadSplashLastError(void);
typedef const char *(ZADSPLASH_CALL *ZadSplashLastErrorFn)(void);

/*
 * What the last ConvertImage that succeeded found degraded in its image, in English
 * words without a line end, beginning with the input's path and a colon as a reason
 * does: image data that ends early or cannot be decoded ("logo.jpg: the image data ends
 * early: rows 118 to 239 are grey"), the later images of a GIF or frames of a WebP
 * animation that are left out, alpha in a BMP that is not used; several are joined by
 * "; ". The conversion still wrote its bitmap, of the data the file holds. The empty
 * string when nothing was degraded, after a ConvertImage that returned 0 (then
 * ZadSplashLastError tells why), and before any conversion; ZadSplashImageSize, which
 * reads only the header, leaves it as it is. Never null; the text belongs to the
 * library and stays valid until the calling thread's next ConvertImage. Kept per
 * thread, as the reason is.
 */
ZADSPLASH_API const char *ZADSPLASH_CALL ZadSplashLastWarning(void);
typedef const char *(ZADSPLASH_CALL *ZadSplashLastWarningFn)(void);

/* Colours of the system palette, the entries that the indices 0 to 247 name. */
#define ZADSPLASH_PALETTE_COLOURS 248

/*
 * Copies the system palette into rgb, ZADSPLASH_PALETTE_COLOURS entries of three bytes
 * (red, green, blue) in index order, so that a host can draw the indices that
 * ConvertImage returns; nothing is copied when rgb is null. Returns the number of
 * entries, ZADSPLASH_PALETTE_COLOURS. Index 255 (transparent) has no entry. Keeps no
 * setting and takes no lock: it may be called at any time from any thread.
 */
ZADSPLASH_API int ZADSPLASH_CALL ZadSplashPalette(unsigned char *rgb);
typedef int(ZADSPLASH_CALL *ZadSplashPaletteFn)(unsigned char *rgb);

/*
 * The version of the library that is loaded, as "MAJOR.MINOR.PATCH" (ZADSPLASH_VERSION
 * of the header it was built with), so that a host can compare it with the header it
 * was compiled against. Never null; the text belongs to the library and never changes.
 */
ZADSPLASH_API const char *ZADSPLASH_CALL ZadSplashVersion(void);
typedef const char *(ZADSPLASH_CALL *ZadSplashVersionFn)(void);

#ifdef __cplusplus
}
#endif

#endif /* ZADSPLASH_H */
