#!/usr/bin/env bash
# Configures and builds Velmor into <repo>/build (Ninja, ccache).
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${VELMOR_BUILD:-$repo/build}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/velmor-ccache}
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$repo" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" -- -k 0
