/*
 * host_timing.c - times ConvertImage inside one host process, as the device design
 * tool calls it: the library is loaded once at run time and every image is converted
 * again and again, the images taking turns (interleaved rounds), so that the machine's
 * drift falls on all of them alike. Built natively it loads libzadsplash.so; built for
 * Windows it loads zadsplash.dll (under Wine), so that the two can be set side by side.
 *
 *   host_timing LIBRARY ROUNDS TYPE WIDTH HEIGHT IMAGE [TYPE WIDTH HEIGHT IMAGE ...]
 *
 * TYPE is the image type code of ZadSplashInput (0 BMP, 1 JPEG, 2 PNG, 3 GIF, 4 WebP). Every image is
 * written as Intel HEX to host_timing.hex in the current folder. Prints one line per
 * image: its name, the median and the least time of a conversion in milliseconds.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zadsplash.h"

#if defined(_WIN32)
#include <windows.h>
typedef HMODULE LibraryHandle;
static LibraryHandle OpenModule(const char *path) { return LoadLibraryA(path); }
static void *Symbol(LibraryHandle h, const char *name) { return (void *)GetProcAddress(h, name); }
static double NowMs(void) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return (double)now.QuadPart * 1000.0 / (double)frequency.QuadPart;
}
#else
#include <dlfcn.h>
#include <time.h>
typedef void *LibraryHandle;
static LibraryHandle OpenModule(const char *path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
static void *Symbol(LibraryHandle h, const char *name) { return dlsym(h, name); }
static double NowMs(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec * 1000.0 + (double)now.tv_nsec / 1e6;
}
#endif

typedef void(ZADSPLASH_CALL *InputFunction)(const char *, int);
typedef void(ZADSPLASH_CALL *OutputFunction)(const char *);
typedef unsigned char(ZADSPLASH_CALL *ConvertFunction)(int, int *);

/* The arguments that describe one image. */
#define IMAGE_ARGUMENTS 4
#define MAX_IMAGES 32

typedef struct {
    int type;
    long width;
    long height;
    const char *path;
    double *times;
} Image;

static int CompareTimes(const void *a, const void *b) {
    const double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

int main(int argc, char **argv) {
    LibraryHandle library;
    InputFunction input;
    OutputFunction output;
    ConvertFunction convert;
    Image images[MAX_IMAGES];
    int count, rounds, round, i;
    int *pixels;
    long largest = 0;

    if (argc < 3 + IMAGE_ARGUMENTS || (argc - 3) % IMAGE_ARGUMENTS != 0 ||
        (argc - 3) / IMAGE_ARGUMENTS > MAX_IMAGES) {
        fprintf(stderr, "usage: host_timing LIBRARY ROUNDS TYPE WIDTH HEIGHT IMAGE [...]\n");
        return 2;
    }
    rounds = atoi(argv[2]);
    count = (argc - 3) / IMAGE_ARGUMENTS;
    if (rounds < 1) rounds = 1;
    library = OpenModule(argv[1]);
    if (!library) {
        fprintf(stderr, "host_timing: cannot load %s\n", argv[1]);
        return 1;
    }
    input = (InputFunction)Symbol(library, "ZadSplashInput");
    output = (OutputFunction)Symbol(library, "ZadSplashOutput");
    convert = (ConvertFunction)Symbol(library, "ConvertImage");
    if (!input || !output || !convert) {
        fprintf(stderr, "host_timing: %s lacks a function\n", argv[1]);
        return 1;
    }
    for (i = 0; i < count; ++i) {
        char **a = argv + 3 + IMAGE_ARGUMENTS * i;
        images[i].type = atoi(a[0]);
        images[i].width = atol(a[1]);
        images[i].height = atol(a[2]);
        images[i].path = a[3];
        images[i].times = (double *)calloc((size_t)rounds, sizeof(double));
        if (!images[i].times || images[i].width <= 0 || images[i].height <= 0) return 1;
        if (images[i].width * images[i].height > largest) largest = images[i].width * images[i].height;
    }
    pixels = (int *)malloc((size_t)largest * sizeof(int));
    if (!pixels) return 1;
    output("host_timing.hex");

    /* One round untimed first: the files are then in the cache and the pages mapped. */
    for (round = -1; round < rounds; ++round) {
        for (i = 0; i < count; ++i) {
            double start;
            input(images[i].path, images[i].type);
            start = NowMs();
            if (!convert(OutputHex, pixels)) {
                fprintf(stderr, "host_timing: %s does not convert\n", images[i].path);
                return 1;
            }
            if (round >= 0) images[i].times[round] = NowMs() - start;
        }
    }
    for (i = 0; i < count; ++i) {
        const char *name = strrchr(images[i].path, '/');
        qsort(images[i].times, (size_t)rounds, sizeof(double), CompareTimes);
        printf("%-40s median %8.2f ms  least %8.2f ms\n", name ? name + 1 : images[i].path,
               images[i].times[rounds / 2], images[i].times[0]);
    }
    return 0;
}
