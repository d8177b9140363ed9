#!/usr/bin/env python3
"""tileview --serve under the loads a hostile or broken program on the same
machine can bring, one after the other:

  trickle     100 clients sending a request one byte every 2 s
  silent      100 connections that say nothing
  unread      64 clients that open /events and never read
  burst       200 connections at once, each asking for the page
  slow-big    90 clients reading /big.png (a picture of about 260 KB) slowly

Under each, two pages opened before it must hear of a save within 1 s, a
new client's GET / must be answered within 1 s, and the server's resident
memory must stay within 64 MiB of what it was idle; the listen backlog must
be 128 or more. Prints one line a load; exits 1 when a limit is missed
(with --report, only prints: for measuring a server that is known to miss
them; --no-memory-limit leaves the memory out, for sanitized builds).
Usage:

  serve_load.py --tileview build/tileview --tileconv build/tileconv [--report]
                [--no-memory-limit] [load ...]
"""
import argparse
import os
import random
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

MOST_WAIT = 1.0
MOST_GROWTH = 64 << 20
LEAST_BACKLOG = 128
GIVE_UP = 30.0  # a request that takes longer counts as never answered


def four_bit_bmp(width, height, seed, patterns):
    """A 16-colour BMP of random cells, each one of `patterns` random ones:
    a picture that draws large, from a table that redraws quickly."""
    rng = random.Random(seed)
    cells = [[bytes(rng.getrandbits(8) for _ in range(4)) for _ in range(8)] for _ in range(patterns)]
    chosen = [[rng.randrange(patterns) for _ in range(width // 8)] for _ in range(height // 8)]
    pixels = b"".join(b"".join(cells[c][y % 8] for c in chosen[y // 8]) for y in range(height))
    palette = b"".join(struct.pack("<BBBB", i * 16, 255 - i * 16, i * 8, 0) for i in range(16))
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(pixels), 2835, 2835, 16, 16)
    return header + info + palette + pixels


def start_server(tileview, folder):
    err = open(os.path.join(folder, "serve-stderr.txt"), "w+b")
    process = subprocess.Popen([tileview, "--serve=0", "output.txt"], cwd=folder,
                               stdout=subprocess.DEVNULL, stderr=err)
    deadline = time.time() + 60
    while time.time() < deadline:
        err.seek(0)
        found = re.search(rb"http://127\.0\.0\.1:(\d+)/", err.read())
        if found:
            return process, int(found.group(1))
        time.sleep(0.02)
    process.kill()
    sys.exit("tileview --serve did not say where it listens")


def resident_bytes(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    return 0


def listen_backlog(port):
    """The backlog of the socket listening at 127.0.0.1:port, as ss shows it
    (Send-Q of a listening socket); None where ss is missing."""
    if not shutil.which("ss"):
        return None
    shown = subprocess.run(["ss", "-Hltn", "sport = :%d" % port], capture_output=True, text=True).stdout
    sizes = [int(line.split()[2]) for line in shown.splitlines() if "127.0.0.1:%d" % port in line]
    return min(sizes) if sizes else None


def request(port, what=b"/", most=GIVE_UP):
    """Seconds a fresh connection takes to get a whole answer; GIVE_UP when none."""
    start = time.perf_counter()
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=most) as sock:
            sock.sendall(b"GET %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nConnection: close\r\n\r\n" % (what, port))
            data = b""
            while True:
                chunk = sock.recv(1 << 16)
                if not chunk:
                    break
                data += chunk
        if not data.startswith(b"HTTP/1.1 200"):
            return GIVE_UP
    except OSError:
        return GIVE_UP
    return time.perf_counter() - start


class Page:
    """An open page's event stream, read on a thread of its own."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port))
        self.sock.sendall(b"GET /events HTTP/1.1\r\nHost: localhost:%d\r\n\r\n" % port)
        self.events = 0
        self.changed = threading.Condition()
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        received = b""
        while True:
            try:
                chunk = self.sock.recv(4096)
            except OSError:
                return
            if not chunk:
                return
            received += chunk
            count = received.count(b"\ndata: ") + received.startswith(b"data: ")
            with self.changed:
                self.events = count
                self.changed.notify_all()

    def wait_beyond(self, count, until):
        with self.changed:
            while self.events <= count:
                left = until - time.perf_counter()
                if left <= 0:
                    return False
                self.changed.wait(left)
        return True


def save_and_time(folder, pages, texts, turn):
    """Rewrites output.txt (a state that reads, then one that does not, in
    turn) and gives the seconds until every page heard of it."""
    counts = [page.events for page in pages]
    start = time.perf_counter()
    with open(os.path.join(folder, "output.txt"), "wb") as out:
        out.write(texts[turn % 2])
    until = start + GIVE_UP
    for page, count in zip(pages, counts):
        if not page.wait_beyond(count, until):
            return GIVE_UP
    return time.perf_counter() - start


class Load:
    """Sockets held open in one of the ways of the docstring, driven by a
    thread until stopped."""

    def __init__(self, kind, port):
        self.kind = kind
        self.port = port
        self.socks = []
        self.stopping = threading.Event()
        self.burst_slowest = None
        self.thread = threading.Thread(target=getattr(self, kind.replace("-", "_")), daemon=True)
        self.thread.start()

    def connect(self, count, small_buffer=False):
        for _ in range(count):
            sock = socket.socket()
            if small_buffer:
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            try:
                sock.connect(("127.0.0.1", self.port))
            except OSError:
                sock.close()
                continue
            self.socks.append(sock)

    def trickle(self):
        self.connect(100)
        text = b"GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nX-Slow: " % self.port + b"a" * 10000
        at = 0
        while True:
            for sock in self.socks:
                try:
                    sock.send(text[at:at + 1])
                except OSError:
                    pass
            at += 1
            if self.stopping.wait(2.0):
                return

    def silent(self):
        self.connect(100)
        self.stopping.wait()

    def unread(self):
        self.connect(64, small_buffer=True)
        for sock in self.socks:
            try:
                sock.sendall(b"GET /events HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % self.port)
            except OSError:
                pass
        self.stopping.wait()

    def burst(self):
        times = []
        lock = threading.Lock()

        def one():
            took = request(self.port)
            with lock:
                times.append(took)

        threads = [threading.Thread(target=one, daemon=True) for _ in range(200)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.burst_slowest = max(times)
        self.stopping.wait()

    def slow_big(self):
        self.connect(90, small_buffer=True)
        for sock in self.socks:
            try:
                sock.sendall(b"GET /big.png HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % self.port)
            except OSError:
                pass
            sock.setblocking(False)
        while not self.stopping.wait(0.5):
            for sock in self.socks:
                try:
                    sock.recv(1024)
                except OSError:
                    pass

    def stop(self):
        self.stopping.set()
        self.thread.join()
        for sock in self.socks:
            sock.close()


def measure(kind, port, pid, folder, pages, texts, idle):
    peak = [resident_bytes(pid)]
    sampling = threading.Event()

    def sample():
        while not sampling.wait(0.05):
            try:
                peak[0] = max(peak[0], resident_bytes(pid))
            except OSError:
                return

    sampler = threading.Thread(target=sample, daemon=True)
    sampler.start()
    load = Load(kind, port)
    time.sleep(1.5)  # the load in place
    waits = [request(port) for _ in range(5)]
    events = [save_and_time(folder, pages, texts, turn) for turn in range(2)]
    if kind == "burst":
        deadline = time.time() + GIVE_UP
        while load.burst_slowest is None and time.time() < deadline:
            time.sleep(0.05)
    time.sleep(0.5)
    load.stop()
    sampling.set()
    sampler.join()
    return {"get": max(waits), "event": max(events), "growth": peak[0] - idle, "burst": load.burst_slowest,
            "clients": 200 if kind == "burst" else len(load.socks)}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tileview", required=True)
    parser.add_argument("--tileconv", required=True)
    parser.add_argument("--report", action="store_true")
    parser.add_argument("--no-memory-limit", action="store_true")
    parser.add_argument("loads", nargs="*", default=["trickle", "silent", "unread", "burst", "slow-big"])
    args = parser.parse_args()

    folder = tempfile.mkdtemp(prefix="serve-load-")
    try:
        with open(os.path.join(folder, "big.bmp"), "wb") as out:
            out.write(four_bit_bmp(1024, 512, 1, 1024))
        with open(os.path.join(folder, "tilejob.txt"), "w") as out:
            out.write("big.bmp 0 0 1024 512 big\nbig.bmp 0 0 64 32 scene\n")
        subprocess.run([os.path.abspath(args.tileconv)], cwd=folder, check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(folder, "output.txt"), "rb") as out:
            good = out.read()
        texts = [good[: len(good) // 2], good]

        process, port = start_server(os.path.abspath(args.tileview), folder)
        failed = []
        try:
            backlog = listen_backlog(port)
            print("listen backlog: %s" % backlog)
            if backlog is not None and backlog < LEAST_BACKLOG:
                failed.append("backlog %d < %d" % (backlog, LEAST_BACKLOG))
            pages = [Page(port) for _ in range(2)]
            for page in pages:
                page.wait_beyond(0, time.perf_counter() + GIVE_UP)
            big = request(port, b"/big.png")
            time.sleep(0.5)
            idle = resident_bytes(process.pid)
            print("idle: %.1f MiB resident; /big.png alone %.3f s" % (idle / 2**20, big))
            for kind in args.loads:
                got = measure(kind, port, process.pid, folder, pages, texts, idle)
                line = "%-9s %3d clients: new client's GET / %.3f s, pages' events %.3f s, memory %+.1f MiB" % (
                    kind, got["clients"], got["get"], got["event"], got["growth"] / 2**20)
                if got["burst"] is not None:
                    line += ", slowest of the 200 %.3f s" % got["burst"]
                print(line, flush=True)
                if got["get"] > MOST_WAIT or got["event"] > MOST_WAIT or (got["growth"] > MOST_GROWTH and not args.no_memory_limit):
                    failed.append(kind)
                if process.poll() is not None:
                    failed.append("the server ended")
                    break
        finally:
            process.kill()
            process.wait()
        if failed and not args.report:
            print("missed: " + ", ".join(failed))
            return 1
        return 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
