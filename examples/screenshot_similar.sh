#!/bin/sh
# Makes the README's picture of the "Nearly the same" section of tileview's
# page: draws a small job whose cells nearly match (a face with a stray
# pixel, an arrow mirrored with one pixel of anti-aliasing, a brick with a
# shadow three pixels long and with a stray dot, a coin nine pixels off its
# twin, which is past the largest K), runs the built tileconv and tileview --html on it in a
# temporary directory, and takes a screenshot of the section with headless
# Chromium (of a copy of the page that hides the other sections). Python 3
# draws the picture.
# Usage: examples/screenshot_similar.sh [BUILD_DIR] [OUT_PNG]
#   defaults: build docs/tileview-similar.png
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
out=${2:-$here/../docs/tileview-similar.png}
case $out in /*) ;; *) out=$(pwd)/$out ;; esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'EOF'
import struct, sys

FACE = ["00222200", "02222220", "22422422", "22222222",
        "22522522", "22255222", "02222220", "00222200"]
ARROW = ["00000000", "00011000", "00011100", "33333330",
         "33333333", "00011100", "00011000", "00000000"]
BRICK = ["66666666", "77767777", "77767777", "66666666",
         "77777767", "77777767", "66666666", "11111111"]
COIN = ["00FFFF00", "0FCCCCF0", "FCC99CCF", "FC9CC9CF",
        "FC9CC9CF", "FCC99CCF", "0FCCCCF0", "00FFFF00"]
PALETTE = [(0x00, 0x00, 0x00), (0x40, 0x40, 0x40), (0xF0, 0xC0, 0x20), (0x20, 0x80, 0xF0),
           (0x10, 0x10, 0x10), (0xC0, 0x20, 0x20), (0x80, 0x30, 0x10), (0xC0, 0x60, 0x30),
           (0x20, 0xA0, 0x40), (0xE0, 0x90, 0x10), (0x90, 0x90, 0x90), (0xB0, 0xB0, 0xB0),
           (0xF0, 0xD0, 0x40), (0x30, 0x30, 0x90), (0x90, 0x30, 0x90), (0xFF, 0xF0, 0xA0)]

def grid(rows):
    return [[int(c, 16) for c in row] for row in rows]

def changed(cell, *pixels):
    cell = [row[:] for row in cell]
    for x, y, colour in pixels:
        cell[y][x] = colour
    return cell

def left_right(cell):
    return [row[::-1] for row in cell]

face, arrow, brick, coin = grid(FACE), grid(ARROW), grid(BRICK), grid(COIN)
shadow = changed(brick, (0, 6, 1), (1, 6, 1), (2, 6, 1))
dot = changed(brick, (5, 2, 6))
coin_off = changed(coin, *[(x, 3, 8) for x in range(8)], (0, 4, 8))
cells = [
    [face, changed(face, (6, 1, 5)), arrow, left_right(changed(arrow, (2, 2, 1))), coin, coin],
    [brick, shadow, brick, dot, coin_off, face],
]
width, height = 8 * len(cells[0]), 8 * len(cells)
picture = [[0] * width for _ in range(height)]
for cy, row in enumerate(cells):
    for cx, cell in enumerate(row):
        for y in range(8):
            for x in range(8):
                picture[8 * cy + y][8 * cx + x] = cell[y][x]
table = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
offset = 14 + 40 + len(table)
rows = b"".join(bytes(picture[y]) for y in reversed(range(height)))
with open(sys.argv[1] + "/sprites.bmp", "wb") as f:
    f.write(struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset))
    f.write(struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(rows), 2835, 2835, 16, 16))
    f.write(table + rows)
with open(sys.argv[1] + "/tilejob.txt", "w") as f:
    f.write("sprites.bmp 0 0 48 8 heroes\nsprites.bmp 0 8 48 8 walls\n")
EOF
(cd "$work" && "$build/tileconv" >/dev/null && "$build/tileview" --html --out page)
# A copy of the page showing the section alone.
sed 's|</head>|<style>.record,.patterns,.totals{display:none}</style></head>|' \
  "$work/page/index.html" >"$work/page/similar.html"
chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --hide-scrollbars --force-device-scale-factor=1 --force-color-profile=srgb \
  --user-data-dir="$work/profile" --window-size=900,960 --virtual-time-budget=3000 \
  --screenshot="$out" "file://$work/page/similar.html" 2>/dev/null
echo "wrote $out"
