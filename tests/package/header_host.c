/*
 * header_host.c - a host written from include/zadsplash.h alone (C99), as a design tool
 * that holds its images in memory would use the library: every export, through the
 * functions it was linked against or through the header's pointer types after loading
 * the library by name.
 *
 *   header_host linked IMAGE OUTDIR
 *   header_host loaded LIBRARY IMAGE OUTDIR
 *
 * It hands IMAGE over in memory with its type judged from its content, asks the size the
 * binary record and the Intel HEX image need, converts each into a buffer of that size,
 * checks the buffers against the same conversion from the file into files and against
 * ZadSplashLastRecord, draws the indices with ZadSplashPalette into OUTDIR/preview.ppm
 * (and, prepared for a 64 x 48 screen with the preparation settings, OUTDIR/prepared.ppm),
 * writes OUTDIR/memory.bin, OUTDIR/memory.hex and, with its own name prefix,
 * OUTDIR/splash.c, and checks the refusals a host meets: C source into a buffer, a name
 * that is no C identifier, a stated type that the content contradicts.
 * Exit status 0 when every step behaved, 1 otherwise; the steps that did not are named
 * on standard error.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zadsplash.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

/* The library's functions, however they were reached. */
typedef struct {
    ZadSplashInputFn input;
    ZadSplashOutputFn output;
    ZadSplashConvertImageFn convert;
    ZadSplashImageSizeFn size;
    ZadSplashLastErrorFn lastError;
    ZadSplashInputMemoryFn inputMemory;
    ZadSplashOutputMemoryFn outputMemory;
    ZadSplashPaletteFn palette;
    ZadSplashVersionFn version;
    ZadSplashSymbolNameFn symbolName;
    ZadSplashLastRecordFn lastRecord;
    ZadSplashDitherFn dither;
    ZadSplashGeometryFn geometry;
    ZadSplashBackgroundFn background;
    ZadSplashMaxRecordSizeFn maxRecordSize;
    ZadSplashResetFn reset;
    ZadSplashLastDitherFn lastDither;
} Library;

static int failures = 0;

static void Check(int ok, const char *what, const char *detail) {
    if (ok) return;
    fprintf(stderr, "header_host: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
    ++failures;
}

static void Linked(Library *lib) {
    lib->input = ZadSplashInput;
    lib->output = ZadSplashOutput;
    lib->convert = ConvertImage;
    lib->size = ZadSplashImageSize;
    lib->lastError = ZadSplashLastError;
    lib->inputMemory = ZadSplashInputMemory;
    lib->outputMemory = ZadSplashOutputMemory;
    lib->palette = ZadSplashPalette;
    lib->version = ZadSplashVersion;
    lib->symbolName = ZadSplashSymbolName;
    lib->lastRecord = ZadSplashLastRecord;
    lib->dither = ZadSplashDither;
    lib->geometry = ZadSplashGeometry;
    lib->background = ZadSplashBackground;
    lib->maxRecordSize = ZadSplashMaxRecordSize;
    lib->reset = ZadSplashReset;
    lib->lastDither = ZadSplashLastDither;
}

/* Loads the library at path and resolves every function by its name. */
static int Loaded(Library *lib, const char *path) {
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(path);
#define FIND(name) GetProcAddress(module, name)
#else
    void *module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
#define FIND(name) dlsym(module, name)
#endif
    if (!module) return 0;
    /* Through an object pointer's bytes: C converts no data pointer to a function's. */
    *(void **)&lib->input = (void *)FIND("ZadSplashInput");
    *(void **)&lib->output = (void *)FIND("ZadSplashOutput");
    *(void **)&lib->convert = (void *)FIND("ConvertImage");
    *(void **)&lib->size = (void *)FIND("ZadSplashImageSize");
    *(void **)&lib->lastError = (void *)FIND("ZadSplashLastError");
    *(void **)&lib->inputMemory = (void *)FIND("ZadSplashInputMemory");
    *(void **)&lib->outputMemory = (void *)FIND("ZadSplashOutputMemory");
    *(void **)&lib->palette = (void *)FIND("ZadSplashPalette");
    *(void **)&lib->version = (void *)FIND("ZadSplashVersion");
    *(void **)&lib->symbolName = (void *)FIND("ZadSplashSymbolName");
    *(void **)&lib->lastRecord = (void *)FIND("ZadSplashLastRecord");
    *(void **)&lib->dither = (void *)FIND("ZadSplashDither");
    *(void **)&lib->geometry = (void *)FIND("ZadSplashGeometry");
    *(void **)&lib->background = (void *)FIND("ZadSplashBackground");
    *(void **)&lib->maxRecordSize = (void *)FIND("ZadSplashMaxRecordSize");
    *(void **)&lib->reset = (void *)FIND("ZadSplashReset");
    *(void **)&lib->lastDither = (void *)FIND("ZadSplashLastDither");
#undef FIND
    return lib->input && lib->output && lib->convert && lib->size && lib->lastError && lib->inputMemory &&
           lib->outputMemory && lib->palette && lib->version && lib->symbolName && lib->lastRecord && lib->dither &&
           lib->geometry && lib->background && lib->maxRecordSize && lib->reset && lib->lastDither;
}

static unsigned char *ReadWhole(const char *path, size_t *size) {
    FILE *f = fopen(path, "rb");
    unsigned char *bytes = NULL;
    long length = -1;
    *size = 0;
    if (!f) return NULL;
    if (fseek(f, 0, SEEK_END) == 0) length = ftell(f);
    if (length >= 0 && fseek(f, 0, SEEK_SET) == 0 && (bytes = malloc((size_t)length + 1)) != NULL) {
        if (fread(bytes, 1, (size_t)length, f) == (size_t)length) {
            bytes[length] = 0; /* so that a text can be searched */
            *size = (size_t)length;
        } else {
            free(bytes);
            bytes = NULL;
        }
    }
    fclose(f);
    return bytes;
}

static void WriteWhole(const char *path, const void *bytes, size_t size) {
    FILE *f = fopen(path, "wb");
    int ok = f != NULL && fwrite(bytes, 1, size, f) == size;
    if (f && fclose(f) != 0) ok = 0;
    Check(ok, "cannot write", path);
}

static void PathIn(char *path, size_t room, const char *folder, const char *name) {
    snprintf(path, room, "%s/%s", folder, name);
}

/* The image's indices drawn with the palette; transparent pixels magenta. */
static void DrawPreview(const Library *lib, const char *path, const int *pixels, int width, int height) {
    unsigned char rgb[ZADSPLASH_PALETTE_COLOURS * 3];
    static const unsigned char transparent[3] = {255, 0, 255};
    size_t count = (size_t)width * (size_t)height, i;
    unsigned char *image = malloc(count * 3);
    FILE *f;
    Check(lib->palette(rgb) == ZADSPLASH_PALETTE_COLOURS, "the palette has not 248 colours", NULL);
    if (!image) return;
    for (i = 0; i < count; ++i) {
        const int index = pixels[i];
        Check(index == 255 || (index >= 0 && index < ZADSPLASH_PALETTE_COLOURS), "an index beyond the palette", NULL);
        memcpy(image + 3 * i, index == 255 || index < 0 || index >= ZADSPLASH_PALETTE_COLOURS ? transparent : rgb + 3 * index, 3);
    }
    f = fopen(path, "wb");
    Check(f != NULL, "cannot write", path);
    if (f) {
        fprintf(f, "P6\n%d %d\n255\n", width, height);
        Check(fwrite(image, 1, count * 3, f) == count * 3 && fclose(f) == 0, "cannot write", path);
    }
    free(image);
}

/* The size the library writes into after each conversion into a buffer: it keeps the
 * pointer to it until a file is the output again, so it lives as long as the program. */
static size_t written;

/* One kind into a buffer of the size the library asks for; the buffer (its size in
 * *size), or NULL. */
static unsigned char *IntoBuffer(const Library *lib, int kind, int *pixels, size_t *size) {
    size_t needed;
    unsigned char *buffer;
    ZadSplashRecordInfo record;
    Check(lib->outputMemory(NULL, 0, &written) == 1, "a buffer of no bytes is refused", lib->lastError());
    Check(lib->convert(kind, NULL) == 0 && written > 10, "a buffer of no bytes takes the output", NULL);
    needed = written;
    Check(strncmp(lib->lastError(), "the output buffer: the output takes ", 36) == 0, "another reason for no room",
          lib->lastError());
    buffer = malloc(needed);
    if (!buffer) return NULL;
    Check(lib->outputMemory(buffer, needed, &written) == 1, "the buffer is refused", lib->lastError());
    Check(lib->convert(kind, pixels) == 1, "does not convert into its buffer", lib->lastError());
    Check(written == needed, "wrote another size than it asked for", NULL);
    *size = written;
    Check(lib->lastRecord(&record) == 1, "no figures of the last record", NULL);
    Check(record.outputKind == kind && record.bitsPerPixel == 8 && record.recordBytes == record.encodedBytes + 10,
          "the last record's figures disagree", NULL);
    if (kind == OutputBinary) {
        Check(record.recordBytes == needed && record.width == (unsigned)(buffer[2] | buffer[3] << 8) &&
                  record.height == (unsigned)(buffer[4] | buffer[5] << 8) && record.flags == buffer[0],
              "the record's figures are not the binary record's", NULL);
    } else {
        Check(record.hexFirstAddress == 0x40010000ul && record.hexRecords > 2, "the Intel HEX figures are wrong", NULL);
    }
    return buffer;
}

/* The same conversion from the image's file into a file of kind: its bytes equal the
 * buffer's. */
static void CompareWithFiles(const Library *lib, const char *image, const char *folder, int kind,
                             const unsigned char *buffer, size_t size) {
    char path[1024];
    size_t fileSize = 0;
    unsigned char *file;
    PathIn(path, sizeof path, folder, kind == OutputBinary ? "file.bin" : "file.hex");
    lib->input(image, ImageAuto);
    lib->output(path);
    Check(lib->convert(kind, NULL) == 1, "the file does not convert", lib->lastError());
    file = ReadWhole(path, &fileSize);
    Check(file != NULL && fileSize == size && memcmp(file, buffer, size) == 0, "the buffer differs from the file", path);
    free(file);
}

/* The image prepared for a 64 x 48 screen as a design tool prepares it: fitted onto a
 * background, dithered in order at half strength, within a budget; from memory into a
 * buffer, its indices drawn into OUTDIR/prepared.ppm. */
static void Prepare(const Library *lib, const unsigned char *bytes, size_t imageSize, const char *folder) {
    int width = 0, height = 0, mode = -1, strength = -1;
    int *pixels;
    size_t size = 0;
    unsigned char *record;
    char path[1024];

    Check(lib->dither(9, 100) == 0 && strcmp(lib->lastError(), "unknown dither mode 9") == 0,
          "an unknown dither is taken", lib->lastError());
    Check(lib->geometry(GeometryFit, 64, 48, GeometryNoUpscale) == 1 && lib->background(0x000033, 1) == 1 &&
              lib->dither(DitherOrdered, 50) == 1 && lib->maxRecordSize(65536) == 1 && lib->lastError()[0] == 0,
          "a preparation setting is refused", lib->lastError());
    Check(lib->inputMemory(bytes, imageSize, ImageAuto) == 1, "the image's bytes are refused", lib->lastError());
    Check(lib->size(&width, &height) == 1 && width == 64 && height == 48, "the prepared size is not the screen's",
          lib->lastError());
    pixels = malloc((size_t)64 * 48 * sizeof(int));
    if (!pixels) return;
    record = IntoBuffer(lib, OutputBinary, pixels, &size);
    Check(record != NULL && size > 10 && size <= 65536, "the prepared record is not written within the budget", NULL);
    Check(lib->lastDither(&mode, &strength) == 1 && mode == DitherOrdered && strength == 50,
          "the last dither is not the one asked for", NULL);
    PathIn(path, sizeof path, folder, "prepared.ppm");
    DrawPreview(lib, path, pixels, 64, 48);
    free(record);
    free(pixels);
    Check(lib->reset() == 1, "the settings are not reset", NULL);
}

static int Run(const Library *lib, const char *image, const char *folder) {
    size_t imageSize = 0, binarySize = 0, hexSize = 0;
    unsigned char *bytes = ReadWhole(image, &imageSize);
    unsigned char *binary, *hex;
    int width = 0, height = 0;
    int *pixels;
    char path[1024];
    size_t sourceSize = 0;

    Check(strcmp(lib->version(), ZADSPLASH_VERSION) == 0, "the library is not of the header's version", lib->version());
    if (!bytes) {
        Check(0, "cannot read", image);
        return 1;
    }
    Prepare(lib, bytes, imageSize, folder);
    /* The type by content; the library keeps no pointer to the bytes after the call. */
    Check(lib->inputMemory(bytes, imageSize, ImageAuto) == 1, "the image's bytes are refused", lib->lastError());
    memset(bytes, 0, imageSize);
    if (!lib->size(&width, &height)) {
        Check(0, "no size", lib->lastError());
        free(bytes);
        return 1;
    }
    free(bytes);
    pixels = malloc((size_t)width * (size_t)height * sizeof(int));
    if (!pixels) return 1;

    binary = IntoBuffer(lib, OutputBinary, pixels, &binarySize);
    hex = IntoBuffer(lib, OutputHex, pixels, &hexSize);
    Check(lib->convert(OutputSource, NULL) == 0 && strstr(lib->lastError(), "C source is appended to a file") != NULL,
          "C source goes into a buffer", lib->lastError());
    if (binary && hex) {
        PathIn(path, sizeof path, folder, "memory.bin");
        WriteWhole(path, binary, binarySize);
        PathIn(path, sizeof path, folder, "memory.hex");
        WriteWhole(path, hex, hexSize);
        CompareWithFiles(lib, image, folder, OutputBinary, binary, binarySize);
        CompareWithFiles(lib, image, folder, OutputHex, hex, hexSize);
    }
    PathIn(path, sizeof path, folder, "preview.ppm");
    DrawPreview(lib, path, pixels, width, height);

    /* The C source's names: refused, then the host's own. */
    Check(lib->symbolName("2nd screen") == 0 && strstr(lib->lastError(), "no C identifier") != NULL,
          "a name that is no C identifier is taken", lib->lastError());
    Check(lib->symbolName("host_splash") == 1 && lib->lastError()[0] == 0, "a C identifier is refused", lib->lastError());
    PathIn(path, sizeof path, folder, "splash.c");
    remove(path);
    lib->input(image, ImagePng);
    lib->output(path);
    Check(lib->convert(OutputSource, NULL) == 1, "the C source is not written", lib->lastError());
    bytes = ReadWhole(path, &sourceSize);
    Check(bytes != NULL && sourceSize > 0 && strstr((const char *)bytes, "host_splash_Bitmap") != NULL,
          "the C source does not declare host_splash_Bitmap", path);
    free(bytes);
    Check(lib->symbolName(NULL) == 1, "the default name is refused", lib->lastError());

    /* A stated type that the content contradicts. */
    bytes = ReadWhole(image, &imageSize);
    Check(bytes != NULL && lib->inputMemory(bytes, imageSize, ImageBmp) == 1, "the image's bytes are refused", NULL);
    Check(lib->size(&width, &height) == 0 &&
              strcmp(lib->lastError(), "the image in memory: the content is a PNG image, not BMP") == 0,
          "a PNG stated as BMP gives another reason", lib->lastError());
    free(bytes);
    lib->output(NULL); /* the buffers go */
    free(binary);
    free(hex);
    free(pixels);
    if (failures == 0) printf("%d x %d: %lu bytes of record, %lu of Intel HEX\n", width, height,
                              (unsigned long)binarySize, (unsigned long)hexSize);
    return failures ? 1 : 0;
}

int main(int argc, char **argv) {
    Library lib;
    memset(&lib, 0, sizeof lib);
    if (argc == 4 && strcmp(argv[1], "linked") == 0) {
        Linked(&lib);
        return Run(&lib, argv[2], argv[3]);
    }
    if (argc == 5 && strcmp(argv[1], "loaded") == 0) {
        if (!Loaded(&lib, argv[2])) {
            fprintf(stderr, "header_host: cannot load %s or resolve its functions\n", argv[2]);
            return 1;
        }
        return Run(&lib, argv[3], argv[4]);
    }
    fprintf(stderr, "usage: %s linked IMAGE OUTDIR | loaded LIBRARY IMAGE OUTDIR\n", argv[0]);
    return 2;
}
