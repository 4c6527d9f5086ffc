#!/usr/bin/env bash
# Proof that the fault sweep finds faults: plants realistic faults in the program, one at a time,
# in a scratch copy of this tree, and runs the sweep (scripts/fault-sweep.sh of that copy) on the
# paths each fault touches. A fault is CAUGHT when the sweep reports at least one failure that is
# not one of its known faults (or a path that did not finish), MISSED otherwise. Prints a table;
# exits non-zero when any fault is missed, does not apply, does not build, or its sweep runs nothing.
#   scripts/plant-faults.sh                      every fault
#   scripts/plant-faults.sh save-sync notes-errors   only these (by name, with or without number)
#   scripts/plant-faults.sh --list               the faults, their paths and sweep settings
#   scripts/plant-faults.sh --share [names]      instead of the sweep, the test command's share:
#                                                the fault's paths' tests (every path's with
#                                                PLANT_SHARE_ALL=1) with QUORVEL_FAULT_RUNS=1 and the
#                                                seed scripts/test.sh would draw had the fault been
#                                                committed (the sources of HEAD with the patch);
#                                                PLANT_SEEDS="committed 17 4242" runs the share once
#                                                for each seed given ("committed": that one) and
#                                                counts the fault caught by each seed apart
# Each fault is a patch in scripts/planted-faults/ whose header names it ("Fault:"), the sweep's
# paths for it ("Paths:") and the sweep's settings that keep its run short ("Sweep:", e.g.
# SWEEP_STRIDE=4). SWEEP_STRIDE, SWEEP_ONLY and SWEEP_CALLS given here replace every fault's own;
# SWEEP_JOBS and BUILD_JOBS pass through. PLANT_KEEP=1 keeps the scratch copy and the logs.
# PLANT_BASELINE=1 runs each fault's sweep on the tree without the fault as well, and counts only
# failures of another kind than those it finds there (the path, fault, kind of call, file and what
# was wrong): a failure the program shows without the fault is no proof that the fault was seen.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
faults_dir="$root/scripts/planted-faults"

field() { sed -n "s/^$2: *//p" "$1" | head -1; }
fault_name() { basename "$1" .patch | sed 's/^[0-9]*-//'; }

mapfile -t all < <(ls "$faults_dir"/*.patch | sort)
if [ "${1:-}" = "--list" ]; then
  for f in "${all[@]}"; do
    printf '%-20s %-22s %-28s %s\n' "$(fault_name "$f")" "$(field "$f" Paths)" "$(field "$f" Sweep)" "$(field "$f" Fault)"
  done
  exit 0
fi
share=
if [ "${1:-}" = "--share" ]; then
  share=1
  shift
fi
chosen=()
if [ $# -eq 0 ]; then
  chosen=("${all[@]}")
else
  for want in "$@"; do
    found=
    for f in "${all[@]}"; do
      b=$(basename "$f" .patch)
      if [ "$want" = "$b" ] || [ "$want" = "$(fault_name "$f")" ] || [ "$want" = "${b%%-*}" ]; then found=$f; fi
    done
    [ -n "$found" ] || { echo "no planted fault named $want (see --list)" >&2; exit 2; }
    chosen+=("$found")
  done
fi

# One scratch copy of the sources (this tree as it is now, without its builds), one build tree
# inside it that every fault shares: each fault changes a file or two, so each build is short.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/plant-faults.XXXXXX")
cleanup() {
  if [ "${PLANT_KEEP:-}" = 1 ]; then echo "kept: $scratch"; else rm -rf "$scratch"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM
tree="$scratch/tree" logs="$scratch/logs" pristine="$scratch/pristine"
mkdir -p "$tree" "$logs" "$pristine"
tar -C "$root" --exclude=./build --exclude='./build-*' --exclude=./.git -cf - . | tar -C "$tree" -xf -

# The tree as it was before the fault: the files the patch touches are copied aside first.
# Put back with a new time stamp, so that the build compiles them again.
restore() {
  (cd "$pristine" && find . -type f) | while read -r f; do cp "$pristine/$f" "$tree/$f"; done
  rm -rf "$pristine" && mkdir -p "$pristine"
}

build() {
  BUILD_JOBS=${BUILD_JOBS:-3} "$tree/scripts/sanitize-build.sh" test_faults
}

# The sweep's own names of its paths: a path is given as the sweep lists it, with '_' for '-'
# when only that form is listed (the form of the test's own name).
sweep_name() {
  local p=$1 listed
  listed=$("$tree/build/sanitize/bin/test_faults" --gtest_list_tests 2>/dev/null |
    sed -n 's/^  [A-Za-z]*\/\([a-z_-]*\).*/\1/p' || true)
  if grep -qx -- "$p" <<<"$listed" || ! grep -qx -- "${p//-/_}" <<<"$listed"; then
    echo "$p"
  else
    echo "${p//-/_}"
  fi
}

# The sweep on the fault's paths with its own settings (or those given to this script).
sweep() { # patch log paths...
  local patch=$1 log=$2; shift 2
  local -a env=(SWEEP_STRIDE= SWEEP_ONLY= SWEEP_CALLS=) paths=()
  if [ -n "${SWEEP_STRIDE:-}${SWEEP_ONLY:-}${SWEEP_CALLS:-}" ]; then
    env=("SWEEP_STRIDE=${SWEEP_STRIDE:-}" "SWEEP_ONLY=${SWEEP_ONLY:-}" "SWEEP_CALLS=${SWEEP_CALLS:-}")
  else
    eval "env+=($(field "$patch" Sweep))"
  fi
  local p
  for p in "$@"; do paths+=("$(sweep_name "$p")"); done
  echo "sweep: ${env[*]} ${paths[*]}" >"$log"
  env "${env[@]}" "$tree/scripts/fault-sweep.sh" "${paths[@]}" >>"$log" 2>&1 || true
}

# The failures a sweep's log lists (one line each, "path mode at N (kind file): what; ..."), and
# what each is: its path, fault, kind of call, file (random parts of names as X) and the kinds of
# what was wrong ("silent,damaged,").
failure_lines() { sed -n '/^failures:$/,$p' "$1" | grep -E '^[a-z-]+ [a-z]+ at [0-9]+ \(' || true; }
signature() {
  local line head rest cats
  while IFS= read -r line; do
    head=${line%%): *} rest=${line#*): }
    set -- $head
    cats=$(tr ';' '\n' <<<"$rest" | sed -n 's/^ *\([a-z]*\):.*/\1/p' | grep -v '^boxes$' | sort -u | tr '\n' ',')
    echo "$1 $2 ${5#(} $(sed -E 's/[0-9a-f]{8,}/X/g' <<<"${6:-}") $cats"
  done
}

# The runs and failures the sweep counted ("runs: N, failed: M"); fails when it ran nothing.
runs_of() {
  local line
  line=$(grep -E '^runs: [0-9]+, failed: [0-9]+' "$1" | tail -1) || return 1
  set -- $(echo "$line" | sed -E 's/^runs: ([0-9]+), failed: ([0-9]+).*/\1 \2/')
  [ "$1" -gt 0 ] || return 1
  echo "$1 $2"
}

# The seed scripts/test.sh draws for the program's sources as committed: here those of HEAD with
# the patch applied (in an index of its own, so that nothing of this checkout changes).
share_seed() { # patch
  local index="$scratch/index" tree src
  rm -f "$index"
  GIT_INDEX_FILE=$index git -C "$root" read-tree HEAD &&
    GIT_INDEX_FILE=$index git -C "$root" apply --cached "$1" &&
    tree=$(GIT_INDEX_FILE=$index git -C "$root" write-tree) &&
    src=$(git -C "$root" rev-parse -q --verify "$tree:src") || { rm -f "$index"; return 1; }
  rm -f "$index"
  echo $((16#${src:0:15}))
}

# The test command's share with that seed: each path's test on its own, as CTest runs them (with
# its time limit), SWEEP_JOBS at once. The paths whose test failed are listed in log.failed.
share_run() { # seed log paths...
  local bin="$tree/build/sanitize/bin/test_faults" dir="$2.paths" seed=$1 log=$2
  shift 2
  mkdir -p "$dir" "$scratch/tmp"
  : >"$log.failed"
  if [ "${PLANT_SHARE_ALL:-}" = 1 ]; then
    "$bin" --gtest_list_tests | sed -n 's/^  [A-Za-z]*\/\([a-z_]*\).*/\1/p'
  else
    printf '%s\n' "${@//-/_}"
  fi |
    TMPDIR="$scratch/tmp" QUORVEL_FAULT_SEED=$seed QUORVEL_FAULT_RUNS=1 QUORVEL_FAULT_SWEEP= \
      ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      QT_QPA_PLATFORM=offscreen xargs -P "${SWEEP_JOBS:-2}" -I{} sh -c \
      'timeout 300 "$0" --gtest_filter="Paths/FaultSweepRun.*/{}" >"$1/{}.log" 2>&1 || echo {} >>"$2"' \
      "$bin" "$dir" "$log.failed"
  ls "$dir" | wc -l >"$log.count"
}

printf 'Building the scratch copy in %s ...\n' "$tree"
build >"$logs/build-pristine.log" 2>&1 || { echo "the unchanged scratch copy does not build:"; tail -30 "$logs/build-pristine.log"; exit 2; }

results=()
caught_by=() # with --share: the faults each seed's share caught, by the seed's place in PLANT_SEEDS
bad=0
for patch in "${chosen[@]}"; do
  name=$(fault_name "$patch")
  read -r -a paths <<<"$(field "$patch" Paths)"
  log="$logs/$name"
  started=$(date +%s)
  # The files the patch names, copied aside; then the patch, which must apply whole.
  for f in $(sed -n 's|^+++ b/\([^[:space:]]*\).*|\1|p' "$patch"); do
    mkdir -p "$pristine/$(dirname "$f")" && cp -p "$tree/$f" "$pristine/$f"
  done
  status= detail= first= base=
  # The same sweep without the fault (once for each setting and paths).
  if [ "${PLANT_BASELINE:-}" = 1 ] && [ -z "$share" ]; then
    base="$logs/baseline-$(echo "$(field "$patch" Sweep) ${paths[*]}" | md5sum | cut -c1-12)"
    if [ ! -f "$base.sig" ]; then
      if build >"$base.build" 2>&1; then
        sweep "$patch" "$base.sweep" "${paths[@]}"
        failure_lines "$base.sweep" | signature | sort -u >"$base.sig"
      else
        : >"$base.sig"
      fi
    fi
  fi
  if ! patch -d "$tree" -p1 --forward --no-backup-if-mismatch -r - <"$patch" >"$log.patch" 2>&1; then
    status=NOT-APPLIED detail=$(tail -1 "$log.patch")
  elif ! build >"$log.build" 2>&1; then
    status=NO-BUILD detail=$(grep -m1 'error:' "$log.build" || tail -1 "$log.build")
  elif [ -n "$share" ]; then
    if ! committed=$(share_seed "$patch"); then
      status=NO-RUN detail="no seed: the patch does not apply to HEAD of $root"
    else
      status= detail= first= n=0
      for seed in ${PLANT_SEEDS:-committed}; do
        [ "$seed" = committed ] && seed=$committed
        n=$((n + 1))
        share_run "$seed" "$log.share$n" "${paths[@]}"
        mapfile -t failed < <(sort "$log.share$n.failed")
        detail="$detail${detail:+; }seed $seed: ${#failed[@]} of $(cat "$log.share$n.count") paths failed ${failed[*]//_/-}"
        if [ "${#failed[@]}" -gt 0 ]; then
          caught_by[$n]=$((${caught_by[$n]:-0} + 1))
          status=${status:-CAUGHT}
        else
          status=MISSED
        fi
        for p in "${failed[@]}"; do
          [ -n "$first" ] && break
          first=$(grep -m1 -E '^\[fault\].*[^]]$|Failure$' -A1 "$log.share$n.paths/$p.log" | head -2 | tr '\n' ' ' || true)
        done
      done
    fi
  else
    sweep "$patch" "$log.sweep" "${paths[@]}"
    if counts=$(runs_of "$log.sweep"); then
      read -r runs failed <<<"$counts"
      unfinished=$(grep -c ' did not finish:' "$log.sweep" || true)
      # The failures the sweep lists, but those it knows already (marked so): those are no proof.
      new=$(failure_lines "$log.sweep" | grep -v ' \[known\]$' || true)
      if [ -n "$base" ] && [ -n "$new" ]; then # and those the tree without the fault shows too
        new=$(while IFS= read -r line; do
          grep -qxF -- "$(signature <<<"$line")" "$base.sig" || echo "$line"
        done <<<"$new")
      fi
      fresh=$(grep -c . <<<"$new" || true)
      detail="$failed of $runs runs failed, $fresh not known${base:+ nor seen without the fault}"
      [ "$unfinished" -gt 0 ] && detail="$detail, $unfinished path(s) did not finish"
      if [ "$fresh" -gt 0 ] || [ "$unfinished" -gt 0 ]; then status=CAUGHT; else status=MISSED; fi
      first=$(head -1 <<<"$new")
    else
      status=NO-RUN detail="the sweep ran nothing"
      unfinished=$(grep ' did not finish:' "$log.sweep" | head -1 || true)
      [ -n "$unfinished" ] && detail="$detail: $unfinished (PLANT_KEEP=1 keeps the log)"
    fi
  fi
  restore
  [ "$status" = CAUGHT ] || bad=1
  results+=("$(printf '%-20s %-12s %-20s %5ss  %s' "$name" "$status" "${paths[*]}" $(($(date +%s) - started)) "$detail")")
  echo "${results[-1]}"
  if [ "$status" = CAUGHT ] && [ -n "$first" ]; then # the first failure, to see what was seen
    cut -c1-300 <<<"$first" | sed 's/^/    /'
  fi
done

echo
printf '%-20s %-12s %-20s %6s  %s\n' fault result paths time detail
printf '%s\n' "${results[@]}"
caught=0
for r in "${results[@]}"; do [[ $r == *" CAUGHT "* ]] && caught=$((caught + 1)); done
echo "caught: $caught of ${#results[@]}"
if [ -n "$share" ]; then
  n=0
  for seed in ${PLANT_SEEDS:-committed}; do
    n=$((n + 1))
    echo "seed $seed: its share caught ${caught_by[$n]:-0} of ${#results[@]}"
  done
fi
exit $bad
