#!/usr/bin/env bash
# The full fault sweep: every file call of every main path failed with EIO, with ENOSPC, made
# short (writes), killed, and cut off by a power loss, one run each, then the next start judged
# (tests/faults/). Builds test_faults in the sanitizer tree, runs the paths side by side and prints
# the table: per path the file calls of a clean run by kind, and per fault the runs and the
# failures; then every failure.
#   scripts/fault-sweep.sh               every path
#   scripts/fault-sweep.sh save pack     only these paths (as the table prints them: delete-ogg,
#                                        or delete_ogg)
# SWEEP_JOBS jobs (a fault of a path each) run at once (default 2); SWEEP_BUILD=optimised (see below); SWEEP_STRIDE=k tries every k-th index only;
# SWEEP_ONLY="kill:57,eio:12,30" tries only these indices (a bare one with every fault).
# SWEEP_CALLS="open ~$mvkiv.cas" tries only the calls of that kind on files whose names begin so.
# Exits non-zero when a path name is unknown, when a path did not finish, or when no run ran.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# SWEEP_BUILD=optimised runs the sweep on an optimised build without sanitizers (build/sweep, gcc),
# about three times faster, for the whole sweep of every index; a crash is still a failure there,
# only the sanitizers' reports of memory faults are not seen.
if [ "${SWEEP_BUILD:-sanitize}" = optimised ]; then
  tree="$root/build/sweep"
  BUILD_JOBS=${BUILD_JOBS:-3} BUILD_TARGET=test_faults "$root/scripts/build.sh" "$tree" \
    -DQUORVEL_TESTS=ON -DQUORVEL_FUZZ=OFF -DQUORVEL_BENCH=OFF >/dev/null
else
  tree="$root/build/sanitize"
  BUILD_JOBS=${BUILD_JOBS:-3} "$root/scripts/sanitize-build.sh" test_faults >/dev/null
fi
# The sweep runs a second name of the program beside it (its skin is found there), so that a
# rebuild while it runs changes nothing under it.
bin="$tree/bin/.test_faults-sweep-$$"
ln -f "$tree/bin/test_faults" "$bin"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen QUORVEL_FAULT_SWEEP=full QUORVEL_FAULT_STRIDE=${SWEEP_STRIDE:-1}
export QUORVEL_FAULT_ONLY=${SWEEP_ONLY:-}
export QUORVEL_FAULT_CALLS=${SWEEP_CALLS:-}
out=$(mktemp -d)
trap 'rm -rf "$out" "$bin"' EXIT
export QUORVEL_FAULT_TABLE="$out/table" TMPDIR="$out/tmp"
mkdir -p "$TMPDIR"
# The paths by their test names (a hyphen in a path's name is an underscore there).
mapfile -t known < <("$bin" --gtest_list_tests | sed -n 's/^  [A-Za-z]*\/\([a-z0-9_]*\).*/\1/p')
if [ $# -gt 0 ]; then
  paths=()
  for p in "$@"; do
    p=${p//-/_}
    printf '%s\n' "${known[@]}" | grep -qx -- "$p" || {
      echo "fault-sweep: no path named '$p'; the paths are: ${known[*]//_/-}" >&2
      exit 2
    }
    paths+=("$p")
  done
else
  paths=("${known[@]}")
fi
kinds=(open read write sync rename truncate remove alloc chmod chown mkdir statfs)
modes=(eio enospc short kill power)
# Each fault of each path is a job of its own (a path's runs are one after another, and a
# recording path's runs wait on the sound card's time), so that the jobs keep every processor busy.
for p in "${paths[@]}"; do
  for m in "${modes[@]}"; do
    echo "$p $m"
  done
done | xargs -P "${SWEEP_JOBS:-2}" -L1 sh -c \
  'QUORVEL_FAULT_MODE="$3" "$0" --gtest_filter="Paths/FaultSweepRun.*/$2" >"$1/$2.$3.log" 2>&1 || true' "$bin" "$out"
# The columns of a row (tests/faults/FaultSweepTest.cpp): path, calls, the calls of each kind,
# then runs/failed for each fault; a path's rows (one a fault) are summed into one.
header() {
  printf '%-12s %6s' path calls
  printf ' %6.6s' "${kinds[@]}"
  printf '   '
  printf ' %-8s' "${modes[@]/%/ r/f}"
  printf '\n'
}
header
runs=0 failures=0
while IFS=$'\t' read -r -a row; do
  printf '%-12s %6s' "${row[0]//_/-}" "${row[1]}"
  printf ' %6s' "${row[@]:2:${#kinds[@]}}"
  printf '   '
  for f in "${row[@]:$((2 + ${#kinds[@]}))}"; do
    printf ' %-8s' "$f"
    runs=$((runs + ${f%/*})) failures=$((failures + ${f#*/}))
  done
  printf '\n'
done < <(sort "$out/table" 2>/dev/null | awk -F'\t' -v OFS='\t' -v first=$((3 + ${#kinds[@]})) '
  { if (!($1 in row)) { row[$1] = $0; next }
    n = split(row[$1], a, "\t")
    for (i = first; i <= n; i++) { split(a[i], x, "/"); split($i, y, "/"); a[i] = (x[1] + y[1]) "/" (x[2] + y[2]) }
    s = a[1]; for (i = 2; i <= n; i++) s = s OFS a[i]; row[$1] = s }
  END { for (p in row) print row[p] }' | sort)
echo "runs: $runs, failed: $failures"
status=0
for p in "${paths[@]}"; do
  for m in "${modes[@]}"; do
    grep -q "^\[sweep\]" "$out/$p.$m.log" || { echo "${p//_/-} ($m) did not finish:"; tail -20 "$out/$p.$m.log"; status=1; }
  done
done
[ -f "$out/table.failures" ] && { echo; echo "failures:"; sort "$out/table.failures"; }
if [ "$runs" -eq 0 ]; then
  echo "fault-sweep: no run ran" >&2
  status=1
fi
exit $status
