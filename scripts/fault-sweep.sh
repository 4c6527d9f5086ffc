#!/usr/bin/env bash
# The full fault sweep: every file call of every main path failed with EIO, with ENOSPC, and
# killed, one run each, then the next start judged (tests/faults/). Builds test_faults in the
# sanitizer tree, runs the paths side by side and prints the table: per path the file calls of a
# clean run by kind, and per fault the runs and the failures; then every failure.
#   scripts/fault-sweep.sh               every path
#   scripts/fault-sweep.sh save pack     only these paths
# SWEEP_JOBS paths run at once (default 2); SWEEP_STRIDE=k tries every k-th index only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
BUILD_JOBS=${BUILD_JOBS:-3} "$root/scripts/sanitize-build.sh" test_faults >/dev/null
# The sweep runs a second name of the program beside it (its skin is found there), so that a
# rebuild while it runs changes nothing under it.
bin="$root/build/sanitize/bin/.test_faults-sweep-$$"
ln -f "$root/build/sanitize/bin/test_faults" "$bin"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen QUORVEL_FAULT_SWEEP=full QUORVEL_FAULT_STRIDE=${SWEEP_STRIDE:-1}
out=$(mktemp -d)
trap 'rm -rf "$out" "$bin"' EXIT
export QUORVEL_FAULT_TABLE="$out/table" TMPDIR="$out/tmp"
mkdir -p "$TMPDIR"
if [ $# -gt 0 ]; then
  paths=("$@")
else
  mapfile -t paths < <("$bin" --gtest_list_tests | sed -n 's/^  [A-Za-z]*\/\([a-z_]*\).*/\1/p')
fi
printf '%s\n' "${paths[@]}" | xargs -P "${SWEEP_JOBS:-2}" -I{} sh -c \
  '"$0" --gtest_filter="Paths/FaultSweepRun.*/{}" >"$1/{}.log" 2>&1 || true' "$bin" "$out"
printf '%-12s %6s %5s %5s %5s %6s %5s %6s   %-9s %-9s %-9s\n' path calls open write sync rename trunc remove \
  'eio r/f' 'nospc r/f' 'kill r/f'
runs=0 failures=0
while IFS=$'\t' read -r path calls open write sync rename trunc remove eio enospc kill; do
  printf '%-12s %6s %5s %5s %5s %6s %5s %6s   %-9s %-9s %-9s\n' "$path" "$calls" "$open" "$write" "$sync" "$rename" \
    "$trunc" "$remove" "$eio" "$enospc" "$kill"
  for f in "$eio" "$enospc" "$kill"; do
    runs=$((runs + ${f%/*})) failures=$((failures + ${f#*/}))
  done
done < <(sort "$out/table" 2>/dev/null)
echo "runs: $runs, failed: $failures"
for p in "${paths[@]}"; do
  grep -q "^\[sweep\]" "$out/$p.log" || { echo "$p did not finish:"; tail -20 "$out/$p.log"; }
done
[ -f "$out/table.failures" ] && { echo; echo "failures:"; sort "$out/table.failures"; }
exit 0
