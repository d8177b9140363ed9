#!/usr/bin/env bash
# Times tileview --similar=K on a full table: the benchmark's job a (16256
# distinct random cells, none a mirror of another) converted by tileconv,
# whose output.txt holds 16257 patterns. Prints the medians of N runs of the
# whole command (start, reading and checking output.txt, the search, the
# lines) for K = 2 and K = 8: the time from start to exit, which other work
# on the machine stretches, and the processor time (/usr/bin/time, which
# counts in hundredths of a second); and how many pairs each printed.
# Usage: bench/time_similar.sh [BUILD_DIR] [RUNS]   defaults: build 21
set -euo pipefail
build=$(cd "${1:-$(dirname "$0")/../build}" && pwd)
runs=${2:-21}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/make_bench_jobs" "$work" a >/dev/null
cd "$work/a"
"$build/tileconv" >/dev/null
echo "output.txt: $(grep -c '' output.txt) lines, $(sed -n 's/^#define MAX_PCG //p' output.txt | tr -d '\r') patterns"

median() { sort -n | sed -n "$((runs / 2 + 1))p"; }
for k in 2 8; do
  walls=()
  cpus=()
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    /usr/bin/time -f '%U %S' -o "$work/cpu.txt" "$build/tileview" --similar=$k >"$work/pairs.txt"
    end=$(date +%s%N)
    walls+=($(((end - start) / 1000000)))
    cpus+=($(awk '{ printf "%d", ($1 + $2) * 1000 }' "$work/cpu.txt"))
  done
  printf 'tileview --similar=%d: median of %d runs %d ms from start to exit, %d ms of processor time (user + system); %d pairs\n' \
    "$k" "$runs" "$(printf '%s\n' "${walls[@]}" | median)" "$(printf '%s\n' "${cpus[@]}" | median)" \
    "$(grep -c '' "$work/pairs.txt")"
done
