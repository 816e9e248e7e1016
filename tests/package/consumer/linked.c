/* Converts one image through the directly linked library: linked IMAGE TYPE OUTPUT KIND W H */
#include <stdio.h>
#include <stdlib.h>

#include "zadsplash.h"

int main(int argc, char **argv) {
    long width, height;
    int *pixels;
    unsigned char ok;
    if (argc != 7) return 2;
    width = strtol(argv[5], NULL, 10);
    height = strtol(argv[6], NULL, 10);
    if (width <= 0 || height <= 0) return 2;
    pixels = (int *)calloc((size_t)width * (size_t)height, sizeof(int));
    if (!pixels) return 1;
    ZadSplashInput(argv[1], atoi(argv[2]));
    ZadSplashOutput(argv[3]);
    ok = ConvertImage(atoi(argv[4]), pixels);
    printf("%s\n", ok ? "converted" : "failed");
    free(pixels);
    return ok ? 0 : 1;
}
