#!/usr/bin/env python3
"""Checks that a PNG decodes and is not blank, with the standard library alone.

Usage: check_png.py PNG [LONGER_SIDE]

The file must have the PNG signature, a well-formed IHDR first and IEND last, every chunk with
its right CRC, and image data that inflates and unfilters to exactly the picture's rows. Its
longer side must be LONGER_SIDE pixels when that is given. The picture must hold both white
pixels and pixels that are not white (over white where it has transparency). Non-interlaced
8-bit grey, grey with alpha, RGB and RGBA pictures are decoded (what cairo and rsvg-convert
write); others are refused.

Exit status 0 when the picture passes, 1 when it does not.
"""

import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {0: 1, 4: 2, 2: 3, 6: 4}  # colour type: samples per pixel


class Bad(Exception):
    pass


def chunks(data):
    if not data.startswith(SIGNATURE):
        raise Bad("no PNG signature")
    at = len(SIGNATURE)
    while at < len(data):
        if at + 12 > len(data):
            raise Bad("chunk cut short at byte %d" % at)
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if len(body) != length or at + 12 + length > len(data):
            raise Bad("%s chunk cut short at byte %d" % (kind.decode("latin-1"), at))
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        if zlib.crc32(kind + body) != crc:
            raise Bad("%s chunk at byte %d has a bad CRC" % (kind.decode("latin-1"), at))
        yield kind, body
        at += 12 + length


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter(raw, width, height, bpp):
    stride = width * bpp
    if len(raw) != height * (stride + 1):
        raise Bad("image data of %d bytes, expected %d" % (len(raw), height * (stride + 1)))
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(bpp, stride):
                row[i] = (row[i] + row[i - bpp]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                row[i] = (row[i] + previous[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                left = row[i - bpp] if i >= bpp else 0
                row[i] = (row[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                left = row[i - bpp] if i >= bpp else 0
                up_left = previous[i - bpp] if i >= bpp else 0
                row[i] = (row[i] + paeth(left, previous[i], up_left)) & 0xFF
        elif kind != 0:
            raise Bad("row %d has filter type %d" % (y, kind))
        rows.append(row)
        previous = row
    return rows


def decode(data):
    header, idat, ended = None, bytearray(), False
    for kind, body in chunks(data):
        if ended:
            raise Bad("data after IEND")
        if header is None and kind != b"IHDR":
            raise Bad("first chunk is %s, not IHDR" % kind.decode("latin-1"))
        if kind == b"IHDR":
            if header is not None or len(body) != 13:
                raise Bad("a second or malformed IHDR")
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            ended = True
    if not ended:
        raise Bad("no IEND chunk")
    width, height, depth, colour, compression, filtering, interlace = header
    if width == 0 or height == 0:
        raise Bad("a picture of %d x %d pixels" % (width, height))
    if depth != 8 or colour not in CHANNELS or compression or filtering or interlace:
        raise Bad("depth %d, colour type %d, interlace %d: not decoded here"
                  % (depth, colour, interlace))
    try:
        raw = zlib.decompress(bytes(idat))
    except zlib.error as error:
        raise Bad("image data does not inflate: %s" % error)
    return width, height, CHANNELS[colour], unfilter(raw, width, height, CHANNELS[colour])


def count_white(width, channels, rows):
    white = 0
    for row in rows:
        for x in range(width):
            pixel = row[x * channels:(x + 1) * channels]
            alpha = pixel[-1] if channels in (2, 4) else 255
            colour = pixel[:3] if channels >= 3 else pixel[:1]
            # Over white: a sample s with alpha a shows as s * a + 255 * (1 - a).
            if all(s * alpha + 255 * (255 - alpha) >= 255 * 255 for s in colour):
                white += 1
    return white


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 64
    with open(argv[1], "rb") as f:
        data = f.read()
    try:
        width, height, channels, rows = decode(data)
    except Bad as fault:
        print("%s: %s" % (argv[1], fault))
        return 1
    white = count_white(width, channels, rows)
    total = width * height
    print("%dx%d, %d channels, %d of %d pixels white" % (width, height, channels, white, total))
    if len(argv) == 3 and max(width, height) != int(argv[2]):
        print("%s: longer side %d, expected %s" % (argv[1], max(width, height), argv[2]))
        return 1
    if white == 0 or white == total:
        print("%s: blank (%s)" % (argv[1], "no white pixel" if white == 0 else "all white"))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
