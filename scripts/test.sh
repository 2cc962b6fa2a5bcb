#!/usr/bin/env bash
# Sets up, builds, and runs every test against a private MariaDB (started and stopped by CTest).
#   scripts/test.sh [ctest args...]
#   scripts/test.sh --sanitize [ctest args...]
#       builds the unit and network tests in a separate folder (<build>-sanitize) under
#       AddressSanitizer and UndefinedBehaviorSanitizer and runs them there; any finding fails
#       the test that made it.
#   scripts/test.sh --sanitize=thread [ctest args...]
#       the same under ThreadSanitizer (folder <build>-tsan) for the tests of the monitor, its
#       rules engine and its drivers (ctest arguments narrow the choice); any report, also from
#       a program a test starts, fails the run. Qt's own hand-overs between threads are told to
#       the sanitizer by tests/sanitize/tsan_qt_handover.cpp, linked into every program of that
#       build; what is left out inside libraries we do not build is in tests/sanitize/tsan.supp.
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
  # Every program of this build carries the shim that tells the sanitizer about Qt's own
  # event hand-overs (tests/sanitize/tsan_qt_handover.cpp). Its object is named by its content,
  # so a changed shim changes the link line and every program is linked again with it.
  shim_src=$repo/tests/sanitize/tsan_qt_handover.cpp
  shim=$BUILD/tsan/qt_handover-$(sha1sum "$shim_src" | cut -c1-12).o
  if [ ! -f "$shim" ]; then
    mkdir -p "$BUILD/tsan"
    rm -f "$BUILD"/tsan/qt_handover-*.o
    c++ -std=c++20 -O2 -fPIC -c "$shim_src" -o "$shim"
  fi
  cmake -S "$repo" -B "$BUILD" -G Ninja -DCMAKE_CXX_FLAGS="-fsanitize=thread" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread $shim $(sed -n 's/^\/\/ export: /-Wl,--export-dynamic-symbol=/p' "$shim_src" | tr '\n' ' ')" >/dev/null
  # The monitor, its rules engine, the bus, the request queue, the code the drivers share and
  # every driver's tests (a new driver's tests join by their name's prefix here).
  filtro='^tst_(monitor_|bus_server|online_panel|request_queue|regras|drivers_common|servidor_eventos|distribuicao_terminais|guarita_|controlid_(codec|driver|road|monitor)|faciais_|zkteco_|alphadigi_|antena_|bravas_(client|driver|road)|hikvision_nice_monitor|intelbras_monitor)'
  mapfile -t targets < <(cd "$BUILD" && ctest -N -R "$filtro" "$@" | sed -n 's/^ *Test *#[0-9]*: *\(tst_[A-Za-z0-9_]*\)$/\1/p')
  # The monitor's own tests start the program itself.
  cmake --build "$BUILD" --target "${targets[@]}" Velmor_Monitor -- -k 0
  # Reports go to files, one per process, so that a report made by a program a test starts (the
  # monitor, a loader) is seen as well as the test's own; a report also makes its process end
  # with exit code 66, which fails the test. QProcess::startDetached forks twice, and the
  # sanitizer would end the intermediate child (a thread started after a fork of a process with
  # threads) before it runs the program: die_after_fork=0 lets it go on to exec.
  relatorios=$BUILD/tsan-reports
  rm -rf "$relatorios"
  mkdir -p "$relatorios"
  # With TZ unset glibc frees and reads the zone again at every local time asked for, from any
  # thread, under a lock the sanitizer cannot see, and the sanitizer's own report of that free
  # breaks off the program. ":/etc/localtime" names the same system zone and is read once.
  export TZ=${TZ:-:/etc/localtime}
  export TSAN_OPTIONS="halt_on_error=0:exitcode=66:second_deadlock_stack=1:die_after_fork=0:suppressions=$repo/tests/sanitize/tsan.supp:log_path=$relatorios/tsan:log_exe_name=1${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
  cd "$BUILD"
  status=0
  ctest --output-on-failure --no-tests=error -j "$jobs" -R "$filtro" "$@" || status=$?
  VELMOR_STATE="$BUILD/testdb" "$repo/scripts/db.sh" stop >/dev/null 2>&1 || true
  # A file holding only the counts of matched suppressions (print_suppressions=1) is no report.
  mapfile -t achados < <(find "$relatorios" -type f -size +0 -exec grep -lvE \
    '^$|^ThreadSanitizer: Matched [0-9]+ suppressions|^ *[0-9]+ [a-z_]+:' {} + | sort)
  if [ ${#achados[@]} -gt 0 ]; then
    for f in "${achados[@]}"; do
      echo "=== $(basename "$f")"
      cat "$f"
    done
    echo "ThreadSanitizer: reports from ${#achados[@]} processes, in $relatorios" >&2
    [ $status -ne 0 ] || status=1
  fi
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
