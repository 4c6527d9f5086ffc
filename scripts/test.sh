#!/usr/bin/env bash
# Installs what is missing, builds Quorvel with its tests and runs every test.
#   scripts/test.sh             normal build in build/test
#   scripts/test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build in build/sanitize
#                               (clang; shared with the fuzz entries, see sanitize-build.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
if [ "${1:-}" = "--sanitize" ]; then
  dir="$root/build/sanitize"
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  "$root/scripts/sanitize-build.sh"
else
  dir="$root/build/test"
  # Line tables are all a failing test's backtrace needs; full debug information makes compiling
  # the tests a third slower. (For gdb: BUILD_TYPE=Debug scripts/build.sh DIR.)
  BUILD_TYPE=${BUILD_TYPE:-Debug} "$root/scripts/build.sh" "$dir" -DCMAKE_UNITY_BUILD=ON \
    -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1
fi
cd "$dir"
status=0
# Tests that need an X server (real windows, screenshots) run inside one virtual display.
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --output-on-failure --parallel "$(nproc)" --timeout 600 --label-exclude realtime || status=$?
# The tests that play and record in real time through private sound servers run afterwards, one at
# a time, when nothing else loads the machine: a pause they measure must come from the program. A
# test that fails is run up to twice more, since a busy shared machine can still stall a sound server
# once; a fault of the program fails every time. The build's and the other tests' files are
# written out first, so that the disk is quiet too.
sync
ctest --output-on-failure --timeout 600 --label-regex realtime --repeat until-pass:3 || status=$?
exit "$status"
