"""Reference model of the converter, written apart from the library.

Given a BMP, PNG, JPEG, GIF or WebP file it predicts what the converter produces: the
flags byte of the bitmap and the palette index of every pixel, or that the image is
refused.

- BMP: headers, colour table and pixels parsed here; the colours of 1/4/8/24/32-bit files
  are checked against Pillow's decoding as well (bmp_pillow_check).
- PNG: pixels from Pillow, reduced to the frame's 8-bit samples the way the converter
  stores them (16-bit samples to their high byte, the grey ramps, tRNS as key).
- JPEG: component planes from the JPEG library before upsampling and colour conversion
  (the jpeg_planes helper); upsampling by replication, the colour space from the markers
  and the conversion to RGB are done here.
- GIF: the blocks walked here, the first image's indices from Pillow.
- WebP: the RIFF chunks walked here (the canvas, the first frame and its place, whether
  it has alpha); the first frame's pixels from libwebp's dwebp, run on a still file of
  its chunks made here; checked against Pillow's first frame.
Then nearest-colour matching into the device palette, and for BMP, PNG, GIF and WebP the
serpentine Floyd-Steinberg diffusion in integers scaled by 1024.
"""
import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))

TRANSPARENT = 255
FLAG_ENCODED, FLAG_GREY, FLAG_TRANSPARENT = 0x01, 0x08, 0x10


class Refused(Exception):
    """The converter produces no bitmap for this file."""


# ---------------------------------------------------------------- the device palette

def system_palette():
    fixed = [(0, 0, 0), (0xBF, 0, 0), (0, 0xBF, 0), (0xBF, 0xBF, 0), (0, 0, 0xBF), (0xBF, 0, 0xBF),
             (0, 0xBF, 0xBF), (0xC0, 0xC0, 0xC0), (0x80, 0x80, 0x80), (0xFF, 0, 0), (0, 0xFF, 0),
             (0xFF, 0xFF, 0), (0, 0, 0xFF), (0xFF, 0, 0xFF), (0, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF)]
    level = [0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF]
    cube = [(level[r], level[g], level[b]) for b in range(6) for g in range(6) for r in range(6)]
    greys = [(0x11 * k,) * 3 for k in range(16)]
    palette = fixed + cube + greys
    assert len(palette) == 248
    return palette


PALETTE = system_palette()
_nearest_cache = {}


def nearest(r, g, b):
    """Index of the nearest palette colour; the first of equal distances."""
    key = (r, g, b)
    hit = _nearest_cache.get(key)
    if hit is None:
        best, best_d = 0, None
        for i, (pr, pg, pb) in enumerate(PALETTE):
            d = (r - pr) ** 2 + (g - pg) ** 2 + (b - pb) ** 2
            if best_d is None or d < best_d:
                best, best_d = i, d
        hit = _nearest_cache[key] = best
    return hit


def tdiv(a, b):
    """Integer quotient truncated toward zero (b > 0)."""
    return -((-a) // b) if a < 0 else a // b


# ---------------------------------------------------------------- the source frame

class Source:
    """An image as the converter holds it before the remap: per pixel the colour that its
    reader yields, its alpha and its raw value, and the transparency keys in force."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[(0, 0, 0, 0, 0)] * width for _ in range(height)]  # r, g, b, alpha, raw
        self.index_key = None      # raw value that is transparent
        self.alpha_key = False     # alpha below 128 is transparent
        self.colour_key = None     # (r, g, b) that is transparent
        self.grey = False

    def keyed(self):
        return self.index_key is not None or self.alpha_key or self.colour_key is not None

    def flags(self):
        return FLAG_ENCODED | (FLAG_GREY if self.grey else 0) | (FLAG_TRANSPARENT if self.keyed() else 0)

    def transparent(self, r, g, b, a, raw):
        if self.index_key is not None and (raw & 0xFF) == self.index_key:
            return True
        if self.alpha_key:
            return a < 128
        return self.colour_key is not None and (r, g, b) == self.colour_key


def dither(src):
    """Serpentine Floyd-Steinberg into the device palette."""
    w = src.width
    out = []
    cur = [[0] * (w + 2) for _ in range(3)]
    left_to_right = True
    for y in range(src.height):
        nxt = [[0] * (w + 2) for _ in range(3)]
        row = [0] * w
        xs = range(w) if left_to_right else range(w - 1, -1, -1)
        for x in xs:
            r, g, b, a, raw = src.pixels[y][x]
            if src.transparent(r, g, b, a, raw):
                row[x] = TRANSPARENT
                continue
            colour = [r, g, b]
            for c in range(3):
                colour[c] = min(255, max(0, colour[c] + tdiv(cur[c][x + 1], 1024)))
            i = nearest(*colour)
            row[x] = i
            for c in range(3):
                e = (colour[c] - PALETTE[i][c]) * 1024
                if left_to_right:
                    cells = ((cur[c], x + 2, 7), (nxt[c], x, 3), (nxt[c], x + 1, 5), (nxt[c], x + 2, 1))
                else:
                    cells = ((cur[c], x, 7), (nxt[c], x + 2, 3), (nxt[c], x + 1, 5), (nxt[c], x, 1))
                for cellrow, k, weight in cells:
                    if abs(e) > 400:
                        cellrow[k] += tdiv(e * weight, 16)
                    else:
                        cellrow[k] = 0
        out.append(row)
        cur = nxt
        left_to_right = not left_to_right
    return out


# ---------------------------------------------------------------- BMP

def _bits(row, x, depth):
    """Value of pixel x of a packed row, first pixel in the most significant bits."""
    per = 8 // depth
    byte = row[x // per]
    shift = 8 - depth * (x % per + 1)
    return (byte >> shift) & ((1 << depth) - 1)


SHIFTED_LAYOUTS = ((0x7C00, 0x03E0, 0x001F), (0xF800, 0x07E0, 0x001F))


def _channel(value, mask, masks):
    """The bits under a mask as an 8-bit value: more than 8 cut to their top 8; n fewer
    scaled to the full range, v * 255 / (2^n - 1) rounded to the nearest, except under
    the 5-5-5 and 5-6-5 layouts, whose channels are shifted up."""
    if mask == 0:
        return 0
    shift = (mask & -mask).bit_length() - 1
    n = bin(mask).count("1")
    v = (value & mask) >> shift
    if n >= 8:
        return v >> (n - 8)
    if tuple(masks) in SHIFTED_LAYOUTS:
        return v << (8 - n)
    top = (1 << n) - 1
    return (2 * v * 255 + top) // (2 * top)


def run_length_rows(data, at, width, height, bits):
    """The indices of an RLE8 or RLE4 bitmap, rows from the top; what the codes do not
    reach is 0."""
    rows = [[0] * width for _ in range(height)]
    x = y = 0                       # y counts file rows from the bottom

    def put(v):
        nonlocal x
        if x < width:
            rows[height - 1 - y][x] = v
            x += 1

    while y < height and at + 2 <= len(data):
        count, value = data[at], data[at + 1]
        at += 2
        if count:
            for i in range(count):
                put(value if bits == 8 else (value >> 4 if i % 2 == 0 else value & 15))
        elif value == 0:
            x, y = 0, y + 1
        elif value == 1:
            break
        elif value == 2:
            if at + 2 > len(data):
                break
            x, y = min(width, x + data[at]), y + data[at + 1]
            at += 2
        else:
            nbytes = value if bits == 8 else (value + 1) // 2
            chunk = data[at:at + nbytes]
            for i in range(value):
                if bits == 8:
                    if i < len(chunk):
                        put(chunk[i])
                elif i // 2 < len(chunk):
                    put(chunk[i // 2] >> 4 if i % 2 == 0 else chunk[i // 2] & 15)
            if len(chunk) < nbytes:
                break
            at += nbytes + nbytes % 2
    return rows


def bmp_source(data):
    if len(data) < 18 or data[:2] != b"BM":
        raise Refused("not BM")
    off_bits, = struct.unpack_from("<I", data, 10)
    hsize, = struct.unpack_from("<I", data, 14)
    if hsize not in (12, 40, 108, 124) or len(data) < 14 + hsize:
        raise Refused("header size %d" % hsize)
    if hsize == 12:
        width, height, _planes, bits = struct.unpack_from("<HHHH", data, 18)
        compression, clr_used = 0, (1 << bits if bits <= 8 else 0)
    else:
        width, height, _planes, bits, compression = struct.unpack_from("<iiHHI", data, 18)
        clr_used, = struct.unpack_from("<I", data, 46)
    if bits not in (1, 2, 4, 8, 16, 24, 32):
        raise Refused("bit count %d" % bits)
    if compression not in (0, 1, 2, 3, 6):
        raise Refused("compression %d" % compression)
    if (compression == 1 and bits != 8) or (compression == 2 and bits != 4):
        raise Refused("run-length encoding at %d bits" % bits)
    if compression in (1, 2) and height < 0:
        raise Refused("top-down run-length encoding")
    masks = None
    if bits in (16, 32) and compression in (3, 6):
        # The masks: in the header from 108 bytes on, else in the 12 bytes after it when
        # the rows do not start there. All three empty: none.
        if hsize >= 108 or (off_bits >= 14 + 40 + 12 and len(data) >= 66):
            masks = struct.unpack_from("<III", data, 54)
            if masks == (0, 0, 0):
                masks = None
    if masks is not None:
        for m in masks:
            low = m & -m
            if m and ((m + low) & m):
                raise Refused("mask 0x%X is not one run" % m)
        if masks[0] & masks[1] or masks[0] & masks[2] or masks[1] & masks[2]:
            raise Refused("masks share bits")
    elif bits == 16:
        masks = (0xF800, 0x07E0, 0x001F) if compression in (3, 6) else (0x7C00, 0x03E0, 0x001F)
    elif bits == 32:
        masks = (0xFF0000, 0xFF00, 0xFF)
    top_down = height < 0
    height = abs(height)
    if width <= 0 or width > 65535 or height == 0 or height > 65535:
        raise Refused("size %dx%d" % (width, height))

    entries = clr_used if clr_used else (1 << bits if bits <= 8 else 0)
    entries = min(entries, 256)
    entry_bytes = 3 if hsize == 12 else 4
    table = []
    for i in range(256):
        at = 14 + hsize + i * entry_bytes
        if i < entries and at + 3 <= len(data):
            b, g, r = data[at], data[at + 1], data[at + 2]
            table.append((r, g, b))
        else:
            table.append((0, 0, 0))

    src = Source(width, height)
    if compression in (1, 2):
        for y, row in enumerate(run_length_rows(data, off_bits, width, height, bits)):
            for x, v in enumerate(row):
                r, g, b = table[v]
                src.pixels[y][x] = (r, g, b, 0, v)
        return src
    if bits == 32:
        row_bytes, pad = 4 * width, 0
    else:
        packed = {1: (width + 7) // 8, 2: (width + 3) // 4, 4: (width + 1) // 2, 8: width,
                  16: 2 * width, 24: 3 * width}[bits]
        row_bytes, pad = packed, (4 - packed % 4) % 4
    for i in range(height):
        at = off_bits + i * (row_bytes + pad)
        row = data[at:at + row_bytes]
        row = row + bytes(row_bytes - len(row))     # rows the file lacks read as zero
        y = i if top_down else height - 1 - i
        for x in range(width):
            if bits <= 8:
                v = _bits(row, x, bits) if bits < 8 else row[x]
                r, g, b = table[v]
            elif bits == 24:
                b, g, r = row[3 * x], row[3 * x + 1], row[3 * x + 2]
            else:
                n = bits // 8
                v = int.from_bytes(row[n * x:n * x + n], "little")
                r, g, b = (_channel(v, m, masks) for m in masks)
            src.pixels[y][x] = (r, g, b, 0, v if bits <= 8 else 0)
    return src


def bmp_pillow_check(path, src):
    """Differences between the model's colours and Pillow's, for the depths where the two
    must agree (palette, 24 and 32 bits without masks of their own)."""
    data = open(path, "rb").read()
    hsize, = struct.unpack_from("<I", data, 14)
    bits = struct.unpack_from("<H", data, 24 if hsize == 12 else 28)[0]
    if bits == 16 or bits == 2:
        return None          # Pillow scales 16-bit channels; it has no 2-bit reader
    try:
        img = Image.open(path)
        img.load()
    except Exception as e:   # noqa: BLE001 - Pillow's refusal is only informative
        return "Pillow cannot read it: %s" % e
    rgb = img.convert("RGB").load()
    bad = [(x, y) for y in range(src.height) for x in range(src.width)
           if rgb[x, y] != src.pixels[y][x][:3]]
    return "%d pixels differ from Pillow, first %s" % (len(bad), bad[0]) if bad else None


# ---------------------------------------------------------------- PNG

def _png_header(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Refused("no PNG signature")
    width, height, depth, ctype, _c, _f, interlace = struct.unpack_from(">IIBBBBB", data, 16)
    chunks, at = [], 8
    while at + 8 <= len(data):
        n, kind = struct.unpack_from(">I4s", data, at)
        chunks.append((kind, data[at + 8:at + 8 + n]))
        at += 12 + n
    return width, height, depth, ctype, interlace, chunks


def png_source(path):
    data = open(path, "rb").read()
    width, height, depth, ctype, _il, chunks = _png_header(data)
    if width > 65535 or height > 65535:
        raise Refused("size %dx%d" % (width, height))
    try:
        img = Image.open(path)
        img.load()
    except Exception as e:   # noqa: BLE001
        raise Refused("Pillow: %s" % e)
    src = Source(width, height)
    px = img.load()
    trns = dict(chunks).get(b"tRNS")
    ramp = {1: 0xFF, 2: 0x55, 4: 0x11, 8: 1, 16: 1}[depth] if ctype in (0, 4) else 1

    if ctype == 3:
        plte = dict(chunks)[b"PLTE"]
        table = [tuple(plte[3 * i:3 * i + 3]) if 3 * i + 3 <= len(plte) else (0, 0, 0) for i in range(256)]
        # Every entry whose tRNS alpha is below 128 is transparent, like a pixel of an
        # image with an alpha channel (one fully transparent entry works as the key).
        alphas = [trns[i] if trns is not None and i < len(trns) else 255 for i in range(256)]
        src.alpha_key = any(a < 128 for a in alphas)
        for y in range(height):
            for x in range(width):
                v = px[x, y]
                src.pixels[y][x] = table[v] + (alphas[v], v)
    elif ctype == 0:
        src.grey = True
        if trns is not None:
            key = struct.unpack(">H", trns[:2])[0]
            k = (key >> 8) if depth == 16 else ((key & 0xFF) if depth == 8 else key * ramp)
            src.colour_key = (k, k, k)
        for y in range(height):
            for x in range(width):
                v = px[x, y]
                if img.mode == "1":
                    v = 255 if v else 0
                elif img.mode in ("I", "I;16", "I;16B"):
                    v = v >> 8
                elif depth == 16:
                    raise Refused("unexpected Pillow mode %s" % img.mode)
                # Pillow scales sub-byte greys to 0..255 already: the ramp's entries.
                src.pixels[y][x] = (v, v, v, 0, v)
    elif ctype == 2:
        if trns is not None:
            key = struct.unpack(">HHH", trns[:6])
            src.colour_key = tuple((k >> 8) if depth == 16 else (k & 0xFF) for k in key)
        for y in range(height):
            for x in range(width):
                r, g, b = px[x, y][:3]
                src.pixels[y][x] = (r, g, b, 0, 0)
    elif ctype == 4:
        src.grey = True
        src.alpha_key = True
        for y in range(height):
            for x in range(width):
                p = px[x, y]     # Pillow opens 16-bit grey and alpha as RGBA
                v, a = p[0], p[-1]
                src.pixels[y][x] = (v, v, v, a, v)
    elif ctype == 6:
        src.alpha_key = True
        for y in range(height):
            for x in range(width):
                r, g, b, a = px[x, y]
                src.pixels[y][x] = (r, g, b, a, 0)
    return src


# ---------------------------------------------------------------- GIF

def _gif_table(data, at, flags):
    """The colour table that follows at `at` when flags has its bit 0x80, and where the
    next block starts."""
    if not flags & 0x80:
        return None, at
    count = 2 << (flags & 7)
    table = [tuple(data[at + 3 * i:at + 3 * i + 3]) for i in range(count)]
    return table, at + 3 * count


def _gif_skip_blocks(data, at):
    while data[at]:
        at += 1 + data[at]
    return at + 1


def gif_source(path):
    """The logical screen with the first image at its place: the blocks are walked here,
    the image's indices come from Pillow. Around the image, and at the transparent index
    of a graphic control extension before it, the screen is transparent."""
    data = open(path, "rb").read()
    if data[:6] not in (b"GIF87a", b"GIF89a"):
        raise Refused("signature %r" % data[:6])
    width, height, flags = struct.unpack("<HHB", data[6:11])
    global_table, at = _gif_table(data, 13, flags)
    transparent = None
    while data[at] != 0x2C:
        if data[at] == 0x3B:
            raise Refused("no image")
        if data[at] != 0x21:
            raise Refused("block 0x%02X" % data[at])
        if data[at + 1] == 0xF9 and data[at + 2] >= 4:
            transparent = data[at + 6] if data[at + 3] & 1 else None
        at = _gif_skip_blocks(data, at + 2)
    left, top, iw, ih, iflags = struct.unpack("<HHHHB", data[at + 1:at + 10])
    local_table, _ = _gif_table(data, at + 10, iflags)
    table = local_table or global_table or []
    table = table + [(0, 0, 0)] * (256 - len(table))
    img = Image.open(path)
    img.seek(0)
    img.load()
    # Pillow widens its canvas to hold an image that reaches past the logical screen; the
    # screen stays its top left part, and the bitmap is the screen alone (the image clipped).
    if img.mode != "P" or img.size[0] < width or img.size[1] < height:
        raise Refused("Pillow gives %s %s" % (img.mode, img.size))
    px = img.load()
    src = Source(width, height)
    covers = left == 0 and top == 0 and iw >= width and ih >= height
    src.alpha_key = transparent is not None or not covers
    for y in range(height):
        for x in range(width):
            inside = left <= x < left + iw and top <= y < top + ih
            if not inside:
                src.pixels[y][x] = (0, 0, 0, 0, 0)
                continue
            v = px[x, y]
            src.pixels[y][x] = table[v] + (0 if v == transparent else 255, v)
    return src


# ---------------------------------------------------------------- WebP

def _le24(data, at):
    return data[at] | data[at + 1] << 8 | data[at + 2] << 16


def _riff_chunks(data, start, end):
    """(four-character code, payload) of each chunk in data[start:end], as far as the
    chunks are whole."""
    chunks = []
    while start + 8 <= end:
        size, = struct.unpack_from("<I", data, start + 4)
        if start + 8 + size > end:
            chunks.append((data[start:start + 4], None))   # cut short
            break
        chunks.append((data[start:start + 4], data[start + 8:start + 8 + size]))
        start += 8 + size + (size & 1)
    return chunks


def _chunk(code, payload):
    return code + struct.pack("<I", len(payload)) + payload + (b"\0" if len(payload) & 1 else b"")


def _dwebp_rgba(still):
    """The pixels of a still WebP file as dwebp decodes them: (width, height, RGBA bytes)."""
    folder = tempfile.mkdtemp(prefix="webp_model")
    src, pam = os.path.join(folder, "frame.webp"), os.path.join(folder, "frame.pam")
    open(src, "wb").write(still)
    run = subprocess.run(["dwebp", "-quiet", src, "-pam", "-o", pam], capture_output=True)
    if run.returncode != 0:
        raise Refused("dwebp cannot decode the first frame")
    out = open(pam, "rb").read()
    head, body = out.split(b"ENDHDR\n", 1)
    fields = dict(line.split(b" ", 1) for line in head.split(b"\n")[1:] if b" " in line)
    return int(fields[b"WIDTH"]), int(fields[b"HEIGHT"]), body


def webp_source(path):
    """The canvas with the first frame at its place, transparent around it: the chunks are
    walked here, the frame's pixels come from dwebp. The frame keeps alpha when its data
    has an alpha channel (an ALPH chunk, or the VP8L header's bit) or when it does not
    cover the canvas; an opaque frame that covers it is plain RGB."""
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WEBP":
        raise Refused("no RIFF WEBP signature")
    riff_end = min(len(data), 8 + struct.unpack_from("<I", data, 4)[0])
    chunks = _riff_chunks(data, 12, riff_end)
    if not chunks or chunks[0][1] is None:
        raise Refused("no whole first chunk")
    left = top = 0
    code, payload = chunks[0]
    if code == b"VP8X":
        flags = payload[0]
        width, height = 1 + _le24(payload, 4), 1 + _le24(payload, 7)
        if flags & 0x02:        # an animation: the first ANMF chunk's frame
            anmf = [p for c, p in chunks if c == b"ANMF"]
            if not anmf or anmf[0] is None:
                raise Refused("no whole first frame")
            left, top = 2 * _le24(anmf[0], 0), 2 * _le24(anmf[0], 3)
            frame = _riff_chunks(anmf[0], 16, len(anmf[0]))
        else:                   # a still image: its ALPH only with the alpha flag
            frame = [(c, p) for c, p in chunks if c in (b"VP8 ", b"VP8L") or (c == b"ALPH" and flags & 0x10)]
    else:
        frame = [chunks[0]]
    image = [(c, p) for c, p in frame if c in (b"VP8 ", b"VP8L")]
    if not image or image[0][1] is None:
        raise Refused("the first frame has no whole image chunk")
    alph = [(c, p) for c, p in frame if c == b"ALPH"]
    code, payload = image[0]
    if code == b"VP8L":
        has_alpha = bool(struct.unpack_from("<I", payload, 1)[0] >> 28 & 1)
        still = _chunk(b"VP8L", payload)
    else:
        has_alpha = bool(alph)
        still = _chunk(b"VP8 ", payload)
        if has_alpha:
            fw, fh = struct.unpack_from("<HH", payload, 6)
            vp8x = bytes([0x10, 0, 0, 0]) + struct.pack("<I", (fw & 0x3FFF) - 1)[:3] + \
                struct.pack("<I", (fh & 0x3FFF) - 1)[:3]
            still = _chunk(b"VP8X", vp8x) + _chunk(b"ALPH", alph[0][1]) + still
    fw, fh, rgba = _dwebp_rgba(b"RIFF" + struct.pack("<I", 4 + len(still)) + b"WEBP" + still)
    if code != b"VP8X" and chunks[0][0] != b"VP8X":
        width, height = fw, fh
    if width > 65535 or height > 65535 or width * height > 1 << 28:
        raise Refused("size %dx%d" % (width, height))
    if left + fw > width or top + fh > height:
        raise Refused("the first frame reaches past the canvas")
    src = Source(width, height)
    src.alpha_key = has_alpha or (left, top, fw, fh) != (0, 0, width, height)
    for y in range(fh):
        for x in range(fw):
            at = 4 * (y * fw + x)
            r, g, b, a = rgba[at:at + 4]
            src.pixels[top + y][left + x] = (r, g, b, a, 0)
    return src


def webp_pillow_check(path, src):
    """Differences between the model's canvas and Pillow's first frame (Pillow composes it
    with libwebp's animation decoder on a cleared canvas): the colours and alpha of the
    pixels, both transparent counting as equal, or the colours alone where either side
    is opaque RGB (Pillow drops the alpha of a file that does not declare it, even around
    a smaller first frame)."""
    img = Image.open(path)
    img.seek(0)
    rgba = img.convert("RGBA").load()
    with_alpha = src.alpha_key and img.mode == "RGBA"
    bad = 0
    for y in range(src.height):
        for x in range(src.width):
            r, g, b, a, _ = src.pixels[y][x]
            theirs = rgba[x, y]
            if with_alpha:
                bad += not (a < 128 and theirs[3] < 128) and theirs != (r, g, b, a)
            else:
                bad += theirs[:3] != (r, g, b)
    return "%d pixels differ from Pillow's" % bad if bad else None


# ---------------------------------------------------------------- JPEG

_planes_tool = None


def _jpeg_planes_tool():
    global _planes_tool
    if _planes_tool is None:
        folder = tempfile.mkdtemp(prefix="jpeg_planes")
        _planes_tool = os.path.join(folder, "jpeg_planes")
        subprocess.run(["cc", "-O1", "-o", _planes_tool, os.path.join(HERE, "jpeg_planes.c"), "-ljpeg"],
                       check=True)
    return _planes_tool


def jpeg_markers(data):
    """Frame type, component identifiers and the JFIF and Adobe markers, read up to SOS."""
    if data[:2] != b"\xff\xd8":
        raise Refused("no SOI")
    at, info = 2, {"jfif": False, "adobe": None, "sof": None, "ids": []}
    while at + 4 <= len(data):
        if data[at] != 0xFF:
            at += 1
            continue
        marker = data[at + 1]
        if marker == 0xFF:
            at += 1
            continue
        if marker in (0xD8, 0x01) or 0xD0 <= marker <= 0xD7:
            at += 2
            continue
        n, = struct.unpack_from(">H", data, at + 2)
        body = data[at + 4:at + 2 + n]
        if marker == 0xE0 and body[:5] == b"JFIF\0":
            info["jfif"] = True
        elif marker == 0xEE and body[:5] == b"Adobe" and len(body) >= 12:
            info["adobe"] = body[11]
        elif 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            info["sof"] = marker
            count = body[5]
            info["ids"] = [body[6 + 3 * i] for i in range(count)]
        elif marker == 0xDA:
            break
        at += 2 + n
    return info


def jpeg_colour_space(info):
    n = len(info["ids"])
    if n == 1:
        return "grey"
    if n == 3:
        if info["jfif"]:
            return "ycc"
        if info["adobe"] is not None:
            return "ycc" if info["adobe"] != 0 else "rgb"
        return "rgb" if info["ids"] == [82, 71, 66] else "ycc"
    if n == 4:
        return "cmyk" if not info["adobe"] else "ycck"
    return "unknown"


def ycc_to_rgb(y, cb, cr):
    d, e = cr - 128, cb - 128

    def clamp(v):
        return min(255, max(0, v))
    return (clamp(y + d + tdiv(4 * d, 10)),
            clamp(y - tdiv(344 * e, 1000) - tdiv(714 * d, 1000) - 1),
            clamp(y + e + tdiv(77 * e, 100)))


def jpeg_indices(path):
    data = open(path, "rb").read()
    info = jpeg_markers(data)
    space = jpeg_colour_space(info)
    if space not in ("grey", "rgb", "ycc"):
        raise Refused("colour space %s" % space)
    run = subprocess.run([_jpeg_planes_tool(), path], capture_output=True)
    if run.returncode != 0:
        raise Refused("the JPEG library cannot decode it")
    out = run.stdout
    line_end = out.index(b"\n")
    width, height, count, _space = map(int, out[:line_end].split())
    at = line_end + 1
    planes = []
    for _ in range(count):
        line_end = out.index(b"\n", at)
        h, v, pw, ph = map(int, out[at:line_end].split())
        at = line_end + 1
        planes.append((h, v, pw, out[at:at + pw * ph]))
        at += pw * ph
    max_h = max(p[0] for p in planes)
    max_v = max(p[1] for p in planes)
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            s = []
            for h, v, pw, plane in planes:
                s.append(plane[(y // (max_v // v)) * pw + x // (max_h // h)])
            if space == "grey":
                rgb = (s[0],) * 3
            elif space == "rgb":
                rgb = tuple(s)
            else:
                rgb = ycc_to_rgb(*s)
            row.append(nearest(*rgb))
        rows.append(row)
    return info, space, width, height, rows, planes


def jpeg_pillow_check(path, space, width, height, planes):
    """For images without subsampling, whose samples no upsampler touches, the planes
    must equal Pillow's decoding in the image's own colour space."""
    if space not in ("grey", "ycc") or any(p[:2] != planes[0][:2] for p in planes):
        return None
    img = Image.open(path)
    if space == "ycc":
        img.draft("YCbCr", img.size)
    img.load()
    px = img.load()
    bad = 0
    for y in range(height):
        for x in range(width):
            mine = tuple(p[3][y * p[2] + x] for p in planes)
            theirs = px[x, y] if isinstance(px[x, y], tuple) else (px[x, y],)
            bad += mine != theirs
    return "%d samples differ from Pillow's" % bad if bad else None


# ---------------------------------------------------------------- the whole model

def kind_of(data):
    if data[:2] == b"BM":
        return "bmp"
    if data[:8] == b"\x89PNG\r\n\x1a\n":
        return "png"
    if data[:2] == b"\xff\xd8":
        return "jpeg"
    if data[:3] == b"GIF":
        return "gif"
    if data[:4] == b"RIFF" and data[8:12] == b"WEBP":
        return "webp"
    return None


def model(path):
    """(width, height, flags, rows of indices, notes) or raises Refused."""
    data = open(path, "rb").read()
    kind = kind_of(data)
    notes = []
    # The dithered kinds: how the source frame is made, and what checks it against Pillow.
    dithered = {
        "bmp": (lambda: bmp_source(data), bmp_pillow_check),
        "png": (lambda: png_source(path), None),
        "gif": (lambda: gif_source(path), None),
        "webp": (lambda: webp_source(path), webp_pillow_check),
    }
    if kind in dithered:
        make, pillow_check = dithered[kind]
        src = make()
        check = pillow_check(path, src) if pillow_check else None
        if check:
            notes.append(check)
        return src.width, src.height, src.flags(), dither(src), notes
    if kind == "jpeg":
        info, space, width, height, rows, planes = jpeg_indices(path)
        notes.append("SOF%X %s" % (info["sof"] - 0xC0, space))
        check = jpeg_pillow_check(path, space, width, height, planes)
        if check:
            notes.append(check)
        return width, height, FLAG_ENCODED, rows, notes
    raise Refused("unknown format")


def write_indices(path, width, height, flags, rows):
    """The expectation file: a 5-byte head (flags, width and height little-endian), then
    one byte per pixel, rows from the top."""
    with open(path, "wb") as f:
        f.write(struct.pack("<BHH", flags, width, height))
        for row in rows:
            f.write(bytes(row))


if __name__ == "__main__":
    for name in sys.argv[1:]:
        try:
            w, h, flags, rows, notes = model(name)
            print("%s: %dx%d flags 0x%02X %s" % (name, w, h, flags, "; ".join(notes)))
        except Refused as e:
            print("%s: refused (%s)" % (name, e))
