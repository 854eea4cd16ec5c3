#!/usr/bin/env bash
# ci_cost.sh [--warm] [--run] [--no-test] [--keep] [-- COMMAND...]: what CI costs from cold.
# Clones the current commit (HEAD; uncommitted changes are not in it) into a temporary folder,
# gives it an empty compile cache, pins everything to two cores (taskset -c 0,1, two build
# jobs) and runs scripts/test.sh there, then prints each stage's wall and CPU time and the
# total.
#   --warm     then a second fresh clone of the same commit with the same cache (the warm run)
#   --run      also time scripts/run.sh in a fresh clone to the demo's first line, with an
#              empty cache of its own
#   --no-test  leave out the test runs (with --run: only the run.sh figure)
#   --keep     keep the temporary folder (clones, caches, logs) and print where it is
#   COMMAND    run this instead of scripts/test.sh in each clone (a cut-down check)
# CI_COST_CPUS overrides the pinned cores (default 0,1). The machine's load average is printed
# at the start and at the end: on a shared machine, figures measured under load are high.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
warm=0 run=0 test=1 keep=0
command=(scripts/test.sh)
while [ $# -gt 0 ]; do
  case $1 in
    --warm) warm=1 ;;
    --run) run=1 ;;
    --no-test) test=0 ;;
    --keep) keep=1 ;;
    --) shift; command=("$@"); break ;;
    *) echo "usage: $0 [--warm] [--run] [--no-test] [--keep] [-- COMMAND...]" >&2; exit 2 ;;
  esac
  shift
done
cpus=${CI_COST_CPUS:-0,1}
cores=$(($(tr ',' '\n' <<<"$cpus" | wc -l)))
commit=$(git -C "$root" rev-parse HEAD)
work=$(mktemp -d "${TMPDIR:-/tmp}/varnell-ci-cost.XXXXXX")
if [ "$keep" -eq 1 ]; then
  trap 'echo "kept $work"' EXIT
else
  trap 'rm -rf "$work"' EXIT
fi
ticks=$(getconf CLK_TCK)
echo "commit $commit, cores $cpus, folder $work"
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"

source "$root/scripts/cpu_ticks.sh"

# clone NAME: a fresh clone of the commit in $work/NAME.
clone() {
  git clone --quiet --no-checkout "$root" "$work/$1"
  git -C "$work/$1" checkout --quiet --detach "$commit"
}

# pinned CACHE COMMAND...: runs the command pinned to the cores with the given compile cache.
pinned() {
  local cache=$1
  shift
  CCACHE_DIR=$cache CMAKE_BUILD_PARALLEL_LEVEL=$cores taskset -c "$cpus" "$@"
}

summary=()
# measure NAME CACHE: runs the command in a fresh clone NAME and prints its stages' times.
measure() {
  local name=$1 cache=$2 begin=$SECONDS cpu_begin status=0
  clone "$name"
  mkdir -p "$cache"
  echo "== $name: ${command[*]}"
  cpu_begin=$(child_ticks)
  (cd "$work/$name" && pinned "$cache" "${command[@]}") >"$work/$name.log" 2>&1 || status=$?
  local wall=$((SECONDS - begin)) cpu=$((($(child_ticks) - cpu_begin) / ticks))
  # test.sh prints "== STAGE: N s wall, M s CPU" as each stage ends.
  grep -E '^== .*: [0-9]+ s wall, [0-9]+ s CPU$' "$work/$name.log" | sed 's/^== /  /' || true
  grep -A4 '^== compile cache' "$work/$name.log" | tail -n +2 | sed 's/^/  cache: /' || true
  echo "  total: $wall s wall, $cpu s CPU ($(cut -d' ' -f1-3 /proc/loadavg) load)"
  summary+=("$name: $wall s wall, $cpu s CPU, exit $status")
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$work/$name.log"
    echo "$name failed (exit $status); its log is $work/$name.log"
    keep=1
    trap 'echo "kept $work"' EXIT
  fi
}

# measure_run: scripts/run.sh in a fresh clone with an empty cache, timed to the demo's first
# line (the first line after the build's last step), then stopped.
measure_run() {
  local begin=$SECONDS cpu_begin built=0 line first=""
  clone run
  mkdir -p "$work/cache-run"
  echo "== run: scripts/run.sh to the demo's first line"
  cpu_begin=$(child_ticks)
  exec {out}< <(cd "$work/run" && pinned "$work/cache-run" scripts/run.sh 2>&1; echo "== run.sh exit $?")
  local pid=$!
  while IFS= read -r line <&"$out"; do
    echo "$line" >>"$work/run.log"
    if [ "$built" -eq 1 ]; then
      first=$line
      break
    fi
    [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]] && [ "${BASH_REMATCH[1]}" = "${BASH_REMATCH[2]}" ] && built=1
    [[ $line == "ninja: no work to do." ]] && built=1
  done
  local wall=$((SECONDS - begin))
  pkill -TERM -P "$pid" 2>/dev/null || true
  kill "$pid" 2>/dev/null || true
  exec {out}<&-
  wait "$pid" 2>/dev/null || true
  local cpu=$((($(child_ticks) - cpu_begin) / ticks))
  echo "  demo's first line: ${first:-none (see $work/run.log)}"
  echo "  to it: $wall s wall, $cpu s CPU ($(cut -d' ' -f1-3 /proc/loadavg) load)"
  summary+=("run.sh to the demo: $wall s wall, $cpu s CPU")
}

if [ "$test" -eq 1 ]; then
  measure cold "$work/cache"
  [ "$warm" -eq 1 ] && measure warm "$work/cache"
fi
[ "$run" -eq 1 ] && measure_run
echo "== summary (cores $cpus)"
printf '  %s\n' "${summary[@]}"
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
