/*
 * host.c - a minimal host program: loads the converter library at run time, the way
 * a device design tool does, converts one image and prints what it got back.
 *
 *   host LIBRARY IMAGE bmp|jpeg|png OUTPUT source|binary|hex WIDTH HEIGHT
 *
 * The host must know the image's size: the library fills one 32-bit entry per pixel.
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

static int Lookup(const char *word, const char *const *words, int count) {
    int i;
    for (i = 0; i < count; ++i) {
        if (strcmp(word, words[i]) == 0) return i;
    }
    return -1;
}

int main(int argc, char **argv) {
    static const char *const types[] = {"bmp", "jpeg", "png"};
    static const char *const kinds[] = {"source", "binary", "hex"};
    LibraryHandle lib;
    InputFunction setInput;
    OutputFunction setOutput;
    ConvertFunction convert;
    int type, kind;
    long width, height, i, transparent = 0;
    int *pixels;
    unsigned char ok;

    if (argc != 8) {
        fprintf(stderr, "usage: %s LIBRARY IMAGE bmp|jpeg|png OUTPUT source|binary|hex WIDTH HEIGHT\n",
                argv[0]);
        return 2;
    }
    type = Lookup(argv[3], types, 3);
    kind = Lookup(argv[5], kinds, 3);
    width = strtol(argv[6], NULL, 10);
    height = strtol(argv[7], NULL, 10);
    if (type < 0 || kind < 0 || width <= 0 || height <= 0 || width > 65535 || height > 65535) {
        fprintf(stderr, "%s: bad image type, output kind or size\n", argv[0]);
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
    pixels = (int *)calloc((size_t)width * (size_t)height, sizeof(int));
    if (!setInput || !setOutput || !convert || !pixels) {
        fprintf(stderr, "%s: %s\n", argv[0], pixels ? "the library lacks a function" : "out of memory");
        free(pixels);
        CloseLibrary(lib);
        return 1;
    }

    /* The call sequence of every host: input, output, then the conversion. */
    setInput(argv[2], type);
    setOutput(argv[4]);
    ok = convert(kind, pixels);

    for (i = 0; i < width * height; ++i) {
        if (pixels[i] == 255) ++transparent;
    }
    printf("%s: %s -> %s (%s), %ld x %ld pixels, %ld transparent, first index %d\n",
           ok ? "converted" : "failed", argv[2], argv[4], argv[5], width, height, transparent,
           pixels[0]);
    free(pixels);
    CloseLibrary(lib);
    return ok ? 0 : 1;
}
