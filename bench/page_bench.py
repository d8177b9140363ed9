#!/usr/bin/env python3
"""How fast tileview --serve's page is in a browser: headless Chromium,
driven over its DevTools pipe, loads the page of a big job, then follows a
save of output.txt.

Jobs (made here, in a temporary folder, by the job maker below):
  N records   N records of 8 x 4 cells cut from one 512 x 512 picture whose
              cells come from 3000 random patterns; N from --records
  big         one record of 4096 x 4096 pixels (512 x 512 cells) from the
              same kind of picture

Figures per job (median of --rounds):
  load   from asking for the page to the first record laid out, its picture
         decoded, the totals in place and a frame drawn after that
  save   from output.txt written (closed) to the page showing the new state:
         the page's new version, its first record laid out with its picture
         decoded, and a frame drawn after that; the save is the same job
         converted from the picture with its first cell changed, and back,
         alternately

Usage:
  bench/page_bench.py --build build [--records 1000 5000 20000] [--big]
                      [--rounds 3] [--chromium chromium] [--identity]
"before" is the same run with --build pointing at an older build.
"""
import argparse
import json
import os
import random
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from serve_latency import start_server  # noqa: E402


# --- the job maker ----------------------------------------------------------

def bmp_8bit(width, height, pixels):
    """An uncompressed 8-bit BMP, bottom-up, 16 grey-ish colours."""
    stride = (width + 3) & ~3
    palette = b"".join(struct.pack("<BBBB", (i * 17) % 256, (i * 53) % 256, (i * 97) % 256, 0)
                       for i in range(256))
    offset = 14 + 40 + len(palette)
    size = offset + stride * height
    header = struct.pack("<2sIHHI", b"BM", size, 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, stride * height, 2835, 2835, 256, 0)
    rows = []
    pad = b"\0" * (stride - width)
    for y in range(height - 1, -1, -1):
        rows.append(bytes(pixels[y * width:(y + 1) * width]) + pad)
    return header + info + palette + b"".join(rows)


def cell_picture(width, height, seed, first_cell=None):
    """A picture whose 8 x 8 cells are taken from 3000 random patterns."""
    rng = random.Random(seed)
    patterns = [bytes(rng.randrange(16) for _ in range(64)) for _ in range(3000)]
    pixels = bytearray(width * height)
    for cy in range(height // 8):
        for cx in range(width // 8):
            pattern = patterns[rng.randrange(len(patterns))]
            if cx == 0 and cy == 0 and first_cell is not None:
                pattern = first_cell
            for y in range(8):
                row = (cy * 8 + y) * width + cx * 8
                pixels[row:row + 8] = pattern[y * 8:y * 8 + 8]
    return bmp_8bit(width, height, pixels)


def make_job(folder, tileconv, records, big):
    """The job and two conversions of it, output.txt and changed.txt."""
    os.makedirs(folder, exist_ok=True)
    side = 4096 if big else 512
    with open(os.path.join(folder, "pic.bmp"), "wb") as out:
        out.write(cell_picture(side, side, 7))
    with open(os.path.join(folder, "tilejob.txt"), "w") as out:
        if big:
            out.write("pic.bmp 0 0 4096 4096 big\n")
        else:
            for i in range(records):
                x = (i * 8) % (side - 64)
                y = ((i * 8) // (side - 64) * 8) % (side - 32)
                out.write("pic.bmp %d %d 64 32 r%d\n" % (x, y, i))
    subprocess.run([tileconv], cwd=folder, check=True, stdout=subprocess.DEVNULL)
    shutil.copy(os.path.join(folder, "output.txt"), os.path.join(folder, "original.txt"))
    with open(os.path.join(folder, "pic.bmp"), "wb") as out:
        out.write(cell_picture(side, side, 7, first_cell=bytes([15] * 32 + [1] * 32)))
    subprocess.run([tileconv], cwd=folder, check=True, stdout=subprocess.DEVNULL)
    shutil.copy(os.path.join(folder, "output.txt"), os.path.join(folder, "changed.txt"))
    shutil.copy(os.path.join(folder, "original.txt"), os.path.join(folder, "output.txt"))


# --- Chromium over its DevTools pipe ---------------------------------------

class Chromium:
    def __init__(self, binary, profile, compress=True):
        to_chrome_r, self.to_chrome = os.pipe()
        self.from_chrome, from_chrome_w = os.pipe()
        self.process = subprocess.Popen(
            [binary, "--headless", "--no-sandbox", "--disable-gpu", "--remote-debugging-pipe",
             "--no-first-run", "--disable-background-networking", "--disable-component-update",
             "--user-data-dir=" + profile, "--window-size=1100,2200", "about:blank"],
            pass_fds=(3, 4), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=lambda: self.pipe_ends(to_chrome_r, from_chrome_w))
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        targets = self.call("Target.getTargets")["targetInfos"]
        page = [t for t in targets if t["type"] == "page"][0]
        self.tab_id = self.call("Target.attachToTarget", targetId=page["targetId"], flatten=True)["sessionId"]
        self.call("Page.enable", in_tab=True)
        self.call("Network.enable", in_tab=True)
        self.call("Network.setCacheDisabled", in_tab=True, cacheDisabled=False)
        if not compress:
            self.call("Network.setExtraHTTPHeaders", in_tab=True, headers={"Accept-Encoding": "identity"})

    @staticmethod
    def pipe_ends(reading, writing):
        """In the child: the browser reads commands on 3 and writes on 4."""
        reading, writing = os.dup(reading), os.dup(writing)
        os.dup2(reading, 3)
        os.dup2(writing, 4)

    def send(self, method, in_tab, params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if in_tab:
            message["sessionId"] = self.tab_id
        os.write(self.to_chrome, json.dumps(message).encode() + b"\0")
        return self.next_id

    def read(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.from_chrome, 1 << 20)
            if not chunk:
                raise RuntimeError("chromium closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, in_tab=False, **params):
        wanted = self.send(method, in_tab, params)
        while True:
            message = self.read()
            if message.get("id") == wanted:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            self.events.append(message)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", in_tab=True, expression=expression, awaitPromise=True,
                           returnByValue=True)
        return result.get("result", {}).get("value")

    def wait_for(self, condition, most=120):
        """Polls a condition; the time it first held, after a frame drawn."""
        deadline = time.time() + most
        while time.time() < deadline:
            if self.evaluate("!!(%s)" % condition):
                self.evaluate("new Promise(function(r){requestAnimationFrame(function(){"
                              "requestAnimationFrame(function(){r(1);});});})")
                return time.perf_counter()
            time.sleep(0.01)
        raise RuntimeError("timed out waiting for " + condition)

    def close(self):
        self.process.kill()
        self.process.wait()


DRAWN = ("document.readyState==='complete' && !!document.querySelector('#totals') && "
         "(function(){var i=document.querySelector('#record-1 img');return !!i && i.complete && i.naturalWidth>0;})()")


def version(browser):
    return browser.evaluate("document.documentElement.dataset.version")


def measure(tileview, chromium, folder, rounds, compress):
    server, port = start_server(tileview, folder, False)
    loads, saves = [], []
    try:
        for round_number in range(rounds):
            profile = tempfile.mkdtemp(prefix="page-bench-profile-")
            browser = Chromium(chromium, profile, compress)
            try:
                start = time.perf_counter()
                browser.call("Page.navigate", in_tab=True, url="http://127.0.0.1:%d/" % port)
                loads.append(browser.wait_for(DRAWN) - start)
                for name in ("changed.txt", "original.txt"):
                    before = version(browser)
                    with open(os.path.join(folder, name), "rb") as source:
                        text = source.read()
                    start = time.perf_counter()
                    with open(os.path.join(folder, "output.txt"), "wb") as out:
                        out.write(text)
                    saves.append(browser.wait_for(
                        "document.documentElement.dataset.version!==%s && %s" % (json.dumps(before), DRAWN)) - start)
            finally:
                browser.close()
                shutil.rmtree(profile, ignore_errors=True)
    finally:
        server.terminate()
        server.wait()
    return statistics.median(loads), statistics.median(saves), max(saves)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("--tileconv", help="the tileconv that makes the jobs (default: the build's)")
    parser.add_argument("--records", type=int, nargs="*", default=[1000, 5000, 20000])
    parser.add_argument("--big", action="store_true", help="also the 4096 x 4096 single-record job")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--chromium", default="chromium")
    parser.add_argument("--identity", action="store_true",
                        help="ask for answers uncompressed (Accept-Encoding: identity), to time the page "
                             "without the server's compression")
    args = parser.parse_args()
    tileview = os.path.abspath(os.path.join(args.build, "tileview"))
    tileconv = os.path.abspath(args.tileconv or os.path.join(args.build, "tileconv"))
    work = tempfile.mkdtemp(prefix="page-bench-")
    try:
        jobs = [("%d records" % n, n, False) for n in args.records] + ([("4096 x 4096", 1, True)] if args.big else [])
        print("%-14s %10s %10s %10s" % ("job", "load s", "save s", "worst save"))
        for label, records, big in jobs:
            folder = os.path.join(work, label.replace(" ", "_"))
            make_job(folder, tileconv, records, big)
            load, save, worst = measure(tileview, args.chromium, folder, args.rounds, not args.identity)
            print("%-14s %10.2f %10.2f %10.2f" % (label, load, save, worst), flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
