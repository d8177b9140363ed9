#!/usr/bin/python3
"""Writes the PNG files of png/ beside this script with third-party encoders,
and beside each one what an independent decoder reads from it.

Needs Debian's python3-pil, imagemagick, netpbm and optipng; run it from
anywhere:
    /usr/bin/python3 tests/tool/real_encoders/make_png_files.py
The test suite uses only the files this writes, so the encoders are needed
only to make the files again. The pictures are those of make_files.py (same
seeds, so the same indices and colours as the BMP files), plus a 2-colour one
for 1 bit per pixel and a greyscale one. The BMP files' names come back here
for other encoders, hence the folder of their own.

picture.decoded.txt has the form make_files.py describes, as Pillow decodes
the file: the palette and indices as they are in the file, whatever order an
encoder gave the palette. For a greyscale file the table is empty (0 entries)
and the values are grey levels. png/manifest.txt lists, per file, what the
encoder wrote: colour type, bit depth, interlace, PLTE entries, ancillary
chunks in file order, and whether the palette kept the picture's order.
"""
import os
import struct
import tempfile
import zlib

from PIL import Image, __version__ as pillow_version

from make_files import (CONVERT, HERE, PICTURES, make_indices, palette_image, picture_colours,
                        rgb_of, run, run_to)

PNG_DIR = os.path.join(HERE, "png")
PNG_PICTURES = dict(PICTURES, c2w17=(17, 17, 2))
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
COLOUR_TYPES = {0: "grey", 2: "RGB", 3: "indexed", 4: "grey+alpha", 6: "RGBA"}


def chunk_facts(path):
    """(colour type, depth, interlaced, PLTE entries, ancillary chunk names),
    read from the chunks themselves, CRCs checked."""
    data = open(path, "rb").read()
    assert data.startswith(PNG_SIGNATURE), path
    at = len(PNG_SIGNATURE)
    header = None
    entries = 0
    ancillary = []
    while at < len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8:at + 8 + length]
        (crc,) = struct.unpack_from(">I", data, at + 8 + length)
        assert zlib.crc32(kind + body) == crc, (path, kind)
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            entries = length // 3
        elif kind[0:1].islower():
            ancillary.append(kind.decode())
        at += 12 + length
    _, _, depth, colour_type, _, _, interlace = header
    return colour_type, depth, interlace == 1, entries, ancillary


def write_decoded(path, how):
    image = Image.open(path)
    image.load()
    assert image.mode in ("P", "L"), (path, image.mode)
    width, height = image.size
    palette = image.getpalette() if image.mode == "P" else []
    values = list(image.getdata())
    with open(path[:-4] + ".decoded.txt", "w") as out:
        out.write(f"# {how}; decoded by Pillow {pillow_version}\n")
        out.write(f"{width} {height} {len(palette) // 3}\n")
        out.write(" ".join("%02X%02X%02X" % tuple(palette[i:i + 3])
                           for i in range(0, len(palette), 3)) + "\n")
        for y in range(height):
            out.write(" ".join(str(v) for v in values[y * width:(y + 1) * width]) + "\n")


def palette_order(path, colours):
    """Whether the file's palette starts with the picture's colours in order."""
    image = Image.open(path)
    if image.mode != "P":
        return "no palette"
    palette = image.getpalette()
    table = [tuple(palette[i:i + 3]) for i in range(0, len(palette), 3)]
    return "order kept" if table[:len(colours)] == colours else "reordered"


def record(manifest, path, how, colours):
    write_decoded(path, how)
    colour_type, depth, interlaced, entries, ancillary = chunk_facts(path)
    manifest.append("%-31s %-7s %d bit, %-9s PLTE %3d, %-31s %-10s; %s" % (
        os.path.basename(path), COLOUR_TYPES[colour_type], depth,
        "Adam7," if interlaced else "no Adam7,", entries,
        (" ".join(ancillary) or "no ancillary") + ",", palette_order(path, colours), how))


def main():
    manifest = []
    os.makedirs(PNG_DIR, exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch:
        for seed, (tag, (width, height, count)) in enumerate(PNG_PICTURES.items(), start=1):
            colours = picture_colours(count, seed)
            rows = make_indices(width, height, count, seed)
            expected_rgb = [colours[i] for row in rows for i in row]

            # A 256-entry table, as a picture cut from a larger palettized
            # one has; ImageMagick's PNG8: then keeps only the used colours.
            png_full = os.path.join(scratch, tag + "-256.png")
            palette_image(rows, colours, 256).save(png_full, bits=8)
            ppm = os.path.join(scratch, tag + ".ppm")
            palette_image(rows, colours, count).convert("RGB").save(ppm)
            mapfile = os.path.join(scratch, tag + "-map.ppm")
            colour_map = Image.new("RGB", (count, 1))
            colour_map.putdata(colours)
            colour_map.save(mapfile)

            made = [
                ("pillow_p", "Pillow: palettized picture saved as PNG, bits chosen from the palette size",
                 lambda p: palette_image(rows, colours, count).save(p)),
                ("pillow_bits8", "Pillow: palettized picture saved as PNG with bits=8",
                 lambda p: palette_image(rows, colours, count).save(p, bits=8)),
                ("im_png8", "convert in.png PNG8:out.png (in.png: a 256-entry table)",
                 lambda p: run([CONVERT, png_full, "PNG8:" + p])),
                ("im_default", "convert in.ppm out.png",
                 lambda p: run([CONVERT, ppm, p])),
                ("netpbm_auto", "pnmtopng in.ppm",
                 lambda p: run_to(["pnmtopng", ppm], p)),
                ("netpbm_palette", "pnmtopng -palette=map.ppm in.ppm",
                 lambda p: run_to(["pnmtopng", "-palette=" + mapfile, ppm], p)),
                ("optipng", "Pillow's bits=8 file, then optipng -o7",
                 lambda p: (palette_image(rows, colours, count).save(p, bits=8),
                            run(["optipng", "-quiet", "-o7", p]))),
            ]
            if count == 4:
                made.append(
                    ("pillow_bits4", "Pillow: palettized picture saved as PNG with bits=4",
                     lambda p: palette_image(rows, colours, count).save(p, bits=4)))
            if count in (4, 40):
                made += [
                    ("im_png8_adam7", "convert in.png -interlace PNG PNG8:out.png",
                     lambda p: run([CONVERT, png_full, "-interlace", "PNG", "PNG8:" + p])),
                    ("netpbm_adam7", "pnmtopng -interlace in.ppm",
                     lambda p: run_to(["pnmtopng", "-interlace", ppm], p)),
                ]
            for name, how, make in made:
                path = os.path.join(PNG_DIR, f"{name}_{tag}.png")
                make(path)
                assert rgb_of(path) == expected_rgb, path
                record(manifest, path, how, colours)

        # A picture of grey colours: ImageMagick writes it as greyscale.
        grey = Image.new("L", (20, 16))
        grey.putdata([17 * ((x + y) % 16) for y in range(16) for x in range(20)])
        grey_png = os.path.join(scratch, "grey.png")
        grey.save(grey_png)
        path = os.path.join(PNG_DIR, "im_default_grey16w20.png")
        run([CONVERT, grey_png, path])
        assert list(Image.open(path).convert("L").getdata()) == list(grey.getdata()), path
        record(manifest, path, "convert grey.png out.png, 16 grey levels", [])

    with open(os.path.join(PNG_DIR, "manifest.txt"), "w") as f:
        f.write("# file, colour type, bit depth, interlace, PLTE entries, ancillary chunks, "
                "palette order; how it was made\n")
        f.write("\n".join(manifest) + "\n")


if __name__ == "__main__":
    main()
