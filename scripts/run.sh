#!/usr/bin/env bash
# Installs what building and running need (only what is missing), builds Quorvel and starts it.
# Arguments are passed to the program. Without a display it runs under xvfb-run: stop it with Ctrl+C.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" run
if [ ! -x "$root/build/release/bin/quorvel" ]; then
  echo "Building Quorvel for the first time (a release build): about 12 minutes on a quiet 2-core" \
       "machine, up to an hour on a busy one; later starts rebuild only what changed."
else
  echo "Building what changed since the last start..."
fi
"$root/scripts/build.sh" "$root/build/release" -DQUORVEL_TESTS=OFF
exe="$root/build/release/bin/quorvel"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Quorvel under xvfb-run (a virtual X server)."
  exec xvfb-run -a "$exe" "$@"
fi
exec "$exe" "$@"
