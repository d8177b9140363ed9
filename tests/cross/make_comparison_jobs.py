#!/usr/bin/env python3
"""Writes job folders for the cross-target comparison: each folder holds a
tilejob.txt and the files it names, ready for the tool to run in.

    make_comparison_jobs.py OUT_DIR [--count N] [--seed S]

Folders g0000 ... hold random job lists that mix records of every kind:
uncompressed BMP (bottom-up and top-down, 40-, 108- and 124-byte headers,
short colour tables), RLE8, indexed PNG of every depth with every row
filter, pictures that are refused (4 bits per pixel, RLE4, RGB PNG, not a
picture at all), files cut short, broken PNG data, missing pictures,
rectangles inside, across and outside the picture, empty ones, names with
.bin, and job lists written with LF or CR LF, several records to a line, a
0x1A byte, a word where a number belongs and fields missing at the end.
Folders full_pool_* hold a picture with more distinct cells than the
pattern table takes. The same seed always gives the same folders."""

import argparse
import os
import random
import struct
import zlib


def bmp_file(rng, width, height, pixels, colours, header_size=40, top_down=False, rle8=False, bits=8):
    """An 8-bit BMP file (or, with bits=4, a 4-bit one) of the pixel rows
    (top row first), with `colours` entries in its colour table."""
    table = b"".join(bytes((rng.randrange(256), rng.randrange(256), rng.randrange(256), 0))
                     for _ in range(colours))
    if rle8:
        data = bytearray()
        for row in reversed(pixels):
            x = 0
            while x < width:
                run = 1
                while x + run < width and run < 255 and row[x + run] == row[x]:
                    run += 1
                data += bytes((run, row[x]))
                x += run
            data += b"\x00\x00"
        data += b"\x00\x01"
        data = bytes(data)
    else:
        stride = ((width * bits + 31) // 32) * 4
        rows = pixels if top_down else list(reversed(pixels))
        data = bytearray()
        for row in rows:
            if bits == 8:
                line = bytes(row)
            else:
                line = bytes(((row[i] & 15) << 4) | ((row[i + 1] & 15) if i + 1 < width else 0)
                             for i in range(0, width, 2))
            data += line + b"\x00" * (stride - len(line))
        data = bytes(data)
    compression = 1 if rle8 else 0
    info = struct.pack("<IiiHHIIiiII", header_size, width, -height if top_down else height, 1, bits,
                       compression, len(data), 2835, 2835, colours, 0)
    info += b"\x00" * (header_size - len(info))
    offset = 14 + header_size + len(table)
    head = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
    return head + info + table + data


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def png_file(rng, width, height, pixels, colours, depth=8, colour_type=3):
    """A PNG file of the pixel rows: indexed at `depth` bits, or with
    colour_type 2 an RGB picture; each row with a random filter."""
    if colour_type == 2:
        raw_rows = [bytes(b & 0xFF for p in row for b in (p * 16, p * 8, p)) for row in pixels]
        bpp = 3
    else:
        per_byte = 8 // depth
        mask = (1 << depth) - 1
        raw_rows = []
        for row in pixels:
            packed = bytearray((width + per_byte - 1) // per_byte)
            for x, p in enumerate(row):
                packed[x // per_byte] |= (p & mask) << (8 - depth * (x % per_byte + 1))
            raw_rows.append(bytes(packed))
        bpp = 1
    filtered = bytearray()
    previous = bytes(len(raw_rows[0])) if raw_rows else b""
    for raw in raw_rows:
        kind = rng.randrange(5)
        out = bytearray()
        for i, b in enumerate(raw):
            left = raw[i - bpp] if i >= bpp else 0
            up = previous[i]
            up_left = previous[i - bpp] if i >= bpp else 0
            if kind == 0:
                predicted = 0
            elif kind == 1:
                predicted = left
            elif kind == 2:
                predicted = up
            elif kind == 3:
                predicted = (left + up) // 2
            else:
                estimate = left + up - up_left
                da, db, dc = abs(estimate - left), abs(estimate - up), abs(estimate - up_left)
                predicted = left if da <= db and da <= dc else (up if db <= dc else up_left)
            out.append((b - predicted) & 0xFF)
        filtered += bytes((kind,)) + out
        previous = raw
    header = struct.pack(">IIBBBBB", width, height, 8 if colour_type == 2 else depth, colour_type, 0, 0, 0)
    body = png_chunk(b"IHDR", header)
    if colour_type == 3:
        body += png_chunk(b"PLTE", bytes(rng.randrange(256) for _ in range(3 * colours)))
    if rng.random() < 0.3:
        body += png_chunk(b"tEXt", b"Comment\x00made for the comparison")
    data = zlib.compress(bytes(filtered), rng.choice((1, 6, 9)))
    if rng.random() < 0.3 and len(data) > 8:  # image data in two chunks
        cut = len(data) // 2
        body += png_chunk(b"IDAT", data[:cut]) + png_chunk(b"IDAT", data[cut:])
    else:
        body += png_chunk(b"IDAT", data)
    return b"\x89PNG\r\n\x1a\n" + body + png_chunk(b"IEND", b"")


def random_pixels(rng, width, height, top_index):
    """Rows of cells drawn from a few motifs, many repeated or mirrored, so
    that the pattern table shares and flips."""
    motifs = [[[rng.randrange(top_index + 1) for _ in range(8)] for _ in range(8)] for _ in range(rng.randint(1, 6))]
    motifs.append([[0] * 8 for _ in range(8)])
    pixels = [[0] * width for _ in range(height)]
    for cy in range((height + 7) // 8):
        for cx in range((width + 7) // 8):
            cell = rng.choice(motifs)
            flip = rng.randrange(4)
            for r in range(8):
                for c in range(8):
                    y, x = cy * 8 + r, cx * 8 + c
                    if y < height and x < width:
                        rr = 7 - r if flip & 2 else r
                        cc = 7 - c if flip & 1 else c
                        pixels[y][x] = cell[rr][cc]
    if rng.random() < 0.2:  # a few stray pixels
        for _ in range(rng.randint(1, 8)):
            pixels[rng.randrange(height)][rng.randrange(width)] = rng.randrange(top_index + 1)
    return pixels


def random_picture(rng):
    """(file name, bytes, width, height) of a picture, or of a file that is
    refused as one."""
    width = rng.choice((8, 16, 24, 40, 64, 13, 31, 100))
    height = rng.choice((8, 16, 24, 32, 56, 9, 27, 72))
    top_index = 15 if rng.random() < 0.85 else 255
    pixels = random_pixels(rng, width, height, top_index)
    colours = rng.choice((16, 256, 2, 7, 0)) if top_index == 15 else 256
    kind = rng.choices(
        ("bmp", "bmp_top_down", "bmp_108", "bmp_124", "rle8", "png8", "png4", "png2", "png1",
         "bmp4", "rle4", "png_rgb", "text", "cut_bmp", "cut_png", "broken_png", "short_header"),
        weights=(10, 3, 2, 2, 4, 5, 3, 2, 2, 1, 1, 1, 1, 2, 2, 1, 1))[0]
    if kind.startswith("png") and kind[3:].isdigit():
        depth = int(kind[3:])
        pixels = [[p & ((1 << depth) - 1) for p in row] for row in pixels]
        data = png_file(rng, width, height, pixels, min(max(colours, 1), 1 << depth) if colours else 1, depth)
        return "pic%d.png" % rng.randrange(1000), data, width, height
    if kind == "png_rgb":
        return "rgb.png", png_file(rng, width, height, pixels, 0, 8, colour_type=2), width, height
    if kind in ("cut_png", "broken_png"):
        data = bytearray(png_file(rng, width, height, pixels, 16, 8))
        if kind == "cut_png":
            data = data[:rng.randrange(8, len(data))]
        else:
            at = rng.randrange(33, len(data))
            data[at] ^= 1 << rng.randrange(8)
        return "damaged.png", bytes(data), width, height
    if kind == "text":
        return rng.choice(("notes.txt", "tiles.bmp")), b"these are not the bytes of a picture\r\n", width, height
    header = {"bmp_108": 108, "bmp_124": 124}.get(kind, 40)
    data = bmp_file(rng, width, height, pixels, colours, header_size=header,
                    top_down=kind == "bmp_top_down", rle8=kind == "rle8",
                    bits=4 if kind == "bmp4" else 8)
    if kind == "rle4":
        data = data[:30] + struct.pack("<I", 2) + data[34:]
    if kind == "cut_bmp":
        data = data[:rng.randrange(len(data) // 2, len(data))]
    if kind == "short_header":
        data = data[:rng.randrange(2, 54)]
    return "pic%d.bmp" % rng.randrange(1000), data, width, height


def random_rectangle(rng, width, height):
    kind = rng.choices(("inside", "whole", "ragged", "outside", "empty", "negative"),
                       weights=(8, 4, 3, 3, 1, 1))[0]
    if kind == "whole":
        return 0, 0, width, height
    if kind == "outside":
        return rng.randrange(width + 16), rng.randrange(height + 16), rng.randrange(8, width + 24), \
            rng.randrange(8, height + 24)
    if kind == "empty":
        return rng.randrange(width), rng.randrange(height), rng.choice((0, -8, 16)), rng.choice((0, -1, 8))
    if kind == "negative":
        return rng.choice((-8, 0)), rng.choice((-1, 0)), 8, 8
    x = rng.randrange(max(1, width - 7))
    y = rng.randrange(max(1, height - 7))
    w = rng.randrange(1, width - x + 1)
    h = rng.randrange(1, height - y + 1)
    if kind == "inside":  # whole cells that stay inside
        w = max(8, w // 8 * 8) if x + max(8, w // 8 * 8) <= width else w
        h = max(8, h // 8 * 8) if y + max(8, h // 8 * 8) <= height else h
    return x, y, w, h


def random_job(rng, folder):
    files = {}
    pictures = []
    for _ in range(rng.randint(1, 4)):
        name, data, width, height = random_picture(rng)
        files[name] = data
        pictures.append((name, width, height))
    records = []
    bin_names = ["maps.bin", "all.bin", "x.bin.txt"]
    for i in range(rng.randint(1, 12)):
        name, width, height = rng.choice(pictures)
        if rng.random() < 0.015:
            name = "missing%d.bmp" % i  # ends the run early
        x, y, w, h = random_rectangle(rng, width, height)
        label = rng.choice(bin_names) if rng.random() < 0.2 else "rec_%d" % i
        records.append([name, str(x), str(y), str(w), str(h), label])
    # How the list is written: line ends, several records to a line, a record
    # across lines, fields missing at the end, a word for a number, 0x1A.
    line_end = rng.choice(("\n", "\r\n"))
    words = []
    for record in records:
        words.append(" ".join(record) if rng.random() < 0.8 else line_end.join(record))
    text = ""
    for word in words:
        text += word + (line_end if rng.random() < 0.8 else rng.choice(("  ", "\t")))
    if rng.random() < 0.1:
        text += pictures[0][0] + " 0 0"  # fields missing at the end keep the last record's values
    if rng.random() < 0.05:
        text = text.replace(" 0 ", " zero ", 1)
    if rng.random() < 0.05:
        cut = rng.randrange(len(text) + 1)
        text = text[:cut] + "\x1a" + text[cut:]
    files["tilejob.txt"] = text.encode("ascii")
    write_folder(folder, files)


def full_pool_job(folder, extra_cells):
    """A picture of 16383 + extra_cells distinct non-blank cells: the pattern
    table's limit of 16384 is reached exactly, or passed."""
    cells = 16383 + extra_cells
    columns = 128
    rows = (cells + columns - 1) // columns
    width, height = columns * 8, rows * 8
    pixels = [[0] * width for _ in range(height)]
    for n in range(cells):
        cy, cx = divmod(n, columns)
        # Row 0 carries n's bits, rows 1-7 make the cell one no mirror of
        # another cell equals.
        value = n + 1
        for c in range(8):
            pixels[cy * 8][cx * 8 + c] = (value >> (2 * c)) & 3
            pixels[cy * 8 + 7][cx * 8 + c] = 4 + (c & 3)
        for r in range(1, 7):
            pixels[cy * 8 + r][cx * 8] = 9
    data = bmp_file(random.Random(cells), width, height, pixels, 16)
    write_folder(folder, {"big.bmp": data,
                          "tilejob.txt": b"big.bmp 0 0 %d %d big.bin\r\n" % (width, height)})


def write_folder(folder, files):
    os.makedirs(folder, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


def write_generated_jobs(out_dir, count, seed):
    for i in range(count):
        random_job(random.Random(seed * 1000003 + i), os.path.join(out_dir, "g%04d" % i))
    full_pool_job(os.path.join(out_dir, "full_pool_exact"), 0)
    full_pool_job(os.path.join(out_dir, "full_pool_passed"), 1)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out_dir")
    parser.add_argument("--count", type=int, default=300)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    write_generated_jobs(args.out_dir, args.count, args.seed)


if __name__ == "__main__":
    main()
