#!/usr/bin/env bash
# Checks that the test sources compile without a warning under the default compiler (gcc), as a
# packager who builds the tests would see them: the warnings of gcc's front end (-Wall -Wextra as
# the build sets them, -Wdangling-else among them). The tests are only parsed and checked
# (-fsyntax-only), never compiled to code or linked; the sanitizer build compiles and runs them with
# clang. What every test source parses first, the test framework and the standard library, is parsed
# once into a precompiled header. Qt's headers stay out of it: gcc reads a precompiled header whole,
# and one with Qt's widgets (some 300 MB) took longer to load than a test source takes to parse the
# few Qt headers it includes. CI runs this check (.ci/run).
#   scripts/gcc-test-warnings.sh            every test source
#   scripts/gcc-test-warnings.sh FILE...    only these (paths under tests/)
# GCC_CHECK_JOBS files are checked at once (the number of processors by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build/gcc-tests"
# Only the test programs' own generated code is made, not the libraries they link.
CC=gcc CXX=g++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG= \
  -DQUORVEL_TESTS=ON -DQUORVEL_SANITIZE=OFF -DQUORVEL_FUZZ=OFF -DQUORVEL_BENCH=OFF \
  -DCMAKE_AUTOGEN_ORIGIN_DEPENDS=OFF >/dev/null
# Test sources that include the code moc generates for their own classes need it made first. The
# build's own moc step is run directly: as a build target it would first compile and archive every
# library the test program links, which costs far more than the whole check.
while IFS= read -r program; do
  cmake -E chdir "$dir/tests" cmake -E cmake_autogen "$dir/tests/CMakeFiles/${program}_autogen.dir/AutogenInfo.json" Debug >/dev/null
done < <(grep -rl --include='*.cpp' '#include ".*\.moc"' "$root/tests" | xargs -n1 dirname | sort -u | xargs -n1 basename | sed 's/^/test_/')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prelude="$dir/gcc-check-prelude.h"
for header in gtest/gtest.h algorithm cstdint cstring filesystem fstream functional map memory string vector; do
  printf '#include <%s>\n' "$header"
done >"$prelude"
# One shell command per test source (and one that makes the precompiled header), from the
# compilation database; a precompiled header that does not fit a file's flags is said
# (-Winvalid-pch) and so fails the check.
python3 - "$dir/compile_commands.json" "$root" "$work" "$prelude" "$@" <<'PY'
import json, re, sys
commands, root, work, prelude, only = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]
wanted = {f if f.startswith("/") else f"{root}/{f}" for f in only}
entries = [e for e in json.load(open(commands))
           if e["file"].startswith(f"{root}/tests/") and (not wanted or e["file"] in wanted)]
def flags(entry):
    command = re.sub(r" -o \S+", " ", entry["command"])
    return command[:command.index(" -c ")]
# The flags the precompiled header depends on: a program's macros (its Qt modules, the paths of its
# fixtures) and its include folders reach none of the prelude's headers, so that every test program
# shares one header.
def shared(entry):
    return re.sub(r" -isystem \S+| -I\S+| -D(QT|QUORVEL)_\S+", "", flags(entry))
# One precompiled header per set of shared flags (one, unless a program's flags differ otherwise).
headers = {}
with open(f"{work}/pch", "w") as pch:
    for e in entries:
        key = shared(e)
        if key not in headers:
            headers[key] = f"{prelude}.{len(headers)}"
            pch.write(f"cd {e['directory']} && cp {prelude} {headers[key]}.h && "
                      f"{key} -x c++-header {headers[key]}.h -o {headers[key]}.h.gch\0")
with open(f"{work}/list", "w") as listing:
    for e in entries:
        listing.write(f"cd {e['directory']} && {flags(e)} -Winvalid-pch -include {headers[shared(e)]}.h "
                      f"-fsyntax-only {e['file']}\0")
PY
xargs -0 -P "${GCC_CHECK_JOBS:-$(nproc)}" -I{} sh -c '{} 2>&1' <"$work/pch" >"$work/pch.out" || { echo "gcc could not make the precompiled headers:" >&2; cat "$work/pch.out" >&2; exit 1; }
count=$(tr -cd '\0' <"$work/list" | wc -c)
xargs -0 -P "${GCC_CHECK_JOBS:-$(nproc)}" -I{} sh -c '{} 2>&1' <"$work/list" >"$work/out" || true
if grep -q 'warning:\|error:' "$work/out"; then
  echo "gcc finds these in the test sources:" >&2
  grep -A3 'warning:\|error:' "$work/out" >&2
  exit 1
fi
echo "gcc: $count test sources checked, no warning"
