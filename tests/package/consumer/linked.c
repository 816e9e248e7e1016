/* Converts one image through the directly linked library: linked IMAGE TYPE OUTPUT KIND.
 * The pixel array is sized by the size query; a failure prints the library's reason. */
#include <stdio.h>
#include <stdlib.h>

#include "zadsplash.h"

int main(int argc, char **argv) {
    int width, height;
    int *pixels;
    unsigned char ok;
    if (argc != 5) return 2;
    ZadSplashInput(argv[1], atoi(argv[2]));
    ZadSplashOutput(argv[3]);
    if (!ZadSplashImageSize(&width, &height)) {
        fprintf(stderr, "%s\n", ZadSplashLastError());
        return 1;
    }
    pixels = (int *)malloc((size_t)width * (size_t)height * sizeof(int));
    if (!pixels) return 1;
    ok = ConvertImage(atoi(argv[4]), pixels);
    if (ok) {
        printf("converted %d x %d (library %s)\n", width, height, ZADSPLASH_VERSION);
    } else {
        fprintf(stderr, "%s\n", ZadSplashLastError());
    }
    free(pixels);
    return ok ? 0 : 1;
}
