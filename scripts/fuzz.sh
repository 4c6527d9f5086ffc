#!/usr/bin/env bash
# Builds every fuzz entry (tests/*/*FuzzEntry.cpp) with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build/sanitize and runs each for a fixed time, starting from its seeds
# in tests/fixtures/fuzz/<Name>/. A crash, a sanitizer report, a hang or runaway memory fails the
# script; the input that caused it is kept in build/sanitize/artifacts/.
#   scripts/fuzz.sh                  every entry, FUZZ_SECONDS (default 30) each
#   scripts/fuzz.sh LectureFile Rtf  only these entries
# The inputs come from a fixed seed (FUZZ_SEED, default 1), so that a run from the same corpus
# repeats itself and a gate is not decided by chance; FUZZ_SEED=0 draws a new seed each run, for
# longer exploring runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
seconds=${FUZZ_SECONDS:-30}
seed=${FUZZ_SEED:-1}
dir="$root/build/sanitize"
jobs=${FUZZ_JOBS:-$(nproc)}

# The fuzz entries live in the sanitizer build tree (clang, libFuzzer coverage, ASan, UBSan).
"$root/scripts/sanitize-build.sh" quorvel_fuzzers

if [ $# -gt 0 ]; then
  names=("$@")
else
  names=()
  for entry in "$root"/tests/*/*FuzzEntry.cpp; do
    base=$(basename "$entry" .cpp)
    names+=("${base%FuzzEntry}")
  done
fi

mkdir -p "$dir/artifacts" "$dir/logs"
export QT_QPA_PLATFORM=offscreen
# Leaks are checked after every input that allocated more than it freed (what the Qt entries keep
# for the life of the process stays reachable and is no leak); scripts/lsan-suppressions.txt names
# the leaks of the system's libraries. Runaway memory is caught by the RSS limit.
# The entries read, decode and encode buffers of hundreds of kilobytes for every input: with the
# default quarantine (256 MB of freed memory held back) every buffer lands on fresh pages and the
# page faults cost more than the code under test, and filling every new block with a pattern
# finds nothing AddressSanitizer would report. A 16 MB quarantine still holds the blocks an input
# freed a moment ago; together the two settings more than double the inputs per CPU-second.
# Freed memory is also kept rather than handed back to the system every few seconds: each hand-back
# is a madvise whose flush of every core's address cache cost the import entry two fifths of its
# time (52 against 89 inputs per CPU-second, side by side); the RSS limit still bounds the memory.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:quarantine_size_mb=16:max_malloc_fill_size=0:allocator_release_to_os_interval_ms=-1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan-suppressions.txt:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_one() {
  local name=$1
  local seeds="$root/tests/fixtures/fuzz/$name"
  local corpus="$dir/corpus/$name"
  mkdir -p "$corpus" "$seeds"
  # New inputs go to the scratch corpus; the committed seeds are only read.
  local status=0
  "$dir/bin/fuzz_$name" -max_total_time="$seconds" -seed="$seed" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$dir/artifacts/$name-" "$corpus" "$seeds" >"$dir/logs/$name.log" 2>&1 || status=$?
  # The CPU time of the fuzzer (user and system), from this subshell's children: the second line
  # of `times`, as "1m2.500s 0m0.250s" (written by the shell itself: in a pipe it would count a
  # new subshell's children).
  times >"$dir/logs/$name.times"
  tail -1 "$dir/logs/$name.times" |
    awk '{ t = 0; for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] } print t }' >"$dir/logs/$name.cpu"
  echo "$status" >"$dir/logs/$name.status"
}

report() {
  local name=$1
  local status runs cpu rate
  status=$(cat "$dir/logs/$name.status")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/logs/$name.log" | tail -1)
  cpu=$(cat "$dir/logs/$name.cpu" 2>/dev/null || true)
  rate=$(awk -v r="${runs:-0}" -v c="${cpu:-0}" 'BEGIN { if (c > 0) printf "%.0f", r / c; else print "?" }')
  if [ "$status" = 0 ]; then
    echo "fuzz $name: ${runs:-?} inputs in $seconds s, $rate per CPU-second, ok"
  else
    echo "fuzz $name: FAILED after ${runs:-?} inputs (exit $status)"
    tail -n 60 "$dir/logs/$name.log"
    failed+=("$name")
  fi
}

# The entries run side by side, up to one per core.
failed=()
running=()
for name in "${names[@]}"; do
  if [ ! -x "$dir/bin/fuzz_$name" ]; then
    echo "fuzz $name: no such fuzz entry" >&2
    failed+=("$name")
    continue
  fi
  rm -f "$dir/logs/$name.status"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  run_one "$name" &
  running+=("$name")
done
wait || true
for name in "${running[@]}"; do
  report "$name"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs in $dir/artifacts)" >&2
  exit 1
fi
