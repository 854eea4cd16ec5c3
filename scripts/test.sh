#!/usr/bin/env bash
# Sets up this machine, runs the layer check and the format checks of the C++ and of web/
# (seconds, before any build, so that a misplaced include or a badly formatted line fails at
# once), builds Varnell and runs every test: the plain build, then the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, then a bounded run of every fuzz target.
# The sanitizer tests and the fuzz targets come from one instrumented clang build
# (scripts/instrumented_build.sh). Prints each stage's wall time and CPU time (on a shared
# machine the wall time says little) and the compile cache's hit rate, so every CI log shows
# where the time went.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/ccache_env.sh"
jobs=$(nproc)
# ctest runs two tests more than there are cores: the scripted timelines of the shell and
# engine tests and the windows waiting on their pages hold a slot for seconds without using
# its core (two cores: the plain tests 101 s at -j2, 80-86 s at -j4).
test_jobs=$((jobs + 2))
started=$SECONDS
ticks=$(getconf CLK_TCK)

source "$root/scripts/cpu_ticks.sh"

# stage NAME COMMAND...: runs the command and prints its wall and CPU time when it ends.
stage() {
  local name=$1 begin=$SECONDS cpu_begin
  cpu_begin=$(child_ticks)
  shift
  echo "== $name"
  "$@"
  local cpu=$(($(child_ticks) - cpu_begin))
  echo "== $name: $((SECONDS - begin)) s wall, $((cpu / ticks)) s CPU"
}

stage "set-up" "$root/scripts/setup.sh"
stage "layer check" python3 "$root/scripts/check_layers.py" "$root"
stage "format check" cmake -DROOT="$root" -P "$root/cmake/format_check.cmake"
stage "web check" npm --prefix "$root/web" run --silent check
command -v ccache >/dev/null && ccache --zero-stats >/dev/null

# The web interface, built once into build/web/dist; every CMake configuration embeds that.
web_dist="$root/build/web/dist"
export VARNELL_WEB_DIST="$web_dist"
stage "web build" npm --prefix "$root/web" run --silent build -- --outDir "$web_dist" --emptyOutDir --logLevel warn
stage "web unit tests" npm --prefix "$root/web" test
stage "web browser tests" npm --prefix "$root/web" run test:browser
stage "web size" npm --prefix "$root/web" run --silent size -- --dist "$web_dist"

# The plain build carries no debug information.
stage "plain build" "$root/scripts/build.sh" "$root/build/test" -DVARNELL_WERROR=ON \
  -DVARNELL_WEB_DIST="$web_dist" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG"
stage "tests" ctest --test-dir "$root/build/test" --output-on-failure -j "$test_jobs"

# One instrumented build serves the sanitizer tests and the fuzz targets.
instrumented=$root/build/instrumented
stage "sanitizer build" "$root/scripts/instrumented_build.sh" "$instrumented"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$root/tests/support/lsan.supp:print_suppressions=0
stage "sanitizer tests" ctest --test-dir "$instrumented" --output-on-failure -j "$test_jobs"
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS

# ThreadSanitizer: only the test programs labelled `threads` and the modules they link.
tsan_build() {
  cmake -S "$root" -B "$root/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVARNELL_WERROR=ON -DVARNELL_TSAN=ON -DVARNELL_BENCH=OFF -DVARNELL_VOICE_CLIPS=OFF \
    -DVARNELL_WEB_DIST="$web_dist" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" >/dev/null
  cmake --build "$root/build/tsan" --target threads-tests
}
stage "thread sanitizer build" tsan_build
stage "thread sanitizer tests" env TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tests/support/tsan.supp" \
  ctest --test-dir "$root/build/tsan" -L threads --output-on-failure -j "$jobs"

stage "fuzz build" env FUZZ_BUILD="$instrumented" FUZZ_BUILD_ONLY=1 "$root/scripts/fuzz.sh"
stage "fuzz runs" env FUZZ_BUILD="$instrumented" FUZZ_PARALLEL="$jobs" "$root/scripts/fuzz.sh" 20000

if command -v ccache >/dev/null; then
  echo "== compile cache"
  ccache --show-stats | grep -Ei 'hits|misses|direct|preprocessed' || true
fi
echo "== total: $((SECONDS - started)) s"
echo "all tests passed"
