#!/usr/bin/env bash
# Runs one fuzz target for a bounded time from the committed seeds and
# regressions; exits non-zero on any finding (crash, sanitizer report, leak,
# broken rule, an input slower than 25 s or above 2 GB).
# Usage: fuzz/run_fuzzer.sh <build-dir> <job_scan|bitmap_record|picture_file|whole_run> <seconds> <work-dir>
# FUZZ_SEED=N in the environment starts libFuzzer's random choices from N, so
# that a run on the same machine can be replayed; without it each run differs.
# New inputs go to <work-dir>/corpus_<target>, the log to <work-dir>/<target>.log
# and any finding to <work-dir>/<target>-crash-... and the like.
set -euo pipefail
build=$1 target=$2 seconds=$3 work=$4
fuzz_dir="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$work/corpus_$target"
seeds=("$fuzz_dir/corpus/$target")
[ -d "$fuzz_dir/regressions/$target" ] && seeds+=("$fuzz_dir/regressions/$target")
# Standard output carries the tool's messages for every input: closed.
"$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
  -max_len=8192 -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$work/$target-" ${FUZZ_SEED:+-seed="$FUZZ_SEED"} \
  "$work/corpus_$target" "${seeds[@]}" >"$work/$target.log" 2>&1
