/*
 * Builds stb_image_resize into this unit alone, with static linkage, and wraps it in two calls on
 * packed four-byte pixels. One call fits a whole image to the target's size, the other makes a
 * window of a larger scaled image without making the rest. Both pick a filter for each axis on its
 * own.
 */
#include "prepare/smooth_resampling.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#endif
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <zadsplash_stb_image_resize.h> /* stb/stb_image_resize.h (CMakeLists.txt) */
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

enum { Channels = 4 };

int ZadResampleWhole(const ZadPixels *source, ZadPixels *target, int alpha) {
    /* An image may shrink across and grow down, hence two choices. An axis of equal size counts as
       enlarging. */
    const stbir_filter horizontal = target->width < source->width ? STBIR_FILTER_BOX : STBIR_FILTER_CATMULLROM;
    const stbir_filter vertical = target->height < source->height ? STBIR_FILTER_BOX : STBIR_FILTER_CATMULLROM;
    return stbir_resize(source->pixels, (int)source->width, (int)source->height, 0, target->pixels, (int)target->width,
                        (int)target->height, 0, STBIR_TYPE_UINT8, Channels, alpha ? 3 : STBIR_ALPHA_CHANNEL_NONE, 0,
                        STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, horizontal, vertical, STBIR_COLORSPACE_LINEAR, NULL) != 0;
}

int ZadResamplePart(const ZadPixels *source, ZadPixels *target, const ZadResampling *r) {
    /* Output pixel i of the part lies at i + left of the scaled image; the resizer takes
     * the scale as target pixels per source pixel and that offset. */
    const double extentWidth = (double)r->extentWidth / r->reduction;
    const double extentHeight = (double)r->extentHeight / r->reduction;
    /* Dividing by the extent instead of source->width keeps a partly covered last column from
       stretching the image. An extent of 17 at reduction 8 covers 2.125 units though it takes 3
       pixels; scaled to 34 the factor is 16, not 11.3. */
    const double xScale = (double)r->scaledWidth / extentWidth;
    const double yScale = (double)r->scaledHeight / extentHeight;
    const stbir_filter horizontal = xScale < 1 ? STBIR_FILTER_BOX : STBIR_FILTER_CATMULLROM;
    const stbir_filter vertical = yScale < 1 ? STBIR_FILTER_BOX : STBIR_FILTER_CATMULLROM;
    return stbir_resize_subpixel(source->pixels, (int)source->width, (int)source->height, 0, target->pixels,
                                 (int)target->width, (int)target->height, 0, STBIR_TYPE_UINT8, Channels,
                                 r->alpha ? 3 : STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                                 horizontal, vertical, STBIR_COLORSPACE_LINEAR, NULL, (float)xScale, (float)yScale,
                                 (float)r->left, (float)r->top) != 0;
}
