#!/usr/bin/env bash
# Configures and builds build/sanitize: clang with AddressSanitizer and UndefinedBehaviorSanitizer,
# the libraries instrumented for libFuzzer's coverage as well. The sanitizer pass of the tests and
# the fuzz entries share this one tree, so CI compiles the program's sources for both only once.
#   scripts/sanitize-build.sh            everything (tests and fuzz entries)
#   scripts/sanitize-build.sh TARGET     one target, e.g. quorvel_fuzzers
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export CC=clang CXX=clang++
# -O1 with line tables: tests and fuzzing run several times faster than at -O0, reports stay
# readable, and it compiles much quicker than -O2 -g. Assertions stay on. The benchmarks are
# built too (not run), so that a benchmark that no longer compiles is seen at once. LLVM's linker
# links the many sanitized test, fuzz and benchmark programs faster than the system's.
BUILD_TYPE=Debug BUILD_TARGET=${1:-} "$root/scripts/build.sh" "$root/build/sanitize" \
  -DQUORVEL_SANITIZE=ON -DQUORVEL_FUZZ=ON -DQUORVEL_BENCH=ON -DCMAKE_UNITY_BUILD=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" \
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld
