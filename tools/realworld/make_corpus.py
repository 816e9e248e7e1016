"""Builds a corpus of small BMP, PNG, JPEG, GIF and WebP files written by the usual tools.

usage: make_corpus.py FOLDER [NAME...]     builds the files (all, or those named)
       make_corpus.py --table NAME...       prints their README table rows

Tools used (Debian packages): imagemagick (convert-im6.q16, or $ZAD_IM), graphicsmagick
(gm), netpbm (ppmtobmp, pnmtopng, pnmquant, pamdepth, pnmcut, ppmtogif, pamtogif),
libjpeg-turbo-progs (cjpeg, jpegtran, wrjpgcom), optipng, pngcrush, gifsicle, pngquant,
advancecomp (advpng), jpegoptim, libvips-tools (vips), ffmpeg, webp (cwebp, img2webp,
gif2webp, webpmux), and Pillow in the Python that runs this script. A few files
that no tool here writes (top-down BMP rows, a short colour table, 2-bit and 5-5-5 BMP,
PNG chunk layouts) are made by the small writers below and say so.

Every entry prints "name: how it was made"; that line is what the README of the committed
test files quotes.
"""
import os
import shutil
import struct
import subprocess
import sys
import zlib

from PIL import Image

import sources

IM = os.environ.get("ZAD_IM") or shutil.which("convert-im6.q16") or "convert"
ICC = "srgb.icc"  # written into the source folder from Pillow's built-in sRGB profile

# name, command; {s} is the source folder, {o} the output file. A callable instead of a
# command makes the file itself (folder, output).

def _im(args):
    return "%s %s" % (IM, args)


def _ff(args):
    """ffmpeg, whose own encoders write all four formats, from one source image."""
    return "ffmpeg -loglevel error -y -i {s}/%s {o}" % args


# ---------------------------------------------------------------- hand-made BMP files

def _bmp(width, height, bits, rows, table=None, compression=0, clr_used=None, top_down=False,
         header=40, entry_bytes=4):
    """A BMP file from rows of packed pixel bytes (top row first)."""
    table = table or []
    stride = (len(rows[0]) + 3) // 4 * 4
    body = b"".join(r + bytes(stride - len(r)) for r in (rows if top_down else rows[::-1]))
    tbl = b"".join(bytes((b, g, r) + ((0,) if entry_bytes == 4 else ())) for r, g, b in table)
    off = 14 + header + len(tbl)
    if header == 12:
        info = struct.pack("<IHHHH", 12, width, height, 1, bits)
    else:
        info = struct.pack("<IiiHHIIiiII", header, width, -height if top_down else height, 1, bits,
                           compression, len(body), 2835, 2835,
                           len(table) if clr_used is None else clr_used, 0)
        info += bytes(header - 40)
    head = struct.pack("<2sIHHI", b"BM", off + len(body), 0, 0, off)
    return head + info + tbl + body


def _image_rows(img):
    return [[img.getpixel((x, y)) for x in range(img.size[0])] for y in range(img.size[1])]


def _indexed(img, colours):
    """img (RGB) as indices into its first `colours` colours, and that table."""
    table = []
    out = []
    for row in _image_rows(img):
        line = []
        for p in row:
            if p not in table and len(table) < colours:
                table.append(p)
            line.append(table.index(p) if p in table else 0)
        out.append(line)
    return out, table


def _pack(values, bits):
    per = 8 // bits
    out = bytearray()
    for i in range(0, len(values), per):
        byte = 0
        for j, v in enumerate(values[i:i + per]):
            byte |= v << (8 - bits * (j + 1))
        out.append(byte)
    return bytes(out)


def bmp_top_down_24(folder, out):
    """colour17 as a 24-bit BMP, 40-byte header, negative height (rows stored top first)."""
    img = Image.open(os.path.join(folder, "colour17.png"))
    rows = [bytes(c for p in row for c in (p[2], p[1], p[0])) for row in _image_rows(img)]
    open(out, "wb").write(_bmp(17, 13, 24, rows, top_down=True))


def bmp_top_down_8(folder, out):
    """twelve17 as an 8-bit BMP with a 12-entry table, negative height."""
    idx, table = _indexed(Image.open(os.path.join(folder, "twelve17.png")), 256)
    open(out, "wb").write(_bmp(17, 13, 8, [bytes(r) for r in idx], table, top_down=True))


def bmp_short_table_8(folder, out):
    """An 8-bit BMP with biClrUsed 12; its first column uses indices beyond the table."""
    idx, table = _indexed(Image.open(os.path.join(folder, "twelve17.png")), 12)
    for y, row in enumerate(idx):
        row[0] = 12 + y  # beyond the table: black
    open(out, "wb").write(_bmp(17, 13, 8, [bytes(r) for r in idx], table))


def bmp_short_table_4(folder, out):
    """A 4-bit BMP with biClrUsed 3 (a three-entry table)."""
    idx, table = _indexed(Image.open(os.path.join(folder, "four17.png")), 3)
    open(out, "wb").write(_bmp(17, 13, 4, [_pack(r, 4) for r in idx], table))


def bmp_two_bit(folder, out):
    """A 2-bit BMP (four-entry table, four pixels a byte)."""
    idx, table = _indexed(Image.open(os.path.join(folder, "four17.png")), 4)
    open(out, "wb").write(_bmp(17, 13, 2, [_pack(r, 2) for r in idx], table))


def bmp_555_plain(folder, out):
    """A 16-bit BMP, 40-byte header, compression 0 (5-5-5 pixels, no masks)."""
    img = Image.open(os.path.join(folder, "colour17.png"))
    rows = [b"".join(struct.pack("<H", (r >> 3) << 10 | (g >> 3) << 5 | b >> 3) for r, g, b in row)
            for row in _image_rows(img)]
    open(out, "wb").write(_bmp(17, 13, 16, rows))


def bmp_os2_555(folder, out):
    """A 16-bit BMP with the 12-byte OS/2 header (5-5-5 pixels)."""
    img = Image.open(os.path.join(folder, "colour17.png"))
    rows = [b"".join(struct.pack("<H", (r >> 3) << 10 | (g >> 3) << 5 | b >> 3) for r, g, b in row)
            for row in _image_rows(img)]
    open(out, "wb").write(_bmp(17, 13, 16, rows, header=12))


# ---------------------------------------------------------------- PNG chunk surgery

def _chunks(data):
    at, out = 8, []
    while at < len(data):
        n, kind = struct.unpack_from(">I4s", data, at)
        out.append((kind, data[at + 8:at + 8 + n]))
        at += 12 + n
    return out


def _png(chunks):
    out = b"\x89PNG\r\n\x1a\n"
    for kind, body in chunks:
        out += struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    return out


def png_short_palette(folder, out):
    """A palette image whose PLTE lacks the entries that its last indices use."""
    src = os.path.join(folder, "tmp_short.png")
    subprocess.run(_im("%s -define png:color-type=3 %s" % (os.path.join(folder, "twelve17.png"), src)),
                   shell=True, check=True)
    chunks = [(k, b[:3 * 9] if k == b"PLTE" else b) for k, b in _chunks(open(src, "rb").read())]
    os.remove(src)
    open(out, "wb").write(_png(chunks))


def png_empty_idat(folder, out):
    """The image data split into three IDAT chunks with an empty one between them."""
    chunks = _chunks(open(os.path.join(folder, "colour17.png"), "rb").read())
    data = b"".join(b for k, b in chunks if k == b"IDAT")
    rest = [c for c in chunks if c[0] != b"IDAT"]
    half = len(data) // 2
    split = [(b"IDAT", data[:half]), (b"IDAT", b""), (b"IDAT", data[half:])]
    open(out, "wb").write(_png(rest[:1] + split + rest[1:]))


def pillow_save(src, convert=None, fmt=None, how="", **save):
    def make(folder, out):
        img = Image.open(os.path.join(folder, src))
        if convert:
            img = convert(img)
        img.save(out, fmt, **save)
    shown = ", ".join("%s=%s" % (k, "..." if k in ("exif", "icc_profile") else v) for k, v in save.items())
    make.__doc__ = "Pillow: Image.open(%s)%s.save(OUT, %s%s)" % (src, how, fmt, ", " + shown if shown else "")
    return make


def srgb_profile():
    from PIL import ImageCms
    return ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes()


def _exif():
    exif = Image.Exif()
    exif[0x0110] = "test camera"   # model
    exif[0x0112] = 1               # orientation: as stored
    return exif.tobytes()


def pillow_apng(folder, out):
    """An animated PNG of two frames (acTL, fcTL, fdAT); the default image is the first."""
    first = Image.open(os.path.join(folder, "colour17.png"))
    second = first.transpose(Image.FLIP_LEFT_RIGHT)
    first.save(out, "PNG", save_all=True, append_images=[second], duration=100)


def pillow_gif_animation(folder, out):
    """An animated GIF of two frames with their own colours (the second with a local table)."""
    first = Image.open(os.path.join(folder, "twelve17.png")).quantize(12)
    second = Image.open(os.path.join(folder, "colour17.png")).quantize(64)
    first.save(out, "GIF", save_all=True, append_images=[second], duration=100, loop=0)


def gif_clipped(folder, out):
    """gifsicle -S 30x20 -p 7,4 with the screen then cut to 20 x 12: the image crosses its edges."""
    run = subprocess.run("%s | gifsicle -S 30x20 -p 7,4" % _im(os.path.join(folder, "twelve17.png") + " gif:-"),
                         shell=True, check=True, capture_output=True)
    data = bytearray(run.stdout)
    struct.pack_into("<HH", data, 6, 20, 12)
    open(out, "wb").write(bytes(data))


def pillow_webp_animation(folder, out):
    """Pillow: an animated WebP of two lossless frames (four17, then alpha17), the first whole."""
    first = Image.open(os.path.join(folder, "four17.png"))
    second = Image.open(os.path.join(folder, "alpha17.png"))
    first.save(out, "WEBP", save_all=True, append_images=[second], duration=100, lossless=True)


def jpeg_trailing(folder, out):
    """A baseline file with bytes after its EOI marker, as some cameras and editors leave."""
    subprocess.run("cjpeg %s > %s" % (os.path.join(folder, "colour17.ppm"), out), shell=True, check=True)
    with open(out, "ab") as f:
        f.write(b"\x00" * 7 + b"trailing bytes after the image\xff\xd8\xff")


# ---------------------------------------------------------------- the corpus

CORPUS = [
    # BMP
    ("bmp_im_v3_24.bmp", _im("{s}/colour17.png BMP3:{o}")),
    ("bmp_im_v5_24.bmp", _im("{s}/colour17.png BMP:{o}")),
    ("bmp_im_v5_32alpha.bmp", _im("{s}/alpha17.png BMP:{o}")),
    ("bmp_im_v3_32.bmp", _im("{s}/alpha17.png -define bmp3:alpha=true BMP3:{o}")),
    ("bmp_im_v5_565.bmp", _im("{s}/colour17.png -define bmp:subtype=RGB565 BMP:{o}")),
    ("bmp_im_v5_555.bmp", _im("{s}/colour17.png -define bmp:subtype=RGB555 BMP:{o}")),
    ("bmp_im_v5_4444.bmp", _im("{s}/alpha17.png -define bmp:subtype=ARGB4444 BMP:{o}")),
    ("bmp_im_v3_16.bmp", _im("{s}/colour17.png -define bmp:subtype=RGB565 BMP3:{o}")),
    ("bmp_im_v3_8.bmp", _im("{s}/colour64.png -colors 200 -compress none BMP3:{o}")),
    ("bmp_im_v3_8grey.bmp", _im("{s}/grey17.png -type Grayscale -compress none BMP3:{o}")),
    ("bmp_im_v3_4.bmp", _im("{s}/twelve17.png -type Palette -compress none BMP3:{o}")),
    ("bmp_im_v3_1.bmp", _im("{s}/two64.png -type Bilevel BMP3:{o}")),
    ("bmp_im_v5_8rle.bmp", _im("{s}/colour17.png -colors 100 -type Palette BMP:{o}")),
    ("bmp_im_v3_4rle.bmp", _im("{s}/twelve17.png -type Palette -compress RLE BMP3:{o}")),
    ("bmp_im_os2_24.bmp", _im("{s}/colour17.png BMP2:{o}")),
    ("bmp_im_os2_8.bmp", _im("{s}/colour64.png -colors 200 -type Palette BMP2:{o}")),
    ("bmp_im_os2_4.bmp", _im("{s}/twelve17.png -type Palette BMP2:{o}")),
    ("bmp_im_os2_1.bmp", _im("{s}/two64.png -type Bilevel BMP2:{o}")),
    ("bmp_im_v5_8.bmp", _im("{s}/colour64.png -colors 200 -type Palette -compress none BMP:{o}")),
    ("bmp_im_v5_icc.bmp", _im("{s}/colour17.png -profile {s}/%s BMP:{o}" % ICC)),
    ("bmp_im_1x9.bmp", _im("{s}/line1x9.png BMP3:{o}")),
    ("bmp_gm_v4_32alpha.bmp", "gm convert {s}/alpha17.png {o}"),
    ("bmp_gm_24.bmp", "gm convert {s}/colour64.png {o}"),
    ("bmp_gm_8.bmp", "gm convert {s}/colour64.png -colors 200 -compress none {o}"),
    ("bmp_gm_8rle.bmp", "gm convert {s}/colour64.png -colors 200 {o}"),
    ("bmp_pbm_24.bmp", "ppmtobmp -windows -bpp 24 {s}/colour64.ppm > {o}"),
    ("bmp_pbm_8.bmp", "pnmquant 200 {s}/colour64.ppm | ppmtobmp -windows > {o}"),
    ("bmp_pbm_8grey.bmp", "ppmtobmp -windows {s}/grey17.pgm > {o}"),
    ("bmp_pbm_4.bmp", "ppmtobmp -windows {s}/twelve17.ppm > {o}"),
    ("bmp_pbm_1.bmp", "ppmtobmp -windows {s}/two64.ppm > {o}"),
    ("bmp_pbm_os2_8.bmp", "pnmquant 100 {s}/colour64.ppm | ppmtobmp -os2 > {o}"),
    ("bmp_pbm_os2_4.bmp", "ppmtobmp -os2 {s}/twelve17.ppm > {o}"),
    ("bmp_pbm_os2_24.bmp", "ppmtobmp -os2 -bpp 24 {s}/colour17.ppm > {o}"),
    ("bmp_pil_24.bmp", pillow_save("colour17.png", fmt="BMP")),
    ("bmp_pil_32.bmp", pillow_save("alpha17.png", fmt="BMP")),
    ("bmp_pil_8grey.bmp", pillow_save("grey17.png", fmt="BMP")),
    ("bmp_pil_8.bmp", pillow_save("colour64.png", convert=lambda i: i.quantize(200), fmt="BMP", how=".quantize(200)")),
    ("bmp_pil_1.bmp", pillow_save("two64.png", convert=lambda i: i.convert("1", dither=Image.NONE),
                                  fmt="BMP", how='.convert("1", dither=NONE)')),
    ("bmp_pil_9x1.bmp", pillow_save("line9x1.png", fmt="BMP")),
    ("bmp_hand_topdown_24.bmp", bmp_top_down_24),
    ("bmp_hand_topdown_8.bmp", bmp_top_down_8),
    ("bmp_hand_short_table_8.bmp", bmp_short_table_8),
    ("bmp_hand_short_table_4.bmp", bmp_short_table_4),
    ("bmp_hand_2bit.bmp", bmp_two_bit),
    ("bmp_hand_555.bmp", bmp_555_plain),
    ("bmp_hand_os2_555.bmp", bmp_os2_555),
    ("bmp_im_v5_1555.bmp", _im("{s}/alpha17.png -define bmp:subtype=ARGB1555 BMP:{o}")),
    ("bmp_im_v3_555.bmp", _im("{s}/colour17.png -define bmp:subtype=RGB555 BMP3:{o}")),
    ("bmp_im_v3_8rle.bmp", _im("{s}/colour64.png -colors 200 -type Palette -compress RLE BMP3:{o}")),
    ("bmp_im_v5_4rle.bmp", _im("{s}/twelve17.png -type Palette -compress RLE BMP:{o}")),
    ("bmp_im_v5_8grey.bmp", _im("{s}/grey17.png -type Grayscale BMP:{o}")),
    ("bmp_im_v4_24.bmp", _im("{s}/colour17.png -define bmp:format=bmp4 BMP:{o}")),
    ("bmp_im_v3_1x1.bmp", _im("{s}/colour17.png -crop 1x1+3+3 +repage BMP3:{o}")),
    ("bmp_gm_bmp3_24.bmp", "gm convert {s}/colour17.png BMP3:{o}"),
    ("bmp_gm_bmp2_8.bmp", "gm convert {s}/colour64.png -colors 100 BMP2:{o}"),
    ("bmp_gm_4.bmp", "gm convert {s}/twelve17.png -type Palette {o}"),
    ("bmp_gm_grey.bmp", "gm convert {s}/grey17.png {o}"),
    ("bmp_pbm_os2_1.bmp", "ppmtobmp -os2 {s}/two64.ppm > {o}"),
    ("bmp_pbm_24_9x1.bmp", "ppmtobmp -windows -bpp 24 {s}/line9x1.ppm > {o}"),
    ("bmp_pil_rgba.bmp", pillow_save("alpha17.png", fmt="BMP")),
    ("bmp_pil_4col.bmp", pillow_save("twelve17.png", convert=lambda i: i.quantize(12), fmt="BMP", how=".quantize(12)")),
    ("bmp_ff_24.bmp", _ff("colour17.png -pix_fmt bgr24")),
    ("bmp_ff_565.bmp", _ff("colour17.png -pix_fmt rgb565le")),
    ("bmp_ff_555.bmp", _ff("colour17.png -pix_fmt rgb555le")),
    ("bmp_ff_444.bmp", _ff("colour17.png -pix_fmt rgb444le")),
    ("bmp_ff_32.bmp", _ff("alpha17.png -pix_fmt bgra")),
    ("bmp_ff_pal8.bmp", _ff("twelve17.png -pix_fmt pal8")),
    ("bmp_ff_grey.bmp", _ff("grey17.png -pix_fmt gray")),
    ("bmp_ff_1.bmp", _ff("two64.png -pix_fmt monob")),
    # PNG
    ("png_im_grey1.png", _im("{s}/two64.png -type Bilevel {o}")),
    ("png_im_grey2.png", _im("{s}/grey17.png -depth 2 {o}")),
    ("png_im_grey4.png", _im("{s}/grey17.png -depth 4 {o}")),
    ("png_im_grey8.png", _im("{s}/grey64.png {o}")),
    ("png_im_grey16.png", _im("{s}/deepgrey17.pgm -define png:bit-depth=16 -define png:color-type=0 {o}")),
    ("png_im_greyalpha8.png", _im("{s}/alpha17.png -colorspace Gray {o}")),
    ("png_im_greyalpha16.png", _im("{s}/alpha17.png -colorspace Gray -depth 16 {o}")),
    ("png_im_rgb8.png", _im("{s}/colour64.png PNG24:{o}")),
    ("png_im_rgb16.png", _im("{s}/deep17.ppm PNG48:{o}")),
    ("png_im_rgba8.png", _im("{s}/alpha17.png PNG32:{o}")),
    ("png_im_rgba16.png", _im("{s}/alpha17.png PNG64:{o}")),
    ("png_im_pal8.png", _im("{s}/colour64.png PNG8:{o}")),
    ("png_im_pal8_trns.png", _im("{s}/alpha17.png PNG8:{o}")),
    ("png_im_pal8_alphas.png", _im("{s}/alpha17.png {o}")),
    ("png_im_pal4.png", _im("{s}/twelve17.png {o}")),
    ("png_im_pal2.png", _im("{s}/four17.png {o}")),
    ("png_im_pal1.png", _im("{s}/two64.png -define png:color-type=3 -define png:bit-depth=1 {o}")),
    ("png_im_interlaced_rgb.png", _im("{s}/colour64.png -interlace PNG PNG24:{o}")),
    ("png_im_interlaced_pal.png", _im("{s}/colour17.png -interlace PNG {o}")),
    ("png_im_interlaced_rgba16.png", _im("{s}/alpha17.png -interlace PNG PNG64:{o}")),
    ("png_im_iccp.png", _im("{s}/colour17.png -profile {s}/%s PNG24:{o}" % ICC)),
    ("png_im_key_rgb.png", _im("{s}/colour17.png -transparent white PNG24:{o}")),
    ("png_im_1x9.png", _im("{s}/line1x9.png PNG24:{o}")),
    ("png_im_icon_alphas.png", _im("{s}/iconalpha17.png {o}")),
    ("png_im_icon_rgba.png", _im("{s}/iconalpha17.png PNG32:{o}")),
    ("png_gm_rgb.png", "gm convert {s}/colour64.png {o}"),
    ("png_gm_interlaced.png", "gm convert -interlace Line {s}/colour17.png {o}"),
    ("png_pnm_rgb_key.png", "pnmtopng -transparent =rgb:ff/ff/ff -force {s}/colour17.ppm > {o}"),
    ("png_pnm_pal_key.png", "pnmtopng -transparent =rgb:ff/ff/ff {s}/colour17.ppm > {o}"),
    ("png_pnm_grey_key.png", "pnmtopng -transparent =rgb:ff/ff/ff {s}/grey17.pgm > {o}"),
    ("png_pnm_rgb16.png", "pnmtopng {s}/deep17.ppm > {o}"),
    ("png_pnm_rgb16_key.png", "pnmtopng -transparent =rgb:ff/ff/ff {s}/deep17.ppm > {o}"),
    ("png_pnm_grey16.png", "pnmtopng {s}/deepgrey17.pgm > {o}"),
    ("png_pnm_rgba16.png", "pnmtopng -alpha={s}/deepalpha17.pgm {s}/deep17.ppm > {o}"),
    ("png_pnm_interlaced.png", "pnmtopng -interlace {s}/colour64.ppm > {o}"),
    ("png_pnm_pal4.png", "pnmtopng {s}/sixteen64.ppm > {o}"),
    ("png_pnm_text_gamma.png", "pnmtopng -gamma 0.45 -srgbintent perceptual -ztxt {s}/text.txt "
                                "{s}/colour17.ppm > {o}"),
    ("png_pnm_grey16_key.png", "pnmtopng -transparent =rgb:ff/ff/ff {s}/deepgrey17.pgm > {o}"),
    ("png_opt_icon.png", "cp {s}/iconalpha17.png {o} && optipng -quiet {o}"),
    ("png_opt_rgb.png", "cp {s}/colour64.png {o} && optipng -quiet -o2 {o}"),
    ("png_opt_pal4.png", "cp {s}/sixteen64.png {o} && optipng -quiet {o}"),
    ("png_opt_pal2.png", "cp {s}/four17.png {o} && optipng -quiet {o}"),
    ("png_opt_interlaced.png", "optipng -quiet -i1 -out {o} {s}/colour64.png"),
    ("png_opt_alpha.png", "cp {s}/alpha17.png {o} && optipng -quiet {o}"),
    ("png_crush_idats.png", "pngcrush -q -max 100 {s}/colour64.png {o}"),
    ("png_crush_rgba.png", "pngcrush -q -c 6 {s}/colour17.png {o}"),
    ("png_crush_grey.png", "pngcrush -q -c 0 {s}/grey17.png {o}"),
    ("png_crush_reduce.png", "pngcrush -q -reduce {s}/sixteen64.png {o}"),
    ("png_pil_1.png", pillow_save("two64.png", convert=lambda i: i.convert("1", dither=Image.NONE),
                                  fmt="PNG", how='.convert("1", dither=NONE)')),
    ("png_pil_grey16.png", pillow_save("deepgrey17.pgm", fmt="PNG")),
    ("png_pil_la.png", pillow_save("alpha17.png", convert=lambda i: i.convert("LA"), fmt="PNG", how='.convert("LA")')),
    ("png_pil_p_trns.png", pillow_save("twelve17.png", convert=lambda i: i.quantize(12), fmt="PNG",
                                       how=".quantize(12)", transparency=3)),
    ("png_pil_p_bits4.png", pillow_save("twelve17.png", convert=lambda i: i.quantize(12), fmt="PNG",
                                        how=".quantize(12)", bits=4)),
    ("png_pil_rgba_opt.png", pillow_save("alpha17.png", fmt="PNG", optimize=True)),
    ("png_pil_exif.png", pillow_save("colour17.png", fmt="PNG", exif=_exif())),
    ("png_pil_apng.png", pillow_apng),
    ("png_hand_short_plte.png", png_short_palette),
    ("png_hand_empty_idat.png", png_empty_idat),
    ("png_im_ct2_from_pal.png", _im("{s}/twelve17.png -define png:color-type=2 {o}")),
    ("png_im_ct6_8.png", _im("{s}/colour17.png -define png:color-type=6 -define png:bit-depth=8 {o}")),
    ("png_im_interlaced_grey1.png", _im("{s}/two64.png -type Bilevel -interlace PNG {o}")),
    ("png_im_interlaced_pal4.png", _im("{s}/twelve17.png -interlace PNG {o}")),
    ("png_im_interlaced_grey16.png", _im("{s}/deepgrey17.pgm -interlace PNG -define png:bit-depth=16 "
                                         "-define png:color-type=0 {o}")),
    ("png_im_interlaced_la.png", _im("{s}/alpha17.png -colorspace Gray -interlace PNG {o}")),
    ("png_im_bkgd_text.png", _im("{s}/alpha17.png -background '#336699' -set comment 'a comment' "
                                 "-define png:include-chunk=bKGD,tEXt,gAMA,cHRM PNG32:{o}")),
    ("png_im_pal1_trns.png", _im("{s}/two64.png -transparent black -define png:color-type=3 {o}")),
    ("png_im_1x1.png", _im("{s}/colour17.png -crop 1x1+3+3 +repage PNG24:{o}")),
    ("png_gm_pal.png", "gm convert {s}/twelve17.png {o}"),
    ("png_gm_rgba.png", "gm convert {s}/alpha17.png {o}"),
    ("png_gm_grey16.png", "gm convert {s}/deepgrey17.pgm {o}"),
    ("png_gm_rgb16.png", "gm convert {s}/deep17.ppm {o}"),
    ("png_pnm_grey_sbit.png", "pamdepth 7 {s}/grey17.pgm | pnmtopng > {o}"),
    ("png_pnm_interlaced_grey16.png", "pnmtopng -interlace {s}/deepgrey17.pgm > {o}"),
    ("png_pnm_pal_time_bkgd.png", "pnmtopng -modtime '2020-01-02 03:04:05' "
                               "-background rgb:33/66/99 {s}/twelve17.ppm > {o}"),
    ("png_opt_o7_grey.png", "cp {s}/grey17.png {o} && optipng -quiet -o7 {o}"),
    ("png_opt_rgba_reduce.png", "cp {s}/iconalpha17.png {o} && optipng -quiet -o5 -i1 {o}"),
    ("png_opt_deep.png", "pnmtopng {s}/deep17.ppm > {o} && optipng -quiet -o3 {o}"),
    ("png_crush_brute.png", "pngcrush -q -brute {s}/alpha17.png {o}"),
    ("png_crush_greyalpha.png", "pngcrush -q -c 4 {s}/alpha17.png {o}"),
    ("png_crush_pal_rem.png", "pngcrush -q -rem alla -reduce {s}/twelve17.png {o}"),
    ("png_pil_p_alphas.png", pillow_save("alpha17.png", convert=lambda i: i.convert("P"), fmt="PNG",
                                              how='.convert("P")')),
    ("png_pil_p_bits1.png", pillow_save("two64.png", convert=lambda i: i.quantize(2), fmt="PNG",
                                        how=".quantize(2)", bits=1)),
    ("png_pil_rgb_key.png", pillow_save("colour17.png", fmt="PNG", transparency=(255, 255, 255))),
    ("png_pil_l_key.png", pillow_save("grey17.png", fmt="PNG", transparency=255)),
    ("png_pil_icc_text.png", pillow_save("colour17.png", fmt="PNG", icc_profile=srgb_profile(),
                                         dpi=(72, 72))),
    ("png_ff_rgb.png", _ff("colour17.png -pix_fmt rgb24")),
    ("png_ff_pred.png", _ff("colour17.png -pix_fmt rgb24 -pred mixed")),
    ("png_ff_rgba.png", _ff("alpha17.png -pix_fmt rgba")),
    ("png_ff_rgba64.png", _ff("alpha17.png -pix_fmt rgba64be")),
    ("png_ff_rgb48.png", _ff("deep17.ppm -pix_fmt rgb48be")),
    ("png_ff_grey.png", _ff("grey17.png -pix_fmt gray")),
    ("png_ff_grey16.png", _ff("deepgrey17.pgm -pix_fmt gray16be")),
    ("png_ff_ya8.png", _ff("alpha17.png -pix_fmt ya8")),
    ("png_ff_ya16.png", _ff("alpha17.png -pix_fmt ya16be")),
    ("png_ff_pal8.png", _ff("twelve17.png -pix_fmt pal8")),
    ("png_ff_mono.png", _ff("two64.png -pix_fmt monob")),
    ("png_vips_interlaced.png", "vips copy {s}/colour17.png {o}[interlace]"),
    ("png_vips_pal4.png", "vips copy {s}/alpha17.png {o}[palette,bitdepth=4]"),
    ("png_vips_16.png", "vips copy {s}/deep17.ppm {o}"),
    ("png_pq_16.png", "pngquant 16 --output {o} {s}/alpha17.png"),
    ("png_pq_256.png", "pngquant 256 --output {o} {s}/colour64.png"),
    ("png_pq_4.png", "pngquant 4 --nofs --output {o} {s}/iconalpha17.png"),
    ("png_advpng.png", "cp {s}/colour17.png {o} && advpng -z -4 -q {o}"),
    ("png_advpng_rgba.png", "cp {s}/alpha17.png {o} && advpng -z -3 -q {o}"),
    # JPEG
    ("jpg_cjpeg_420.jpg", "cjpeg -quality 85 {s}/colour64.ppm > {o}"),
    ("jpg_cjpeg_420_17x13.jpg", "cjpeg -quality 85 {s}/colour17.ppm > {o}"),
    ("jpg_cjpeg_444.jpg", "cjpeg -sample 1x1 {s}/colour17.ppm > {o}"),
    ("jpg_cjpeg_422.jpg", "cjpeg -sample 2x1 {s}/colour17.ppm > {o}"),
    ("jpg_cjpeg_411.jpg", "cjpeg -sample 4x1 {s}/colour17.ppm > {o}"),
    ("jpg_cjpeg_440.jpg", "cjpeg -sample 1x2 {s}/colour17.ppm > {o}"),
    ("jpg_cjpeg_progressive.jpg", "cjpeg -progressive {s}/colour64.ppm > {o}"),
    ("jpg_cjpeg_arith.jpg", "cjpeg -arithmetic {s}/colour17.ppm > {o}"),
    ("jpg_cjpeg_arith_prog.jpg", "cjpeg -arithmetic -progressive {s}/colour17.ppm > {o}"),
    ("jpg_cjpeg_restart.jpg", "cjpeg -restart 1 {s}/colour64.ppm > {o}"),
    ("jpg_cjpeg_restart_blocks.jpg", "cjpeg -restart 3B -sample 1x1 {s}/colour17.ppm > {o}"),
    ("jpg_cjpeg_optimize.jpg", "cjpeg -optimize {s}/colour17.ppm > {o}"),
    ("jpg_cjpeg_grey.jpg", "cjpeg -grayscale {s}/colour17.ppm > {o}"),
    ("jpg_cjpeg_grey_src.jpg", "cjpeg {s}/grey17.pgm > {o}"),
    ("jpg_cjpeg_rgb.jpg", "cjpeg -rgb {s}/colour17.ppm > {o}"),
    ("jpg_cjpeg_q5.jpg", "cjpeg -quality 5 {s}/colour17.ppm > {o}"),
    ("jpg_cjpeg_1x9.jpg", "cjpeg {s}/line1x9.ppm > {o}"),
    ("jpg_cjpeg_9x1.jpg", "cjpeg -sample 2x2 {s}/line9x1.ppm > {o}"),
    ("jpg_cjpeg_multiscan.jpg", "printf '0;\\n1;\\n2;\\n' > {o}.scans && "
                                "cjpeg -scans {o}.scans {s}/colour17.ppm > {o} && rm {o}.scans"),
    ("jpg_cjpeg_progressive_160.jpg", "cjpeg -progressive {s}/colour160.ppm > {o}"),
    ("jpg_wrjpgcom_comment.jpg", "cjpeg {s}/colour17.ppm | wrjpgcom -comment 'a comment' > {o}"),
    ("jpg_hand_trailing.jpg", jpeg_trailing),
    ("jpg_jpegtran_progressive.jpg", "cjpeg {s}/colour17.ppm | jpegtran -progressive > {o}"),
    ("jpg_jpegtran_restart.jpg", "cjpeg {s}/colour64.ppm | jpegtran -restart 2 -optimize > {o}"),
    ("jpg_jpegtran_arith.jpg", "cjpeg -sample 2x1 {s}/colour17.ppm | jpegtran -arithmetic > {o}"),
    ("jpg_jpegtran_grey.jpg", "cjpeg {s}/colour17.ppm | jpegtran -grayscale > {o}"),
    ("jpg_im_default.jpg", _im("{s}/colour64.png {o}")),
    ("jpg_im_422_icc.jpg", _im("{s}/colour17.png -sampling-factor 2x1 -profile {s}/%s {o}" % ICC)),
    ("jpg_im_progressive.jpg", _im("{s}/colour17.png -interlace JPEG {o}")),
    ("jpg_im_grey.jpg", _im("{s}/colour17.png -type Grayscale {o}")),
    ("jpg_im_cmyk.jpg", _im("{s}/colour17.png -colorspace CMYK {o}")),
    ("jpg_gm_default.jpg", "gm convert {s}/colour64.png {o}"),
    ("jpg_gm_progressive.jpg", "gm convert -interlace Line {s}/colour17.png {o}"),
    ("jpg_pil_420.jpg", pillow_save("colour64.png", fmt="JPEG", quality=80)),
    ("jpg_pil_444_exif.jpg", pillow_save("colour17.png", fmt="JPEG", subsampling=0, exif=_exif())),
    ("jpg_pil_progressive_icc.jpg", pillow_save("colour17.png", fmt="JPEG", progressive=True,
                                                icc_profile=srgb_profile())),
    ("jpg_pil_grey.jpg", pillow_save("grey17.png", fmt="JPEG")),
    ("jpg_cjpeg_410.jpg", "cjpeg -sample 4x2 {s}/colour17.ppm > {o}"),
    ("jpg_cjpeg_311.jpg", "cjpeg -sample 3x1 {s}/colour17.ppm > {o}"),
    ("jpg_cjpeg_chroma_full.jpg", "cjpeg -sample 1x1,2x2,2x2 {s}/colour17.ppm > {o}"),
    ("jpg_cjpeg_mixed.jpg", "cjpeg -sample 2x2,1x2,2x1 {s}/colour17.ppm > {o}"),
    ("jpg_cjpeg_q100.jpg", "cjpeg -quality 100 -dct float {s}/colour17.ppm > {o}"),
    ("jpg_cjpeg_restart_prog.jpg", "cjpeg -progressive -restart 1B {s}/colour17.ppm > {o}"),
    ("jpg_cjpeg_arith_grey.jpg", "cjpeg -arithmetic -grayscale -restart 2 {s}/colour17.ppm > {o}"),
    ("jpg_cjpeg_icc.jpg", "cjpeg -icc {s}/%s -sample 2x1 {s}/colour17.ppm > {o}" % ICC),
    ("jpg_cjpeg_1x1.jpg", "pnmcut 3 3 1 1 {s}/colour17.ppm | cjpeg > {o}"),
    ("jpg_jpegtran_rot90.jpg", "cjpeg {s}/colour17.ppm | jpegtran -rotate 90 > {o}"),
    ("jpg_jpegtran_crop.jpg", "cjpeg {s}/colour64.ppm | jpegtran -crop 21x11+5+3 > {o}"),
    ("jpg_jpegtran_prog_arith.jpg", "cjpeg -sample 1x1 {s}/colour17.ppm | jpegtran -progressive -arithmetic > {o}"),
    ("jpg_im_411.jpg", _im("{s}/colour17.png -sampling-factor 4x1 {o}")),
    ("jpg_im_444_q100.jpg", _im("{s}/colour17.png -sampling-factor 1x1 -quality 100 {o}")),
    ("jpg_im_exif_comment.jpg", _im("{s}/colour17.png -set comment 'a comment' -profile {s}/%s "
                                    "-interlace Plane {o}" % ICC)),
    ("jpg_gm_444.jpg", "gm convert -sampling-factor 1x1 {s}/colour17.png {o}"),
    ("jpg_gm_grey.jpg", "gm convert {s}/grey17.png {o}"),
    ("jpg_gm_cmyk.jpg", "gm convert {s}/colour17.png -colorspace CMYK {o}"),
    ("jpg_pil_422_q95.jpg", pillow_save("colour17.png", fmt="JPEG", quality=95, subsampling=1)),
    ("jpg_pil_optimize_prog.jpg", pillow_save("colour64.png", fmt="JPEG", optimize=True, progressive=True)),
    ("jpg_pil_1x1.jpg", pillow_save("line9x1.png", convert=lambda i: i.crop((0, 0, 1, 1)), fmt="JPEG",
                                    how=".crop((0, 0, 1, 1))")),
    ("jpg_pil_cmyk.jpg", pillow_save("colour17.png", convert=lambda i: i.convert("CMYK"), fmt="JPEG", how='.convert("CMYK")')),
    ("jpg_ff_420.jpg", _ff("colour17.png -pix_fmt yuvj420p")),
    ("jpg_ff_422.jpg", _ff("colour17.png -pix_fmt yuvj422p")),
    ("jpg_ff_444.jpg", _ff("colour17.png -pix_fmt yuvj444p")),
    ("jpg_ff_yuv420_limited.jpg", _ff("colour64.png -pix_fmt yuv420p -strict -1")),
    ("jpg_ff_stdhuff.jpg", _ff("colour17.png -pix_fmt yuvj420p -huffman 0")),
    ("jpg_ff_grey.jpg", _ff("grey17.png -pix_fmt gray")),
    ("jpg_ff_lossless.jpg", _ff("colour17.png -c:v ljpeg -pix_fmt bgr24 -f image2")),
    ("jpg_vips_progressive.jpg", "vips copy {s}/colour17.png {o}[Q=75,interlace]"),
    ("jpg_vips_444.jpg", "vips copy {s}/colour17.png {o}[no-subsample,optimize-coding,strip]"),
    ("jpg_vips_restart.jpg", "vips copy {s}/colour17.png {o}[restart-interval=1]"),
    ("jpg_vips_trellis.jpg", "vips copy {s}/colour17.png {o}[trellis-quant,overshoot-deringing,quant-table=3]"),
    ("jpg_jpegoptim_prog.jpg", "cjpeg {s}/colour17.ppm > {o} && jpegoptim -q --all-progressive {o}"),
    ("jpg_jpegoptim_max.jpg", "cjpeg {s}/colour17.ppm > {o} && jpegoptim -q -m40 --strip-all {o}"),
    ("jpg_pnm.jpg", "pnmtojpeg {s}/colour17.ppm > {o}"),
    # GIF
    ("gif_im_colour.gif", _im("{s}/colour17.png {o}")),
    ("gif_im_photo.gif", _im("{s}/colour64.png {o}")),
    ("gif_im_alpha.gif", _im("{s}/alpha17.png {o}")),
    ("gif_im_interlaced.gif", _im("{s}/colour64.png -interlace GIF {o}")),
    ("gif_im_page.gif", _im("{s}/colour17.png -repage 30x20+9+4 {o}")),
    ("gif_im_twelve.gif", _im("{s}/twelve17.png {o}")),
    ("gif_pil_twelve.gif", pillow_save("twelve17.png", convert=lambda i: i.quantize(12), fmt="GIF",
                                       how=".quantize(12)")),
    ("gif_pil_transparent.gif", pillow_save("twelve17.png", convert=lambda i: i.quantize(12), fmt="GIF",
                                            how=".quantize(12)", transparency=3)),
    ("gif_pil_interlaced.gif", pillow_save("colour64.png", convert=lambda i: i.quantize(64), fmt="GIF",
                                           how=".quantize(64)", interlace=True)),
    ("gif_im_gif87.gif", _im("{s}/twelve17.png GIF87:{o}")),
    ("gif_im_anim.gif", _im("{s}/twelve17.png {s}/four17.png -loop 0 {o}")),
    ("gif_im_anim_page.gif", _im("-page 30x20+6+5 {s}/four17.png -page 30x20+0+0 {s}/colour17.png -loop 0 {o}")),
    ("gif_gm_colour.gif", "gm convert {s}/colour17.png {o}"),
    ("gif_gm_interlaced.gif", "gm convert -interlace Line {s}/colour64.png {o}"),
    ("gif_gm_alpha.gif", "gm convert {s}/alpha17.png {o}"),
    ("gif_sicle_o3.gif", _im("{s}/twelve17.png {s}/four17.png {s}/colour17.png gif:-") + " | gifsicle -O3 > {o}"),
    ("gif_sicle_o1_interlace.gif", _im("{s}/colour17.png gif:-") + " | gifsicle -O1 --interlace > {o}"),
    ("gif_sicle_screen.gif", _im("{s}/twelve17.png gif:-") + " | gifsicle -S 30x20 -p 7,4 > {o}"),
    ("gif_sicle_transparent.gif", _im("{s}/twelve17.png gif:-") + " | gifsicle -t '#FFFFFF' -O2 > {o}"),
    ("gif_sicle_colors.gif", _im("{s}/colour64.png gif:-") + " | gifsicle -k 7 > {o}"),
    ("gif_sicle_crop.gif", _im("{s}/iconalpha17.png gif:-") + " | gifsicle --crop-transparency > {o}"),
    ("gif_sicle_local.gif", _im("{s}/four17.png gif:{o}.a && ") + _im("{s}/colour17.png gif:{o}.b") +
                            " && gifsicle -S 17x13 {o}.a {o}.b > {o}; rm -f {o}.a {o}.b"),
    ("gif_pbm_ppmtogif.gif", "pnmquant 200 {s}/colour64.ppm | ppmtogif > {o}"),
    ("gif_pbm_interlace_key.gif", "ppmtogif -interlace -transparent =rgb:ff/ff/ff {s}/twelve17.ppm > {o}"),
    ("gif_pbm_pamtogif_sort.gif", "pamtogif -sort {s}/four17.ppm > {o}"),
    ("gif_pil_anim.gif", pillow_gif_animation),
    ("gif_pil_local.gif", pillow_save("twelve17.png", convert=lambda i: i.quantize(12), fmt="GIF",
                                      how=".quantize(12)", include_color_table=True, transparency=2,
                                      interlace=True)),
    ("gif_hand_clipped.gif", gif_clipped),
    ("gif_ff_colour.gif", _ff("colour17.png")),
    ("gif_ff_alpha.gif", _ff("alpha17.png")),
    ("gif_ff_pal.gif", _ff("twelve17.png -pix_fmt pal8")),
    ("gif_ff_palgen.gif", _ff('colour64.png -vf "split[a][b];[a]palettegen[p];[b][p]paletteuse"')),
    ("gif_ff_anim_local.gif", "ffmpeg -loglevel error -y -loop 1 -t 0.3 -r 10 -i {s}/colour17.png -vf "
                              '"split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1" {o}'),
    ("gif_vips.gif", "vips copy {s}/colour17.png {o}"),
    ("gif_vips_alpha.gif", "vips copy {s}/alpha17.png {o}[dither=0.5]"),
    ("gif_pil_l.gif", pillow_save("grey17.png", fmt="GIF")),
    ("gif_pil_rgb.gif", pillow_save("colour17.png", fmt="GIF")),
    # WebP
    ("webp_cwebp_lossy.webp", "cwebp -quiet {s}/colour17.png -o {o}"),
    ("webp_cwebp_photo.webp", "cwebp -quiet -q 90 -m 6 {s}/colour64.png -o {o}"),
    ("webp_cwebp_large.webp", "cwebp -quiet -q 95 {s}/colour160.png -o {o}"),
    ("webp_cwebp_alpha.webp", "cwebp -quiet {s}/alpha17.png -o {o}"),
    ("webp_cwebp_alpha_q30.webp", "cwebp -quiet -alpha_q 30 -alpha_filter best {s}/alpha17.png -o {o}"),
    ("webp_cwebp_alpha_raw.webp", "cwebp -quiet -alpha_method 0 {s}/iconalpha17.png -o {o}"),
    ("webp_cwebp_lossless.webp", "cwebp -quiet -lossless {s}/colour17.png -o {o}"),
    ("webp_cwebp_lossless_large.webp", "cwebp -quiet -lossless {s}/colour160.png -o {o}"),
    ("webp_cwebp_lossless_exact.webp", "cwebp -quiet -lossless -exact {s}/iconalpha17.png -o {o}"),
    ("webp_cwebp_z9.webp", "cwebp -quiet -z 9 {s}/twelve17.png -o {o}"),
    ("webp_cwebp_near_lossless.webp", "cwebp -quiet -near_lossless 40 {s}/colour64.png -o {o}"),
    ("webp_cwebp_sharp_yuv.webp", "cwebp -quiet -sharp_yuv -q 60 -segments 1 -sharpness 7 {s}/colour64.png -o {o}"),
    ("webp_cwebp_icc.webp", _im("{s}/colour17.png -profile {s}/srgb.icc PNG24:{o}.png") +
                            " && cwebp -quiet -metadata icc {o}.png -o {o}; rm -f {o}.png"),
    ("webp_im_lossy.webp", _im("{s}/colour17.png {o}")),
    ("webp_im_lossless_alpha.webp", _im("{s}/alpha17.png -define webp:lossless=true {o}")),
    ("webp_im_anim.webp", _im("-page 30x20+6+5 {s}/four17.png -page 30x20+0+0 {s}/colour17.png -loop 0 {o}")),
    ("webp_gm_lossy.webp", "gm convert {s}/colour17.png {o}"),
    ("webp_vips_lossless_alpha.webp", "vips copy {s}/alpha17.png {o}[lossless]"),
    ("webp_vips_lossy.webp", "vips copy {s}/colour64.png {o}[Q=50]"),
    ("webp_ff_lossy.webp", _ff("colour17.png -c:v libwebp")),
    ("webp_ff_alpha.webp", _ff("alpha17.png -c:v libwebp -pix_fmt yuva420p")),
    ("webp_ff_lossless.webp", _ff("colour17.png -c:v libwebp -lossless 1")),
    ("webp_ff_anim.webp", "ffmpeg -loglevel error -y -loop 1 -t 0.2 -r 10 -i {s}/colour17.png -loop 1 -t 0.2 -r 10 "
                          "-i {s}/four17.png -filter_complex concat=n=2 -c:v libwebp_anim -loop 0 {o}"),
    ("webp_pil_lossy.webp", pillow_save("colour17.png", fmt="WEBP", quality=80)),
    ("webp_pil_alpha.webp", pillow_save("iconalpha17.png", fmt="WEBP", quality=70)),
    ("webp_pil_lossless_alpha.webp", pillow_save("alpha17.png", fmt="WEBP", lossless=True, exact=True)),
    ("webp_pil_anim.webp", pillow_webp_animation),
    ("webp_img2webp_mixed.webp", "img2webp -loop 0 -lossy {s}/colour17.png -lossless {s}/four17.png -o {o}"),
    ("webp_gif2webp_page.webp", _im("-page 30x20+6+5 {s}/four17.png -page 30x20+0+0 {s}/colour17.png -loop 0 "
                                    "gif:{o}.gif") + " && gif2webp -quiet {o}.gif -o {o}; rm -f {o}.gif"),
    ("webp_gif2webp_page_lossy.webp", _im("-page 30x20+6+5 {s}/four17.png -page 30x20+0+0 {s}/colour17.png "
                                          "-loop 0 gif:{o}.gif") + " && gif2webp -quiet -lossy {o}.gif -o {o}; rm -f {o}.gif"),
    ("webp_mux_offset.webp", "cwebp -quiet {s}/four17.png -o {o}.a && cwebp -quiet -lossless {s}/colour64.png -o {o}.b"
                             " && webpmux -frame {o}.a +100+10+8 -frame {o}.b +100 -loop 0 -o {o}; rm -f {o}.a {o}.b"),
    ("webp_mux_exif_xmp.webp", "cwebp -quiet {s}/alpha17.png -o {o}.a && webpmux -set xmp {s}/text.txt {o}.a -o {o}.b"
                               " && webpmux -set exif {s}/text.txt {o}.b -o {o}; rm -f {o}.a {o}.b"),
]


def describe(entry):
    name, how = entry
    if callable(how):
        doc = (how.__doc__ or "").strip().split("\n")[0]
        if how.__name__ == "make":
            return doc
        return "%s (make_corpus.py %s)" % (doc, how.__name__)
    return how.replace("{s}/", "").replace(" > {o}", " > OUT").replace("{o}", "OUT").replace(IM, "convert")


def main():
    if sys.argv[1] == "--table":
        # Rows of the README table of the named files.
        for entry in CORPUS:
            if entry[0] in sys.argv[2:]:
                # A pipe of a shell command would end the table cell.
                print("| `%s` | %s |" % (entry[0], describe(entry).replace("|", "\\|")))
        return
    folder = sys.argv[1]
    wanted = set(sys.argv[2:])
    src = os.path.join(folder, "src")
    os.makedirs(src, exist_ok=True)
    for name, img in sources.make_sources().items():
        img.save(os.path.join(src, name + ".png"))
        if img.mode == "RGB":
            img.save(os.path.join(src, name + ".ppm"))
        elif img.mode == "L":
            img.save(os.path.join(src, name + ".pgm"))
    sources.write_deep_sources(src)
    with open(os.path.join(src, ICC), "wb") as f:
        f.write(srgb_profile())
    with open(os.path.join(src, "text.txt"), "w") as f:
        f.write("Title A small test image\nAuthor nobody\n")
    for entry in CORPUS:
        name, how = entry
        if wanted and name not in wanted:
            continue
        out = os.path.join(folder, name)
        if callable(how):
            how(src, out)
        else:
            subprocess.run(how.format(s=src, o=out), shell=True, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        print("%s: %s" % (name, describe(entry)))


if __name__ == "__main__":
    main()
