# shellcheck shell=bash
# Sourced by .ci/cross-windows and .ci/cross-arm64, with the target's name as
# its argument: what a cross build shares. Moves to the tree's root and sets
# root, target and build (build-<target>/); brings install_missing and the
# libraries built from Debian's source packages (.ci/debian-source.sh); and
# gives step (a dated heading), build_reference (the Linux x86-64 tool the
# comparison holds a target's runs against), run_tests (the target's tests,
# each failure told in the last lines) and compare (that comparison).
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

#   run_tests EMULATOR
#
# Every test of the target's tree, two at a time. When any fails: those again,
# one at a time, with their output; then, as the script's last lines, each
# failed test with what its first run said, and whether it failed again
# alone or passed (a test that passes alone hangs on timing or on the
# machine's load). Then exits non-zero.
run_tests() {
  step "tests under $1"
  local results=$root/$build/Testing/results
  mkdir -p "$results"
  if ctest --test-dir "$build" --output-on-failure -j2 --output-junit "$results/first.xml"; then
    return 0
  fi
  step "the failed tests again, one at a time"
  ctest --test-dir "$build" --rerun-failed --output-on-failure -j1 2>&1 | tee "$results/again.log" || true
  step "tests under $1 FAILED"
  python3 - "$results/first.xml" "$results/again.log" <<'PY'
import re, sys
import xml.etree.ElementTree as ElementTree

first, again_log = sys.argv[1], sys.argv[2]
again = open(again_log, errors="replace").read()
failed_again = set()
if "The following tests FAILED:" in again:
    for line in again.split("The following tests FAILED:")[1].splitlines():
        found = re.match(r"\s*\d+ - (.+?) \(", line)
        if found:
            failed_again.add(found.group(1).split("  #")[0].strip())
for case in ElementTree.parse(first).getroot().iter("testcase"):
    failure = case.find("failure")
    if failure is None and case.get("status") != "fail":
        continue
    name = case.get("name", "?").split("  #")[0].strip()
    lines = [line.strip() for line in (case.findtext("system-out") or "").splitlines() if line.strip()]
    at = next((i for i, line in enumerate(lines) if re.search(r"Failure|exception|Timeout|error", line)), None)
    said = " | ".join(lines[at:at + 3]) if at is not None else (lines[-1] if lines else "no output")
    kind = failure.get("message", "") if failure is not None else ""
    alone = "failed again alone" if name in failed_again else "passed when run again alone"
    print("FAILED %s (%s; %s): %s" % (name, kind or "failed", alone, said[:400]))
PY
  exit 1
}
