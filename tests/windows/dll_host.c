/*
 * dll_host.c - a host program that drives the library the way the device design tool
 * does: it loads the library at run time, resolves its functions through the header's
 * pointer types, asks for the image's size, and converts.
 * Built natively it loads libzadsplash.so; built for Windows it loads zadsplash.dll and
 * also resolves every function by its ordinal. Both builds write the same files, so
 * their outputs can be compared byte for byte.
 *
 *   dll_host LIBRARY load
 *       loads, resolves, unloads and loads again; checks that the module goes away at
 *       unload and that a new load starts from fresh settings.
 *   dll_host LIBRARY cycles N IMAGE TYPE     (Windows)
 *       loads the library, converts IMAGE (of image type TYPE) and unloads it, N + 1
 *       times; the process's handles and heap after the first cycle and after the last
 *       must agree within a small tolerance: a load must give back what it took.
 *   dll_host LIBRARY convert MANIFEST DATADIR
 *       converts every image the manifest names into every output kind, writing into
 *       the current folder NAME.kindK (the output file), NAME.kindK.pixels (the pixel
 *       array, 32-bit little-endian entries) and results.txt (the size query's and
 *       ConvertImage's answers, with ZadSplashLastError's reason of each failure and
 *       ZadSplashLastWarning's warning of each degraded conversion), and
 *       palette.rgb (ZadSplashPalette's entries) with the version in results.txt. Then
 *       the image once more from memory (ZadSplashInputMemory, as its stated type and as
 *       ImageAuto) into a buffer (ZadSplashOutputMemory, its size asked first), which
 *       must hold the file's bytes and give the file's pixels; its answers and reasons
 *       and ZadSplashLastRecord's figures go into results.txt too. Then once more prepared
 *       (the preparation settings: fitted, turned, on a background, dithered in order)
 *       into NAME.prepared.hex and NAME.prepared.pixels.
 *
 * A manifest line is "TYPE WIDTH HEIGHT NAME [fails]": the image type code passed to
 * ZadSplashInput, the image's size, the file's name in DATADIR and, for an image that
 * must not convert, the word "fails". The size query must answer for every image that
 * converts, with the manifest's size. The pixel array has the manifest's size: for an
 * image that must fail, whose header may claim more than the file holds, the host
 * allocates no more than that.
 * Exit status 0 when every step behaved, 1 otherwise.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zadsplash.h"

#if defined(_WIN32)
#include <windows.h>
typedef HMODULE LibraryHandle;
#else
#include <dlfcn.h>
typedef void *LibraryHandle;
#endif

typedef struct {
    LibraryHandle handle;
    ZadSplashInputFn input;
    ZadSplashOutputFn output;
    ZadSplashConvertImageFn convert;
    ZadSplashImageSizeFn size;
    ZadSplashLastErrorFn lastError;
    ZadSplashLastWarningFn lastWarning;
    ZadSplashPaletteFn palette;
    ZadSplashVersionFn version;
    ZadSplashInputMemoryFn inputMemory;
    ZadSplashOutputMemoryFn outputMemory;
    ZadSplashSymbolNameFn symbolName;
    ZadSplashLastRecordFn lastRecord;
    ZadSplashDitherFn dither;
    ZadSplashGeometryFn geometry;
    ZadSplashBackgroundFn background;
    ZadSplashMaxRecordSizeFn maxRecordSize;
    ZadSplashResetFn reset;
    ZadSplashLastDitherFn lastDither;
} Library;

/* Entries past the image that the library must never write. */
#define GUARD_ENTRIES 64
#define SENTINEL 0x5A5A5A5A

static int failures = 0;

static void Fail(const char *what, const char *detail) {
    fprintf(stderr, "dll_host: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
    ++failures;
}

/* ---- the platform's module loading ------------------------------------------------- */

#if defined(_WIN32)
static LibraryHandle OpenModule(const char *path) { return LoadLibraryA(path); }
static void CloseModule(LibraryHandle h) { FreeLibrary(h); }
static void *ByName(LibraryHandle h, const char *name) { return (void *)GetProcAddress(h, name); }
static void *ByOrdinal(LibraryHandle h, int ordinal) {
    return (void *)GetProcAddress(h, MAKEINTRESOURCEA(ordinal));
}
/* Whether a module of this file name is loaded in the process. */
static int ModuleLoaded(const char *path) {
    const char *name = strrchr(path, '/');
    const char *back = strrchr(path, '\\');
    if (back && (!name || back > name)) name = back;
    return GetModuleHandleA(name ? name + 1 : path) != NULL;
}
#else
static LibraryHandle OpenModule(const char *path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
static void CloseModule(LibraryHandle h) { dlclose(h); }
static void *ByName(LibraryHandle h, const char *name) { return dlsym(h, name); }
static int ModuleLoaded(const char *path) {
    /* RTLD_NOLOAD answers without loading: a handle only if the library is mapped. */
    LibraryHandle h = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != NULL;
}
#endif

/* Loads the library and resolves the functions by name and, on Windows, by ordinal:
 * ConvertImage is 1, ZadSplashInput 2, ZadSplashOutput 3, ZadSplashImageSize 4,
 * ZadSplashLastError 5, ZadSplashLastWarning 6, ZadSplashDither 7, ZadSplashGeometry 8,
 * ZadSplashBackground 9, ZadSplashMaxRecordSize 10, ZadSplashReset 11,
 * ZadSplashInputMemory 12, ZadSplashOutputMemory 13, ZadSplashPalette 14,
 * ZadSplashVersion 15, ZadSplashSymbolName 16, ZadSplashLastRecord 17,
 * ZadSplashLastDither 18, and no ordinal follows. */
static int Load(Library *lib, const char *path) {
    memset(lib, 0, sizeof *lib);
    lib->handle = OpenModule(path);
    if (!lib->handle) {
        Fail("cannot load", path);
        return 0;
    }
    lib->convert = (ZadSplashConvertImageFn)ByName(lib->handle, "ConvertImage");
    lib->input = (ZadSplashInputFn)ByName(lib->handle, "ZadSplashInput");
    lib->output = (ZadSplashOutputFn)ByName(lib->handle, "ZadSplashOutput");
    lib->size = (ZadSplashImageSizeFn)ByName(lib->handle, "ZadSplashImageSize");
    lib->lastError = (ZadSplashLastErrorFn)ByName(lib->handle, "ZadSplashLastError");
    lib->lastWarning = (ZadSplashLastWarningFn)ByName(lib->handle, "ZadSplashLastWarning");
    lib->palette = (ZadSplashPaletteFn)ByName(lib->handle, "ZadSplashPalette");
    lib->version = (ZadSplashVersionFn)ByName(lib->handle, "ZadSplashVersion");
    lib->inputMemory = (ZadSplashInputMemoryFn)ByName(lib->handle, "ZadSplashInputMemory");
    lib->outputMemory = (ZadSplashOutputMemoryFn)ByName(lib->handle, "ZadSplashOutputMemory");
    lib->symbolName = (ZadSplashSymbolNameFn)ByName(lib->handle, "ZadSplashSymbolName");
    lib->lastRecord = (ZadSplashLastRecordFn)ByName(lib->handle, "ZadSplashLastRecord");
    lib->dither = (ZadSplashDitherFn)ByName(lib->handle, "ZadSplashDither");
    lib->geometry = (ZadSplashGeometryFn)ByName(lib->handle, "ZadSplashGeometry");
    lib->background = (ZadSplashBackgroundFn)ByName(lib->handle, "ZadSplashBackground");
    lib->maxRecordSize = (ZadSplashMaxRecordSizeFn)ByName(lib->handle, "ZadSplashMaxRecordSize");
    lib->reset = (ZadSplashResetFn)ByName(lib->handle, "ZadSplashReset");
    lib->lastDither = (ZadSplashLastDitherFn)ByName(lib->handle, "ZadSplashLastDither");
    if (!lib->convert || !lib->input || !lib->output || !lib->size || !lib->lastError || !lib->lastWarning ||
        !lib->palette || !lib->version || !lib->inputMemory || !lib->outputMemory || !lib->symbolName ||
        !lib->lastRecord || !lib->dither || !lib->geometry || !lib->background || !lib->maxRecordSize ||
        !lib->reset || !lib->lastDither) {
        Fail("a function is missing", path);
        return 0;
    }
#if defined(_WIN32)
    if (ByOrdinal(lib->handle, 1) != (void *)lib->convert) Fail("ordinal 1 is not ConvertImage", NULL);
    if (ByOrdinal(lib->handle, 2) != (void *)lib->input) Fail("ordinal 2 is not ZadSplashInput", NULL);
    if (ByOrdinal(lib->handle, 3) != (void *)lib->output) Fail("ordinal 3 is not ZadSplashOutput", NULL);
    if (ByOrdinal(lib->handle, 4) != (void *)lib->size) Fail("ordinal 4 is not ZadSplashImageSize", NULL);
    if (ByOrdinal(lib->handle, 5) != (void *)lib->lastError) Fail("ordinal 5 is not ZadSplashLastError", NULL);
    if (ByOrdinal(lib->handle, 6) != (void *)lib->lastWarning) Fail("ordinal 6 is not ZadSplashLastWarning", NULL);
    if (ByOrdinal(lib->handle, 14) != (void *)lib->palette) Fail("ordinal 14 is not ZadSplashPalette", NULL);
    if (ByOrdinal(lib->handle, 15) != (void *)lib->version) Fail("ordinal 15 is not ZadSplashVersion", NULL);
    if (ByOrdinal(lib->handle, 12) != (void *)lib->inputMemory) Fail("ordinal 12 is not ZadSplashInputMemory", NULL);
    if (ByOrdinal(lib->handle, 13) != (void *)lib->outputMemory) Fail("ordinal 13 is not ZadSplashOutputMemory", NULL);
    if (ByOrdinal(lib->handle, 16) != (void *)lib->symbolName) Fail("ordinal 16 is not ZadSplashSymbolName", NULL);
    if (ByOrdinal(lib->handle, 17) != (void *)lib->lastRecord) Fail("ordinal 17 is not ZadSplashLastRecord", NULL);
    if (ByOrdinal(lib->handle, 7) != (void *)lib->dither) Fail("ordinal 7 is not ZadSplashDither", NULL);
    if (ByOrdinal(lib->handle, 8) != (void *)lib->geometry) Fail("ordinal 8 is not ZadSplashGeometry", NULL);
    if (ByOrdinal(lib->handle, 9) != (void *)lib->background) Fail("ordinal 9 is not ZadSplashBackground", NULL);
    if (ByOrdinal(lib->handle, 10) != (void *)lib->maxRecordSize) Fail("ordinal 10 is not ZadSplashMaxRecordSize", NULL);
    if (ByOrdinal(lib->handle, 11) != (void *)lib->reset) Fail("ordinal 11 is not ZadSplashReset", NULL);
    if (ByOrdinal(lib->handle, 18) != (void *)lib->lastDither) Fail("ordinal 18 is not ZadSplashLastDither", NULL);
    if (ByOrdinal(lib->handle, 19) != NULL) Fail("the library exports an ordinal 19", NULL);
    /* The calls below go through the ordinal entries, as an ordinal-bound host would. */
    lib->convert = (ZadSplashConvertImageFn)ByOrdinal(lib->handle, 1);
    lib->input = (ZadSplashInputFn)ByOrdinal(lib->handle, 2);
    lib->output = (ZadSplashOutputFn)ByOrdinal(lib->handle, 3);
    lib->size = (ZadSplashImageSizeFn)ByOrdinal(lib->handle, 4);
    lib->lastError = (ZadSplashLastErrorFn)ByOrdinal(lib->handle, 5);
    lib->lastWarning = (ZadSplashLastWarningFn)ByOrdinal(lib->handle, 6);
    lib->palette = (ZadSplashPaletteFn)ByOrdinal(lib->handle, 14);
    lib->version = (ZadSplashVersionFn)ByOrdinal(lib->handle, 15);
    lib->inputMemory = (ZadSplashInputMemoryFn)ByOrdinal(lib->handle, 12);
    lib->outputMemory = (ZadSplashOutputMemoryFn)ByOrdinal(lib->handle, 13);
    lib->symbolName = (ZadSplashSymbolNameFn)ByOrdinal(lib->handle, 16);
    lib->lastRecord = (ZadSplashLastRecordFn)ByOrdinal(lib->handle, 17);
    lib->dither = (ZadSplashDitherFn)ByOrdinal(lib->handle, 7);
    lib->geometry = (ZadSplashGeometryFn)ByOrdinal(lib->handle, 8);
    lib->background = (ZadSplashBackgroundFn)ByOrdinal(lib->handle, 9);
    lib->maxRecordSize = (ZadSplashMaxRecordSizeFn)ByOrdinal(lib->handle, 10);
    lib->reset = (ZadSplashResetFn)ByOrdinal(lib->handle, 11);
    lib->lastDither = (ZadSplashLastDitherFn)ByOrdinal(lib->handle, 18);
#endif
    return failures == 0;
}

static void Unload(Library *lib) {
    if (lib->handle) CloseModule(lib->handle);
    memset(lib, 0, sizeof *lib);
}

static int FileExists(const char *path) {
    FILE *f = fopen(path, "rb");
    if (f) fclose(f);
    return f != NULL;
}

/* Whether the two files hold the same bytes (two missing files do too). */
static int SameFiles(const char *a, const char *b) {
    FILE *fa = fopen(a, "rb"), *fb = fopen(b, "rb");
    int same = (fa == NULL) == (fb == NULL);
    if (fa && fb) {
        int ca, cb;
        do {
            ca = fgetc(fa);
            cb = fgetc(fb);
        } while (ca == cb && ca != EOF);
        same = ca == cb;
    }
    if (fa) fclose(fa);
    if (fb) fclose(fb);
    return same;
}

/* ---- load ------------------------------------------------------------------------ */

/* A 2 x 2 24-bit BMP: bottom row blue, green; top row red, white. */
static int WriteSmallBmp(const char *path) {
    static const unsigned char bmp[70] = {
        'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0,
        0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
    FILE *f = fopen(path, "wb");
    if (!f) return 0;
    fwrite(bmp, 1, sizeof bmp, f);
    return fclose(f) == 0;
}

static int RunLoad(const char *path) {
    Library lib;
    int pixels[4 + GUARD_ENTRIES];
    const char *input = "dll_host_input.bmp";
    const char *output = "dll_host_output.bin";
    int i;

    remove(output);
    if (!WriteSmallBmp(input)) {
        Fail("cannot write", input);
        return 1;
    }
    if (!Load(&lib, path)) return 1;
    if (!ModuleLoaded(path)) Fail("the loaded library is not in the process", path);
    lib.input(input, ImageBmp);
    lib.output(output);
    {
        int width = 0, height = 0;
        if (!lib.size(&width, &height) || width != 2 || height != 2) Fail("the size query does not give 2 x 2", input);
    }
    if (!lib.convert(OutputBinary, pixels) || !FileExists(output)) Fail("the settings do not convert", input);
    if (lib.lastError()[0] != 0) Fail("a reason is left after a conversion", lib.lastError());
    if (lib.lastWarning()[0] != 0) Fail("a clean conversion gives a warning", lib.lastWarning());
    remove(output);
    Unload(&lib);
    if (ModuleLoaded(path)) Fail("the library stays in the process after unloading", path);

    /* A new load constructs a new global object: the settings made before the unload are
     * gone, so nothing is read or written. */
    if (!Load(&lib, path)) return 1;
    for (i = 0; i < 4 + GUARD_ENTRIES; ++i) pixels[i] = SENTINEL;
    if (lib.convert(OutputBinary, pixels)) Fail("a fresh load converted without settings", NULL);
    if (strcmp(lib.lastError(), "no input image is named") != 0) Fail("a fresh load gives another reason", lib.lastError());
    if (FileExists(output)) Fail("a fresh load wrote to the output set before the unload", output);
    for (i = 0; i < 4 + GUARD_ENTRIES; ++i) {
        if (pixels[i] != SENTINEL) {
            Fail("a fresh load wrote pixels without an input", NULL);
            break;
        }
    }
    Unload(&lib);
    if (ModuleLoaded(path)) Fail("the library stays in the process after the second unload", path);
    remove(input);
    /* The global object was destroyed at unload: had its destructor been left for the
     * process's exit, it would run from unmapped code and the exit would crash. */
    return failures ? 1 : 0;
}

/* ---- convert --------------------------------------------------------------------- */

/* The palette as palette.rgb and the version into results: both builds must agree. */
static void WritePalette(const Library *lib, FILE *results) {
    unsigned char rgb[ZADSPLASH_PALETTE_COLOURS * 3 + 1];
    FILE *f;
    rgb[sizeof rgb - 1] = 0xA5;
    if (lib->palette(NULL) != ZADSPLASH_PALETTE_COLOURS) Fail("the palette's count is not 248", NULL);
    if (lib->palette(rgb) != ZADSPLASH_PALETTE_COLOURS) Fail("the palette's count is not 248", NULL);
    if (rgb[sizeof rgb - 1] != 0xA5) Fail("the palette wrote past its 248 entries", NULL);
    if (strcmp(lib->version(), ZADSPLASH_VERSION) != 0) Fail("the library's version is not the header's", lib->version());
    fprintf(results, "version %s\n", lib->version());
    f = fopen("palette.rgb", "wb");
    if (!f || fwrite(rgb, 1, sizeof rgb - 1, f) != sizeof rgb - 1) Fail("cannot write", "palette.rgb");
    if (f && fclose(f) != 0) Fail("cannot write", "palette.rgb");
}

static void WriteInts(const char *path, const int *values, size_t count) {
    FILE *f = fopen(path, "wb");
    size_t i;
    if (!f) {
        Fail("cannot write", path);
        return;
    }
    /* Little-endian whatever the machine, so that both builds' files are comparable. */
    for (i = 0; i < count; ++i) {
        unsigned long v = (unsigned long)(unsigned int)values[i];
        unsigned char b[4];
        b[0] = (unsigned char)(v & 0xFF);
        b[1] = (unsigned char)((v >> 8) & 0xFF);
        b[2] = (unsigned char)((v >> 16) & 0xFF);
        b[3] = (unsigned char)((v >> 24) & 0xFF);
        fwrite(b, 1, 4, f);
    }
    if (fclose(f) != 0) Fail("cannot write", path);
}

/* One image into one output kind. The C source kind is converted twice into the same
 * file, since that kind appends. An image marked to fail must not convert: its pixel
 * array has only the size that the manifest gives, not the size that the file claims.
 * The same runs without a pixel array (a host that only writes the file, for which the
 * library may keep the rows out of any frame) must write the same bytes. */
static void ConvertOne(const Library *lib, FILE *results, const char *image, int type,
                       long width, long height, const char *name, int kind, int mustFail, int sized) {
    const size_t count = (size_t)width * (size_t)height;
    const int runs = kind == OutputSource ? 2 : 1;
    char output[600], pixelsPath[620], bare[620];
    unsigned char bareOk[2] = {0, 0};
    int *pixels = (int *)malloc((count + GUARD_ENTRIES) * sizeof(int));
    size_t i;
    int run;

    if (!pixels) {
        Fail("out of memory for", name);
        return;
    }
    sprintf(output, "%s.kind%d", name, kind);
    sprintf(pixelsPath, "%s.pixels", output);
    sprintf(bare, "%s.nopixels", output);
    remove(bare);
    for (run = 0; run < runs; ++run) {
        lib->input(image, type);
        lib->output(bare);
        bareOk[run] = lib->convert(kind, NULL);
    }
    for (run = 0; run < runs; ++run) {
        unsigned char ok;
        for (i = 0; i < count + GUARD_ENTRIES; ++i) pixels[i] = SENTINEL;
        lib->input(image, type);
        lib->output(output);
        ok = lib->convert(kind, pixels);
        fprintf(results, "%s kind %d run %d: %d\n", name, kind, run + 1, ok ? 1 : 0);
        if (!ok) fprintf(results, "  because %s\n", lib->lastError());
        if (ok != bareOk[run]) Fail("a conversion without a pixel array ends otherwise for", name);
        if (ok && lib->lastWarning()[0] != 0) fprintf(results, "  warned %s\n", lib->lastWarning());
        if (!ok && lib->lastWarning()[0] != 0) Fail("a failed conversion leaves a warning", name);
        if (ok && mustFail) Fail("converted an image that must fail", name);
        if (ok && !sized) Fail("converted an image whose size query was refused", name);
        if (!ok && lib->lastError()[0] == 0) Fail("a failed conversion gives no reason", name);
        for (i = count; i < count + GUARD_ENTRIES; ++i) {
            if (pixels[i] != SENTINEL) {
                Fail("the library wrote past the pixel array of", name);
                break;
            }
        }
    }
    if (!SameFiles(output, bare)) Fail("a conversion without a pixel array writes other bytes for", name);
    remove(bare);
    WriteInts(pixelsPath, pixels, count);
    free(pixels);
}

/* The whole of a file, or NULL; *size its length. */
static unsigned char *ReadWhole(const char *path, size_t *size) {
    FILE *f = fopen(path, "rb");
    unsigned char *bytes = NULL;
    long length;
    *size = 0;
    if (!f) return NULL;
    if (fseek(f, 0, SEEK_END) == 0 && (length = ftell(f)) >= 0 && fseek(f, 0, SEEK_SET) == 0) {
        bytes = (unsigned char *)malloc((size_t)length + 1);
        if (bytes && fread(bytes, 1, (size_t)length, f) == (size_t)length) {
            *size = (size_t)length;
        } else {
            free(bytes);
            bytes = NULL;
        }
    }
    fclose(f);
    return bytes;
}

/* The file's bytes equal bytes[0, size). */
static int SameAsFile(const char *path, const unsigned char *bytes, size_t size) {
    size_t fileSize;
    unsigned char *file = ReadWhole(path, &fileSize);
    int same = file != NULL && fileSize == size && memcmp(file, bytes, size) == 0;
    free(file);
    return same;
}

/* The pixels equal the little-endian entries of the file WriteInts wrote. */
static int SamePixels(const char *path, const int *pixels, size_t count) {
    size_t fileSize, i;
    unsigned char *file = ReadWhole(path, &fileSize);
    int same = file != NULL && fileSize == count * 4;
    for (i = 0; same && i < count; ++i) {
        unsigned long v = (unsigned long)(unsigned int)pixels[i];
        same = file[4 * i] == (v & 0xFF) && file[4 * i + 1] == ((v >> 8) & 0xFF) &&
               file[4 * i + 2] == ((v >> 16) & 0xFF) && file[4 * i + 3] == ((v >> 24) & 0xFF);
    }
    free(file);
    return same;
}

/* The image from memory into a buffer, for the binary record and the Intel HEX image:
 * as its stated type (and, when its file converted, by content, ImageAuto) it must give
 * the bytes and pixels that the files NAME.kindK and NAME.kindK.pixels hold; an image
 * whose file did not convert fails with a reason about the image in memory. The size is
 * asked first with no buffer. The answers, reasons and record figures go into results. */
static void ConvertInMemory(const Library *lib, FILE *results, const char *image, int type, long width,
                            long height, const char *name) {
    static const int kinds[] = {OutputBinary, OutputHex};
    const size_t count = (size_t)width * (size_t)height;
    const int types[2] = {type, ImageAuto};
    size_t imageSize, k, needed, written;
    unsigned char *bytes = ReadWhole(image, &imageSize);
    int *pixels = (int *)malloc((count + GUARD_ENTRIES) * sizeof(int));
    unsigned char *buffer;
    char output[600], pixelsPath[620];
    int t, mustFail;

    if (!bytes || !pixels) {
        /* A missing image has no bytes to hand over. */
        if (FileExists(image)) Fail("cannot read into memory", name);
        free(bytes);
        free(pixels);
        return;
    }
    sprintf(output, "%s.kind%d", name, OutputBinary);
    mustFail = !FileExists(output);
    for (t = 0; t < (mustFail ? 1 : 2); ++t) {
        if (lib->inputMemory(bytes, imageSize, types[t]) != 1) Fail("the image's bytes are refused", name);
        for (k = 0; k < sizeof kinds / sizeof kinds[0]; ++k) {
            ZadSplashRecordInfo info;
            unsigned char ok;
            sprintf(output, "%s.kind%d", name, kinds[k]);
            sprintf(pixelsPath, "%s.pixels", output);
            needed = 0;
            if (lib->outputMemory(NULL, 0, &needed) != 1) Fail("a buffer of no bytes is refused", name);
            ok = lib->convert(kinds[k], NULL);
            fprintf(results, "%s memory type %d kind %d asked: %d, needs %lu\n", name, types[t], kinds[k], ok ? 1 : 0,
                    (unsigned long)needed);
            fprintf(results, "  because %s\n", lib->lastError());
            if (ok) Fail("converted into a buffer of no bytes", name);
            if (mustFail ? strncmp(lib->lastError(), "the image in memory: ", 21) != 0 &&
                               strncmp(lib->lastError(), "unknown image type", 18) != 0
                         : strncmp(lib->lastError(), "the output buffer: the output takes ", 36) != 0) {
                Fail("a conversion from memory into no buffer gives another reason", lib->lastError());
            }
            if (mustFail) continue;
            buffer = (unsigned char *)malloc(needed + 1);
            if (!buffer) {
                Fail("out of memory for the buffer of", name);
                continue;
            }
            written = 0;
            lib->outputMemory(buffer, needed, &written);
            memset(pixels, 0x5A, (count + GUARD_ENTRIES) * sizeof(int));
            ok = lib->convert(kinds[k], pixels);
            fprintf(results, "%s memory type %d kind %d: %d, wrote %lu\n", name, types[t], kinds[k], ok ? 1 : 0,
                    (unsigned long)written);
            if (!ok || written != needed) Fail("does not convert into a buffer of the size asked", name);
            if (ok && !SameAsFile(output, buffer, written)) Fail("the buffer holds other bytes than the file", output);
            if (ok && !SamePixels(pixelsPath, pixels, count)) Fail("the memory road gives other pixels", name);
            /* The memory road degrades what the file road does, about "the image in memory". */
            if (ok && lib->lastWarning()[0] != 0) fprintf(results, "  warned %s\n", lib->lastWarning());
            if (lib->lastRecord(&info) == 1) {
                fprintf(results, "  record: kind %d flags 0x%02x %u bits %u x %u, %lu encoded, %lu in all", info.outputKind,
                        info.flags, info.bitsPerPixel, info.width, info.height, info.encodedBytes, info.recordBytes);
                fprintf(results, ", %lu records 0x%08lx-0x%08lx\n", info.hexRecords, info.hexFirstAddress,
                        info.hexLastAddress);
                if (info.recordBytes != (kinds[k] == OutputBinary ? (unsigned long)written : info.encodedBytes + 10)) {
                    Fail("the last record's size is not what was written", name);
                }
            } else if (ok) {
                Fail("no last record after a conversion", name);
            }
            free(buffer);
        }
    }
    lib->output(NULL); /* the buffers are gone */
    free(bytes);
    free(pixels);
}

/* The size query of an image: the manifest's size when it answers (unless the image
 * must fail); when it refuses, it writes nothing and gives a reason. Whether it answered. */
/* The image prepared as a design tool prepares a splash screen: turned a quarter, fitted
 * to a 48 x 40 screen on a background, dithered in order at 60 percent, within a budget
 * that the record must fit, into NAME.prepared.hex and NAME.prepared.pixels; the size
 * query must answer the screen's size, and the last dither be the one asked for. */
static void ConvertPrepared(const Library *lib, FILE *results, const char *image, int type, const char *name) {
    char output[600], pixelsPath[620];
    int width = 0, height = 0, mode = -1, strength = -1, *pixels;
    unsigned char ok;
    size_t count;

    if (!lib->reset() || !lib->geometry(GeometryFit, 48, 40, GeometryRotate90) ||
        !lib->background(0x336699, 1) || !lib->dither(DitherOrdered, 60) || !lib->maxRecordSize(1u << 20)) {
        Fail("a preparation setting is refused", lib->lastError());
        return;
    }
    lib->input(image, type);
    if (!lib->size(&width, &height)) {
        /* An image that does not convert is refused as it is without the settings. */
        fprintf(results, "%s prepared size: 0\n  because %s\n", name, lib->lastError());
        lib->reset();
        return;
    }
    if (width != 48 || height != 40) {
        Fail("the prepared size is not the screen's for", name);
        lib->reset();
        return;
    }
    count = (size_t)width * (size_t)height;
    pixels = (int *)malloc(count * sizeof(int));
    if (!pixels) {
        Fail("out of memory for", name);
        lib->reset();
        return;
    }
    sprintf(output, "%s.prepared.hex", name);
    sprintf(pixelsPath, "%s.prepared.pixels", name);
    lib->output(output);
    ok = lib->convert(OutputHex, pixels);
    fprintf(results, "%s prepared: %d\n", name, ok ? 1 : 0);
    if (!ok) fprintf(results, "  because %s\n", lib->lastError());
    if (ok && (!lib->lastDither(&mode, &strength) || mode != DitherOrdered || strength != 60)) {
        Fail("the last dither is not the one asked for", name);
    }
    if (ok) WriteInts(pixelsPath, pixels, count);
    free(pixels);
    lib->reset();
}

static int CheckSize(const Library *lib, FILE *results, const char *image, int type, long width,
                     long height, const char *name, int mustFail) {
    int queriedWidth = -1, queriedHeight = -1;
    lib->input(image, type);
    if (lib->size(&queriedWidth, &queriedHeight)) {
        fprintf(results, "%s size: %d x %d\n", name, queriedWidth, queriedHeight);
        if (!mustFail && (queriedWidth != width || queriedHeight != height)) {
            Fail("the size query disagrees with the manifest for", name);
        }
        return 1;
    }
    fprintf(results, "%s size: refused because %s\n", name, lib->lastError());
    if (queriedWidth != -1 || queriedHeight != -1) Fail("a refused size query wrote a size for", name);
    if (lib->lastError()[0] == 0) Fail("a refused size query gives no reason for", name);
    return 0;
}

static int RunConvert(const char *path, const char *manifestPath, const char *dataDir) {
    static const int kinds[] = {OutputSource, OutputBinary, OutputHex, 7};
    Library lib;
    FILE *manifest, *results;
    char line[512];

    if (!Load(&lib, path)) return 1;
    manifest = fopen(manifestPath, "r");
    results = fopen("results.txt", "wb");
    if (!manifest || !results) {
        Fail("cannot open the manifest or results.txt", manifestPath);
        if (manifest) fclose(manifest);
        if (results) fclose(results);
        Unload(&lib);
        return 1;
    }
    WritePalette(&lib, results);
    while (fgets(line, sizeof line, manifest)) {
        int type, sized;
        long width, height;
        char name[256], image[800], expect[16] = "";
        size_t k;
        if (line[0] == '#' || line[0] == '\n') continue;
        if (sscanf(line, "%d %ld %ld %255s %15s", &type, &width, &height, name, expect) < 4 ||
            width <= 0 || height <= 0 || width > 65535 || height > 65535) {
            Fail("bad manifest line", line);
            continue;
        }
        sprintf(image, "%s/%s", dataDir, name);
        sized = CheckSize(&lib, results, image, type, width, height, name, strcmp(expect, "fails") == 0);
        if (strcmp(expect, "fails") == 0) {
            /* The refusal comes before any output is written: one kind shows it. */
            ConvertOne(&lib, results, image, type, width, height, name, OutputBinary, 1, sized);
            ConvertInMemory(&lib, results, image, type, width, height, name);
            continue;
        }
        for (k = 0; k < sizeof kinds / sizeof kinds[0]; ++k) {
            ConvertOne(&lib, results, image, type, width, height, name, kinds[k], 0, sized);
        }
        ConvertInMemory(&lib, results, image, type, width, height, name);
        ConvertPrepared(&lib, results, image, type, name);
    }
    fclose(manifest);
    if (fclose(results) != 0) Fail("cannot write results.txt", NULL);
    Unload(&lib);
    return failures ? 1 : 0;
}

/* ---- cycles ---------------------------------------------------------------------- */

#if defined(_WIN32)
#include <winternl.h>

/* Handles and heap bytes that may come and go between two measurements without a leak:
 * the C run-time's stream buffers, a handle of the loader's. A leak of one handle or
 * one arena per load exceeds both after a few dozen cycles. */
#define HANDLE_TOLERANCE 4
#define HEAP_TOLERANCE (64 * 1024)
#define SYSTEM_PROCESS_INFORMATION_CLASS 5

typedef NTSTATUS(WINAPI *QuerySystemFunction)(ULONG, PVOID, ULONG, PULONG);

/* The process's open handles, from the system's process list (which Wine fills too). */
static long HandleCount(void) {
    static unsigned char buffer[1 << 20];
    QuerySystemFunction query =
        (QuerySystemFunction)(void *)GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation");
    SYSTEM_PROCESS_INFORMATION *entry = (SYSTEM_PROCESS_INFORMATION *)buffer;
    ULONG written = 0;
    if (!query || query(SYSTEM_PROCESS_INFORMATION_CLASS, buffer, sizeof buffer, &written) != 0) return -1;
    for (;;) {
        if ((DWORD)(ULONG_PTR)entry->UniqueProcessId == GetCurrentProcessId()) return (long)entry->HandleCount;
        if (entry->NextEntryOffset == 0) return -1;
        entry = (SYSTEM_PROCESS_INFORMATION *)((unsigned char *)entry + entry->NextEntryOffset);
    }
}

/* Bytes in use in every heap of the process. */
static long long HeapBytesInUse(void) {
    HANDLE heaps[64];
    DWORD count = GetProcessHeaps(64, heaps), i;
    long long total = 0;
    for (i = 0; i < count && i < 64; ++i) {
        PROCESS_HEAP_ENTRY entry;
        entry.lpData = NULL;
        if (!HeapLock(heaps[i])) continue;
        while (HeapWalk(heaps[i], &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += (long long)entry.cbData;
        }
        HeapUnlock(heaps[i]);
    }
    return total;
}

static int RunCycles(const char *path, int cycles, const char *image, int type) {
    const char *output = "dll_host_cycles.hex";
    int *pixels;
    int cycle, width = 0, height = 0;
    long handlesBefore = 0, handlesAfter;
    long long heapBefore = 0, heapAfter;
    Library lib;
    char detail[160];

    if (!Load(&lib, path)) return 1;
    lib.input(image, type);
    if (!lib.size(&width, &height)) Fail("cannot size", image);
    Unload(&lib);
    if (failures) return 1;
    pixels = (int *)malloc((size_t)width * (size_t)height * sizeof(int));
    if (!pixels) return 1;
    /* The first cycle fills what the process keeps anyway (the C run-time's buffers,
     * the loader's tables); the measurement starts after it. */
    for (cycle = 0; cycle <= cycles && !failures; ++cycle) {
        if (cycle == 1) {
            handlesBefore = HandleCount();
            heapBefore = HeapBytesInUse();
        }
        if (!Load(&lib, path)) break;
        lib.input(image, type);
        lib.output(output);
        if (!lib.convert(OutputHex, pixels)) Fail("does not convert", image);
        Unload(&lib);
    }
    free(pixels);
    remove(output);
    handlesAfter = HandleCount();
    heapAfter = HeapBytesInUse();
    printf("%d cycles: handles %ld -> %ld, heap bytes %lld -> %lld\n", cycles, handlesBefore, handlesAfter, heapBefore,
           heapAfter);
    if (handlesBefore < 0 || handlesAfter < 0) Fail("the process's handles cannot be counted", NULL);
    if (handlesAfter - handlesBefore > HANDLE_TOLERANCE) {
        snprintf(detail, sizeof detail, "%ld more after %d cycles", handlesAfter - handlesBefore, cycles);
        Fail("handles grow with every load", detail);
    }
    if (heapAfter - heapBefore > HEAP_TOLERANCE) {
        snprintf(detail, sizeof detail, "%lld bytes more after %d cycles", heapAfter - heapBefore, cycles);
        Fail("the heap grows with every load", detail);
    }
    return failures ? 1 : 0;
}
#endif

/* Appends count bitmaps of the image to one C source file, one conversion each: several
 * such processes at once must leave every bitmap in the file. */
static int RunAppend(const char *path, const char *image, int type, const char *output, int count) {
    Library lib;
    int run;
    int failed = 0;
    if (!Load(&lib, path)) return 1;
    for (run = 0; run < count; ++run) {
        lib.input(image, type);
        lib.output(output);
        if (!lib.convert(OutputSource, NULL)) {
            fprintf(stderr, "dll_host: append %d failed: %s\n", run + 1, lib.lastError());
            ++failed;
        }
    }
    Unload(&lib);
    return failed == 0 ? 0 : 1;
}

int main(int argc, char **argv) {
    if (argc == 3 && strcmp(argv[2], "load") == 0) return RunLoad(argv[1]);
    if (argc == 7 && strcmp(argv[2], "append") == 0) {
        return RunAppend(argv[1], argv[3], atoi(argv[4]), argv[5], atoi(argv[6]));
    }
#if defined(_WIN32)
    if (argc == 6 && strcmp(argv[2], "cycles") == 0) return RunCycles(argv[1], atoi(argv[3]), argv[4], atoi(argv[5]));
#endif
    if (argc == 5 && strcmp(argv[2], "convert") == 0) return RunConvert(argv[1], argv[3], argv[4]);
    fprintf(stderr,
            "usage: %s LIBRARY load | LIBRARY cycles N IMAGE TYPE | LIBRARY convert MANIFEST DATADIR"
            " | LIBRARY append IMAGE TYPE OUTPUT COUNT\n",
            argv[0]);
    return 2;
}
