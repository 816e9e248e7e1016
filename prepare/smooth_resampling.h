/* The smooth scaling of RGBA pixels (stb_image_resize: an area average shrinking,
 * Catmull-Rom enlarging), kept in a C file of its own: every floating-point step of the
 * scaling is here, so that the 32-bit x86 build can compute exactly these in SSE2 and
 * give every build's bytes (prepare/CMakeLists.txt). */
#ifndef ZADSPLASH_SMOOTH_RESAMPLING_H
#define ZADSPLASH_SMOOTH_RESAMPLING_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Pixels of four bytes (red, green, blue, alpha), rows without padding. */
typedef struct ZadPixels {
    uint8_t *pixels;
    uint32_t width;
    uint32_t height;
} ZadPixels;

/* Where the source's pixels reach in the scaled image: the source, whose pixels cover
 * extentWidth / reduction x extentHeight / reduction of the image's own units (a JPEG
 * decoded at 1/reduction covers only part of a block with its last column and row), is
 * scaled to scaledWidth x scaledHeight, of which the part from (left, top) is made. */
typedef struct ZadResampling {
    uint32_t extentWidth;
    uint32_t extentHeight;
    uint32_t reduction;
    uint64_t scaledWidth;
    uint64_t scaledHeight;
    uint64_t left;
    uint64_t top;
    int alpha; /* the fourth byte is alpha, by which the colours are weighed */
} ZadResampling;

/* Scales source to target's size (the whole image); 0 when memory runs out. */
int ZadResampleWhole(const ZadPixels *source, ZadPixels *target, int alpha);

/* Makes target (the part's size) as resampling says; 0 when memory runs out. */
int ZadResamplePart(const ZadPixels *source, ZadPixels *target, const ZadResampling *resampling);

#ifdef __cplusplus
}
#endif

#endif
