#!/usr/bin/env python3
"""Times tileconv on generated benchmark jobs; called by bench/run_bench.sh.

Every process is run by measure_run (bench/), which starts it with standard
output on /dev/null and reports its wall time from start to reaped, its
processor time, its minor page faults and its peak resident memory (wait4).
Runs are interleaved: each round runs every program of a job once, in turn,
so that a change in the machine's load falls on all of them, and a ratio is
taken within each round before the median over the rounds is taken.

BMP jobs (a-f, i), one table:
  floor      io_floor (bench/): every picture of the job read once, then
             every output written over the existing file, opened emptied,
             with as many bytes as the tool wrote into it;
  tool       the tool, in the job folder;
  reference  the reference-scan build, in a twin folder whose bitmaps are
             hard links to the same files (a few runs, after the rounds).
PNG jobs (g, h, j), one table: the tool on the PNG job, the tool on its BMP
twin (a, b, i: the same pictures and records), png_floor (bench/: the file
read once, every chunk's CRC checked, the image data inflated, with zlib
alone) and png_decode_only (the same files decoded with libspng alone).
The empty job (z), one table: what a run costs before it has any work,
against io_floor doing nothing and io_floor writing the empty job's output.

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
    "i": "1024x1024 sheet, 64 records of 128x128",
    "j": "i as an 8-bit PNG",
    "k": "b as an RGB PNG (true colour)",
    "l": "b as a 24-bit BMP (true colour)",
    "z": "empty job list",
}

# The performance targets the project sets itself.
FLOOR_RATIO_LIMIT = 2.0
SPEEDUP_LIMITS = {"a": 30.0, "f": 100.0}
MEMORY_LIMIT_MIB = 16.0
# Minor page faults the tool may take beyond the floor's: a figure that does
# not move with the machine's noise.
FAULT_SLACK = 128
# A PNG job against its BMP twin: at most the twin's time plus this many
# times the PNG floor of its pictures; its peak memory at most its largest
# decoded picture (one byte a pixel) plus PNG_MEMORY_SLACK_MIB.
PNG_TWINS = {"g": "a", "h": "b", "j": "i"}
PNG_FLOOR_FACTOR = 1.0
PNG_MEMORY_SLACK_MIB = 8.0
EMPTY_JOB = "z"
# A true-colour job against its indexed twin (the same picture as an 8-bit
# PNG or BMP): at most TRUE_COLOUR_TIME_FACTOR times the twin's time, and its
# peak memory at most the twin's plus the decoded pixels (one byte a pixel)
# plus TRUE_COLOUR_MEMORY_SLACK_MIB. The palettes' order differs (the true-
# colour picture's is its colours' first appearance), so outputs are not
# compared.
TRUE_COLOUR_TWINS = {"k": "h", "l": "b"}
TRUE_COLOUR_TIME_FACTOR = 3.0
TRUE_COLOUR_MEMORY_SLACK_MIB = 8.0

MIB = 1024.0 * 1024.0


class Helpers:
    """The programs of bench/ the script runs."""

    def __init__(self, folder):
        self.measure = os.path.join(folder, "measure_run")
        self.io_floor = os.path.join(folder, "io_floor")
        self.png_floor = os.path.join(folder, "png_floor")
        self.png_decoder = os.path.join(folder, "png_decode_only")

    def missing(self):
        return [p for p in (self.measure, self.io_floor, self.png_floor, self.png_decoder)
                if not os.access(p, os.X_OK)]


class Run:
    """One run's figures, from measure_run."""

    def __init__(self, line):
        wall_ns, cpu_ns, faults, rss_kib, status = (int(v) for v in line.split())
        self.wall = wall_ns / 1e9
        self.cpu = cpu_ns / 1e9
        self.faults = faults
        self.rss_mib = rss_kib / 1024.0
        self.status = status


def measure(helpers, argv, cwd):
    done = subprocess.run([helpers.measure] + argv, cwd=cwd, stdout=subprocess.PIPE, check=True)
    return Run(done.stdout.decode())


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


def distinct_pictures(records):
    """Each picture once, in the order the job list first names it."""
    pictures = []
    for bitmap, _ in records:
        if bitmap not in pictures:
            pictures.append(bitmap)
    return pictures


def io_floor_argv(helpers, job_dir, records):
    """io_floor reading every picture once and writing every output the tool
    wrote, as many bytes as it holds now."""
    outputs = ["output.txt"] + binary_names(records)
    argv = [helpers.io_floor] + distinct_pictures(records) + ["--"]
    for name in outputs:
        argv += [name, str(os.path.getsize(os.path.join(job_dir, name)))]
    return argv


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


def rounds(helpers, steps, count, failures, label):
    """Runs every step once a round, in turn, `count` rounds; returns each
    step's runs. A run that exits non-zero is a failure."""
    runs = {step: [] for step in steps}
    for _ in range(count):
        for step, (argv, cwd) in steps.items():
            result = measure(helpers, argv, cwd)
            if result.status != 0:
                failures.append(f"({label}) {step} exited with status {result.status}")
            runs[step].append(result)
    return runs


def median_of(runs, field):
    return statistics.median(getattr(r, field) for r in runs)


def median_ratio(above, below, field="wall"):
    """The median over the rounds of one step's figure over another's, each
    ratio taken within its round."""
    return statistics.median(getattr(a, field) / getattr(b, field) for a, b in zip(above, below))


def quartiles(values):
    """The first and third quartiles: how far a median may be trusted."""
    values = list(values)
    if len(values) < 2:
        return values[0], values[0]
    q1, _, q3 = statistics.quantiles(values, n=4)
    return q1, q3


def time_bmp_job(args, helpers, tool, reference, letter, failures, misses):
    job_dir = os.path.join(args.jobs_dir, letter)
    twin_dir = os.path.join(args.jobs_dir, letter + "-reference")
    records = parse_job_list(os.path.join(job_dir, "tilejob.txt"))
    make_twin(job_dir, twin_dir, records)
    outputs = ["output.txt"] + binary_names(records)
    largest = max(os.path.getsize(os.path.join(job_dir, b)) for b, _ in records) / MIB

    # One run first, which also writes the files whose sizes the floor writes.
    status, said = run_capturing([tool], job_dir)
    if status != 0 or said:
        failures.append(f"({letter}) the tool: exit status {status}" + (f", printed: {said}" if said else ""))
        return None
    steps = {"floor": (io_floor_argv(helpers, job_dir, records), job_dir), "tool": ([tool], job_dir)}
    runs = rounds(helpers, steps, args.runs, failures, letter)
    reference_times = []
    for _ in range(args.reference_runs):
        result = measure(helpers, [reference], twin_dir)
        if result.status != 0:
            failures.append(f"({letter}) the reference exited with status {result.status}")
        reference_times.append(result.wall)

    identical = all(
        os.path.exists(os.path.join(twin_dir, name))
        and filecmp.cmp(os.path.join(job_dir, name), os.path.join(twin_dir, name), shallow=False)
        for name in outputs)
    if not identical:
        failures.append(f"({letter}) output differs from the reference's")

    floor, tool_runs = runs["floor"], runs["tool"]
    row = {
        "letter": letter, "largest": largest, "identical": identical,
        "floor": median_of(floor, "wall"), "tool": median_of(tool_runs, "wall"),
        "ratio": median_ratio(tool_runs, floor),
        "ratio_spread": quartiles(t.wall / f.wall for t, f in zip(tool_runs, floor)),
        "floor_cpu": median_of(floor, "cpu"), "tool_cpu": median_of(tool_runs, "cpu"),
        "cpu_ratio": median_ratio(tool_runs, floor, "cpu"),
        "floor_faults": int(median_of(floor, "faults")), "tool_faults": int(median_of(tool_runs, "faults")),
        "peak": median_of(tool_runs, "rss_mib"),
        "reference": statistics.median(reference_times) if reference_times else float("nan"),
    }
    row["speedup"] = row["reference"] / row["tool"]
    checks = [(f"tool/floor {row['ratio']:.2f} <= {FLOOR_RATIO_LIMIT:g}", row["ratio"] <= FLOOR_RATIO_LIMIT)]
    if letter in SPEEDUP_LIMITS and reference_times:
        checks.append((f"reference/tool {row['speedup']:.0f} >= {SPEEDUP_LIMITS[letter]:g}",
                       row["speedup"] >= SPEEDUP_LIMITS[letter]))
    checks.append((f"faults {row['tool_faults']} <= {row['floor_faults']} + {FAULT_SLACK}",
                   row["tool_faults"] <= row["floor_faults"] + FAULT_SLACK))
    checks.append((f"peak RSS {row['peak']:.1f} MiB <= {MEMORY_LIMIT_MIB:g} MiB", row["peak"] <= MEMORY_LIMIT_MIB))
    for text, ok in checks:
        if not ok:
            misses.append(f"({letter}) {text}")
    row["checks"] = checks
    return row


def png_size(path):
    """Width and height from a PNG file's header chunk."""
    with open(path, "rb") as f:
        head = f.read(24)
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


def time_png_job(args, helpers, tool, letter, failures, misses):
    """Times a PNG job, its BMP twin, png_floor and png_decode_only in turn.
    A job the tool does not convert (it prints a message for a picture it
    refuses) is reported as a failure, not timed."""
    twin = PNG_TWINS[letter]
    job_dir = os.path.join(args.jobs_dir, letter)
    twin_dir = os.path.join(args.jobs_dir, twin)
    if not os.path.isdir(twin_dir):
        failures.append(f"({letter}) its BMP twin, job {twin}, was not generated")
        return {"letter": letter, "twin_job": twin, "broken": True}
    records = parse_job_list(os.path.join(job_dir, "tilejob.txt"))
    pictures = distinct_pictures(records)
    steps = {"tool": ([tool], job_dir), "twin": ([tool], twin_dir),
             "floor": ([helpers.png_floor] + pictures, job_dir),
             "decode": ([helpers.png_decoder] + pictures, job_dir)}
    broken = []
    for step, (argv, cwd) in steps.items():
        status, said = run_capturing(argv, cwd)
        if status != 0 or (said and step in ("tool", "twin")):
            who = {"tool": "the tool on the PNG job", "twin": f"the tool on job {twin}",
                   "floor": "png_floor", "decode": "png_decode_only"}[step]
            broken.append(f"{who}: exit status {status}" + (f", printed: {said}" if said else "")
                          + (" (not converted)" if step in ("tool", "twin") else ""))
    if broken:
        failures.extend(f"({letter}) {text}" for text in broken)
        return {"letter": letter, "twin_job": twin, "broken": True}
    identical = all(
        filecmp.cmp(os.path.join(job_dir, name), os.path.join(twin_dir, name), shallow=False)
        for name in ["output.txt"] + binary_names(records))
    if not identical:
        failures.append(f"({letter}) output differs from job {twin}'s")
    runs = rounds(helpers, steps, args.runs, failures, letter)
    over_floor_runs = [(t.wall - w.wall) / f.wall for t, w, f in zip(runs["tool"], runs["twin"], runs["floor"])]
    over_floor = statistics.median(over_floor_runs)
    decoded = max(w * h for w, h in (png_size(os.path.join(job_dir, p)) for p in pictures)) / MIB
    row = {"letter": letter, "twin_job": twin, "broken": False, "identical": identical,
           "png_mib": max(os.path.getsize(os.path.join(job_dir, p)) for p in pictures) / MIB,
           "decoded": decoded, "over_floor": over_floor, "over_floor_spread": quartiles(over_floor_runs)}
    for step, values in runs.items():
        row[step] = median_of(values, "wall")
        row[step + "_cpu"] = median_of(values, "cpu")
        row[step + "_faults"] = int(median_of(values, "faults"))
        row[step + "_peak"] = median_of(values, "rss_mib")
    memory_limit = decoded + PNG_MEMORY_SLACK_MIB
    checks = [(f"(PNG - twin)/floor {over_floor:.2f} <= {PNG_FLOOR_FACTOR:g}", over_floor <= PNG_FLOOR_FACTOR),
              (f"peak RSS {row['tool_peak']:.1f} MiB <= {decoded:.0f} + {PNG_MEMORY_SLACK_MIB:g} MiB",
               row["tool_peak"] <= memory_limit)]
    for text, ok in checks:
        if not ok:
            misses.append(f"({letter}) {text}")
    row["checks"] = checks
    return row


def time_true_colour_job(args, helpers, tool, letter, failures, misses):
    """Times a true-colour job and its indexed twin in turn."""
    twin = TRUE_COLOUR_TWINS[letter]
    job_dir = os.path.join(args.jobs_dir, letter)
    twin_dir = os.path.join(args.jobs_dir, twin)
    if not os.path.isdir(twin_dir):
        failures.append(f"({letter}) its indexed twin, job {twin}, was not generated")
        return None
    steps = {"tool": ([tool], job_dir), "twin": ([tool], twin_dir)}
    for step, (argv, cwd) in steps.items():
        status, said = run_capturing(argv, cwd)
        if status != 0 or said:
            failures.append(f"({letter}) {step}: exit status {status}" + (f", printed: {said}" if said else ""))
            return None
    runs = rounds(helpers, steps, args.runs, failures, letter)
    with open(os.path.join(job_dir, "tilejob.txt"), "rb") as f:
        fields = f.read().split()
    decoded = int(fields[3]) * int(fields[4]) / MIB  # the one record spans its picture
    row = {"letter": letter, "twin_job": twin, "decoded": decoded,
           "ratio": median_ratio(runs["tool"], runs["twin"])}
    for step, values in runs.items():
        row[step] = median_of(values, "wall")
        row[step + "_peak"] = median_of(values, "rss_mib")
    limit = row["twin_peak"] + decoded + TRUE_COLOUR_MEMORY_SLACK_MIB
    checks = [(f"time / twin {row['ratio']:.2f} <= {TRUE_COLOUR_TIME_FACTOR:g}",
               row["ratio"] <= TRUE_COLOUR_TIME_FACTOR),
              (f"peak RSS {row['tool_peak']:.1f} MiB <= {row['twin_peak']:.1f} + {decoded:.0f} + "
               f"{TRUE_COLOUR_MEMORY_SLACK_MIB:g} MiB", row["tool_peak"] <= limit)]
    for text, ok in checks:
        if not ok:
            misses.append(f"({letter}) {text}")
    row["checks"] = checks
    return row


def print_true_colour_rows(rows):
    if not rows:
        return
    print("| true-colour job | indexed twin | decoded MiB | tool ms | twin ms | tool / twin | peak RSS tool / twin MiB "
          "| targets |")
    print("|---|---|--:|--:|--:|--:|--:|---|")
    for r in rows:
        print(f"| {r['letter']} | {r['twin_job']} | {r['decoded']:.1f} | {ms(r['tool'])} | {ms(r['twin'])} "
              f"| {r['ratio']:.2f} | {r['tool_peak']:.1f} / {r['twin_peak']:.1f} | {verdict(r['checks'])} |")
    print()


def time_empty_job(args, helpers, tool, failures):
    """The empty job: the tool against a process that does nothing and
    against the empty job's own floor (writing its output.txt)."""
    job_dir = os.path.join(args.jobs_dir, EMPTY_JOB)
    status, said = run_capturing([tool], job_dir)
    if status != 0 or said:
        failures.append(f"({EMPTY_JOB}) the tool: exit status {status}" + (f", printed: {said}" if said else ""))
        return None
    steps = {"nothing": ([helpers.io_floor], job_dir),
             "floor": (io_floor_argv(helpers, job_dir, []), job_dir),
             "tool": ([tool], job_dir)}
    runs = rounds(helpers, steps, args.runs, failures, EMPTY_JOB)
    return {step: {"wall": median_of(values, "wall"), "cpu": median_of(values, "cpu"),
                   "faults": int(median_of(values, "faults")), "peak": median_of(values, "rss_mib"),
                   "over_nothing": median_ratio(values, runs["nothing"])}
            for step, values in runs.items()}


def verdict(checks):
    return ", ".join(("PASS " if ok else "FAIL ") + text for text, ok in checks)


def spread(quartile_pair):
    return f"{quartile_pair[0]:.2f}-{quartile_pair[1]:.2f}"


def print_bmp_rows(rows):
    if not rows:
        return
    print("| job | picture | largest bitmap MiB | floor ms | tool ms | tool/floor | floor CPU ms | tool CPU ms "
          "| CPU tool/floor | reference ms | reference/tool | floor faults | tool faults | tool peak RSS MiB "
          "| identical | targets |")
    print("|---|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|---|---|")
    for r in rows:
        print(f"| {r['letter']} | {JOBS.get(r['letter'], '')} | {r['largest']:.1f} | {ms(r['floor'])} "
              f"| {ms(r['tool'])} | {r['ratio']:.2f} ({spread(r['ratio_spread'])}) | {ms(r['floor_cpu'])} | {ms(r['tool_cpu'])} "
              f"| {r['cpu_ratio']:.2f} | {ms(r['reference'])} | {r['speedup']:.0f} | {r['floor_faults']} "
              f"| {r['tool_faults']} | {r['peak']:.1f} | {'yes' if r['identical'] else 'NO'} "
              f"| {verdict(r['checks'])} |")
    print()


def print_png_rows(rows):
    if not rows:
        return
    print("| PNG job | BMP twin | largest PNG MiB | decoded MiB | tool on PNG ms | tool on twin ms | PNG floor ms "
          "| libspng decode ms | (PNG - twin)/floor | tool on PNG CPU ms | PNG floor CPU ms "
          "| faults PNG / twin / floor | peak RSS PNG / twin MiB | same output as twin | targets |")
    print("|---|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|---|---|")
    for r in rows:
        if r["broken"]:
            print(f"| {r['letter']} | {r['twin_job']} | | | | | | | | | | | | | not converted: see FAILED |")
            continue
        print(f"| {r['letter']} | {r['twin_job']} | {r['png_mib']:.1f} | {r['decoded']:.1f} | {ms(r['tool'])} "
              f"| {ms(r['twin'])} | {ms(r['floor'])} | {ms(r['decode'])} "
              f"| {r['over_floor']:.2f} ({spread(r['over_floor_spread'])}) "
              f"| {ms(r['tool_cpu'])} | {ms(r['floor_cpu'])} "
              f"| {r['tool_faults']} / {r['twin_faults']} / {r['floor_faults']} "
              f"| {r['tool_peak']:.1f} / {r['twin_peak']:.1f} | {'yes' if r['identical'] else 'NO'} "
              f"| {verdict(r['checks'])} |")
    print()


def print_empty_job(result):
    if result is None:
        return
    names = {"nothing": "io_floor with no files: a process that does nothing",
             "floor": "io_floor writing the empty job's output.txt",
             "tool": "the tool on the empty job"}
    print("| empty job | ms | CPU ms | / nothing | minor faults | peak RSS MiB |")
    print("|---|--:|--:|--:|--:|--:|")
    for step, r in result.items():
        print(f"| {names[step]} | {ms(r['wall'])} | {ms(r['cpu'])} | {r['over_nothing']:.2f} | {r['faults']} "
              f"| {r['peak']:.1f} |")
    print()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--jobs-dir", required=True)
    parser.add_argument("--helpers", required=True,
                        help="the folder of measure_run, io_floor, png_floor and png_decode_only")
    parser.add_argument("--runs", type=int, default=31)
    parser.add_argument("--reference-runs", type=int, default=3)
    parser.add_argument("--build-note", default="")
    parser.add_argument("jobs", nargs="?", default="abcdefghijklz")
    args = parser.parse_args()
    tool = os.path.abspath(args.tool)
    reference = os.path.abspath(args.reference)
    helpers = Helpers(os.path.abspath(args.helpers))
    if helpers.missing():
        print(f"missing: {', '.join(helpers.missing())}", file=sys.stderr)
        return 1

    failures = []  # outputs that differ, runs that fail
    misses = []    # targets not met
    bmp_rows, png_rows, true_colour_rows, empty = [], [], [], None
    for letter in args.jobs:
        if letter == EMPTY_JOB:
            empty = time_empty_job(args, helpers, tool, failures)
        elif letter in TRUE_COLOUR_TWINS:
            row = time_true_colour_job(args, helpers, tool, letter, failures, misses)
            if row is not None:
                true_colour_rows.append(row)
        elif letter in PNG_TWINS:
            png_rows.append(time_png_job(args, helpers, tool, letter, failures, misses))
        else:
            row = time_bmp_job(args, helpers, tool, reference, letter, failures, misses)
            if row is not None:
                bmp_rows.append(row)

    cpu = ""
    try:
        with open("/proc/cpuinfo") as f:
            cpu = next((line.split(":", 1)[1].strip() for line in f if line.startswith("model name")), "")
    except OSError:
        pass
    print(f"{time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, {platform.node()}: "
          f"{os.cpu_count()} cores, {cpu}, Linux {platform.release()}, load average "
          f"{os.getloadavg()[0]:.1f} at the end")
    if args.build_note:
        print(f"builds: {args.build_note}")
    print(f"medians of {args.runs} interleaved rounds ({args.reference_runs} runs of the reference); "
          f"wall time from start to reaped, CPU = user + system time, minor page faults and peak RSS "
          f"from wait4 (measure_run); ratios taken within each round, their quartiles in brackets")
    print()
    print_bmp_rows(bmp_rows)
    print_png_rows(png_rows)
    print_true_colour_rows(true_colour_rows)
    print_empty_job(empty)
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
