#!/usr/bin/env python3
"""Runs a target's build of tileconv (through Wine or qemu where it needs
one) and the Linux x86-64 build on the same job folders, and compares
everything a user gets: output.txt, every binary file (every file the run
leaves in its folder, in fact), the bytes on standard output and the exit
status. Zero differences is the bar: the exit status is 0 then, 1 otherwise.

    compare_with_linux.py --reference build/tileconv --candidate build-arm64/tileconv \\
        --emulator "qemu-aarch64 -L /usr/aarch64-linux-gnu" --work build-arm64/compare

For Windows, --exit-code-helper names exit_code_of.exe (built beside the
tests), through which the tool runs so that its full 32-bit exit code is
seen; Wine hands only the low eight bits to Linux. A run that ended early
exits with -1 there and with 255 on POSIX: that pair counts as the same.

The folders: the example job, each real encoder's file (BMP and PNG) with a
few records, each picture of the fuzz seed corpora with its record, each
fuzz job list and whole-run seed, and generated job lists
(make_comparison_jobs.py, --count of them)."""

import argparse
import concurrent.futures
import os
import shlex
import shutil
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
from make_comparison_jobs import write_folder, write_generated_jobs  # noqa: E402

# As in the fuzz targets: a record with no cell columns writes one empty map
# row per eight pixel lines, so a height near 2^31 costs only disk and time.
MAX_EMPTY_ROW_HEIGHT = 8 * 65536


def safe_name(data):
    """A job list's bytes with every byte that leads out of the folder on one
    system or another (/, \\, :) turned into _, so both runs stay inside."""
    for byte in b"/\\:":
        data = data.replace(bytes((byte,)), b"_")
    return data


def picture_size(data):
    """(width, height) of a BMP or PNG file, or None."""
    if data[:8] == b"\x89PNG\r\n\x1a\n" and len(data) >= 24:
        return struct.unpack(">II", data[16:24])
    if data[:2] == b"BM" and len(data) >= 26:
        width, height = struct.unpack("<ii", data[18:26])
        return width, abs(height)
    return None


def read(path):
    with open(path, "rb") as f:
        return f.read()


def make_folders(work, count, seed):
    folders = os.path.join(work, "folders")
    shutil.rmtree(folders, ignore_errors=True)
    shutil.copytree(os.path.join(ROOT, "examples"), os.path.join(folders, "example"))

    encoders = os.path.join(ROOT, "tests", "tool", "real_encoders")
    for sub in ("", "png"):
        for name in sorted(os.listdir(os.path.join(encoders, sub))):
            if not name.endswith((".bmp", ".png")):
                continue
            data = read(os.path.join(encoders, sub, name))
            width, height = picture_size(data) or (8, 8)
            job = ("%s 0 0 %d %d whole\n%s 8 0 8 8 cell.bin\n%s 0 0 %d %d outside\n"
                   % (name, width, height, name, name, width + 8, height)).encode()
            write_folder(os.path.join(folders, "encoder_" + name), {name: data, "tilejob.txt": job})

    corpus = os.path.join(ROOT, "fuzz", "corpus")
    for name in sorted(os.listdir(os.path.join(corpus, "bitmap_record"))):
        data = read(os.path.join(corpus, "bitmap_record", name))
        if len(data) < 16:
            continue
        x, y, width, height = struct.unpack("<iiii", data[:16])
        if width <= 0 and height > MAX_EMPTY_ROW_HEIGHT:
            height = MAX_EMPTY_ROW_HEIGHT
        job = b"picture.bmp %d %d %d %d seed\n" % (x, y, width, height)
        write_folder(os.path.join(folders, "seed_record_" + name), {"picture.bmp": data[16:], "tilejob.txt": job})
    for name in sorted(os.listdir(os.path.join(corpus, "whole_run"))):
        data = read(os.path.join(corpus, "whole_run", name))
        if len(data) < 4:
            continue
        job_size, a_size = struct.unpack("<HH", data[:4])
        job = data[4:4 + job_size]
        a = data[4 + job_size:4 + job_size + a_size]
        b = data[4 + job_size + a_size:]
        write_folder(os.path.join(folders, "seed_run_" + name), {"tilejob.txt": safe_name(job), "a.bmp": a, "b.bmp": b})
    for name in sorted(os.listdir(os.path.join(corpus, "job_scan"))):
        job = safe_name(read(os.path.join(corpus, "job_scan", name)))
        write_folder(os.path.join(folders, "seed_jobs_" + name), {"tilejob.txt": job})

    generated = os.path.join(folders, "generated")
    write_generated_jobs(generated, count, seed)
    found = []
    for top in sorted(os.listdir(folders)):
        if top == "generated":
            found += [os.path.join("generated", g) for g in sorted(os.listdir(generated))]
        else:
            found.append(top)
    return folders, found


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


# Folders whose helper Wine failed to start, each started again.
START_FAILURES = []


def run_tool(command, folder, status_file=None):
    """(stdout bytes, exit status, stderr text) of one run in `folder`."""
    env = dict(os.environ, WINEDEBUG="-all,err+all")
    done = subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=env, timeout=600)
    errors = done.stderr.decode(errors="replace").strip()
    if status_file is None:
        return done.stdout, done.returncode, errors
    if done.returncode != 0:
        return done.stdout, "helper failed with %d" % done.returncode, errors
    return done.stdout, int(read(status_file).decode().strip()), errors


def folder_files(folder):
    files = {}
    for base, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(base, name)
            files[os.path.relpath(path, folder)] = read(path)
    return files


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return "byte %d: %r against %r" % (i, a[i:i + 24], b[i:i + 24])
    return "lengths %d and %d" % (len(a), len(b))


def compare_one(args, folders, name):
    source = os.path.join(folders, name)
    run_dir = os.path.join(args.work, "runs", name.replace(os.sep, "_"))
    shutil.rmtree(run_dir, ignore_errors=True)
    reference_dir = os.path.join(run_dir, "linux")
    candidate_dir = os.path.join(run_dir, "target")
    shutil.copytree(source, reference_dir)
    shutil.copytree(source, candidate_dir)

    reference_out, reference_status, _ = run_tool([os.path.abspath(args.reference)], reference_dir)
    emulator = shlex.split(args.emulator) if args.emulator else []
    if args.exit_code_helper:
        status_file = os.path.join(run_dir, "status")
        command = emulator + [os.path.abspath(args.exit_code_helper), windows_path(status_file),
                              windows_path(args.candidate)]
        # On a busy machine Wine now and then fails to start the helper at
        # all: no status file, and not the helper's own failure (2); the
        # tool never ran. The folder is made afresh and the run started again.
        for _ in range(5):
            candidate_out, candidate_status, candidate_errors = run_tool(command, candidate_dir, status_file)
            if (os.path.exists(status_file) or not isinstance(candidate_status, str)
                    or candidate_status == "helper failed with 2"):
                break
            START_FAILURES.append(name)
            shutil.rmtree(candidate_dir)
            shutil.copytree(source, candidate_dir)
        # The one status that differs by system: an early end.
        expected_status = -1 if reference_status == 255 else reference_status
    else:
        candidate_out, candidate_status, candidate_errors = run_tool(emulator + [os.path.abspath(args.candidate)],
                                                                     candidate_dir)
        expected_status = reference_status

    differences = []
    if candidate_status != expected_status:
        differences.append("exit status %s, Linux %s" % (candidate_status, reference_status))
        if candidate_errors:  # the emulator's or the helper's word on why
            differences.append("standard error: " + candidate_errors.replace("\n", " | ")[:300])
    if candidate_out != reference_out:
        differences.append("standard output: " + first_difference(candidate_out, reference_out))
    reference_files = folder_files(reference_dir)
    candidate_files = folder_files(candidate_dir)
    for file in sorted(set(reference_files) | set(candidate_files)):
        if file not in candidate_files:
            differences.append("%s: written on Linux only" % file)
        elif file not in reference_files:
            differences.append("%s: written by the target only" % file)
        elif candidate_files[file] != reference_files[file]:
            differences.append("%s: %s" % (file, first_difference(candidate_files[file], reference_files[file])))
    if not differences:
        shutil.rmtree(run_dir, ignore_errors=True)
    return name, reference_status, differences


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--reference", required=True, help="the Linux x86-64 tileconv")
    parser.add_argument("--candidate", required=True, help="the target's tileconv")
    parser.add_argument("--emulator", default="", help="the command that runs the target's programs")
    parser.add_argument("--exit-code-helper", default="", help="exit_code_of.exe, for a Windows target")
    parser.add_argument("--work", required=True, help="a folder for the job folders and the runs")
    parser.add_argument("--count", type=int, default=300, help="generated job lists")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--parallel", type=int, default=2)
    args = parser.parse_args()

    folders, names = make_folders(args.work, args.count, args.seed)
    shutil.rmtree(os.path.join(args.work, "runs"), ignore_errors=True)
    failures = []
    statuses = {}
    with concurrent.futures.ThreadPoolExecutor(args.parallel) as pool:
        for name, status, differences in pool.map(lambda n: compare_one(args, folders, n), names):
            statuses[status] = statuses.get(status, 0) + 1
            if differences:
                failures.append((name, differences))
                print("DIFFERS %s (kept in %s)" % (name, os.path.join(args.work, "runs")))
                for line in differences:
                    print("    " + line)
    print("Linux exit statuses over the folders: " +
          ", ".join("%s: %d" % (s, n) for s, n in sorted(statuses.items(), key=lambda i: str(i[0]))))
    if START_FAILURES:
        print("compare: Wine failed to start the helper %d times (%s); each was started again"
              % (len(START_FAILURES), ", ".join(sorted(set(START_FAILURES)))))
    # The failures once more at the end, where a long log is read first.
    for name, differences in failures:
        print("compare: %s differs: %s" % (name, "; ".join(differences)))
    print("compare: %d passed, %d failed" % (len(names) - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
