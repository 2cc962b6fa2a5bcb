#!/usr/bin/env bash
# Sets up, builds, and runs every test against a private MariaDB (started and stopped by CTest).
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${VELMOR_BUILD:-$repo/build}
"$repo/scripts/setup.sh"
"$repo/scripts/build.sh"
jobs=$(nproc); [ "$jobs" -lt 2 ] && jobs=2
cd "$BUILD"
status=0
ctest --output-on-failure --no-tests=error -j "$jobs" "$@" || status=$?
# Never leave a test server behind, even when a test was interrupted.
VELMOR_STATE="$BUILD/testdb" "$repo/scripts/db.sh" stop >/dev/null 2>&1 || true
exit $status
