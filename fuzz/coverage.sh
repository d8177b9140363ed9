#!/usr/bin/env bash
# Line coverage of picture intake (src/picture/) reached by the committed fuzz
# inputs (fuzz/corpus/ and fuzz/regressions/ of every target), replayed
# through the targets' bodies in a clang build with source-based coverage.
# Prints llvm-cov's report; --show also prints every line not reached;
# --add TARGET:DIR replays a further folder of inputs (a fuzzer's new corpus,
# say) through TARGET as well.
# Usage: fuzz/coverage.sh [--show] [--build DIR] [--add TARGET:DIR]...
#        (the build goes to build-coverage unless --build says otherwise)
set -euo pipefail
show=no build=build-coverage extra=()
while [ $# -gt 0 ]; do
  case $1 in
    --show) show=yes ;;
    --build) build=$2; shift ;;
    --add) extra+=("$2"); shift ;;
    *) echo "usage: $0 [--show] [--build DIR] [--add TARGET:DIR]..." >&2; exit 2 ;;
  esac
  shift
done
cd "$(dirname "$0")/.."
flags="-fprofile-instr-generate -fcoverage-mapping"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DTILECONV_TESTS=OFF \
  -DTILECONV_BENCH=OFF -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$build" -j2 --target fuzz_replay >/dev/null
replay=$build/fuzz/fuzz_replay
profiles=$build/profiles
rm -rf "$profiles" && mkdir -p "$profiles"
n=0
replay_into_profile() {  # target, inputs...
  n=$((n + 1))
  # Standard output carries the tool's messages: dropped.
  LLVM_PROFILE_FILE="$profiles/$n.profraw" "$replay" "$@" >/dev/null
}
for dir in fuzz/corpus/*/; do
  target=$(basename "$dir")
  inputs=("$dir")
  [ -d "fuzz/regressions/$target" ] && inputs+=("fuzz/regressions/$target")
  replay_into_profile "$target" "${inputs[@]}"
done
for added in ${extra[@]+"${extra[@]}"}; do
  replay_into_profile "${added%%:*}" "${added#*:}"
done
llvm-profdata merge -sparse "$profiles"/*.profraw -o "$profiles/all.profdata"
llvm-cov report "$replay" -instr-profile="$profiles/all.profdata" src/picture/*.cpp
if [ $show = yes ]; then
  llvm-cov show "$replay" -instr-profile="$profiles/all.profdata" src/picture/*.cpp | grep -E '^/|^ +[0-9]+\| +0\|' || true
fi
