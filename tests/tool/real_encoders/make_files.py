#!/usr/bin/python3
"""Writes the BMP files of this folder with third-party encoders, and beside
each one what an independent decoder reads from it.

Needs Debian's python3-pil, imagemagick, netpbm and gimp; run it from anywhere:
    /usr/bin/python3 tests/tool/real_encoders/make_files.py
The test suite uses only the files this writes, so the encoders are needed
only to make the files again.

For every picture.bmp it writes picture.decoded.txt, as Pillow decodes it:
    line 1: "# " and how it was made
    line 2: width height entries   (entries = colour-table entries)
    line 3: the colour table, one RRGGBB hex word per entry
    then one line per pixel row, top row first: the colour indices.
and manifest.txt, one line per file: name, header size, bits per pixel,
compression, colour-table entries.
"""
import os
import random
import struct
import subprocess
import tempfile

from PIL import Image, __version__ as pillow_version

HERE = os.path.dirname(os.path.abspath(__file__))
CONVERT = "/usr/bin/convert"  # ImageMagick's, by full path


def picture_colours(count, seed):
    """`count` distinct colours whose low four bits are not zero, so a
    palette that kept them would be caught."""
    rng = random.Random(seed)
    colours = []
    while len(colours) < count:
        colour = tuple(rng.randrange(256) | 0x05 for _ in range(3))
        if colour not in colours:
            colours.append(colour)
    return colours


def make_indices(width, height, colours, seed):
    """Random indices, with cells that repeat an earlier one mirrored so the
    map words carry flags. Cells are aligned to the picture's bottom-right
    corner, where the test's rectangle puts them."""
    rng = random.Random(seed)
    rows = [[rng.randrange(colours) for _ in range(width)] for _ in range(height)]
    ax, ay = width % 8, height % 8
    cells = [(ax + 8 * i, ay + 8 * j)
             for j in range((height - ay) // 8) for i in range((width - ax) // 8)]
    x0, y0 = cells[0]
    flips = [(True, False), (False, True), (True, True)]
    for (x, y), (flip_x, flip_y) in zip(cells[1:-1], flips):
        for r in range(8):
            for c in range(8):
                rows[y + r][x + c] = rows[y0 + (7 - r if flip_y else r)][x0 + (7 - c if flip_x else c)]
    x, y = cells[-1]  # one blank cell: all index 0
    for r in range(8):
        for c in range(8):
            rows[y + r][x + c] = 0
    return rows


def palette_image(rows, colours, table_size):
    """A palettized Pillow picture whose table holds `table_size` entries:
    the colours, then distinct unused fillers."""
    image = Image.new("P", (len(rows[0]), len(rows)))
    image.putdata([i for row in rows for i in row])
    table = list(colours)
    filler = 0
    while len(table) < table_size:
        candidate = (filler, 255 - filler, 0x80)
        filler += 1
        if candidate not in table:
            table.append(candidate)
    image.putpalette([component for colour in table for component in colour])
    return image


def run(command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def header_facts(path):
    data = open(path, "rb").read()
    (header_size,) = struct.unpack_from("<I", data, 14)
    (offset,) = struct.unpack_from("<I", data, 10)
    if header_size == 12:  # the short header: 16-bit sizes, 3-byte entries
        (bits,) = struct.unpack_from("<H", data, 24)
        compression = 0
        entries = (offset - 26) // 3
    elif header_size == 16:  # the short OS/2 2.x header: no compression field
        (bits,) = struct.unpack_from("<H", data, 28)
        compression = 0
        entries = (offset - 30) // 4
    else:
        bits, compression, _, _, _, used = struct.unpack_from("<HIIiiI", data, 28)
        entries = used if used else 1 << bits
    return header_size, bits, ("none", "RLE8", "RLE4")[compression], entries


def write_decoded(path, how):
    image = Image.open(path)
    image.load()
    width, height = image.size
    if image.mode == "1":  # a black and white table of two entries
        palette = [0, 0, 0, 255, 255, 255]
        indices = [1 if i else 0 for i in image.getdata()]
    else:
        assert image.mode == "P", (path, image.mode)
        palette = image.getpalette()
        indices = list(image.getdata())
    with open(path[:-4] + ".decoded.txt", "w") as out:
        out.write(f"# {how}; decoded by Pillow {pillow_version}\n")
        out.write(f"{width} {height} {len(palette) // 3}\n")
        out.write(" ".join("%02X%02X%02X" % tuple(palette[i:i + 3])
                           for i in range(0, len(palette), 3)) + "\n")
        for y in range(height):
            out.write(" ".join(str(i) for i in indices[y * width:(y + 1) * width]) + "\n")


def rgb_of(path):
    return list(Image.open(path).convert("RGB").getdata())


# The pictures: odd widths that need row padding, an odd height, fewer than
# 16 colours, exactly 16, indices above 15, and two colours (for 1 bit a
# pixel).
PICTURES = {
    "c4w10": (10, 24, 4),
    "c16w20": (20, 16, 16),
    "c40w37": (37, 19, 40),
    "c2w17": (17, 17, 2),
}


def gimp_export(png, path, rle):
    """GIMP in batch mode: the indexed PNG (its palette order kept) exported
    as BMP at the depth its palette needs, run-length encoded if asked."""
    script = ('(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE "%s" "%s")))'
              ' (drawable (car (gimp-image-get-active-drawable image))))'
              ' (file-bmp-save2 RUN-NONINTERACTIVE image drawable "%s" "%s" %d 0 0))'
              % (png, png, path, path, 1 if rle else 0))
    run(["timeout", "300", "gimp-console", "-i", "-d", "-f", "--batch-interpreter", "plug-in-script-fu-eval",
         "-b", script, "-b", "(gimp-quit 0)"])


def main():
    manifest = []
    with tempfile.TemporaryDirectory() as scratch:
        for seed, (tag, (width, height, count)) in enumerate(PICTURES.items(), start=1):
            colours = picture_colours(count, seed)
            rows = make_indices(width, height, count, seed)
            expected_rgb = [colours[i] for row in rows for i in row]

            png_full = os.path.join(scratch, tag + "-256.png")
            png_used = os.path.join(scratch, tag + "-used.png")
            ppm = os.path.join(scratch, tag + ".ppm")
            mapfile = os.path.join(scratch, tag + "-map.ppm")
            # A 256-entry table keeps ImageMagick at 8 bits per pixel; with
            # only the used colours it writes fewer bits for small palettes.
            palette_image(rows, colours, 256).save(png_full, bits=8)
            palette_image(rows, colours, count).save(png_used)
            palette_image(rows, colours, count).convert("RGB").save(ppm)
            colour_map = Image.new("RGB", (count, 1))
            colour_map.putdata(colours)
            colour_map.save(mapfile)

            def out(name):
                return os.path.join(HERE, f"{name}_{tag}.bmp")

            made = [
                ("pillow_p8", "Pillow: palettized picture saved as BMP",
                 lambda p: palette_image(rows, colours, count).save(p)),
                ("im_bmp3", "convert in.png -compress None BMP3:out.bmp",
                 lambda p: run([CONVERT, png_full, "-compress", "None", "BMP3:" + p])),
                ("im_default", "convert in.png -compress None out.bmp",
                 lambda p: run([CONVERT, png_full, "-compress", "None", p])),
                ("im_rle", "convert in.png -compress RLE out.bmp "
                 "(convert in.png out.bmp writes the same bytes)",
                 lambda p: (run([CONVERT, png_full, "-compress", "RLE", p]),
                            run([CONVERT, png_full, p + ".plain.bmp"]),
                            same_bytes(p, p + ".plain.bmp"))),
                ("netpbm_bpp8", "ppmtobmp -bpp=8 -mapfile=map.ppm in.ppm",
                 lambda p: run_to(["ppmtobmp", "-bpp=8", "-mapfile=" + mapfile, ppm], p)),
            ]
            if count == 16:
                made.append(
                    ("netpbm_os2", "ppmtobmp -os2 -bpp=8 -mapfile=map.ppm in.ppm",
                     lambda p: run_to(["ppmtobmp", "-os2", "-bpp=8", "-mapfile=" + mapfile, ppm], p)))
            if count <= 16:
                # What a user gets without asking for 8 bits per pixel: 4
                # bits, or 1 for two colours.
                made += [
                    ("im_bmp3_used", "convert in.png -compress None BMP3:out.bmp, "
                     "table of the used colours only",
                     lambda p: run([CONVERT, png_used, "-compress", "None", "BMP3:" + p])),
                    ("im_used", "convert in.png -compress None out.bmp, table of the used colours only",
                     lambda p: run([CONVERT, png_used, "-compress", "None", p])),
                    ("im_bmp2_used", "convert in.png BMP2:out.bmp, table of the used colours only",
                     lambda p: run([CONVERT, png_used, "BMP2:" + p])),
                    ("netpbm_auto", "ppmtobmp in.ppm",
                     lambda p: run_to(["ppmtobmp", ppm], p)),
                    ("netpbm_bpp4", "ppmtobmp -bpp=4 -mapfile=map.ppm in.ppm",
                     lambda p: run_to(["ppmtobmp", "-bpp=4", "-mapfile=" + mapfile, ppm], p)),
                    ("netpbm_os2_bpp4", "ppmtobmp -os2 -bpp=4 -mapfile=map.ppm in.ppm",
                     lambda p: run_to(["ppmtobmp", "-os2", "-bpp=4", "-mapfile=" + mapfile, ppm], p)),
                    ("gimp", "gimp-console: indexed PNG exported with file-bmp-save2, no RLE",
                     lambda p: gimp_export(png_used, p, False)),
                ]
            if 2 < count <= 16:
                made.append(
                    ("gimp_rle", "gimp-console: indexed PNG exported with file-bmp-save2, RLE",
                     lambda p: gimp_export(png_used, p, True)))
            if count == 2:
                made += [
                    ("netpbm_bpp1", "ppmtobmp -bpp=1 -mapfile=map.ppm in.ppm",
                     lambda p: run_to(["ppmtobmp", "-bpp=1", "-mapfile=" + mapfile, ppm], p)),
                    ("netpbm_os2_bpp1", "ppmtobmp -os2 -bpp=1 -mapfile=map.ppm in.ppm",
                     lambda p: run_to(["ppmtobmp", "-os2", "-bpp=1", "-mapfile=" + mapfile, ppm], p)),
                ]
            if count == 2:
                # Pillow writes 1 bit a pixel for a black and white ("1")
                # picture only, with a table of black and white.
                black_white = [(0, 0, 0), (255, 255, 255)]
                bilevel = Image.new("1", (width, height))
                bilevel.putdata([255 * i for row in rows for i in row])
                made.append(("pillow_1bit", "Pillow: black and white (\"1\") picture saved as BMP",
                             lambda p: bilevel.save(p)))
            for name, how, make in made:
                path = out(name)
                make(path)
                expected = expected_rgb
                if name == "pillow_1bit":
                    expected = [black_white[i] for row in rows for i in row]
                assert rgb_of(path) == expected, path
                write_decoded(path, how)
                facts = header_facts(path)
                manifest.append("%-26s header %3d, %d bpp, %-4s, %3d entries; %s"
                                % ((os.path.basename(path),) + facts + (how,)))
    with open(os.path.join(HERE, "manifest.txt"), "w") as f:
        f.write("# file, header size, bits per pixel, compression, colour-table entries; how it was made\n")
        f.write("\n".join(manifest) + "\n")


def same_bytes(path, other):
    assert open(path, "rb").read() == open(other, "rb").read(), other
    os.remove(other)


def run_to(command, path):
    with open(path, "wb") as f:
        subprocess.run(command, check=True, stdout=f, stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
