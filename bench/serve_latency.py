#!/usr/bin/env python3
"""How long tileview --serve takes from a file's change to the event that
brings the new state to an open page: median and worst over N changes.

Cases:
  example         the example job; output.txt rewritten, alternately with two
                  conversions of it (the second from a picture with one pixel
                  changed)
  example-convert the example job under --convert; the picture saved with a
                  pixel changed, alternately back; includes the conversion
  full            job a of make_bench_jobs (16257 patterns, the table nearly
                  full); output.txt rewritten as for "example"
  full-convert    job a under --convert; its picture changed in one pixel,
                  alternately back
  loads           not a latency of changes: the loads of
                  tests/view/serve_load.py (trickling, silent, non-reading,
                  a burst, slow readers of a large picture), each with a new
                  client's wait, the open pages' events and the memory, as
                  that test measures them, only printed

The clock starts when the file written has been closed; it stops when an
event arrives on /events after which the page (fetched then, as the page's
script fetches it) is the new state. Each change waits for the one before to
arrive. Usage:

  bench/serve_latency.py --build build [--changes 20] [case ...]

(--build may name the build of another branch, to compare servers.)
"""
import argparse
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time


def start_server(tileview, folder, convert):
    args = [tileview, "--serve=0"] + (["--convert"] if convert else [])
    err = open(os.path.join(folder, "..", "serve-stderr.txt"), "w+b")
    process = subprocess.Popen(args, cwd=folder, stdout=subprocess.DEVNULL, stderr=err)
    deadline = time.time() + 60
    while time.time() < deadline:
        err.seek(0)
        found = re.search(rb"http://127\.0\.0\.1:(\d+)/", err.read())
        if found:
            return process, int(found.group(1))
        time.sleep(0.02)
    process.kill()
    sys.exit("tileview --serve did not say where it listens")


def get_page(port):
    with socket.create_connection(("127.0.0.1", port)) as sock:
        sock.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nConnection: close\r\n\r\n" % port)
        data = b""
        while True:
            chunk = sock.recv(1 << 20)
            if not chunk:
                return data
            data += chunk


def map_of(page):
    """The drawn document as the page names it: its records' data address and the
    pattern sheet's address, which change with each document that reads
    whole, and only then."""
    data = re.search(rb'id="records" data-src="([^"]*)"', page)
    sheet = re.search(rb'patterns\.png\?v=([0-9a-f]+)"', page)
    return (data.group(1) if data else b"") + (sheet.group(1) if sheet else b"")


class Events:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port))
        self.sock.sendall(b"GET /events HTTP/1.1\r\nHost: localhost:%d\r\n\r\n" % port)
        self.buffer = b""

    def next_event(self, deadline):
        while True:
            found = re.search(rb"data: (\d+)\n\n", self.buffer)
            if found:
                self.buffer = self.buffer[found.end():]
                return time.perf_counter()
            self.sock.settimeout(max(0.01, deadline - time.time()))
            chunk = self.sock.recv(65536)
            if not chunk:
                sys.exit("the event stream ended")
            self.buffer += chunk


def write_file(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return time.perf_counter()


def changed_bmp(data):
    """The BMP with its first pixel's index changed (1 <-> 2)."""
    offset = int.from_bytes(data[10:14], "little")
    out = bytearray(data)
    out[offset] = 2 if out[offset] == 1 else 1
    return bytes(out)


def convert(tileconv, folder):
    subprocess.run([tileconv], cwd=folder, stdout=subprocess.DEVNULL, check=False)
    with open(os.path.join(folder, "output.txt"), "rb") as f:
        return f.read()


def measure(args, case, source, picture):
    work = tempfile.mkdtemp(prefix="serve-bench-")
    folder = os.path.join(work, "job")
    shutil.copytree(source, folder)
    picture_path = os.path.join(folder, picture)
    with open(picture_path, "rb") as f:
        original = f.read()
    variant = changed_bmp(original)
    output_a = convert(args.tileconv, folder)
    write_file(picture_path, variant)
    output_b = convert(args.tileconv, folder)
    write_file(picture_path, original)
    convert(args.tileconv, folder)
    if output_a == output_b:
        sys.exit(case + ": the changed pixel did not change output.txt")

    converting = case.endswith("-convert")
    process, port = start_server(args.tileview, folder, converting)
    try:
        events = Events(port)
        events.next_event(time.time() + 30)  # the state on connecting
        state = map_of(get_page(port))
        times = []
        for i in range(args.changes):
            time.sleep(0.3)  # apart, so that no two changes make one run
            if converting:
                started = write_file(picture_path, variant if i % 2 == 0 else original)
            else:
                started = write_file(os.path.join(folder, "output.txt"), output_b if i % 2 == 0 else output_a)
            deadline = time.time() + 60
            while True:
                arrived = events.next_event(deadline)
                now = map_of(get_page(port))
                if now != state:
                    state = now
                    break
            times.append((arrived - started) * 1000)
        return times
    finally:
        process.terminate()
        process.wait(timeout=30)
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--changes", type=int, default=20)
    parser.add_argument("cases", nargs="*", default=["example", "example-convert", "full", "full-convert"])
    args = parser.parse_args()
    args.tileview = os.path.abspath(os.path.join(args.build, "tileview"))
    args.tileconv = os.path.abspath(os.path.join(args.build, "tileconv"))
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    jobs = tempfile.mkdtemp(prefix="serve-bench-jobs-")
    try:
        subprocess.run([os.path.join(args.build, "bench", "make_bench_jobs"), jobs, "a"], check=True,
                       stdout=subprocess.DEVNULL)
        sources = {"example": (os.path.join(root, "examples"), "tiles.bmp"),
                   "full": (os.path.join(jobs, "a"), "a.bmp")}
        print("%-16s %8s %8s %8s  (ms, %d changes)" % ("case", "median", "worst", "best", args.changes))
        for case in args.cases:
            if case == "loads":
                subprocess.run([sys.executable, os.path.join(root, "tests", "view", "serve_load.py"),
                                "--tileview", args.tileview, "--tileconv", args.tileconv, "--report"], check=True)
                continue
            source, picture = sources[case.split("-")[0]]
            times = measure(args, case, source, picture)
            print("%-16s %8.1f %8.1f %8.1f" % (case, statistics.median(times), max(times), min(times)))
    finally:
        shutil.rmtree(jobs, ignore_errors=True)


if __name__ == "__main__":
    main()
