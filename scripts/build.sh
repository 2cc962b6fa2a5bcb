#!/usr/bin/env bash
# Configures and builds Velmor into <repo>/build (Ninja, ccache).
# The build carries no debug information unless VELMOR_BUILD_TYPE=RelWithDebInfo (or Debug) is
# set for a new build folder: with it every test program holds its own copy of the libraries'
# debug data and the whole build needs about ten times the disk.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${VELMOR_BUILD:-$repo/build}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/velmor-ccache}
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$repo" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE="${VELMOR_BUILD_TYPE:-Release}" >/dev/null
fi
cmake --build "$BUILD" -- -k 0
