/*
 * host.c - a minimal host program: loads the converter library at run time, the way
 * a device design tool does, hands it an image held in memory, converts it and prints
 * what it got back.
 *
 *   host LIBRARY IMAGE auto|bmp|jpeg|png|gif|webp OUTPUT source|binary|hex
 *
 * The image file is read into memory and handed over with ZadSplashInputMemory, which
 * copies it ("auto": the library judges the type from the content, ImageAuto). The
 * library fills one entry per pixel: the host asks it for the image's size first and
 * sizes its array from the answer; the system palette gives each index its colour. A
 * failure is reported in the library's words, and so is a conversion of damaged or
 * partial data (its warning).
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zadsplash.h"

#if defined(_WIN32)
#include <windows.h>
typedef HMODULE LibraryHandle;
static LibraryHandle OpenLibrary(const char *path) { return LoadLibraryA(path); }
static void *FindFunction(LibraryHandle lib, const char *name) {
    return (void *)GetProcAddress(lib, name);
}
static void CloseLibrary(LibraryHandle lib) { FreeLibrary(lib); }
#else
#include <dlfcn.h>
typedef void *LibraryHandle;
static LibraryHandle OpenLibrary(const char *path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
static void *FindFunction(LibraryHandle lib, const char *name) { return dlsym(lib, name); }
static void CloseLibrary(LibraryHandle lib) { dlclose(lib); }
#endif

static int Lookup(const char *word, const char *const *words, int count) {
    int i;
    for (i = 0; i < count; ++i) {
        if (strcmp(word, words[i]) == 0) return i;
    }
    return -1;
}

/* The whole file at path, or NULL; *size its length. */
static unsigned char *ReadImage(const char *path, size_t *size) {
    FILE *f = fopen(path, "rb");
    unsigned char *bytes = NULL;
    long length = -1;
    *size = 0;
    if (!f) return NULL;
    if (fseek(f, 0, SEEK_END) == 0) length = ftell(f);
    if (length >= 0 && fseek(f, 0, SEEK_SET) == 0 && (bytes = (unsigned char *)malloc((size_t)length + 1)) != NULL &&
        fread(bytes, 1, (size_t)length, f) == (size_t)length) {
        *size = (size_t)length;
    } else {
        free(bytes);
        bytes = NULL;
    }
    fclose(f);
    return bytes;
}

int main(int argc, char **argv) {
    /* ImageBmp ... ImageWebp are 0 to 4; "auto" is ImageAuto. */
    static const char *const types[] = {"bmp", "jpeg", "png", "gif", "webp"};
    static const char *const kinds[] = {"source", "binary", "hex"};
    LibraryHandle lib;
    ZadSplashInputMemoryFn setInput;
    ZadSplashOutputFn setOutput;
    ZadSplashConvertImageFn convert;
    ZadSplashImageSizeFn imageSize;
    ZadSplashLastErrorFn lastError;
    ZadSplashLastWarningFn lastWarning;
    ZadSplashPaletteFn palette;
    unsigned char rgb[ZADSPLASH_PALETTE_COLOURS * 3];
    unsigned char *image;
    size_t imageBytes;
    int type, kind, width, height;
    long i, transparent = 0;
    int *pixels;
    unsigned char ok;

    if (argc != 6) {
        fprintf(stderr, "usage: %s LIBRARY IMAGE auto|bmp|jpeg|png|gif|webp OUTPUT source|binary|hex\n", argv[0]);
        return 2;
    }
    type = strcmp(argv[3], "auto") == 0 ? ImageAuto : Lookup(argv[3], types, sizeof types / sizeof types[0]);
    kind = Lookup(argv[5], kinds, sizeof kinds / sizeof kinds[0]);
    if (type < 0 || kind < 0) {
        fprintf(stderr, "%s: bad image type or output kind\n", argv[0]);
        return 2;
    }
    image = ReadImage(argv[2], &imageBytes);
    if (!image) {
        fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[2]);
        return 1;
    }

    lib = OpenLibrary(argv[1]);
    if (!lib) {
        fprintf(stderr, "%s: cannot load %s\n", argv[0], argv[1]);
        free(image);
        return 1;
    }
    /* Each function through the pointer type the header gives it. */
    setInput = (ZadSplashInputMemoryFn)FindFunction(lib, "ZadSplashInputMemory");
    setOutput = (ZadSplashOutputFn)FindFunction(lib, "ZadSplashOutput");
    convert = (ZadSplashConvertImageFn)FindFunction(lib, "ConvertImage");
    imageSize = (ZadSplashImageSizeFn)FindFunction(lib, "ZadSplashImageSize");
    lastError = (ZadSplashLastErrorFn)FindFunction(lib, "ZadSplashLastError");
    lastWarning = (ZadSplashLastWarningFn)FindFunction(lib, "ZadSplashLastWarning");
    palette = (ZadSplashPaletteFn)FindFunction(lib, "ZadSplashPalette");
    if (!setInput || !setOutput || !convert || !imageSize || !lastError || !lastWarning || !palette) {
        fprintf(stderr, "%s: the library lacks a function (it is older than version 1.3)\n", argv[0]);
        CloseLibrary(lib);
        free(image);
        return 1;
    }

    /* The call sequence of every host: input and output, the image's size for the pixel
     * array, then the conversion. The library has its own copy of the image now. */
    ok = (unsigned char)setInput(image, imageBytes, type);
    free(image);
    setOutput(argv[4]);
    if (!ok || !imageSize(&width, &height)) {
        fprintf(stderr, "%s: %s\n", argv[0], lastError());
        CloseLibrary(lib);
        return 1;
    }
    pixels = (int *)malloc((size_t)width * (size_t)height * sizeof(int));
    if (!pixels) {
        fprintf(stderr, "%s: %s: out of memory for %d x %d pixels\n", argv[0], argv[2], width, height);
        CloseLibrary(lib);
        return 1;
    }
    ok = convert(kind, pixels);
    if (!ok) {
        fprintf(stderr, "%s: %s\n", argv[0], lastError());
    } else {
        const unsigned char *first = rgb;
        palette(rgb);
        for (i = 0; i < (long)width * height; ++i) {
            if (pixels[i] == 255) ++transparent;
        }
        if (pixels[0] != 255) first = rgb + 3 * pixels[0];
        printf("converted: %s -> %s (%s), %d x %d pixels, %ld transparent, first index %d", argv[2], argv[4], argv[5],
               width, height, transparent, pixels[0]);
        if (pixels[0] != 255) printf(" (#%02x%02x%02x)", first[0], first[1], first[2]);
        printf("\n");
        /* Converted, but from damaged or partial data: the library says what it degraded. */
        if (lastWarning()[0] != 0) fprintf(stderr, "%s: warning: %s\n", argv[0], lastWarning());
    }
    free(pixels);
    CloseLibrary(lib);
    return ok ? 0 : 1;
}
