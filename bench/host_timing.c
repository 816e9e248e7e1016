/*
 * host_timing.c - times ConvertImage inside one host process, as the device design
 * tool calls it: the library is loaded once at run time and every image is converted
 * again and again, the images taking turns (interleaved rounds), so that the machine's
 * drift falls on all of them alike. Built natively it loads libzadsplash.so; built for
 * Windows it loads zadsplash.dll (under Wine), so that the two can be set side by side.
 *
 *   host_timing [--no-pixels] [--both-threads] [--form hex|binary|source] LIBRARY ROUNDS
 *               TYPE WIDTH HEIGHT IMAGE [TYPE WIDTH HEIGHT IMAGE ...]
 *
 * TYPE is the image type code of ZadSplashInput (0 BMP, 1 JPEG, 2 PNG, 3 GIF, 4 WebP). Every image is
 * written as Intel HEX (or the --form given) to host_timing.out in the current folder, which
 * is removed before each conversion (C source is appended to). Prints one line per
 * image: its name, the median and the least time of a conversion in milliseconds.
 * --no-pixels converts without a pixel array, as a host that only writes the file.
 * --both-threads converts every image twice a round, with the library's second thread
 * and on the caller's alone (ZADSPLASH_THREADS=1), and prints both and their ratio.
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
    double *singleTimes; /* on the caller's thread alone, with --both-threads */
} Image;

/* Sets ZADSPLASH_THREADS to value, or removes it for a null value. */
static void SetThreads(const char *value) {
#if defined(_WIN32)
    _putenv(value ? "ZADSPLASH_THREADS=1" : "ZADSPLASH_THREADS=");
#else
    if (value) {
        setenv("ZADSPLASH_THREADS", value, 1);
    } else {
        unsetenv("ZADSPLASH_THREADS");
    }
#endif
}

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
    int withPixels = 1, bothThreads = 0, form = OutputHex;

    while (argc > 1 && strncmp(argv[1], "--", 2) == 0) {
        if (strcmp(argv[1], "--no-pixels") == 0) {
            withPixels = 0;
        } else if (strcmp(argv[1], "--both-threads") == 0) {
            bothThreads = 1;
        } else if (strcmp(argv[1], "--form") == 0 && argc > 2) {
            form = strcmp(argv[2], "source") == 0 ? OutputSource : strcmp(argv[2], "binary") == 0 ? OutputBinary : OutputHex;
            ++argv;
            --argc;
        } else {
            fprintf(stderr, "host_timing: unknown option %s\n", argv[1]);
            return 2;
        }
        ++argv;
        --argc;
    }
    if (argc < 3 + IMAGE_ARGUMENTS || (argc - 3) % IMAGE_ARGUMENTS != 0 ||
        (argc - 3) / IMAGE_ARGUMENTS > MAX_IMAGES) {
        fprintf(stderr, "usage: host_timing [--no-pixels] [--both-threads] [--form hex|binary|source] LIBRARY ROUNDS TYPE "
                "WIDTH HEIGHT IMAGE [...]\n");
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
        images[i].singleTimes = (double *)calloc((size_t)rounds, sizeof(double));
        if (!images[i].times || !images[i].singleTimes || images[i].width <= 0 || images[i].height <= 0) return 1;
        if (images[i].width * images[i].height > largest) largest = images[i].width * images[i].height;
    }
    pixels = (int *)malloc((size_t)largest * sizeof(int));
    if (!pixels) return 1;
    output("host_timing.out");

    /* One round untimed first: the files are then in the cache and the pages mapped. */
    for (round = -1; round < rounds; ++round) {
        for (i = 0; i < count; ++i) {
            int single;
            for (single = 0; single <= bothThreads; ++single) {
                double start;
                /* The two ways take turns in the order they start, so neither always goes first. */
                const int alone = bothThreads && (single != (round & 1));
                if (bothThreads) SetThreads(alone ? "1" : NULL);
                input(images[i].path, images[i].type);
                remove("host_timing.out");
                start = NowMs();
                if (!convert(form, withPixels ? pixels : NULL)) {
                    fprintf(stderr, "host_timing: %s does not convert\n", images[i].path);
                    return 1;
                }
                if (round >= 0) (alone ? images[i].singleTimes : images[i].times)[round] = NowMs() - start;
            }
        }
    }
    for (i = 0; i < count; ++i) {
        const char *name = strrchr(images[i].path, '/');
        qsort(images[i].times, (size_t)rounds, sizeof(double), CompareTimes);
        printf("%-40s median %8.2f ms  least %8.2f ms", name ? name + 1 : images[i].path,
               images[i].times[rounds / 2], images[i].times[0]);
        if (bothThreads) {
            qsort(images[i].singleTimes, (size_t)rounds, sizeof(double), CompareTimes);
            printf("  one thread: median %8.2f ms  least %8.2f ms  (%.2f)", images[i].singleTimes[rounds / 2],
                   images[i].singleTimes[0], images[i].singleTimes[rounds / 2] / images[i].times[rounds / 2]);
        }
        printf("\n");
    }
    return 0;
}
