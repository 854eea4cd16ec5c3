#!/usr/bin/env bash
# gen_world.sh [BUILD_DIR]: regenerates the built-in world circuits from the racetrack
# database's CSV files in data/racetrack-database/tracks, through the same conversion as
# the refresh request (varnell-devtools gen-world), into
#   data/world/builtin-world.json.gz               the document (gzip of compact JSON)
#   core/track/world/generated/builtin_world.cpp   the same bytes as a C++ constant
# Both are committed. BUILD_DIR (default build/gen) is configured and built as needed; run
# the build once more afterwards so the program holds the new bytes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build/gen}
if [[ ! -f $dir/build.ninja ]]; then
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$dir" --target varnell-devtools
mkdir -p "$root/data/world"
"$dir/tools/varnell-devtools" gen-world "$root/data/racetrack-database/tracks" \
  "$root/data/world/builtin-world.json.gz" "$root/core/track/world/generated/builtin_world.cpp"
