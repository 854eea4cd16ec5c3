#!/usr/bin/env bash
# fuzz.sh [RUNS] [TARGET...]: builds the libFuzzer targets in the instrumented build (clang-14
# with AddressSanitizer and UndefinedBehaviorSanitizer, scripts/instrumented_build.sh) and runs
# each for RUNS executions (default 20000) from its committed seed corpus. Any crash, leak,
# timeout or sanitizer report fails the script.
# Targets run side by side, FUZZ_PARALLEL at once (default: one per core, less FUZZ_JOBS each).
# A long local campaign on all cores: FUZZ_JOBS=8 scripts/fuzz.sh 10000000 json_document
# FUZZ_BUILD=DIR builds elsewhere than build/instrumented (a second campaign beside a running one).
# Per target, fuzz/<name>.dict is passed as the dictionary and fuzz/<name>.options holds
# extra libFuzzer flags (they come last, so they override the defaults, e.g. -max_len, -runs).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-20000}
shift || true
build=$(realpath -m "${FUZZ_BUILD:-$root/build/instrumented}")
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(sed -n 's/^varnell_fuzz_target(\([a-z0-9_]*\).*/\1/p' "$root/fuzz/CMakeLists.txt")
  # The slowest bounded runs start first, longest first (a target alone on one core, 20000
  # runs): the short ones then fill in beside them, so no core is left with one long run at
  # the end. The rest keep their order.
  slow=(backup_archive_entries backup_database stored_reference race_history session_requests
    world_gzip track_requests lap_requests pack_gzip session_file max_heard json_fast_parse
    racetrack_csv shell_request iracing_session_info stored_records shared_session_import)
  ordered=()
  for name in "${slow[@]}"; do
    for t in "${targets[@]}"; do [ "$t" = "$name" ] && ordered+=("$name"); done
  done
  for t in "${targets[@]}"; do
    [[ " ${slow[*]} " == *" $t "* ]] || ordered+=("$t")
  done
  targets=("${ordered[@]}")
fi
"$root/scripts/instrumented_build.sh" "$build" $(printf 'fuzz_%s ' "${targets[@]}")
# FUZZ_BUILD_ONLY=1: build the targets and stop (the test script times the build apart).
[ -n "${FUZZ_BUILD_ONLY:-}" ] && exit 0
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
jobs=${FUZZ_JOBS:-1}
parallel=${FUZZ_PARALLEL:-$(($(nproc) / jobs))}
[ "$parallel" -ge 1 ] || parallel=1
# Targets that write each input into a fresh data directory make it under TMPDIR; on tmpfs
# they run about twice as fast as on disk.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

# run_target NAME WORK: one target's bounded run in its own folder WORK (corpus, log).
run_target() {
  local name=$1 work=$2 per_job=$(((runs + jobs - 1) / jobs)) extra=() opts=()
  [ -f "$root/fuzz/$name.dict" ] && extra+=("-dict=$root/fuzz/$name.dict")
  if [ -f "$root/fuzz/$name.options" ]; then
    read -r -a opts <"$root/fuzz/$name.options" || true
    extra+=("${opts[@]}")
  fi
  cd "$work"
  # exec: the background job's process is the fuzzer itself, so a failure elsewhere stops it.
  if [ "$jobs" -gt 1 ]; then
    exec "$build/fuzz/fuzz_$name" -runs="$per_job" -jobs="$jobs" -workers="$jobs" \
      -max_len=65536 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${extra[@]}" corpus \
      >log 2>&1
  else
    exec "$build/fuzz/fuzz_$name" -runs="$per_job" -max_len=65536 -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 "${extra[@]}" corpus >log 2>&1
  fi
}

# report NAME WORK STATUS: prints one finished target's summary; a failure stops everything.
report() {
  local name=$1 work=$2 status=$3 logs=("$2/log")
  echo "== fuzz $name ($runs runs)"
  [ "$jobs" -gt 1 ] && cat "$work"/fuzz-*.log >>"$work/log" 2>/dev/null && logs=("$work"/fuzz-*.log)
  grep -E 'ERROR|SUMMARY' "$work/log" | tail -n 6 || true
  awk '/stat::number_of_executed_units/ {n += $2} END {print "executed", n + 0, "inputs"}' "${logs[@]}"
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$work/log"
    local inputs
    inputs=$(find "$work" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
      -o -name 'oom-*' -o -name 'slow-unit-*' \) | tr '\n' ' ')
    inputs=${inputs% }
    echo "fuzz target $name failed (input kept in $work: ${inputs:-see the log above})"
    echo "reproduce: $build/fuzz/fuzz_$name ${inputs%% *}"
    for pid in "${!running[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait || true
    exit 1
  fi
  rm -rf "$work"
}

declare -A running=() works=()
finish_one() {
  local pid status=0
  wait -n -p pid "${!running[@]}" || status=$?
  local name=${running[$pid]}
  unset "running[$pid]"
  report "$name" "${works[$name]}" "$status"
}
for name in "${targets[@]}"; do
  while [ ${#running[@]} -ge "$parallel" ]; do finish_one; done
  work=$(mktemp -d)
  mkdir -p "$work/corpus"
  cp -r "$root/fuzz/corpus/$name/." "$work/corpus/" 2>/dev/null || true
  works[$name]=$work
  run_target "$name" "$work" &
  running[$!]=$name
done
while [ ${#running[@]} -gt 0 ]; do finish_one; done
