#!/usr/bin/env python3
"""Turns an 8-bit BMP such as tileview writes into a PNG, scaled up.

    python3 examples/bmp_to_png.py [--scale N] IN.bmp OUT.png

Every pixel becomes an N x N block (nearest neighbour; N = 8 by default), so
the 8 x 8 cells stay sharp. The PNG keeps the BMP's colour table as its
palette. Reads uncompressed 8-bit pictures with a header of 40 bytes or more,
bottom-up or top-down; needs only Python 3.
"""
import argparse
import struct
import sys
import zlib


def read_bmp(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 54 or data[:2] != b"BM":
        raise ValueError(f"{path} is not a BMP file")
    pixel_offset, = struct.unpack_from("<I", data, 10)
    header_size, width, height, _planes, depth, compression = struct.unpack_from("<IiiHHI", data, 14)
    colours_used, = struct.unpack_from("<I", data, 46)
    if header_size < 40 or depth != 8 or compression != 0 or width <= 0 or height == 0:
        raise ValueError(f"{path} is not an uncompressed 8-bit BMP")
    count = colours_used or 256
    table = data[14 + header_size:14 + header_size + 4 * count]
    palette = [(table[i + 2], table[i + 1], table[i]) for i in range(0, len(table) - 3, 4)]
    stride = (width + 3) // 4 * 4
    rows = []
    for y in range(abs(height)):
        stored = y if height < 0 else abs(height) - 1 - y
        start = pixel_offset + stored * stride
        row = data[start:start + width]
        if len(row) != width:
            raise ValueError(f"{path}: the pixel data stops partway")
        rows.append(row)
    return width, abs(height), palette, rows


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def write_png(path, width, height, palette, rows, scale):
    raw = bytearray()
    for row in rows:
        wide = bytes(b for b in row for _ in range(scale))
        for _ in range(scale):
            raw += b"\0" + wide  # filter type 0 for every line
    png = b"\x89PNG\r\n\x1a\n"
    png += png_chunk(b"IHDR", struct.pack(">IIBBBBB", width * scale, height * scale, 8, 3, 0, 0, 0))
    png += png_chunk(b"PLTE", b"".join(bytes(c) for c in palette[:256]))
    png += png_chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += png_chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    parser = argparse.ArgumentParser(description="8-bit BMP to PNG, scaled up by whole pixels")
    parser.add_argument("--scale", type=int, default=8, help="pixels per BMP pixel (default 8)")
    parser.add_argument("bmp")
    parser.add_argument("png")
    args = parser.parse_args()
    if not 1 <= args.scale <= 64:
        parser.error("--scale must be 1 to 64")
    try:
        width, height, palette, rows = read_bmp(args.bmp)
    except (OSError, ValueError) as problem:
        print(f"bmp_to_png: {problem}", file=sys.stderr)
        return 1
    if max((max(row) for row in rows), default=0) >= len(palette):
        print(f"bmp_to_png: {args.bmp} uses colours past its colour table", file=sys.stderr)
        return 1
    write_png(args.png, width, height, palette, rows, args.scale)
    return 0


if __name__ == "__main__":
    sys.exit(main())
