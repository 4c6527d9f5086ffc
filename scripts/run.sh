#!/usr/bin/env bash
# Installs what building and running need (only what is missing), builds Quorvel and starts it.
# Arguments are passed to the program. Without a display it runs under xvfb-run: stop it with Ctrl+C.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" run
if [ ! -x "$root/build/release/bin/quorvel" ]; then
  echo "Building Quorvel for the first time (optimised, with debugging information): about 6 minutes" \
       "on a quiet 2-core machine, longer on a busy one; later starts rebuild only what changed."
else
  echo "Building what changed since the last start..."
fi
# The build's output is shown and kept in a log; a failed build ends with one line that says so
# and names the log.
mkdir -p "$root/build"
log="$root/build/release-build.log"
if ! "$root/scripts/build.sh" "$root/build/release" -DQUORVEL_TESTS=OFF 2>&1 | tee "$log"; then
  echo "run.sh: the build failed, so Quorvel was not started; the compiler's messages are in $log" >&2
  exit 1
fi
exe="$root/build/release/bin/quorvel"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Quorvel under xvfb-run (a virtual X server)."
  exec xvfb-run -a "$exe" "$@"
fi
exec "$exe" "$@"
