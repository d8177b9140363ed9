#!/usr/bin/env python3
"""Draws examples/tiles.bmp: a 64 x 32 picture, 8-bit, 16 colours, bottom-up.

Its cells show what the converter shares: an arrow and its left-right,
top-bottom and turned copies, a left-right symmetric face drawn twice, a row of
identical bricks, and blank cells. Run it from anywhere; it rewrites the file
next to this script.
"""
import os
import struct

ARROW = [
    "00000000",
    "00011000",
    "00011100",
    "33333330",
    "33333333",
    "00011100",
    "00011000",
    "00000000",
]
FACE = [
    "00222200",
    "02222220",
    "22422422",
    "22222222",
    "22522522",
    "22255222",
    "02222220",
    "00222200",
]
BRICK = [
    "66666666",
    "77767777",
    "77767777",
    "66666666",
    "77777767",
    "77777767",
    "66666666",
    "11111111",
]

PALETTE = [  # red, green, blue
    (0x00, 0x00, 0x00), (0x40, 0x40, 0x40), (0xF0, 0xC0, 0x20), (0x20, 0x80, 0xF0),
    (0x10, 0x10, 0x10), (0xC0, 0x20, 0x20), (0x80, 0x30, 0x10), (0xC0, 0x60, 0x30),
    (0x20, 0xA0, 0x40), (0x60, 0x60, 0x60), (0x90, 0x90, 0x90), (0xB0, 0xB0, 0xB0),
    (0xD0, 0xD0, 0xD0), (0x30, 0x30, 0x90), (0x90, 0x30, 0x90), (0xFF, 0xFF, 0xFF),
]


def left_right(cell):
    return [row[::-1] for row in cell]


def top_bottom(cell):
    return cell[::-1]


def main():
    width, height = 64, 32
    picture = [[0] * width for _ in range(height)]

    def put(cell, cx, cy):
        for r, row in enumerate(cell):
            for c, ch in enumerate(row):
                picture[cy * 8 + r][cx * 8 + c] = int(ch, 16)

    put(ARROW, 1, 0)
    put(left_right(ARROW), 2, 0)
    put(top_bottom(ARROW), 1, 1)
    put(left_right(top_bottom(ARROW)), 2, 1)
    put(FACE, 5, 0)
    put(FACE, 6, 1)
    for cx in range(8):
        put(BRICK, cx, 3)

    colour_table = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    pixel_offset = 14 + 40 + len(colour_table)
    rows = b"".join(bytes(picture[y]) for y in reversed(range(height)))  # bottom-up
    file_header = struct.pack("<2sIHHI", b"BM", pixel_offset + len(rows), 0, 0, pixel_offset)
    info_header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(rows),
                              2835, 2835, len(PALETTE), 0)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tiles.bmp")
    with open(path, "wb") as out:
        out.write(file_header + info_header + colour_table + rows)


if __name__ == "__main__":
    main()
