#!/usr/bin/env python3
"""Times tileconv on generated benchmark jobs; called by bench/run_bench.sh.

For each job folder (made by make_bench_jobs) it measures, as medians of
several runs:
  floor      `cat` of the bitmap of every record, in job-list order, and of
             the output.txt and binary files the tool wrote, to /dev/null: one
             process that reads what the tool must read and what it wrote;
  tool       the tool, in the job folder;
  reference  the reference-scan build, in a twin folder whose bitmaps are
             hard links to the same files.
PNG jobs (g, h) are timed apart, against their BMP twins (a, b: the same
pictures and records) and against png_decode_only decoding the same files;
see time_png_jobs.
Every process is started the same way (posix_spawn, standard output to
/dev/null) and timed from start to reaped. The tool's peak resident memory is
taken from one more run under `/usr/bin/time -v` ("Maximum resident set
size"); a process started straight from Python would count the Python
process's own memory in it. The tool's output.txt and binary files must equal
the reference's byte for byte.

Standard library only.
"""

import argparse
import filecmp
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

JOBS = {
    "a": "1024x1016, 16256 distinct cells",
    "b": "4096x4096, 2000 patterns mirrored",
    "c": "256 records, 8 pictures 512x512",
    "d": "64x64",
    "e": "8192x8192, few patterns",
    "f": "like a, cells differ at the end",
    "g": "a as an 8-bit PNG",
    "h": "b as an 8-bit PNG",
}

# The performance targets the project sets itself.
FLOOR_RATIO_LIMITS = {"a": 2.5, "b": 2.0, "c": 2.0, "e": 2.0, "f": 2.5}
SPEEDUP_LIMITS = {"a": 30.0, "f": 100.0}
MEMORY_LIMIT_MIB = 16.0
# Minor page faults the tool may take beyond the floor's: a figure that does
# not move with the machine's noise.
FAULT_SLACK = 128
# A PNG job against its BMP twin: at most the twin's time plus this many
# times what the library alone takes to decode the job's pictures.
PNG_TWINS = {"g": "a", "h": "b"}
PNG_DECODE_FACTOR = 1.25

MIB = 1024.0 * 1024.0


def parse_job_list(path):
    """The records of a well-formed job list: (bitmap, name) pairs."""
    with open(path, "rb") as f:
        fields = f.read().split()
    return [(fields[i].decode(), fields[i + 5].decode()) for i in range(0, len(fields) - 5, 6)]


def binary_names(records):
    names = []
    for _, name in records:
        if ".bin" in name and name not in names:
            names.append(name)
    return names


def run(argv, cwd):
    """Runs argv in cwd; returns (wall seconds, exit status, peak RSS KiB,
    minor page faults)."""
    devnull = os.open(os.devnull, os.O_WRONLY)
    here = os.getcwd()
    os.chdir(cwd)
    try:
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1)])
        _, status, usage = os.wait4(pid, 0)
        wall = time.perf_counter() - start
    finally:
        os.chdir(here)
        os.close(devnull)
    return wall, os.waitstatus_to_exitcode(status), usage.ru_maxrss, usage.ru_minflt


def peak_rss_kib(argv, cwd):
    """Peak resident memory of argv run in cwd, from /usr/bin/time -v; None
    when there is no GNU time."""
    time_exe = "/usr/bin/time"
    if not os.access(time_exe, os.X_OK):
        return None
    handle, report = tempfile.mkstemp(prefix="tileconv-time-")
    os.close(handle)
    run([time_exe, "-v", "-o", report] + argv, cwd)
    try:
        with open(report) as f:
            for line in f:
                if "Maximum resident set size" in line:
                    return int(line.rsplit(":", 1)[1])
    finally:
        os.remove(report)
    return None


def make_twin(job_dir, twin_dir, records):
    """A folder with the same job list and the same bitmaps (hard links)."""
    shutil.rmtree(twin_dir, ignore_errors=True)
    os.mkdir(twin_dir)
    shutil.copy(os.path.join(job_dir, "tilejob.txt"), twin_dir)
    for bitmap in sorted({b for b, _ in records}):
        source = os.path.join(job_dir, bitmap)
        target = os.path.join(twin_dir, bitmap)
        try:
            os.link(source, target)
        except OSError:
            shutil.copy(source, target)


def ms(seconds):
    return f"{seconds * 1000:.1f}" if seconds < 1 else f"{seconds * 1000:.0f}"


def run_capturing(argv, cwd):
    """Runs argv in cwd once; returns (exit status, its standard output as
    text: the tool's messages are Shift_JIS)."""
    done = subprocess.run(argv, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return done.returncode, done.stdout.decode("shift_jis", errors="replace").strip()


def time_png_jobs(args, tool, failures, misses):
    """Times each PNG job, its BMP twin and the decode-only program in turn;
    returns the table rows and adds to failures and misses. A job the tool
    does not convert (it prints a message for a picture it refuses) is
    reported as a failure, not timed."""
    rows = []
    for letter in (j for j in args.jobs if j in PNG_TWINS):
        twin = PNG_TWINS[letter]
        job_dir = os.path.join(args.jobs_dir, letter)
        twin_dir = os.path.join(args.jobs_dir, twin)
        if not os.path.isdir(twin_dir):
            failures.append(f"({letter}) its BMP twin, job {twin}, was not generated")
            continue
        records = parse_job_list(os.path.join(job_dir, "tilejob.txt"))
        pictures = [b for b, _ in records]
        steps = {"tool": ([tool], job_dir), "twin": ([tool], twin_dir),
                 "decode": ([os.path.abspath(args.png_decoder)] + pictures, job_dir)}
        broken = []
        for step, (argv, cwd) in steps.items():
            if step == "decode" and not os.access(argv[0], os.X_OK):
                broken.append(f"no png_decode_only to run ({args.png_decoder or 'not given'})")
                continue
            status, said = run_capturing(argv, cwd)
            if status != 0 or (said and step != "decode"):
                who = {"tool": "the tool on the PNG job", "twin": f"the tool on job {twin}",
                       "decode": "png_decode_only"}[step]
                broken.append(f"{who}: exit status {status}" + (f", printed: {said}" if said else "")
                              + (" (not converted)" if step != "decode" else ""))
        if broken:
            failures.extend(f"({letter}) {text}" for text in broken)
            rows.append((letter, twin, None))
            continue
        identical = all(
            filecmp.cmp(os.path.join(job_dir, name), os.path.join(twin_dir, name), shallow=False)
            for name in ["output.txt"] + binary_names(records))
        if not identical:
            failures.append(f"({letter}) output differs from job {twin}'s")
        times = {step: [] for step in steps}
        for _ in range(args.runs):
            for step, (argv, cwd) in steps.items():
                times[step].append(run(argv, cwd)[0])
        medians = {step: statistics.median(values) for step, values in times.items()}
        limit = medians["twin"] + PNG_DECODE_FACTOR * medians["decode"]
        check = (f"PNG {ms(medians['tool'])} <= twin + {PNG_DECODE_FACTOR:g} x decode {ms(limit)} ms",
                 medians["tool"] <= limit)
        if not check[1]:
            misses.append(f"({letter}) {check[0]}")
        picture_mib = max(os.path.getsize(os.path.join(job_dir, b)) for b in pictures) / MIB
        rows.append((letter, twin, (picture_mib, medians, identical, check)))
    return rows


def print_png_rows(rows):
    if not rows:
        return
    print("| PNG job | BMP twin | largest PNG MiB | decode-only ms | tool on PNG ms | tool on twin ms "
          "| PNG - twin ms | same output as twin | target |")
    print("|---|---|--:|--:|--:|--:|--:|---|---|")
    for letter, twin, result in rows:
        if result is None:
            print(f"| {letter} | {twin} | | | | | | | not converted: see FAILED |")
            continue
        picture_mib, medians, identical, (text, ok) = result
        print(f"| {letter} | {twin} | {picture_mib:.1f} | {ms(medians['decode'])} | {ms(medians['tool'])} "
              f"| {ms(medians['twin'])} | {ms(medians['tool'] - medians['twin'])} "
              f"| {'yes' if identical else 'NO'} | {'PASS' if ok else 'FAIL'} {text} |")
    print()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--jobs-dir", required=True)
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--reference-runs", type=int, default=3)
    parser.add_argument("--build-note", default="")
    parser.add_argument("--png-decoder", default="", help="png_decode_only, for jobs g and h")
    parser.add_argument("jobs", nargs="?", default="abcdefgh")
    args = parser.parse_args()
    tool = os.path.abspath(args.tool)
    reference = os.path.abspath(args.reference)
    cat = shutil.which("cat")

    rows = []
    memory_note = ""
    failures = []  # outputs that differ, runs that fail
    misses = []    # targets not met
    for letter in args.jobs:
        if letter in PNG_TWINS:
            continue  # timed by time_png_jobs
        job_dir = os.path.join(args.jobs_dir, letter)
        twin_dir = os.path.join(args.jobs_dir, letter + "-reference")
        records = parse_job_list(os.path.join(job_dir, "tilejob.txt"))
        make_twin(job_dir, twin_dir, records)
        outputs = ["output.txt"] + binary_names(records)
        floor_argv = [cat] + [b for b, _ in records] + outputs
        largest = max(os.path.getsize(os.path.join(job_dir, b)) for b, _ in records) / MIB

        # One run first, which also writes the files the floor reads back.
        wall, status, _, _ = run([tool], job_dir)
        if status != 0:
            failures.append(f"({letter}) the tool exited with status {status}")
            continue
        floor_times, tool_times, reference_times = [], [], []
        floor_faults, tool_faults = [], []
        peak_kib = 0
        for _ in range(args.runs):
            wall, status, _, faults = run(floor_argv, job_dir)
            floor_times.append(wall)
            floor_faults.append(faults)
            wall, status, rss, faults = run([tool], job_dir)
            if status != 0:
                failures.append(f"({letter}) the tool exited with status {status}")
            tool_times.append(wall)
            tool_faults.append(faults)
            peak_kib = max(peak_kib, rss)
        from_time = peak_rss_kib([tool], job_dir)
        if from_time is not None:
            peak_kib = from_time
        else:
            memory_note = " (no /usr/bin/time: wait4's figure, which includes Python's own memory)"
        for _ in range(args.reference_runs):
            wall, status, _, _ = run([reference], twin_dir)
            if status != 0:
                failures.append(f"({letter}) the reference exited with status {status}")
            reference_times.append(wall)

        identical = all(
            os.path.exists(os.path.join(twin_dir, name))
            and filecmp.cmp(os.path.join(job_dir, name), os.path.join(twin_dir, name), shallow=False)
            for name in outputs)
        if not identical:
            failures.append(f"({letter}) output differs from the reference's")

        floor = statistics.median(floor_times)
        tool_median = statistics.median(tool_times)
        reference_median = statistics.median(reference_times) if reference_times else float("nan")
        peak = peak_kib / 1024.0
        tool_over_floor = tool_median / floor
        speedup = reference_median / tool_median
        faults = (int(statistics.median(floor_faults)), int(statistics.median(tool_faults)))

        checks = []
        if letter in FLOOR_RATIO_LIMITS:
            checks.append((f"tool/floor {tool_over_floor:.2f} <= {FLOOR_RATIO_LIMITS[letter]:g}",
                           tool_over_floor <= FLOOR_RATIO_LIMITS[letter]))
        if letter in SPEEDUP_LIMITS and reference_times:
            checks.append((f"reference/tool {speedup:.0f} >= {SPEEDUP_LIMITS[letter]:g}",
                           speedup >= SPEEDUP_LIMITS[letter]))
        checks.append((f"faults {faults[1]} <= {faults[0]} + {FAULT_SLACK}", faults[1] <= faults[0] + FAULT_SLACK))
        checks.append((f"peak RSS {peak:.1f} MiB <= {MEMORY_LIMIT_MIB:g} MiB", peak <= MEMORY_LIMIT_MIB))
        for text, ok in checks:
            if not ok:
                misses.append(f"({letter}) {text}")
        rows.append((letter, largest, floor, tool_median, tool_over_floor, reference_median, speedup,
                     faults, peak, identical, checks))
    png_rows = time_png_jobs(args, tool, failures, misses)

    cpu = ""
    try:
        with open("/proc/cpuinfo") as f:
            cpu = next((line.split(":", 1)[1].strip() for line in f if line.startswith("model name")), "")
    except OSError:
        pass
    print(f"{time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, {platform.node()}: "
          f"{os.cpu_count()} cores, {cpu}, Linux {platform.release()}")
    if args.build_note:
        print(f"builds: {args.build_note}")
    print(f"medians of {args.runs} runs (floor, tool) and {args.reference_runs} (reference), "
          f"wall time from start to exit; minor page faults from wait4; "
          f"peak RSS from /usr/bin/time -v{memory_note}")
    print()
    print("| job | picture | largest bitmap MiB | floor ms | tool ms | tool/floor | reference ms "
          "| reference/tool | floor faults | tool faults | tool peak RSS MiB | identical | targets |")
    print("|---|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|---|---|")
    for (letter, largest, floor, tool_median, ratio, reference_median, speedup, faults, peak, identical,
         checks) in rows:
        verdict = ", ".join(("PASS " if ok else "FAIL ") + text for text, ok in checks)
        print(f"| {letter} | {JOBS.get(letter, '')} | {largest:.1f} | {ms(floor)} | {ms(tool_median)} "
              f"| {ratio:.2f} | {ms(reference_median)} | {speedup:.0f} | {faults[0]} | {faults[1]} | {peak:.1f} "
              f"| {'yes' if identical else 'NO'} | {verdict} |")
    print()
    print_png_rows(png_rows)
    for text in failures:
        print(f"FAILED: {text}")
    for text in misses:
        print(f"MISSED: {text}")
    if failures:
        return 1
    if misses:
        return 2
    print("every output identical to the reference's, every target met")
    return 0


if __name__ == "__main__":
    sys.exit(main())
