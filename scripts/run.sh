#!/usr/bin/env bash
# Sets up this machine, builds Varnell and runs its main job.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build/release" -DVARNELL_TESTS=OFF -DVARNELL_BENCH=OFF
exec "$root/build/release/tools/varnell-devtools" demo --laps 3
