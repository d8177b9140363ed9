#!/usr/bin/env bash
# Peak resident memory of the tool on large and forged inputs, against the
# size of the largest bitmap of the job. Needs python3 and /usr/bin/time.
# Usage: fuzz/measure_memory.sh <path-to-tileconv>
set -euo pipefail
tool=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

python3 - <<'PY'
import struct

def bmp(width, height, pixels, rle=False):
    table = b"".join(struct.pack("<BBBB", i * 16, i * 16, i * 16, 0) for i in range(16))
    offset = 14 + 40 + len(table)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 1 if rle else 0,
                       len(pixels), 2835, 2835, 16, 0)
    head = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    return head + info + table + pixels

# 4096 x 4096, uncompressed: 16 MiB of stripes.
row = bytes((x // 8) % 16 for x in range(4096))
open("plain.bmp", "wb").write(bmp(4096, 4096, row * 4096))
# 1 MiB of RLE8 runs of 255 pixels claiming 16384 x 16384 pixels, the most
# the decoder accepts for a file of this size.
open("rle.bmp", "wb").write(bmp(16384, 16384, b"\xff\x05" * (1 << 19), rle=True))
open("token", "wb").write(b"Q" * (1 << 20))
PY

measure() {  # label, job list
  printf '%s' "$2" > tilejob.txt
  /usr/bin/time -f '%M' -o rss "$tool" > /dev/null || true
  local largest=0 f size
  for f in $3; do
    size=$(stat -c %s "$f")
    [ "$size" -gt "$largest" ] && largest=$size
  done
  printf '%-44s largest bitmap %9d KiB   peak RSS %9d KiB\n' "$1" $((largest / 1024)) "$(tail -n 1 rss)"
}

measure "no records" "" ""
measure "16 MiB plain bitmap, whole picture" "plain.bmp 0 0 4096 4096 p" "plain.bmp"
measure "16 MiB plain bitmap, three records" \
  "plain.bmp 0 0 4096 4096 p plain.bmp 8 8 64 64 q plain.bmp 0 0 4096 8 r" "plain.bmp"
measure "1 MiB RLE8 bitmap of 16384 x 16384, 1 cell" "rle.bmp 0 0 8 8 r" "rle.bmp"
# The whole decoded picture is needed here: 256 MiB of pixels.
measure "1 MiB RLE8 bitmap of 16384 x 16384, all" "rle.bmp 0 0 16384 16384 r" "rle.bmp"
measure "1 MB token as the bitmap name" "$(cat token)" ""
measure "1 MB name" "plain.bmp 0 0 8 8 $(cat token)" "plain.bmp"
