#!/usr/bin/env bash
# Sets up this machine, builds Varnell and runs every test: the normal build, then the
# same tests under AddressSanitizer and UndefinedBehaviorSanitizer, a bounded run of every
# fuzz target, then the format check.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/setup.sh"

echo "== build and test"
# The plain build carries no debug information and the sanitizer build only line tables:
# the same diagnostics, a quicker build on small CI machines.
"$root/scripts/build.sh" "$root/build/test" -DVARNELL_WERROR=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG"
ctest --test-dir "$root/build/test" --output-on-failure -j "$jobs"

echo "== build and test with sanitizers"
"$root/scripts/build.sh" "$root/build/sanitize" -DVARNELL_WERROR=ON -DVARNELL_SANITIZE=ON -DVARNELL_BENCH=OFF \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build/sanitize" --output-on-failure -j "$jobs"

echo "== bounded fuzzing"
"$root/scripts/fuzz.sh" 20000

echo "== format check"
cmake --build "$root/build/test" --target format-check
echo "all tests passed"
