#!/usr/bin/python3
"""True-colour files from real encoders, each beside its twin.

Run in this folder with ImageMagick's convert, netpbm (pngtopnm, ppmtobmp)
and Pillow installed (Debian: imagemagick, netpbm, python3-pil); CI only
reads the files. For every file NAME it writes NAME.twin.bmp: the 8-bit BMP
of the picture's entries as Pillow reads the file (fully transparent pixels
entry 0 when there are any, then colours by first appearance, rows from the
top, each from the left), which the tool must convert byte for byte alike.
manifest.txt lists each file and the command that wrote it.
"""
import os
import subprocess

from PIL import Image

WIDTH, HEIGHT = 28, 20  # not a multiple of 8: the records take whole cells
COLOURS = [(0x20, 0x40, 0xE0), (0xF0, 0xF0, 0xF0), (0xC0, 0x30, 0x10), (0x10, 0x10, 0x10), (0x60, 0xB0, 0x40)]
GREYS = [0x00, 0x55, 0xAA, 0xFF, 0x33]


def pattern(x, y):
    # Shapes that repeat and mirror, so the pattern table shares entries.
    return ((x // 4) * 3 + (y // 3) + (x * y) % 5) % len(COLOURS)


def source(mode):
    picture = Image.new(mode, (WIDTH, HEIGHT))
    for y in range(HEIGHT):
        for x in range(WIDTH):
            k = pattern(x, y)
            transparent = mode in ("RGBA", "LA") and (x + 2 * y) % 7 == 0
            if mode in ("L", "LA"):
                value = (GREYS[k], 0 if transparent else 255) if mode == "LA" else GREYS[k]
            else:
                value = COLOURS[k] + ((0 if transparent else 255),) if mode == "RGBA" else COLOURS[k]
            picture.putpixel((x, y), value)
    return picture


def twin(name):
    picture = Image.open(name)
    has_alpha = picture.mode in ("RGBA", "LA", "PA") or "transparency" in picture.info
    rgba = picture.convert("RGBA")
    pixels = list(rgba.getdata())
    transparent = has_alpha and any(p[3] == 0 for p in pixels)
    entries = [(0, 0, 0)] if transparent else []
    first = len(entries)
    indices = []
    for p in pixels:
        if transparent and p[3] == 0:
            indices.append(0)
            continue
        colour = p[:3]
        if colour not in entries[first:]:
            entries.append(colour)
        indices.append(first + entries[first:].index(colour))
    assert len(entries) <= 16, name
    out = Image.new("P", rgba.size)
    flat = [c for e in entries for c in e]
    out.putpalette(flat + [0] * (768 - len(flat)))
    out.putdata(indices)
    out.save(os.path.basename(name) + ".twin.bmp")


def run(command, manifest, name):
    subprocess.run(command, shell=True, check=True)
    manifest.append(f"{name}: {command}")


def main():
    manifest = []
    source("RGB").save("src_rgb.png")
    source("RGBA").save("src_rgba.png")
    for mode, name in [("RGB", "pil_rgb.png"), ("RGBA", "pil_rgba.png"), ("L", "pil_l.png"), ("LA", "pil_la.png"),
                       ("RGB", "pil_rgb.bmp"), ("RGBA", "pil_rgba.bmp")]:
        source(mode).save(name)
        manifest.append(f"{name}: Pillow {Image.__version__ if hasattr(Image, '__version__') else ''} "
                        f"Image.save of a {mode} picture")
    run("convert src_rgb.png im_default.bmp", manifest, "im_default.bmp")
    run("convert src_rgba.png im_default_alpha.bmp", manifest, "im_default_alpha.bmp")
    run("convert src_rgb.png PNG24:im_png24.png", manifest, "im_png24.png")
    run("convert src_rgba.png PNG32:im_png32.png", manifest, "im_png32.png")
    run("pngtopnm src_rgb.png | ppmtobmp -bpp=24 > netpbm_24.bmp", manifest, "netpbm_24.bmp")
    os.remove("src_rgb.png")
    os.remove("src_rgba.png")
    files = [line.split(":")[0] for line in manifest]
    for name in files:
        twin(name)
    # The grey PNG of the indexed files' set, refused before true colour was read.
    twin("../png/im_default_grey16w20.png")
    manifest.append("im_default_grey16w20.png.twin.bmp: the twin of ../png/im_default_grey16w20.png")
    with open("manifest.txt", "w") as out:
        out.write("\n".join(manifest) + "\n")


main()
