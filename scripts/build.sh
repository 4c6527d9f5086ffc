#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh DIR [extra cmake options...]
# BUILD_TYPE picks the configuration (RelWithDebInfo by default), BUILD_TARGET one target (all by default),
# BUILD_JOBS the number of compile jobs (the number of processors by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
# One compiler cache for every clone and work tree: paths are hashed relative to the source root.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
# The clang test programs compile with a precompiled header: ccache caches such sources only when
# it may leave the header's macros and the time macros out of its comparison (nothing uses the latter).
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros}
# Every tree compiles each library's sources in batches (cmake/UnityBuild.cmake): the start's build
# and CI's build of it are the same batches. A caller may pass -DCMAKE_UNITY_BUILD=OFF after it.
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" -DCMAKE_UNITY_BUILD=ON "$@" >/dev/null
cmake --build "$dir" --parallel "${BUILD_JOBS:-$(nproc)}" ${BUILD_TARGET:+--target "$BUILD_TARGET"}
