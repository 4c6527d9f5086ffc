#!/usr/bin/env bash
# Checks that the test sources compile without a warning under the default compiler (gcc), as a
# packager who builds the tests would see them: the warnings of gcc's front end (-Wall -Wextra as
# the build sets them, -Wdangling-else among them). The tests are only parsed and checked
# (-fsyntax-only), never compiled to code or linked; the sanitizer build compiles and runs them with
# clang. Most of a test source's parse is the headers it shares with the others (the test
# framework, Qt, the standard library), so the sources of one test program are parsed in batches,
# each batch as one file that includes its sources in turn: about a fifth of the time of one by
# one. A batch is only a quick look: only what a source says on its own counts, so a source the
# batch finds something in is checked alone, and where two sources' file-local helpers of one name
# meet (an error), the rest of the batch from there is checked as a batch again. A source that sets macros before its first
# include (the fault injection's undoing of the C library's checking wrappers) is checked alone
# from the start. CI runs this check (.ci/run).
#   scripts/gcc-test-warnings.sh            every test source
#   scripts/gcc-test-warnings.sh FILE...    only these (paths under tests/)
# GCC_CHECK_JOBS checks run at once (the number of processors by default); GCC_CHECK_BATCH sources
# at most go in one batch (12 by default).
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
python3 - "$dir/compile_commands.json" "$root" "$work" "${GCC_CHECK_JOBS:-$(nproc)}" "${GCC_CHECK_BATCH:-12}" "$@" <<'PY'
import concurrent.futures, json, re, subprocess, sys
commands, root, work, jobs, batch, only = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]), sys.argv[6:]
wanted = {f if f.startswith("/") else f"{root}/{f}" for f in only}
entries = [e for e in json.load(open(commands))
           if e["file"].startswith(f"{root}/tests/") and (not wanted or e["file"] in wanted)]
def flags(entry):
    command = re.sub(r" -o \S+", " ", entry["command"])
    return command[:command.index(" -c ")]
def alone(path):
    # A #define or #undef before the first #include: the source must come first in its file.
    for line in open(path, encoding="utf-8", errors="replace"):
        if line.startswith("#include"):
            return False
        if re.match(r"#\s*(define|undef)\b", line):
            return True
    return False
def check(directory, command, source, extra=""):
    run = subprocess.run(f"{command}{extra} -fsyntax-only {source}", shell=True, cwd=directory,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return run.stdout if re.search(r"warning:|error:", run.stdout) or run.returncode else ""
# Batches of the sources that share one program's flags, in the order the build lists them.
groups = {}
for e in entries:
    groups.setdefault((e["directory"], flags(e)), []).append(e["file"])
tasks = []
for (directory, command), files in groups.items():
    together = [f for f in files if not alone(f)]
    tasks += [(directory, command, [f]) for f in files if f not in together]
    tasks += [(directory, command, together[start:start + batch]) for start in range(0, len(together), batch)]
units = iter(range(1 << 30))
def run(directory, command, files):
    if len(files) == 1:
        said = check(directory, command, files[0])
        return [(files[0], said)] if said else []
    unit = f"{work}/batch{next(units)}.cpp"
    with open(unit, "w") as out:
        out.writelines(f'#include "{f}"\n' for f in files)
    # In a batch every source is an included file, where gcc warns of a test fixture in a file-local
    # namespace that a test derives from (-Wsubobject-linkage); in a source of its own it does not.
    said = check(directory, command, unit, " -Wno-subobject-linkage")
    if not said:
        return []
    # Something was said. What counts is what a source says on its own: a source the batch found
    # something in is checked alone. The sources before the first error were parsed whole; from
    # the first error on (mostly two sources' file-local names meeting) the rest is a batch again.
    # Where a line names no source of the batch (a shared header), the halves are checked again.
    named = {}
    for place, kind in re.findall(r"^(/[^:\n]+):\d+:\d+: (warning|error):", said, re.M):
        if place not in files:
            half = len(files) // 2
            return run(directory, command, files[:half]) + run(directory, command, files[half:])
        named.setdefault(place, set()).add(kind)
    errors = [i for i, f in enumerate(files) if "error" in named.get(f, ())]
    upto = min(errors) if errors else len(files)
    if not named and not errors:
        half = len(files) // 2
        return run(directory, command, files[:half]) + run(directory, command, files[half:])
    found = []
    for f in files[:upto]:
        if f in named:
            found += run(directory, command, [f])
    if upto < len(files):
        found += run(directory, command, [files[upto]])
        found += run(directory, command, files[upto + 1:]) if upto + 1 < len(files) else []
    return found
found = []
with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
    for results in pool.map(lambda task: run(*task), tasks):
        found += results
if found:
    print("gcc finds these in the test sources:", file=sys.stderr)
    for f, said in found:
        print(said, file=sys.stderr, end="" if said.endswith("\n") else "\n")
    sys.exit(1)
print(f"gcc: {len(entries)} test sources checked ({len(tasks)} batches and single files), no warning")
PY
