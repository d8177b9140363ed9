#!/bin/sh
# Makes the README's picture of tileview's page: runs the built tileconv and
# tileview --html on the example job in a temporary directory, and takes a
# screenshot of index.html with headless Chromium. The screenshot is of a
# copy of the page that moves the focus to the scene's third cell (the arrow
# mirrored left-right), as the Tab key would, so it shows that cell's map word.
# Usage: examples/screenshot_page.sh [BUILD_DIR] [OUT_PNG]
#   defaults: build docs/tileview-page.png
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
out=${2:-$here/../docs/tileview-page.png}
case $out in /*) ;; *) out=$(pwd)/$out ;; esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/tilejob.txt" "$here/tiles.bmp" "$work/"
(cd "$work" && "$build/tileconv" && "$build/tileview" --html --out page)
sed 's|</body>|<script>addEventListener("load",function(){var p=document.querySelector(".pic");p.focus();p.querySelectorAll(".grid span")[2].focus();});</script></body>|' \
  "$work/page/index.html" >"$work/page/focused.html"
chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --hide-scrollbars --force-device-scale-factor=1 --force-color-profile=srgb \
  --user-data-dir="$work/profile" --window-size=960,1130 --virtual-time-budget=3000 \
  --screenshot="$out" "file://$work/page/focused.html" 2>/dev/null
echo "wrote $out"
