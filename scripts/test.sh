#!/usr/bin/env bash
# Sets up this machine, builds Varnell and runs every test: the normal build, then the
# same tests under AddressSanitizer and UndefinedBehaviorSanitizer, a bounded run of every
# fuzz target, then the format check. Prints each stage's wall time and the compile cache's
# hit rate, so every CI log shows where the time went.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/ccache_env.sh"
jobs=$(nproc)
started=$SECONDS

# stage NAME COMMAND...: runs the command and prints its wall time when it ends.
stage() {
  local name=$1 begin=$SECONDS
  shift
  echo "== $name"
  "$@"
  echo "== $name: $((SECONDS - begin)) s"
}

stage "set-up" "$root/scripts/setup.sh"
command -v ccache >/dev/null && ccache --zero-stats >/dev/null

# The plain build carries no debug information. The sanitizer build has line tables for its
# reports and keeps assertions; -O1 is enough for the sanitizers and compiles far quicker
# than -O2 on small CI machines.
stage "plain build" "$root/scripts/build.sh" "$root/build/test" -DVARNELL_WERROR=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG"
stage "tests" ctest --test-dir "$root/build/test" --output-on-failure -j "$jobs"

stage "sanitizer build" "$root/scripts/build.sh" "$root/build/sanitize" -DVARNELL_WERROR=ON \
  -DVARNELL_SANITIZE=ON -DVARNELL_BENCH=OFF -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
stage "sanitizer tests" ctest --test-dir "$root/build/sanitize" --output-on-failure -j "$jobs"
unset ASAN_OPTIONS UBSAN_OPTIONS

# ThreadSanitizer: only the test programs labelled `threads` and the modules they link.
tsan_build() {
  cmake -S "$root" -B "$root/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVARNELL_WERROR=ON -DVARNELL_TSAN=ON -DVARNELL_BENCH=OFF \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" >/dev/null
  cmake --build "$root/build/tsan" --target threads-tests
}
stage "thread sanitizer build" tsan_build
stage "thread sanitizer tests" env TSAN_OPTIONS=halt_on_error=1 \
  ctest --test-dir "$root/build/tsan" -L threads --output-on-failure -j "$jobs"

stage "fuzz build" env FUZZ_BUILD_ONLY=1 "$root/scripts/fuzz.sh"
stage "fuzz runs" "$root/scripts/fuzz.sh" 20000

stage "format check" cmake --build "$root/build/test" --target format-check

if command -v ccache >/dev/null; then
  echo "== compile cache"
  ccache --show-stats | grep -Ei 'hits|misses|direct|preprocessed' || true
fi
echo "== total: $((SECONDS - started)) s"
echo "all tests passed"
