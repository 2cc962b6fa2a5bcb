#!/usr/bin/env bash
# Sets up, builds, and runs every test against a private MariaDB (started and stopped by CTest).
#   scripts/test.sh [ctest args...]
#   scripts/test.sh --sanitize [ctest args...]
#       builds the unit and network tests in a separate folder (<build>-sanitize) under
#       AddressSanitizer and UndefinedBehaviorSanitizer and runs them there; any finding fails
#       the test that made it.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${VELMOR_BUILD:-$repo/build}
sanitize=0
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=1
  shift
fi
"$repo/scripts/setup.sh"
jobs=$(nproc); [ "$jobs" -lt 2 ] && jobs=2

if [ $sanitize = 1 ]; then
  BUILD=${VELMOR_SANITIZE_BUILD:-$BUILD-sanitize}
  export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/velmor-ccache}
  flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
  if [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S "$repo" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMOR_FUZZ=OFF \
      -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
  fi
  labels='unit|net'
  # Only what the chosen tests run: their executables and the programs they start (extra
  # ctest arguments narrow the choice, e.g. -LE db).
  mapfile -t targets < <(cd "$BUILD" && ctest -N -L "$labels" "$@" | sed -n 's/^ *Test *#[0-9]*: *\(tst_[A-Za-z0-9_]*\)$/\1/p')
  cmake --build "$BUILD" --target "${targets[@]}" -- -k 0
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$repo/tests/sanitize/lsan.supp:print_suppressions=0}
  cd "$BUILD"
  status=0
  ctest --output-on-failure --no-tests=error -j "$jobs" -L "$labels" "$@" || status=$?
  VELMOR_STATE="$BUILD/testdb" "$repo/scripts/db.sh" stop >/dev/null 2>&1 || true
  exit $status
fi

"$repo/scripts/build.sh"
cd "$BUILD"
status=0
ctest --output-on-failure --no-tests=error -j "$jobs" "$@" || status=$?
# Never leave a test server behind, even when a test was interrupted.
VELMOR_STATE="$BUILD/testdb" "$repo/scripts/db.sh" stop >/dev/null 2>&1 || true
exit $status
