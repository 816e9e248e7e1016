"""Small source images with varied content, the input of every tool in the corpus.

Deterministic: the same images on every machine (a fixed seed, integer arithmetic).
"""
import random

from PIL import Image


def _colour_image(width, height, seed):
    rnd = random.Random(seed)
    img = Image.new("RGB", (width, height))
    px = img.load()
    for y in range(height):
        for x in range(width):
            r = (x * 255) // max(1, width - 1)
            g = (y * 255) // max(1, height - 1)
            b = ((x + y) * 97) % 256
            if (x // 4 + y // 4) % 5 == 0:
                r, g, b = [min(255, max(0, c + rnd.randint(-60, 60))) for c in (r, g, b)]
            px[x, y] = (r, g, b)
    # Flat areas of colours that the device palette holds exactly, and some that it lacks.
    for y in range(height // 3):
        for x in range(width // 4):
            px[x, y] = (255, 255, 255)
            px[width - 1 - x, height - 1 - y] = (0x33, 0x66, 0x99)
    for x in range(width):
        px[x, height // 2] = (200, 100, 50)
    return img


def _few_colours(base, count):
    """The colour image reduced to count colours by an ordered choice, no dithering."""
    palette = [(0, 0, 0), (255, 255, 255), (255, 0, 0), (0, 128, 255), (30, 200, 60),
               (250, 220, 10), (128, 0, 128), (100, 100, 100), (10, 20, 30), (17, 17, 17),
               (200, 100, 50), (0x33, 0x66, 0x99), (240, 128, 128), (0, 96, 0),
               (160, 160, 200), (90, 40, 10)]
    palette = palette[:count]
    img = Image.new("RGB", base.size)
    src, dst = base.load(), img.load()
    for y in range(base.size[1]):
        for x in range(base.size[0]):
            r, g, b = src[x, y]
            dst[x, y] = min(palette, key=lambda p: (p[0] - r) ** 2 + (p[1] - g) ** 2 + (p[2] - b) ** 2)
    return img


def _alpha_image(base):
    img = base.convert("RGBA")
    px = img.load()
    w, h = img.size
    for y in range(h):
        for x in range(w):
            r, g, b, _ = px[x, y]
            a = (x * 255) // max(1, w - 1)          # a ramp across 127/128
            if y < 2:
                a = 0                                # a fully transparent band
            if y == h - 1:
                a = 255
            px[x, y] = (r, g, b, a)
    return img


def _few_colours_alpha(base):
    """Twelve colours, two different fully transparent colours, and a band of alpha 64 and
    one of alpha 200: what an icon editor exports, and what an optimiser can store as a
    palette with a tRNS chunk."""
    img = _few_colours(base, 12).convert("RGBA")
    px = img.load()
    w, h = img.size
    for y in range(h):
        for x in range(w):
            r, g, b, _ = px[x, y]
            if x < 4 and y < 4:
                px[x, y] = (0, 0, 0, 0)
            elif x >= w - 4 and y >= h - 4:
                px[x, y] = (255, 255, 255, 0)
            elif y == 6:
                px[x, y] = (r, g, b, 64)
            elif y == 8:
                px[x, y] = (r, g, b, 200)
    return img


def make_sources():
    """name -> Pillow image."""
    small = _colour_image(17, 13, 1)
    large = _colour_image(64, 48, 2)
    return {
        "colour17": small,
        "colour64": large,
        "grey17": small.convert("L"),
        "grey64": large.convert("L"),
        "alpha17": _alpha_image(small),
        "two64": _few_colours(large, 2),
        "four17": _few_colours(small, 4),
        "sixteen64": _few_colours(large, 16),
        "twelve17": _few_colours(small, 12),
        "line1x9": _colour_image(1, 9, 3),
        "line9x1": _colour_image(9, 1, 4),
        "iconalpha17": _few_colours_alpha(small),
        "colour160": _colour_image(160, 120, 7),
    }


def write_deep_sources(folder):
    """16-bit sources whose low bytes are not copies of the high bytes, so that a tool
    cannot store them at 8 bits without loss: deep17.ppm (RGB), deepgrey17.pgm and
    deepalpha17.pgm (an alpha ramp for pnmtopng -alpha)."""
    import os
    base = _colour_image(17, 13, 5)
    rnd = random.Random(6)
    w, h = base.size
    px = base.load()
    rgb, grey, alpha = bytearray(), bytearray(), bytearray()
    for y in range(h):
        for x in range(w):
            r, g, b = px[x, y]
            for c in (r, g, b):
                rgb += bytes((c, rnd.randrange(256)))
            grey += bytes(((r + g + b) // 3, rnd.randrange(256)))
            a = 0 if y < 2 else (x * 255) // (w - 1)
            alpha += bytes((a, rnd.randrange(256)))
    for name, magic, data in (("deep17.ppm", b"P6", rgb), ("deepgrey17.pgm", b"P5", grey),
                              ("deepalpha17.pgm", b"P5", alpha)):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"%s\n%d %d\n65535\n" % (magic, w, h) + bytes(data))
