#!/usr/bin/env bash
# Times tileconv on the benchmark jobs (bench/make_jobs.cpp): the BMP jobs
# against the reference-scan build and against each job's floor (io_floor),
# checking that both builds write the same bytes; the PNG jobs g, h and j
# against their BMP twins a, b and i and against png_floor; the true-colour
# jobs k and l against their indexed twins h and b; the empty job z
# against a process that does nothing. See "The benchmark" in
# docs/benchmark.md.
#
#   bench/run_bench.sh [--runs N] [--reference-runs N] [--jobs LETTERS]
#                      [--build-dir DIR] [--scratch DIR] [--keep]
#                      [--tool EXE --reference EXE --generator EXE]
#
# Without --tool/--reference/--generator it configures and builds, in Release,
# DIR/tool (the tool, the job generator and the programs the timing runs:
# measure_run, io_floor, png_floor, png_decode_only) and DIR/reference (the
# tool with -DTILECONV_REFERENCE_POOL=ON); DIR defaults to build-bench/ in the
# source tree. The helper programs are taken from the generator's folder. The
# jobs (about 100 MB) go to a fresh folder under ${TMPDIR:-/tmp}, removed at
# the end unless --keep, or to --scratch DIR.
#
# Exit status: 0 when every output is identical and every target is met, 1
# when an output differs or a run fails, 2 when only a target is missed.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
runs=31
reference_runs=3
jobs=abcdefghijklz
build_dir="$root/build-bench"
scratch=""
keep=0
tool=""
reference=""
generator=""

usage() {
  sed -n '9,11p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

# A PNG job is compared with its BMP twin (g with a, h with b, j with i), so
# the twin is generated too.
with_png_twins() {
  local letters=$1
  if [[ $letters == *g* && $letters != *a* ]]; then letters+=a; fi
  if [[ $letters == *h* && $letters != *b* ]]; then letters+=b; fi
  if [[ $letters == *j* && $letters != *i* ]]; then letters+=i; fi
  if [[ $letters == *k* && $letters != *h* ]]; then letters+=h; fi
  if [[ $letters == *l* && $letters != *b* ]]; then letters+=b; fi
  echo "$letters"
}

while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --reference-runs) reference_runs=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --build-dir) build_dir=$2; shift 2 ;;
    --scratch) scratch=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --tool) tool=$2; shift 2 ;;
    --reference) reference=$2; shift 2 ;;
    --generator) generator=$2; shift 2 ;;
    *) usage ;;
  esac
done

if [ -z "$tool" ] || [ -z "$generator" ]; then
  echo "== building the tool and the job generator (Release) in $build_dir/tool" >&2
  cmake -S "$root" -B "$build_dir/tool" -DCMAKE_BUILD_TYPE=Release -DTILECONV_TESTS=OFF \
    -DTILECONV_BENCH=ON -DTILECONV_REFERENCE_POOL=OFF >/dev/null
  cmake --build "$build_dir/tool" -j2 --target tileconv make_bench_jobs png_decode_only measure_run \
    io_floor png_floor >/dev/null
  tool=${tool:-$build_dir/tool/tileconv}
  generator=${generator:-$build_dir/tool/bench/make_bench_jobs}
fi
if [ -z "$reference" ]; then
  echo "== building the reference-scan tool (Release) in $build_dir/reference" >&2
  cmake -S "$root" -B "$build_dir/reference" -DCMAKE_BUILD_TYPE=Release -DTILECONV_TESTS=OFF \
    -DTILECONV_BENCH=OFF -DTILECONV_REFERENCE_POOL=ON >/dev/null
  cmake --build "$build_dir/reference" -j2 --target tileconv >/dev/null
  reference=$build_dir/reference/tileconv
fi

if [ -z "$scratch" ]; then
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/tileconv-bench.XXXXXX")
  if [ "$keep" = 0 ]; then
    trap 'rm -rf "$scratch"' EXIT
  fi
else
  mkdir -p "$scratch"
fi

echo "== generating jobs $jobs in $scratch" >&2
"$generator" "$scratch" "$(with_png_twins "$jobs")"

build_type=""
for dir in "$(dirname "$tool")" "$(dirname "$reference")"; do
  if [ -f "$dir/CMakeCache.txt" ]; then
    type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$dir/CMakeCache.txt")
    flags=$(sed -n "s/^CMAKE_CXX_FLAGS_$(echo "$type" | tr a-z A-Z):[A-Z]*=//p" "$dir/CMakeCache.txt")
    build_type="$build_type $(basename "$dir"): ${type:-none} (${flags:-no flags});"
  fi
done

python3 "$root/bench/time_jobs.py" --tool "$tool" --reference "$reference" --jobs-dir "$scratch" \
  --runs "$runs" --reference-runs "$reference_runs" --build-note "${build_type# }" \
  --helpers "$(dirname "$generator")" "$jobs"
