#!/usr/bin/python3
"""Remakes the picture files the fuzz target starts from (corpus/) and the files made by
hand for faults the loader once had (regressions/). PNG, TGA and the faulty JPEGs are
written byte by byte here, the other JPEGs and the GIFs with PIL (Debian's python3-pil).
Files the fuzzer found in regressions/ are left as they are.

    tests/fuzz/make_corpus.py
"""
import io
import os
import struct
import zlib

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")
REGRESSIONS = os.path.join(HERE, "regressions")


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def colour(x, y):
    """A few colours in blocks and stripes, so that every format has something to code."""
    return ((x * 37 + y * 11) & 255, (y * 53) & 255, ((x // 4 + y // 3) * 90) & 255)


# --- PNG --------------------------------------------------------------------------------

ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def pack_row(samples, depth):
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if depth == 8:
        return bytes(samples)
    out = bytearray()
    per_byte = 8 // depth
    for i in range(0, len(samples), per_byte):
        byte = 0
        for j, s in enumerate(samples[i:i + per_byte]):
            byte |= s << (8 - depth * (j + 1))
        out.append(byte)
    return bytes(out)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def filtered(row, previous, kind, bpp):
    """row filtered with filter kind (0 to 4) against the row above it."""
    out = bytearray([kind])
    for i, x in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = previous[i] if previous else 0
        c = previous[i - bpp] if previous and i >= bpp else 0
        predictor = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
        out.append((x - predictor) & 255)
    return bytes(out)


def png(width, height, colour_type, depth, pixel, interlaced=False, chunks=(), idat_parts=1):
    """pixel(x, y) gives the samples of one pixel. Rows cycle through the five filters."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    bpp = max(1, channels * depth // 8)
    passes = ADAM7 if interlaced else [(0, 0, 1, 1)]
    raw = bytearray()
    row_number = 0
    for x0, y0, dx, dy in passes:
        xs = range(x0, width, dx)
        previous = None
        for y in range(y0, height, dy):
            if not xs:
                break
            row = pack_row([s for x in xs for s in pixel(x, y)], depth)
            raw += filtered(row, previous, row_number % 5, bpp)
            previous = row
            row_number += 1
    data = zlib.compress(bytes(raw), 9)
    step = -(-len(data) // idat_parts)
    idats = b"".join(png_chunk(b"IDAT", data[i:i + step]) for i in range(0, len(data), step))
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 1 if interlaced else 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + b"".join(png_chunk(k, d) for k, d in chunks) +
            idats + png_chunk(b"IEND", b""))


def palette_bytes(n):
    return bytes(c for i in range(n) for c in colour(i * 5, i * 3))


def png_seeds():
    rgb = lambda x, y: colour(x, y)
    rgba = lambda x, y: colour(x, y) + ((x * 40 + y * 20) & 255,)
    grey = lambda x, y: ((x * 16 + y * 8) & 255,)
    write(CORPUS, "png-rgb.png", png(16, 12, 2, 8, rgb, chunks=[(b"tEXt", b"Comment\0seed")]))
    write(CORPUS, "png-rgba.png", png(12, 10, 6, 8, rgba))
    write(CORPUS, "png-palette.png", png(16, 9, 3, 4, lambda x, y: ((x + y) % 16,),
                                         chunks=[(b"PLTE", palette_bytes(16)), (b"tRNS", bytes([0, 128, 255]))]))
    write(CORPUS, "png-palette-8bit.png", png(10, 10, 3, 8, lambda x, y: ((x * 7 + y) % 200,),
                                              chunks=[(b"PLTE", palette_bytes(200))]))
    write(CORPUS, "png-grey.png", png(16, 8, 0, 8, grey, chunks=[(b"gAMA", struct.pack(">I", 45455))]))
    write(CORPUS, "png-grey-2bit.png", png(13, 7, 0, 2, lambda x, y: ((x + y) % 4,)))
    write(CORPUS, "png-grey-alpha.png", png(9, 9, 4, 8, lambda x, y: grey(x, y) + ((x * 28) & 255,)))
    write(CORPUS, "png-rgb-16bit.png", png(8, 6, 2, 16, lambda x, y: tuple(c * 256 + x * 31 for c in colour(x, y))))
    write(CORPUS, "png-grey-16bit-trns.png", png(8, 8, 0, 16, lambda x, y: ((x * 8000 + y) & 65535,),
                                                 chunks=[(b"tRNS", struct.pack(">H", 8000))]))
    write(CORPUS, "png-interlaced.png", png(19, 13, 2, 8, rgb, interlaced=True))
    write(CORPUS, "png-interlaced-rgba-16bit.png", png(11, 9, 6, 16,
                                                       lambda x, y: tuple(c * 257 for c in rgba(x, y)), interlaced=True))
    write(CORPUS, "png-interlaced-1bit.png", png(21, 17, 0, 1, lambda x, y: ((x ^ y) & 1,), interlaced=True))
    write(CORPUS, "png-idat-in-parts.png", png(24, 16, 2, 8, rgb, idat_parts=4))
    # Larger than the longest side the kit asks for, so the picture is shrunk.
    write(CORPUS, "png-wide-shrunk.png", png(3000, 6, 2, 8, lambda x, y: (x // 12 & 255, 90, y * 40)))
    write(CORPUS, "png-tall-shrunk-rgba.png", png(5, 2000, 6, 8, lambda x, y: (y // 8 & 255, 30, 200, 255 - (y // 8 & 255))))


# --- JPEG through PIL -------------------------------------------------------------------

def picture(width, height, mode="RGB"):
    image = Image.new("RGB", (width, height))
    image.putdata([colour(x, y) for y in range(height) for x in range(width)])
    return image.convert(mode)


def encoded(image, **options):
    out = io.BytesIO()
    image.save(out, **options)
    return out.getvalue()


def exif_orientation(value, big_endian):
    """An Exif body holding only the orientation tag."""
    order = ">" if big_endian else "<"
    tiff = (b"MM" if big_endian else b"II") + struct.pack(order + "HI", 42, 8)
    tiff += struct.pack(order + "H", 1) + struct.pack(order + "HHIHH", 0x0112, 3, 1, value, 0) + struct.pack(order + "I", 0)
    return b"Exif\0\0" + tiff


def jpeg_seeds():
    write(CORPUS, "jpeg-baseline.jpg", encoded(picture(24, 16), format="JPEG", quality=75))
    write(CORPUS, "jpeg-baseline-444.jpg", encoded(picture(17, 11), format="JPEG", quality=90, subsampling=0))
    write(CORPUS, "jpeg-baseline-422.jpg", encoded(picture(20, 12), format="JPEG", quality=60, subsampling=1))
    write(CORPUS, "jpeg-grey.jpg", encoded(picture(16, 16, "L"), format="JPEG", quality=80))
    write(CORPUS, "jpeg-progressive.jpg", encoded(picture(32, 24), format="JPEG", quality=75, progressive=True))
    write(CORPUS, "jpeg-progressive-grey.jpg", encoded(picture(19, 9, "L"), format="JPEG", progressive=True))
    write(CORPUS, "jpeg-cmyk.jpg", encoded(picture(16, 12, "CMYK"), format="JPEG", quality=80))
    write(CORPUS, "jpeg-cmyk-progressive.jpg", encoded(picture(12, 10, "CMYK"), format="JPEG", progressive=True))
    write(CORPUS, "jpeg-optimized.jpg", encoded(picture(16, 8), format="JPEG", optimize=True))
    for value, big in [(3, False), (6, False), (8, True), (5, True)]:
        order = "be" if big else "le"
        write(CORPUS, f"jpeg-exif-orientation-{value}-{order}.jpg",
              encoded(picture(24, 16), format="JPEG", quality=70, exif=exif_orientation(value, big)))
    wide = Image.new("RGB", (2000, 40), (200, 120, 40))
    write(CORPUS, "jpeg-wide-shrunk.jpg", encoded(wide, format="JPEG", quality=50))
    write(CORPUS, "jpeg-exif-6-shrunk-progressive.jpg",
          encoded(Image.new("RGB", (1600, 32), (20, 160, 90)), format="JPEG", quality=50, progressive=True,
                  exif=exif_orientation(6, False)))


# --- GIF through PIL --------------------------------------------------------------------

def gif_seeds():
    paletted = lambda w, h, n: picture(w, h).quantize(n)
    write(CORPUS, "gif-static.gif", encoded(paletted(16, 12, 8), format="GIF", interlace=0))
    write(CORPUS, "gif-interlaced.gif", encoded(paletted(24, 20, 16), format="GIF", interlace=1))
    write(CORPUS, "gif-transparent.gif", encoded(paletted(16, 16, 4), format="GIF", interlace=0, transparency=1))
    frames = [paletted(20, 14, 8)]
    for k in range(1, 4):
        frame = frames[0].copy()
        frame.paste(k, (k * 3, k * 2, k * 3 + 5, k * 2 + 4))
        frames.append(frame)
    write(CORPUS, "gif-animated.gif", encoded(frames[0], format="GIF", save_all=True, append_images=frames[1:],
                                              duration=80, loop=0, disposal=2, transparency=0, interlace=0))
    write(CORPUS, "gif-wide-shrunk.gif", encoded(Image.new("P", (1500, 20), 3), format="GIF", interlace=0))


# --- TGA --------------------------------------------------------------------------------

def tga_rle(pixels, width):
    """Run-length packets of up to 128 pixels, none crossing a row."""
    out = bytearray()
    for start in range(0, len(pixels), width):
        row = pixels[start:start + width]
        i = 0
        while i < len(row):
            run = 1
            while i + run < len(row) and run < 128 and row[i + run] == row[i]:
                run += 1
            if run > 1:
                out += bytes([0x80 | (run - 1)]) + row[i]
                i += run
                continue
            raw = 1
            while i + raw < len(row) and raw < 128 and row[i + raw] != row[i + raw - 1]:
                raw += 1
            out += bytes([raw - 1]) + b"".join(row[i:i + raw])
            i += raw
    return bytes(out)


def tga(width, height, image_type, depth, pixel, top_down=False, colour_map=b"", map_bits=0, map_length=0,
        image_id=b"", alpha_bits=0):
    """pixel(x, y) gives one stored pixel's bytes, y counted from the top of the picture."""
    rows = range(height) if top_down else range(height - 1, -1, -1)
    pixels = [pixel(x, y) for y in rows for x in range(width)]
    data = tga_rle(pixels, width) if image_type & 8 else b"".join(pixels)
    header = struct.pack("<BBBHHBHHHHBB", len(image_id), 1 if map_length else 0, image_type, 0, map_length,
                         map_bits, 0, 0, width, height, depth, alpha_bits | (0x20 if top_down else 0))
    return header + image_id + colour_map + data


def tga_seeds():
    bgr = lambda x, y: bytes(reversed(colour(x // 3 * 3, y)))
    bgra = lambda x, y: bgr(x, y) + bytes([(x * 30) & 255])
    grey = lambda x, y: bytes([(x // 2 * 40 + y) & 255])
    def rgb555(x, y):
        r, g, b = colour(x, y)
        return struct.pack("<H", 0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3)
    write(CORPUS, "tga-raw-24-bottom-up.tga", tga(12, 8, 2, 24, bgr))
    write(CORPUS, "tga-raw-32-top-down.tga", tga(10, 6, 2, 32, bgra, top_down=True, alpha_bits=8))
    write(CORPUS, "tga-raw-16.tga", tga(8, 8, 2, 16, rgb555, image_id=b"lumivane"))
    write(CORPUS, "tga-rle-24-bottom-up.tga", tga(16, 10, 10, 24, bgr))
    write(CORPUS, "tga-rle-32-top-down.tga", tga(14, 7, 10, 32, bgra, top_down=True, alpha_bits=8))
    map24 = b"".join(bytes(reversed(colour(i * 9, i))) for i in range(16))
    index = lambda x, y: bytes([(x // 2 + y) % 16])
    write(CORPUS, "tga-colour-mapped.tga", tga(12, 9, 1, 8, index, colour_map=map24, map_bits=24, map_length=16))
    map32 = b"".join(bytes(reversed(colour(i * 9, i))) + bytes([i * 16]) for i in range(16))
    write(CORPUS, "tga-colour-mapped-rle-top-down.tga", tga(12, 9, 9, 8, index, top_down=True, colour_map=map32,
                                                           map_bits=32, map_length=16, alpha_bits=8))
    write(CORPUS, "tga-grey.tga", tga(10, 10, 3, 8, grey))
    write(CORPUS, "tga-grey-rle-top-down.tga", tga(16, 6, 11, 8, grey, top_down=True))
    write(CORPUS, "tga-rle-wide-shrunk.tga", tga(1400, 3, 10, 24, lambda x, y: bytes([x // 100 * 15, 80, 160])))


# --- The faults, byte by byte ---------------------------------------------------------

def segment(marker, payload):
    return bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload


def jpeg_tables():
    """One quantisation table of ones, and Huffman tables of a single 1-bit code each: DC
    difference 0, and end of block (AC table 0) or a run of 2^14 ends of block (AC table 1)."""
    one_code = bytes([1] + [0] * 15)
    return (segment(0xDB, b"\x00" + bytes([1] * 64)) + segment(0xC4, b"\x00" + one_code + b"\x00") +
            segment(0xC4, b"\x10" + one_code + b"\x00") + segment(0xC4, b"\x11" + one_code + b"\xe0"))


def jpeg_frame(marker, width, height, components):
    ids = b"".join(bytes([i + 1, 0x11, 0]) for i in range(components))
    return segment(marker, struct.pack(">BHHB", 8, height, width, components) + ids)


def jpeg_scan(components, ac_table, ss, se, ah=0, al=0):
    ids = b"".join(bytes([i + 1, ac_table]) for i in range(components))
    return segment(0xDA, bytes([components]) + ids + bytes([ss, se, ah << 4 | al]))


def stuffed(bits):
    """A string of '0' and '1' as scan data: padded with ones, every FF followed by 00."""
    bits += "1" * (-len(bits) % 8)
    out = bytearray()
    for i in range(0, len(bits), 8):
        out.append(int(bits[i:i + 8], 2))
        if out[-1] == 0xFF:
            out.append(0)
    return bytes(out)


SOI, EOI = b"\xff\xd8", b"\xff\xd9"


def regressions():
    # A TGA one pixel wide whose one run packet covers 128 pixels: twice the rows there are.
    write(REGRESSIONS, "tga-rle-run-past-the-last-row.tga",
          struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0, 1, 64, 24, 0) + b"\xff\x20\x40\x60")

    # Complete baseline pictures of 40000 x 8 (every block DC 0 and end of block, two bits),
    # a size the gate refuses, behind markers that hide the frame from a reader that does
    # not follow the segments as the decoder does.
    scan = jpeg_scan(1, 0, 0, 63) + stuffed("00" * 5000)
    write(REGRESSIONS, "jpeg-zero-length-app-segment.jpg",
          SOI + b"\xff\xe0\x00\x00" + jpeg_tables() + jpeg_frame(0xC0, 40000, 8, 1) + scan + EOI)
    write(REGRESSIONS, "jpeg-stuffed-zero-before-frame.jpg",
          SOI + jpeg_tables() + b"\xff\x00" + jpeg_frame(0xC0, 40000, 8, 1) + scan + EOI)

    # Progressive 10000 x 10000: one full scan (every block's AC coefficients in 48 runs of
    # ends of block), then thousands of scans without data, each a pass over every block.
    blocks = 1250 * 1250
    runs = ""
    while blocks > 0:
        run = min(blocks, 32767)
        runs += "0" + format(run - 16384, "014b")
        blocks -= run
    empty_scans = jpeg_scan(1, 1, 1, 63) * 2000
    write(REGRESSIONS, "jpeg-progressive-thousands-of-empty-scans.jpg",
          SOI + jpeg_tables() + jpeg_frame(0xC2, 10000, 10000, 1) + jpeg_scan(1, 1, 1, 63) + stuffed(runs) +
          empty_scans + EOI)

    # A CMYK progressive picture claiming 10000 x 10000 with a few bytes of its first scan.
    adobe = segment(0xEE, b"Adobe" + struct.pack(">HHHB", 100, 0, 0, 0))
    write(REGRESSIONS, "jpeg-cmyk-progressive-short.jpg",
          SOI + adobe + jpeg_tables() + jpeg_frame(0xC2, 10000, 10000, 4) + jpeg_scan(4, 0, 0, 0) +
          bytes(64) + EOI)

    # Progressive 65500 x 65500, its frame behind a comment whose length (1) is under 2.
    write(REGRESSIONS, "jpeg-65500-behind-a-short-segment-length.jpg",
          SOI + b"\xff\xfe\x00\x01" + jpeg_tables() + jpeg_frame(0xC2, 65500, 65500, 1) + jpeg_scan(1, 0, 0, 0) +
          bytes(3000) + EOI)

    # A GIF of 200 x 200 whose data codes one pixel: clear, 0, end (3-bit codes).
    codes = 4 | 0 << 3 | 5 << 6
    write(REGRESSIONS, "gif-one-pixel-of-200x200.gif",
          b"GIF89a" + struct.pack("<HHBBB", 200, 200, 0x80, 0, 0) + b"\x00\x00\x00\xff\xff\xff" +
          b"\x21\xfe\x09one pixel\x00" + b"\x2c" + struct.pack("<HHHHB", 0, 0, 200, 200, 0) +
          b"\x02\x02" + struct.pack("<H", codes) + b"\x00\x3b")

    # A colour-mapped TGA whose map has 2 entries and whose indices reach 255.
    write(REGRESSIONS, "tga-colour-index-past-the-map.tga",
          struct.pack("<BBBHHBHHHHBB", 0, 1, 1, 0, 2, 24, 0, 0, 4, 4, 8, 0) + b"\x10\x20\x30\x40\x50\x60" +
          bytes([0, 1, 2, 255, 128, 64, 3, 1, 0, 200, 17, 254, 1, 0, 99, 255]))

    # A valid interlaced 1-bit PNG of 10000 x 10000, all black: 12 KB.
    write(REGRESSIONS, "png-interlaced-1bit-10000x10000.png", interlaced_zeros(10000, 10000))


def interlaced_zeros(width, height):
    raw = bytearray()
    for x0, y0, dx, dy in ADAM7:
        columns = len(range(x0, width, dx))
        rows = len(range(y0, height, dy))
        if columns:
            raw += bytes(rows * (1 + (columns + 7) // 8))
    ihdr = struct.pack(">IIBBBBB", width, height, 1, 0, 0, 0, 1)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            png_chunk(b"IEND", b""))


if __name__ == "__main__":
    for name in os.listdir(CORPUS) if os.path.isdir(CORPUS) else []:
        os.remove(os.path.join(CORPUS, name))
    png_seeds()
    jpeg_seeds()
    gif_seeds()
    tga_seeds()
    regressions()
