/*
 * zadsplash.h - host interface of the splash-screen converter library.
 *
 * A host names an input image and its type (or hands over its bytes), names an output
 * file (or a buffer), and asks for a conversion. The library decodes the image, maps
 * every pixel onto the fixed 248-colour system palette (transparent pixels become index
 * 255), returns the index of every pixel in the caller's array, and writes the
 * run-length encoded bitmap as C source, a raw binary record or an Intel HEX image
 * (docs/formats.md gives the three forms byte for byte).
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
 * An image held in memory, its type judged from its content, into a buffer of the
 * host's (the size the record needs asked first; the library writes the size into
 * needed at every conversion until a file is the output again):
 *
 *     static size_t needed;
 *     ZadSplashInputMemory(bytes, byteCount, ImageAuto);
 *     ZadSplashOutputMemory(NULL, 0, &needed);
 *     ConvertImage(OutputBinary, NULL);          -> 0: needed holds the record's size
 *     record = malloc(needed);
 *     ZadSplashOutputMemory(record, needed, &needed);
 *     if (!ConvertImage(OutputBinary, pixels))  -> ZadSplashLastError() says why
 *
 * Settings: the input (a path, or the bytes of an image in memory) and its type, the
 * output (a path, or a buffer), the C source's name prefix and the preparation settings
 * (ZadSplashDither, ZadSplashGeometry, ZadSplashBackground, ZadSplashMaxRecordSize) are
 * kept by the library between calls, until the host sets them again or unloads the
 * library; nothing else is kept from one conversion to the next (the last reason of a
 * failure and the figures of the last record aside).
 * A conversion prepared for a screen, as a design tool makes it:
 *     ZadSplashGeometry(GeometryFit, 320, 240, 0);   -> the size query answers 320 x 240
 *     ZadSplashDither(DitherAuto, 100);
 *     ZadSplashMaxRecordSize(48 * 1024);             -> the best-looking record that fits
 *     ZadSplashReset();                              -> the plain conversion again
 *
 * Threads: the settings (input and type, output, name prefix, preparation) are one per
 * process, not one per thread. The functions may be called from several threads: each call takes
 * one lock inside the library, so calls run one after another, and a conversion or
 * size query uses the settings as they stand when it starts, whole, until it returns.
 * A thread that must convert its own input into its own output has to keep the other
 * threads from changing the settings between its calls (its own lock around them);
 * the reason of a failure, the warning of a degraded conversion and the figures of the
 * last record are kept per thread (ZadSplashLastError, ZadSplashLastWarning,
 * ZadSplashLastRecord). ConvertImage may use one more thread of its own while it runs
 * (the 32-bit DLL through the Windows API, Windows Vista or later), for an image of more
 * than 2^17 pixels; it ends before ConvertImage returns, the environment variable
 * ZADSPLASH_THREADS=1 keeps every step on the caller's thread, and ZADSPLASH_THREADS=2
 * uses the thread whatever the size.
 *
 * Temporary files: a JPEG coded in several scans (a progressive one, for instance) is
 * decoded within a memory budget of 40000 bytes; what does not fit goes into store
 * files, one per colour component, in the system's temporary folder (TMPDIR, else /tmp;
 * on Windows the folder GetTempPath names), each created new under a unique name,
 * readable by its owner only, and removed when the conversion ends (where none can be
 * created, the data stays in memory). The output is written to a new file beside it
 * and renamed over it only when complete; nothing else is left behind (an image in
 * memory and an output into a buffer need no file at all, the store files aside). C
 * source is appended under an exclusive lock (flock of the file; in the DLL a named
 * mutex of its full path), held from the reading of its earlier text until the new
 * file is in place, so that any number of processes and threads appending to one file all land.
 *
 * Files: input and output must be regular files (an output may also be a new name or
 * a link to a regular file); a FIFO, device, socket or folder is refused at once, so
 * that no call waits on one.
 *
 * Usable from C89 and later and from C++. All functions use the C calling convention,
 * also on 32-bit Windows, where the DLL exports them by name and by the ordinals
 * 1 ConvertImage, 2 ZadSplashInput, 3 ZadSplashOutput, 4 ZadSplashImageSize,
 * 5 ZadSplashLastError, 6 ZadSplashLastWarning, 7 ZadSplashDither,
 * 8 ZadSplashGeometry, 9 ZadSplashBackground, 10 ZadSplashMaxRecordSize,
 * 11 ZadSplashReset, 12 ZadSplashInputMemory, 13 ZadSplashOutputMemory,
 * 14 ZadSplashPalette, 15 ZadSplashVersion, 16 ZadSplashSymbolName,
 * 17 ZadSplashLastRecord and 18 ZadSplashLastDither. Each function has a pointer type below its declaration (ZadSplashConvertImageFn
 * and so on) for a host that resolves it at run time:
 *
 *     HMODULE dll = LoadLibraryA("zadsplash.dll");
 *     ZadSplashPaletteFn palette = (ZadSplashPaletteFn)GetProcAddress(dll, MAKEINTRESOURCEA(14));
 *     unsigned char rgb[ZADSPLASH_PALETTE_COLOURS * 3];
 *     if (palette != NULL) palette(rgb);
 */
#ifndef ZADSPLASH_H
#define ZADSPLASH_H

#include <stddef.h> /* size_t */

/* The version of this interface: the major number changes only when a host written
 * for an earlier one would break. */
#define ZADSPLASH_VERSION_MAJOR 1
#define ZADSPLASH_VERSION_MINOR 4
#define ZADSPLASH_VERSION_PATCH 0
#define ZADSPLASH_VERSION "1.4.0"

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

/* Image types, the last argument of ZadSplashInput and ZadSplashInputMemory. */
enum {
    ImageBmp = 0,   /* Windows or OS/2 BMP */
    ImageJpeg = 1,  /* JPEG / JFIF */
    ImagePng = 2,   /* PNG */
    ImageGif = 3,   /* GIF87a or GIF89a, the first image */
    ImageWebp = 4,  /* WebP, lossy or lossless, the first frame of an animation */
    ImageAuto = 255 /* the type the content shows, from its first 12 bytes, tried in this
                       order: "RIFF" and "WEBP" at byte 8 WebP, 'B' first BMP, 'G' first
                       GIF, 'P' second PNG, 'J' seventh (JFIF, Exif) or FF D8 FF first JPEG;
                       other content is refused ("IMAGE: the content is not a BMP, JPEG,
                       PNG, GIF or WebP image") */
};

/* Output kinds, the first argument of ConvertImage. */
enum {
    OutputSource = 0, /* C source declaring CustomSplash_Bitmap (ZadSplashSymbolName
                         names it), appended to the file */
    OutputBinary = 1, /* 10-byte header followed by the encoded data */
    OutputHex = 2     /* Intel HEX image of the same record at 0x40010000 */
};

/*
 * Stores the input image's path and type for the next conversions and size queries.
 * path: a NUL-terminated path as the C run-time's fopen takes it; paths of 260
 * characters or more cannot be opened. imageType: ImageBmp, ImageJpeg, ImagePng,
 * ImageGif or ImageWebp, the host's statement of what the file holds, or ImageAuto for
 * the type its content shows. The file is read as the stated type; only when that type's
 * decoder refuses it and its first bytes show another type does the reason say so
 * ("logo.png: the content is a JPEG image, not PNG"), so that every file that converts
 * as its stated type still does. Nothing is read or checked here. A null path, or one of
 * 512 characters or more, is stored as an empty path, so that the next conversion fails
 * without touching any file; the type is stored in every case. After
 * ZadSplashInputMemory, the input is a file again (and the library frees its copy).
 */
ZADSPLASH_API void ZADSPLASH_CALL ZadSplashInput(const char *path, int imageType);
typedef void(ZADSPLASH_CALL *ZadSplashInputFn)(const char *path, int imageType);

/*
 * Stores the output file's path for the next conversions; a null or too long path
 * (512 characters or more) is stored as empty, as for ZadSplashInput. After
 * ZadSplashOutputMemory, the output is a file again (the library lets go of the buffer).
 */
ZADSPLASH_API void ZADSPLASH_CALL ZadSplashOutput(const char *path);
typedef void(ZADSPLASH_CALL *ZadSplashOutputFn)(const char *path);

/*
 * Converts the stored input image and writes it to the stored output file (or buffer,
 * ZadSplashOutputMemory) in the given output kind (OutputSource appends to the file; the
 * other kinds replace it).
 *
 * pixels: null, or room for width x height ints (ZadSplashImageSize gives both). It
 * receives the system palette index of every pixel, 0 to 247, or 255 for a
 * transparent pixel, row by row from the top row: pixels[y * width + x]. With a null
 * array nothing is copied and the conversion goes on as usual.
 *
 * Returns 1 only when the output has been completely written; an image whose data is
 * cut short or damaged after its first rows still converts, with what it holds, and
 * ZadSplashLastWarning says what was degraded. Returns 0 when the
 * image type is unknown or the image cannot be read (missing, unreadable, of another
 * type, damaged, unsupported, or beyond the limits of its cost: more than 2^28 pixels,
 * a JPEG of several scans needing more than 1 GiB of store files or of more than 500
 * scans, all refused right after the header); the pixel array and the output file are then left
 * untouched. Returns 0 as well when the output kind is unknown or the output cannot be
 * opened or written (a buffer too small, OutputSource into a buffer); the pixel array
 * has been filled in that case. After a 0, ZadSplashLastError tells why.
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
 * The reason of the calling thread's last failed call among ConvertImage,
 * ZadSplashImageSize, ZadSplashInputMemory, ZadSplashOutputMemory and
 * ZadSplashSymbolName, in English words without a line end, for the host's user: a
 * reason about a file begins with its path and a colon ("logo.jpg: unsupported variant:
 * CMYK JPEG (four colour components)", "out/splash.hex: could not be written
 * completely: no space left on the device"), one about an image in memory with "the
 * image in memory:", one about a buffer with "the output buffer:". The empty string
 * after a success of any of these calls and before the first. Never null; the text
 * belongs to the library and stays valid until the calling thread's next call of one of
 * them. Each thread reads the reason of its own last call, whatever other threads call
 * in between.
 */
ZADSPLASH_API const char *ZADSPLASH_CALL ZadSplashLastError(void);
typedef const char *(ZADSPLASH_CALL *ZadSplashLastErrorFn)(void);

/*
 * What the last ConvertImage that succeeded found degraded in its image, in English
 * words without a line end, beginning with the input's path (or "the image in memory")
 * and a colon as a reason does: image data that ends early or cannot be decoded ("logo.jpg: the image data ends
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

/* ---- images in memory, outputs into buffers, the name prefix, the last record ---- */

/*
 * Stores an image held in the host's memory as the input of the next conversions and
 * size queries, in place of a file: data[0, size) holds what a file of the image would,
 * read as imageType (as for ZadSplashInput, ImageAuto included). The library copies the
 * bytes in this call and keeps no pointer to data after it returns: the host may free or
 * reuse its buffer at once. The copy is kept until the next ZadSplashInput or
 * ZadSplashInputMemory. Every bound, refusal and reason is the one a file of the same
 * bytes gets, with "the image in memory" where a reason names a file's path ("the image
 * in memory: the content is a JPEG image, not PNG").
 * Returns 1; 0 when data is null with a size other than 0 (null with 0 is an empty
 * image), when size is 4 GiB or more (the images the library reads end below 4 GiB), or
 * when memory for the copy cannot be had: ZadSplashLastError
 * then tells why, and the next conversions and size queries fail with the same reason
 * until another input is stored. The type is stored in every case.
 */
ZADSPLASH_API int ZADSPLASH_CALL ZadSplashInputMemory(const void *data, size_t size, int imageType);
typedef int(ZADSPLASH_CALL *ZadSplashInputMemoryFn)(const void *data, size_t size, int imageType);

/*
 * Stores the host's buffer as the output of the next conversions, in place of a file,
 * for the binary record and the Intel HEX image: each ConvertImage puts the output's
 * bytes at buffer[0] and sets *written to their count (0 when it failed before writing).
 * The library keeps the two pointers, not what they point to, until ZadSplashOutput
 * names a file again: the host keeps both valid until then and leaves them alone while
 * a ConvertImage runs.
 * A buffer of fewer than the output's bytes: ConvertImage returns 0, writes nothing into
 * buffer, sets *written to the size the output needs, and ZadSplashLastError says so
 * ("the output buffer: the output takes 2086 bytes, the buffer holds 100 (nothing
 * written)"); a host may thus ask with a null buffer and capacity 0 first. (The binary
 * record of a W x H image never takes more than 10 + H x (W + (W + 127) / 128) bytes.)
 * OutputSource, whose C source is appended to what a file holds, is refused while a
 * buffer is the output, as an output that cannot be opened is.
 * Returns 1; 0 when written is null, or buffer is null with a capacity other than 0:
 * ZadSplashLastError then tells why, and the next conversions fail with the same reason
 * until another output is stored.
 */
ZADSPLASH_API int ZADSPLASH_CALL ZadSplashOutputMemory(void *buffer, size_t capacity, size_t *written);
typedef int(ZADSPLASH_CALL *ZadSplashOutputMemoryFn)(void *buffer, size_t capacity, size_t *written);

/* The longest prefix of the C source's names (ZadSplashSymbolName). */
#define ZADSPLASH_MAX_SYMBOL_PREFIX 52

/*
 * Stores the prefix of the names that OutputSource declares, PREFIX_BitmapData (the
 * array) and PREFIX_Bitmap (its ZadBitmap), so that several bitmaps appended to one file
 * compile; kept like the paths. Null restores "CustomSplash", the prefix before any call.
 * Returns 1; 0, with the prefix left as it was and ZadSplashLastError telling why, for a
 * prefix that is not a C identifier of 1 to ZADSPLASH_MAX_SYMBOL_PREFIX characters
 * (letters, digits and '_', not starting with a digit).
 */
ZADSPLASH_API int ZADSPLASH_CALL ZadSplashSymbolName(const char *prefix);
typedef int(ZADSPLASH_CALL *ZadSplashSymbolNameFn)(const char *prefix);

/* What a conversion wrote: the bitmap header's fields (docs/formats.md), its sizes, and
 * for an Intel HEX image its records and the addresses they fill. */
typedef struct ZadSplashRecordInfo {
    int outputKind;                /* OutputSource, OutputBinary or OutputHex */
    unsigned int flags;            /* the header's flags: 0x01 encoded, 0x08 grey, 0x10 transparency */
    unsigned int bitsPerPixel;     /* always 8 */
    unsigned int width;            /* 1 to 65535 pixels */
    unsigned int height;           /* 1 to 65535 pixels */
    unsigned long encodedBytes;    /* the run-length encoded data */
    unsigned long recordBytes;     /* the 10-byte header and the data: what the device stores */
    unsigned long hexRecords;      /* OutputHex: its records, the end-of-file record included; else 0 */
    unsigned long hexFirstAddress; /* OutputHex: the first address its data records fill; else 0 */
    unsigned long hexLastAddress;  /* OutputHex: the last one (the last record padded); else 0 */
} ZadSplashRecordInfo;

/*
 * Fills info with what the calling thread's last ConvertImage wrote and returns 1.
 * Returns 0, with info untouched, when that conversion failed, when the thread has not
 * converted yet, or when info is null. Changes no setting and not the reason of
 * ZadSplashLastError.
 */
ZADSPLASH_API int ZADSPLASH_CALL ZadSplashLastRecord(ZadSplashRecordInfo *info);
typedef int(ZADSPLASH_CALL *ZadSplashLastRecordFn)(ZadSplashRecordInfo *info);

/* ---- the preparation: how the picture is made before its colours are mapped ---- */

/*
 * The preparation settings are kept like the paths, until the host sets them again,
 * calls ZadSplashReset or unloads the library. Each setting's default is the library's
 * plain conversion, so that a host that sets none gets the bytes it always got. With any
 * setting other than its default, ZadSplashImageSize answers the size of the bitmap that
 * the settings make of the image (the size of the array ConvertImage then fills), and
 * ConvertImage prepares the image in this order: turned and mirrored, scaled, laid on
 * the background, its colours mapped with the dither. Each setter returns 1, or 0 for a
 * value it refuses: the setting then keeps its earlier value and ZadSplashLastError says
 * why ("a dither strength of 120; it is a percentage from 0 to 100"); a success empties
 * the reason.
 */

/* Dither modes, the first argument of ZadSplashDither (docs/dithering.md shows each). */
enum {
    DitherDefault = 0, /* the library's rule: DitherFs for BMP, PNG, GIF and WebP and for
                          any image that the geometry scales, DitherNone for a JPEG
                          at its own size */
    DitherFs = 1,      /* serpentine Floyd-Steinberg error diffusion */
    DitherNone = 2,    /* the nearest colour of each pixel */
    DitherOrdered = 3, /* an ordered (Bayer) dither at the palette's colour cube levels */
    DitherAuto = 4     /* the best-looking of the others whose record fits the budget of
                          ZadSplashMaxRecordSize (without a budget, the best-looking) */
};

/*
 * How the colours are mapped: mode (DitherDefault and so on) at strength_percent, 0 to
 * 100 (100 is the full effect, 0 the nearest colour; DitherFs below 100 keeps runs of
 * one colour unbroken, which the run-length encoding stores in fewer bytes). Only
 * DitherFs and DitherOrdered use the strength; the other modes check it and keep none.
 * Default: DitherDefault.
 */
ZADSPLASH_API int ZADSPLASH_CALL ZadSplashDither(int mode, int strength_percent);
typedef int(ZADSPLASH_CALL *ZadSplashDitherFn)(int mode, int strength_percent);

/* Geometry modes, the first argument of ZadSplashGeometry. */
enum {
    GeometryNone = 0,  /* the image's own size */
    GeometryFit = 1,   /* scaled to fit inside width x height keeping its aspect ratio,
                          centred on a width x height canvas of the background colour */
    GeometryFill = 2,  /* scaled to cover width x height keeping its aspect ratio, the
                          centre cropped to it */
    GeometryResize = 3 /* scaled to exactly width x height */
};

/* Geometry flags, the last argument of ZadSplashGeometry, or-ed together. The image is
 * turned clockwise first, then mirrored as it then stands, then scaled, so that the
 * size is the screen's as it stands. */
enum {
    GeometryRotate90 = 0x01,  /* a quarter turn clockwise */
    GeometryRotate180 = 0x02,
    GeometryRotate270 = 0x04, /* three quarter turns clockwise */
    GeometryFlipH = 0x08,     /* mirrored left to right */
    GeometryFlipV = 0x10,     /* mirrored top to bottom */
    GeometryNoUpscale = 0x20, /* GeometryFit and GeometryFill never enlarge the image */
    GeometryNearest = 0x40    /* scaled by taking the nearest pixel (pixel art), never blending */
};

/*
 * The picture's size and orientation: mode (GeometryNone and so on), the size for
 * GeometryFit, GeometryFill and GeometryResize (1 to 65535 each, at most 2^28 pixels
 * together; ignored for GeometryNone), and flags. Refused: an unknown mode or flag, more
 * than one rotation, GeometryNoUpscale without GeometryFit or GeometryFill,
 * GeometryNearest without scaling, a size of no bitmap. Default: GeometryNone, 0 x 0, 0.
 */
ZADSPLASH_API int ZADSPLASH_CALL ZadSplashGeometry(int mode, int width, int height, int flags);
typedef int(ZADSPLASH_CALL *ZadSplashGeometryFn)(int mode, int width, int height, int flags);

/*
 * With enabled not 0, transparent and partly transparent pixels are laid on the colour
 * rgb (0xRRGGBB) and become opaque, and the canvas that GeometryFit leaves around the
 * picture takes it. The colour is used as the system palette's nearest colour to it;
 * when it is not a system colour, the conversion's warning (ZadSplashLastWarning) names
 * both ("#2080F0 is not a system colour: using #3399FF, index 215"). With enabled 0 (the
 * default) transparent pixels stay index 255 and the canvas is black. Refused: an rgb
 * above 0xFFFFFF.
 */
ZADSPLASH_API int ZADSPLASH_CALL ZadSplashBackground(unsigned int rgb, int enabled);
typedef int(ZADSPLASH_CALL *ZadSplashBackgroundFn)(unsigned int rgb, int enabled);

/*
 * The flash budget of the record, its 10-byte header and its encoded data, in bytes; 0
 * (the default) for none. A conversion whose record would be larger returns 0, writes no
 * output (the pixel array is filled) and ZadSplashLastError says by how much ("logo.png:
 * the record takes 73965 bytes, 18910 more than the budget of 55055; nothing written");
 * DitherAuto chooses the best-looking dither that fits it.
 */
ZADSPLASH_API int ZADSPLASH_CALL ZadSplashMaxRecordSize(unsigned int bytes);
typedef int(ZADSPLASH_CALL *ZadSplashMaxRecordSizeFn)(unsigned int bytes);

/*
 * Every preparation setting back to its default (the dither, the geometry, the
 * background, the budget); the input, the output and the name prefix stay as they are.
 * Returns 1.
 */
ZADSPLASH_API int ZADSPLASH_CALL ZadSplashReset(void);
typedef int(ZADSPLASH_CALL *ZadSplashResetFn)(void);

/*
 * The dither that the calling thread's last successful ConvertImage used: the mode
 * (never DitherDefault, which becomes DitherFs or DitherNone by the image's type, nor
 * DitherAuto, which becomes the choice it made) and the strength (100 for DitherNone).
 * Returns 1; 0, with both untouched, when that conversion failed, when the thread has not
 * converted yet, or when either pointer is null.
 */
ZADSPLASH_API int ZADSPLASH_CALL ZadSplashLastDither(int *mode, int *strength_percent);
typedef int(ZADSPLASH_CALL *ZadSplashLastDitherFn)(int *mode, int *strength_percent);

#ifdef __cplusplus
}
#endif

#endif /* ZADSPLASH_H */
