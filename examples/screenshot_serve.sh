#!/bin/sh
# Makes the README's picture of tileview --serve's page showing a converter
# message: serves the example job with --convert from a temporary directory,
# takes tiles.bmp away (as a rename half done would), waits for the page to
# show what tileconv printed, and takes a screenshot of it with headless
# Chromium: the run stopped early, so its output.txt does not read, and the
# last good state stays below. The Japanese text needs a font that has it
# (Debian: fonts-ipafont-gothic).
# Usage: examples/screenshot_serve.sh [BUILD_DIR] [OUT_PNG]
#   defaults: build docs/tileview-serve.png
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
out=${2:-$here/../docs/tileview-serve.png}
case $out in /*) ;; *) out=$(pwd)/$out ;; esac

work=$(mktemp -d)
cp "$here/tilejob.txt" "$here/tiles.bmp" "$work/"
(cd "$work" && "$build/tileconv" >/dev/null)
(cd "$work" && exec "$build/tileview" --serve=0 --convert 2>"$work/serve.log") &
server=$!
trap 'kill -INT $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$work"' EXIT
# The address from the server's one line, and a page that shows the message.
python3 - "$work" <<'PY'
import re, socket, sys, time
work = sys.argv[1]
deadline = time.time() + 60
port = None
while port is None and time.time() < deadline:
    found = re.search(r"http://127\.0\.0\.1:(\d+)/", open(work + "/serve.log").read())
    port = found and found.group(1)
    time.sleep(0.05)
open(work + "/port", "w").write(port)
import os
os.remove(work + "/tiles.bmp")
while time.time() < deadline:
    with socket.create_connection(("127.0.0.1", int(port))) as s:
        s.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nConnection: close\r\n\r\n" % port.encode())
        page = b"".join(iter(lambda: s.recv(65536), b""))
    if b'class="messages"' in page and b'id="problem"' in page:
        sys.exit(0)
    time.sleep(0.1)
sys.exit("the page did not show the converter's message")
PY
chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --hide-scrollbars --force-device-scale-factor=1 --force-color-profile=srgb \
  --user-data-dir="$work/profile" --window-size=960,900 --timeout=3000 \
  --screenshot="$out" "http://127.0.0.1:$(cat "$work/port")/" 2>/dev/null
echo "wrote $out"
