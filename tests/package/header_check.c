/* The public header must compile on its own in every language mode a host may use. */
#include "zadsplash.h"

typedef void(ZADSPLASH_CALL *InputFunction)(const char *, int);
typedef void(ZADSPLASH_CALL *OutputFunction)(const char *);
typedef unsigned char(ZADSPLASH_CALL *ConvertFunction)(int, int *);

int HeaderCheck(void) {
    InputFunction input = ZadSplashInput;
    OutputFunction output = ZadSplashOutput;
    ConvertFunction convert = ConvertImage;
    int codes[6];
    codes[0] = ImageBmp;
    codes[1] = ImageJpeg;
    codes[2] = ImagePng;
    codes[3] = OutputSource;
    codes[4] = OutputBinary;
    codes[5] = OutputHex;
    return (input != 0) + (output != 0) + (convert != 0) + codes[2] + codes[5];
}
