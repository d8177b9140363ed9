#!/usr/bin/env bash
# Line coverage of picture intake (src/bitmap/) reached by the committed fuzz
# inputs (fuzz/corpus/ and fuzz/regressions/ of every target), replayed
# through the targets' bodies in a clang build with source-based coverage.
# Prints llvm-cov's report; `--show` also prints every line not reached.
# Usage: fuzz/coverage.sh [--show] [build-dir]     (build-dir: build-coverage)
set -euo pipefail
show=no
if [ "${1:-}" = --show ]; then show=yes; shift; fi
cd "$(dirname "$0")/.."
build=${1:-build-coverage}
flags="-fprofile-instr-generate -fcoverage-mapping"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DTILECONV_TESTS=OFF \
  -DTILECONV_BENCH=OFF -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$build" -j2 --target fuzz_replay >/dev/null
replay=$build/fuzz/fuzz_replay
profiles=$build/profiles
rm -rf "$profiles" && mkdir -p "$profiles"
for dir in fuzz/corpus/*/; do
  target=$(basename "$dir")
  inputs=("$dir")
  [ -d "fuzz/regressions/$target" ] && inputs+=("fuzz/regressions/$target")
  # Standard output carries the tool's messages: dropped.
  LLVM_PROFILE_FILE="$profiles/$target.profraw" "$replay" "$target" "${inputs[@]}" >/dev/null
done
llvm-profdata merge -sparse "$profiles"/*.profraw -o "$profiles/all.profdata"
llvm-cov report "$replay" -instr-profile="$profiles/all.profdata" src/bitmap/*.cpp
if [ $show = yes ]; then
  llvm-cov show "$replay" -instr-profile="$profiles/all.profdata" -show-line-counts-or-regions \
    src/bitmap/*.cpp | grep -E '^ +[0-9]+\| +0\|' || true
fi
