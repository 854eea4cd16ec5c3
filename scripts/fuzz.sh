#!/usr/bin/env bash
# fuzz.sh [RUNS] [TARGET...]: builds the libFuzzer targets with clang-14 (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for RUNS executions (default 20000) from its
# committed seed corpus. Any crash, leak, timeout or sanitizer report fails the script.
# A long local campaign on all cores: FUZZ_JOBS=8 scripts/fuzz.sh 10000000 json_document
# FUZZ_BUILD=DIR builds elsewhere than build/fuzz (a second campaign beside a running one).
# Per target, fuzz/<name>.dict is passed as the dictionary and fuzz/<name>.options holds
# extra libFuzzer flags (they come last, so they override the defaults, e.g. -max_len).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/ccache_env.sh"
runs=${1:-20000}
shift || true
build=$(realpath -m "${FUZZ_BUILD:-$root/build/fuzz}")
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DVARNELL_FUZZ=ON -DVARNELL_TESTS=OFF -DVARNELL_BENCH=OFF -DVARNELL_WERROR=ON \
  -DVARNELL_WEB_DIST="${VARNELL_WEB_DIST:-$root/build/web/dist}" >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(sed -n 's/^varnell_fuzz_target(\([a-z0-9_]*\).*/\1/p' "$root/fuzz/CMakeLists.txt")
fi
cmake --build "$build" --target $(printf 'fuzz_%s ' "${targets[@]}")
# FUZZ_BUILD_ONLY=1: build the targets and stop (the test script times the build apart).
[ -n "${FUZZ_BUILD_ONLY:-}" ] && exit 0
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
jobs=${FUZZ_JOBS:-1}
# Targets that write each input into a fresh data directory make it under TMPDIR; on tmpfs
# they run about twice as fast as on disk.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
for name in "${targets[@]}"; do
  work=$(mktemp -d)
  mkdir -p "$work/corpus"
  cp -r "$root/fuzz/corpus/$name/." "$work/corpus/" 2>/dev/null || true
  echo "== fuzz $name ($runs runs)"
  per_job=$(( (runs + jobs - 1) / jobs ))
  extra=()
  [ -f "$root/fuzz/$name.dict" ] && extra+=("-dict=$root/fuzz/$name.dict")
  if [ -f "$root/fuzz/$name.options" ]; then
    read -r -a opts <"$root/fuzz/$name.options" || true
    extra+=("${opts[@]}")
  fi
  status=0
  if [ "$jobs" -gt 1 ]; then
    (cd "$work" && "$build/fuzz/fuzz_$name" -runs="$per_job" -jobs="$jobs" -workers="$jobs" \
      -max_len=65536 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${extra[@]}" corpus \
      >"$work/log" 2>&1) || status=$?
    cat "$work"/fuzz-*.log >>"$work/log" 2>/dev/null || true
  else
    (cd "$work" && "$build/fuzz/fuzz_$name" -runs="$per_job" -max_len=65536 -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 "${extra[@]}" corpus >"$work/log" 2>&1) || status=$?
  fi
  grep -E 'ERROR|SUMMARY' "$work/log" | tail -n 6 || true
  logs=("$work/log")
  [ "$jobs" -gt 1 ] && logs=("$work"/fuzz-*.log)
  awk '/stat::number_of_executed_units/ {n += $2} END {print "executed", n + 0, "inputs"}' "${logs[@]}"
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$work/log"
    echo "fuzz target $name failed (crash input kept in $work)"
    exit 1
  fi
  rm -rf "$work"
done
