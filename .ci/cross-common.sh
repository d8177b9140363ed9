# Sourced by .ci/cross-windows and .ci/cross-arm64, with the target's name as
# its argument: what a cross build shares. Moves to the tree's root and sets
# root, target and build (build-<target>/); brings install_missing and the
# libraries built from Debian's source packages (.ci/debian-source.sh); and
# gives step (a dated heading), build_reference (the Linux x86-64 tool the
# comparison holds a target's runs against) and compare (that comparison).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$(pwd)
target=$1
build=build-$target

source .ci/debian-source.sh

step() { echo "=== $target: $* ($(date -u +%H:%M:%S))"; }

# The reference: the Linux x86-64 tool, as the README's build command makes it.
build_reference() {
  step "Linux x86-64 build (the comparison's reference)"
  .ci/install-deps
  install_missing python3
  cmake -S . -B build >/dev/null
  nice -n 19 cmake --build build -j2 --target tileconv
}

#   compare --candidate TOOL --emulator COMMAND [OPTION...]
#
# The target's tileconv against build/tileconv on the same job folders
# (tests/cross/compare_with_linux.py), in build-<target>/compare/.
compare() {
  step "comparison with the Linux x86-64 build"
  nice -n 19 python3 tests/cross/compare_with_linux.py --reference build/tileconv --work "$build/compare" "$@"
}
