#!/usr/bin/env bash
# Sets up, builds, and runs every test against a private MariaDB (started and stopped by CTest).
#   scripts/test.sh [ctest args...]
#   scripts/test.sh --sanitize [ctest args...]
#       builds the unit and network tests in a separate folder (<build>-sanitize) under
#       AddressSanitizer and UndefinedBehaviorSanitizer and runs them there; any finding fails
#       the test that made it.
#   scripts/test.sh --sanitize=thread [ctest args...]
#       the same under ThreadSanitizer (folder <build>-tsan) for the tests of the monitor, its
#       rules engine and its drivers (ctest arguments narrow or widen the choice); any report
#       fails the test that made it. Debian's Qt and GLib are not built with it, so a hand-over
#       through Qt's event queue (a queued call, a posted event) is invisible to it and is
#       reported as a race: read each report's two stacks before taking it for one.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${VELMOR_BUILD:-$repo/build}
sanitize=0
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=1
  shift
elif [ "${1:-}" = "--sanitize=thread" ]; then
  sanitize=thread
  shift
fi
"$repo/scripts/setup.sh"
jobs=$(nproc); [ "$jobs" -lt 2 ] && jobs=2

if [ $sanitize = thread ]; then
  BUILD=${VELMOR_TSAN_BUILD:-$BUILD-tsan}
  export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/velmor-ccache}
  if [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S "$repo" -B "$BUILD" -G Ninja -DCMAKE_CXX_FLAGS="-fsanitize=thread" \
      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
  fi
  filtro='^tst_(monitor_|bus_server|online_panel|request_queue|regras|drivers_common|guarita_|controlid_(codec|driver|road|monitor_janela)|faciais_|zkteco_)'
  mapfile -t targets < <(cd "$BUILD" && ctest -N -R "$filtro" "$@" | sed -n 's/^ *Test *#[0-9]*: *\(tst_[A-Za-z0-9_]*\)$/\1/p')
  # The monitor's own tests start the program itself.
  cmake --build "$BUILD" --target "${targets[@]}" Velmor_Monitor -- -k 0
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=0:exitcode=66:second_deadlock_stack=1:suppressions=$repo/tests/sanitize/tsan.supp}
  cd "$BUILD"
  status=0
  ctest --output-on-failure --no-tests=error -j "$jobs" -R "$filtro" "$@" || status=$?
  VELMOR_STATE="$BUILD/testdb" "$repo/scripts/db.sh" stop >/dev/null 2>&1 || true
  exit $status
fi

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
