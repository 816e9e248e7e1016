/* The public header must compile on its own in every language mode a host may use. */
#include "zadsplash.h"

/* These five signatures are written out by hand, not taken from the header, so a changed
   parameter, return type or calling convention there clashes with the assignments in HeaderCheck. */
typedef void(ZADSPLASH_CALL *InputFunction)(const char *, int);
typedef void(ZADSPLASH_CALL *OutputFunction)(const char *);
typedef unsigned char(ZADSPLASH_CALL *ConvertFunction)(int, int *);
typedef unsigned char(ZADSPLASH_CALL *SizeFunction)(int *, int *);
typedef const char *(ZADSPLASH_CALL *ErrorFunction)(void);

/* The version macros are numbers a preprocessor can compare, and a string. */
#if !defined(ZADSPLASH_VERSION_MAJOR) || ZADSPLASH_VERSION_MAJOR < 1 || !defined(ZADSPLASH_VERSION_MINOR) || \
    !defined(ZADSPLASH_VERSION_PATCH)
#error "the version macros are missing"
#endif
/* A char array can be initialised from a string literal but not from a number or a pointer, so
   this line compiles only while the macro is a literal. */
static const char version[] = ZADSPLASH_VERSION;

/* Declarations come before the first statement, as C90 demands; a new check must keep that order
   and also be valid C++. */
int HeaderCheck(void) {
    InputFunction input = ZadSplashInput;
    OutputFunction output = ZadSplashOutput;
    ConvertFunction convert = ConvertImage;
    SizeFunction size = ZadSplashImageSize;
    ErrorFunction error = ZadSplashLastError;
    /* Every function has the pointer type the header gives it. */
    ZadSplashInputFn inputFn = ZadSplashInput;
    ZadSplashOutputFn outputFn = ZadSplashOutput;
    ZadSplashConvertImageFn convertFn = ConvertImage;
    ZadSplashImageSizeFn sizeFn = ZadSplashImageSize;
    ZadSplashLastErrorFn errorFn = ZadSplashLastError;
    /* From here on the functions have no handwritten signature above; they are held only against
       the header's own pointer types. */
    ZadSplashLastWarningFn warningFn = ZadSplashLastWarning;
    ZadSplashInputMemoryFn inputMemory = ZadSplashInputMemory;
    ZadSplashOutputMemoryFn outputMemory = ZadSplashOutputMemory;
    ZadSplashPaletteFn palette = ZadSplashPalette;
    ZadSplashVersionFn versionFn = ZadSplashVersion;
    ZadSplashSymbolNameFn symbolName = ZadSplashSymbolName;
    ZadSplashLastRecordFn lastRecord = ZadSplashLastRecord;
    ZadSplashDitherFn dither = ZadSplashDither;
    ZadSplashGeometryFn geometry = ZadSplashGeometry;
    ZadSplashBackgroundFn background = ZadSplashBackground;
    ZadSplashMaxRecordSizeFn maxRecordSize = ZadSplashMaxRecordSize;
    ZadSplashResetFn reset = ZadSplashReset;
    ZadSplashLastDitherFn lastDither = ZadSplashLastDither;
    /* The total means nothing: naming each constant in an int sum shows that it exists and
       converts to int. */
    int preparation = DitherDefault + DitherFs + DitherNone + DitherOrdered + DitherAuto + GeometryNone + GeometryFit +
                      GeometryFill + GeometryResize + GeometryRotate90 + GeometryRotate180 + GeometryRotate270 +
                      GeometryFlipH + GeometryFlipV + GeometryNoUpscale + GeometryNearest;
    /* Left uninitialised, so only the two fields assigned below may be read. */
    ZadSplashRecordInfo info;
    /* The header is the sole include, so size_t has to come through it. */
    size_t written = 0;
    /* Indices 0 to 8 are all taken; another code needs a larger array. */
    int codes[9];
    codes[0] = ImageBmp;
    codes[1] = ImageJpeg;
    codes[2] = ImagePng;
    codes[3] = ImageGif;
    codes[4] = ImageWebp;
    codes[5] = ImageAuto;
    codes[6] = OutputSource;
    codes[7] = OutputBinary;
    codes[8] = OutputHex;
    info.outputKind = codes[8];
    /* The cast makes the conversion explicit where size_t is wider than unsigned long, as on
       64-bit Windows. */
    info.recordBytes = (unsigned long)written;
    /* Each comparison adds 1 for a non-null address, 23 in all; the sum is no pass or fail result,
       it only puts the variables to use. */
    return (input != 0) + (output != 0) + (convert != 0) + (size != 0) + (error != 0) + (inputFn != 0) +
           (outputFn != 0) + (convertFn != 0) + (sizeFn != 0) + (errorFn != 0) + (warningFn != 0) + (inputMemory != 0) +
           (outputMemory != 0) + (palette != 0) + (versionFn != 0) + (symbolName != 0) + (lastRecord != 0) +
           (dither != 0) + (geometry != 0) + (background != 0) + (maxRecordSize != 0) + (reset != 0) +
           (lastDither != 0) + preparation +
           codes[4] + codes[5] + info.outputKind + (int)info.recordBytes + ZADSPLASH_PALETTE_COLOURS +
           ZADSPLASH_MAX_SYMBOL_PREFIX + version[0];
}
