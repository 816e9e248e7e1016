/* The public header must compile on its own in every language mode a host may use. */
#include "zadsplash.h"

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
static const char version[] = ZADSPLASH_VERSION;

int HeaderCheck(void) {
    InputFunction input = ZadSplashInput;
    OutputFunction output = ZadSplashOutput;
    ConvertFunction convert = ConvertImage;
    SizeFunction size = ZadSplashImageSize;
    ErrorFunction error = ZadSplashLastError;
    ZadSplashLastWarningFn warning = ZadSplashLastWarning;
    int codes[8];
    codes[0] = ImageBmp;
    codes[1] = ImageJpeg;
    codes[2] = ImagePng;
    codes[3] = ImageGif;
    codes[4] = ImageWebp;
    codes[5] = OutputSource;
    codes[6] = OutputBinary;
    codes[7] = OutputHex;
    return (input != 0) + (output != 0) + (convert != 0) + (size != 0) + (error != 0) + (warning != 0) + codes[4] +
           codes[7] + version[0];
}
