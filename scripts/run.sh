#!/usr/bin/env bash
# Sets up this machine, builds Varnell and runs the desktop program on the GT7 demo: on the
# user's display when there is one, else under xvfb-run, where it saves a screenshot of the
# main window to build/run/varnell.png and ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build/release" -DVARNELL_TESTS=OFF -DVARNELL_BENCH=OFF
program="$root/build/release/app/varnell"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program" --demo gt7
fi
mkdir -p "$root/build/run"
exec xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
  "$program" --demo gt7 --screenshot "$root/build/run/varnell.png"
