#!/usr/bin/env bash
# Builds and runs the fuzz targets of tests/fuzz (clang, libFuzzer, ASan and UBSan).
#   scripts/fuzz.sh [seconds-per-target] [target...]
#       runs each target for that long (default 60) from its seed corpus, FUZZ_JOBS targets at
#       a time (default 3), and prints per target the executions and the coverage reached.
#       New interesting inputs go to <fuzz build>/corpus/<target>, never into the repository;
#       a crashing input is written to <fuzz build>/crashes/ and the run fails.
#   scripts/fuzz.sh --regression [--no-build]
#       the short pass CTest runs: every target over its seed corpus, then new inputs for
#       20 seconds in all.
# The build folder is $VELMOR_FUZZ_BUILD, else <build>/fuzz (the main build makes it too).
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
FUZZ_BUILD=${VELMOR_FUZZ_BUILD:-${VELMOR_BUILD:-$repo/build}/fuzz}
corpus_src=$repo/tests/fuzz/corpus

regression=0
build=1
seconds=60
targets=()
for a in "$@"; do
  case "$a" in
    --regression) regression=1 ;;
    --no-build) build=0 ;;
    ''|*[!0-9]*) targets+=("fuzz_${a#fuzz_}") ;;
    *) seconds=$a ;;
  esac
done

if [ $build = 1 ]; then
  export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/velmor-ccache}
  clangxx=$(command -v clang++ || true)
  [ -n "$clangxx" ] || { echo "fuzz: clang++ not found (scripts/setup.sh installs it)" >&2; exit 1; }
  if [ ! -f "$FUZZ_BUILD/build.ninja" ]; then
    cmake -S "$repo/tests/fuzz" -B "$FUZZ_BUILD" -G Ninja -DCMAKE_CXX_COMPILER="$clangxx" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  cmake --build "$FUZZ_BUILD"
fi

if [ ${#targets[@]} -eq 0 ]; then
  for f in "$repo"/tests/fuzz/fuzz_*.cpp; do
    targets+=("$(basename "$f" .cpp)")
  done
fi
for t in "${targets[@]}"; do
  [ -x "$FUZZ_BUILD/$t" ] || { echo "fuzz: $FUZZ_BUILD/$t is not built" >&2; exit 1; }
done

# Deep recursion is reported as a crash (libFuzzer's default stack limit is the thread's).
# Freed memory waits in a 16 MB quarantine instead of 256: an input allocates about 100 KB in
# all, so a use after free within an input is caught the same, while a target keeps about
# 110 MB resident instead of 450-600 MB and spends less time faulting in fresh pages.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1:quarantine_size_mb=16}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
# Files a target writes (INI files, the application log) go to a folder of this run, in memory
# when it can; libFuzzer ends a target without its clean-up, so the folder goes at the end.
shm=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && shm=/dev/shm
TMPDIR=$(mktemp -d "$shm/velmor-fuzz-run-XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
logs=$FUZZ_BUILD/logs
[ $regression = 1 ] && logs=$FUZZ_BUILD/logs/regression
mkdir -p "$logs" "$FUZZ_BUILD/crashes"

run() { # target seconds
  local t=$1 s=$2 name=${1#fuzz_}
  local work=$FUZZ_BUILD/corpus/$name seeds=$corpus_src/$name st=0
  # The regression pass starts from the seeds alone, so its time does not grow with the
  # inputs earlier long runs kept.
  [ $regression = 1 ] && work=$(mktemp -d "${TMPDIR:-/tmp}/velmor-fuzz-$name-XXXXXX")
  mkdir -p "$work" "$seeds"
  "$FUZZ_BUILD/$t" -max_total_time="$s" -timeout=30 -rss_limit_mb=2048 -max_len=8192 \
    -print_final_stats=1 -artifact_prefix="$FUZZ_BUILD/crashes/$name-" "$work" "$seeds" \
    >"$logs/$name.log" 2>&1 || st=$?
  [ $regression = 1 ] && rm -rf "$work"
  return $st
}

summary() { # target status
  local name=${1#fuzz_} log=$logs/${1#fuzz_}.log
  local execs cov ft corp
  execs=$(grep -a '^stat::number_of_executed_units:' "$log" | tail -1 | tr -dc 0-9)
  cov=$(grep -ao 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -ao 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  corp=$(grep -ao 'corp: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  if [ "$2" = 0 ]; then
    printf '%-14s ok     executions %-10s coverage %-6s features %-7s corpus %s\n' \
      "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}"
  else
    printf '%-14s FAILED (status %s), log %s\n' "$name" "$2" "$log"
    grep -a -m1 -E 'ERROR: |property failed|runtime error' "$log" | sed 's/^/    /' || true
    ls "$FUZZ_BUILD/crashes/$name-"* 2>/dev/null | sed 's/^/    input: /' || true
  fi
}

failed=0
start=$(date +%s)
if [ $regression = 1 ]; then
  # 20 seconds of new inputs shared among the targets, one at a time.
  per=$(( (20 + ${#targets[@]} - 1) / ${#targets[@]} ))
  for t in "${targets[@]}"; do
    st=0; run "$t" "$per" || st=$?
    summary "$t" $st
    [ $st = 0 ] || failed=1
  done
else
  jobs_max=${FUZZ_JOBS:-3}
  pids=()
  for t in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do sleep 1; done
    run "$t" "$seconds" &
    pids+=($!)
  done
  for i in "${!targets[@]}"; do
    st=0; wait "${pids[$i]}" || st=$?
    summary "${targets[$i]}" $st
    [ $st = 0 ] || failed=1
  done
fi
echo "fuzz: ${#targets[@]} targets in $(( $(date +%s) - start )) s"
if [ $failed = 1 ]; then
  echo "fuzz: a target failed; keep its input in tests/fuzz/corpus/<target>/ once the fault is mended" >&2
fi
exit $failed
