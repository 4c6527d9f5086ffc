#!/usr/bin/env bash
# Installs what is missing, builds Quorvel with its tests and runs every test.
# The build is one tree, build/sanitize: clang with AddressSanitizer and UndefinedBehaviorSanitizer,
# the libraries instrumented for libFuzzer's coverage too, so that the fuzz entries (scripts/fuzz.sh)
# come from the same compile. Every test runs under both sanitizers.
#   scripts/test.sh              build and run every test
#   scripts/test.sh -R REGEX     run only the tests whose names match (after building everything)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" test
dir="$root/build/sanitize"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$root/scripts/sanitize-build.sh"
# The fault sweep's share (tests/faults) is drawn from a seed: the one given, else one made from the
# program's sources as committed, so that every change of the program draws a share of its own and
# the same program draws the same share again (a failure names the seed that replays it).
if [ -z "${QUORVEL_FAULT_SEED:-}" ] && tree=$(git -C "$root" rev-parse -q --verify HEAD:src 2>/dev/null); then
  export QUORVEL_FAULT_SEED=$((16#${tree:0:15}))
fi
# Each path's share is its first run, so that the seed draws the same share on any machine.
export QUORVEL_FAULT_RUNS=${QUORVEL_FAULT_RUNS:-1}
echo "The fault sweep's share: QUORVEL_FAULT_SEED=${QUORVEL_FAULT_SEED:-a fresh one per path}"
cd "$dir"
status=0
# Tests that need an X server (real windows, screenshots) run inside one virtual display.
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --output-on-failure --parallel "$(nproc)" --timeout 600 --label-exclude realtime "$@" || status=$?
# The tests that play and record in real time through private sound servers run afterwards, when
# nothing else loads the machine: a pause they measure must come from the program. They run two at
# a time, each with servers of its own: one takes about a tenth of a core, mostly waiting for the
# sound's time to pass (all of them passed two at a time on a single core). A test that fails is
# run up to twice more, since a busy shared machine can still stall a sound server once; a fault of
# the program fails every time. The build's and the other tests' files are written out first, so
# that the disk is quiet too.
sync
if ctest -N --label-regex realtime "$@" | grep -q '^Total Tests: [1-9]'; then
  ctest --output-on-failure --timeout 600 --parallel 2 --label-regex realtime --repeat until-pass:3 "$@" || status=$?
fi
exit "$status"
