/*
 * host.c - a minimal host program: loads the converter library at run time, the way
 * a device design tool does, converts one image and prints what it got back.
 *
 *   host LIBRARY IMAGE bmp|jpeg|png|gif|webp OUTPUT source|binary|hex
 *
 * The library fills one entry per pixel: the host asks it for the image's size first
 * and sizes its array from the answer. A failure is reported in the library's words.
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

typedef void(ZADSPLASH_CALL *InputFunction)(const char *, int);
typedef void(ZADSPLASH_CALL *OutputFunction)(const char *);
typedef unsigned char(ZADSPLASH_CALL *ConvertFunction)(int, int *);
typedef unsigned char(ZADSPLASH_CALL *SizeFunction)(int *, int *);
typedef const char *(ZADSPLASH_CALL *ErrorFunction)(void);

static int Lookup(const char *word, const char *const *words, int count) {
    int i;
    for (i = 0; i < count; ++i) {
        if (strcmp(word, words[i]) == 0) return i;
    }
    return -1;
}

int main(int argc, char **argv) {
    static const char *const types[] = {"bmp", "jpeg", "png", "gif", "webp"}; /* ImageBmp ... ImageWebp */
    static const char *const kinds[] = {"source", "binary", "hex"};
    LibraryHandle lib;
    InputFunction setInput;
    OutputFunction setOutput;
    ConvertFunction convert;
    SizeFunction imageSize;
    ErrorFunction lastError;
    ErrorFunction lastWarning;
    int type, kind, width, height;
    long i, transparent = 0;
    int *pixels;
    unsigned char ok;

    if (argc != 6) {
        fprintf(stderr, "usage: %s LIBRARY IMAGE bmp|jpeg|png|gif|webp OUTPUT source|binary|hex\n", argv[0]);
        return 2;
    }
    type = Lookup(argv[3], types, sizeof types / sizeof types[0]);
    kind = Lookup(argv[5], kinds, sizeof kinds / sizeof kinds[0]);
    if (type < 0 || kind < 0) {
        fprintf(stderr, "%s: bad image type or output kind\n", argv[0]);
        return 2;
    }

    lib = OpenLibrary(argv[1]);
    if (!lib) {
        fprintf(stderr, "%s: cannot load %s\n", argv[0], argv[1]);
        return 1;
    }
    setInput = (InputFunction)FindFunction(lib, "ZadSplashInput");
    setOutput = (OutputFunction)FindFunction(lib, "ZadSplashOutput");
    convert = (ConvertFunction)FindFunction(lib, "ConvertImage");
    imageSize = (SizeFunction)FindFunction(lib, "ZadSplashImageSize");
    lastError = (ErrorFunction)FindFunction(lib, "ZadSplashLastError");
    lastWarning = (ErrorFunction)FindFunction(lib, "ZadSplashLastWarning");
    if (!setInput || !setOutput || !convert || !imageSize || !lastError) {
        fprintf(stderr, "%s: the library lacks a function\n", argv[0]);
        CloseLibrary(lib);
        return 1;
    }

    /* The call sequence of every host: input and output, the image's size for the pixel
     * array, then the conversion. */
    setInput(argv[2], type);
    setOutput(argv[4]);
    if (!imageSize(&width, &height)) {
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
        for (i = 0; i < (long)width * height; ++i) {
            if (pixels[i] == 255) ++transparent;
        }
        printf("converted: %s -> %s (%s), %d x %d pixels, %ld transparent, first index %d\n", argv[2],
               argv[4], argv[5], width, height, transparent, pixels[0]);
        if (lastWarning && lastWarning()[0] != 0) fprintf(stderr, "%s: warning: %s\n", argv[0], lastWarning());
    }
    free(pixels);
    CloseLibrary(lib);
    return ok ? 0 : 1;
}
