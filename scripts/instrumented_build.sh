#!/usr/bin/env bash
# instrumented_build.sh BUILD_DIR [TARGET...]: configures (once) and builds the instrumented
# build: clang-14 with AddressSanitizer and UndefinedBehaviorSanitizer, assertions kept, the
# modules compiled for libFuzzer's coverage. The sanitizer tests and the fuzz targets both come
# from it; without targets it builds the default set (the library, the tool and the tests),
# `fuzz` builds every fuzz target. scripts/test.sh, fuzz.sh and make_fuzz_seeds.sh all configure
# through here, so their objects are the same and the compile cache serves each from the others.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/ccache_env.sh"
dir=$1
shift
# -O1 is enough for the sanitizers and compiles far quicker than -O2; line tables for the reports.
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DVARNELL_FUZZ=ON -DVARNELL_TESTS=ON \
  -DVARNELL_BENCH=OFF -DVARNELL_WERROR=ON -DVARNELL_VOICE_CLIPS=OFF \
  -DVARNELL_WEB_DIST="${VARNELL_WEB_DIST:-$root/build/web/dist}" >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$dir" --target "$@"
else
  cmake --build "$dir"
fi
