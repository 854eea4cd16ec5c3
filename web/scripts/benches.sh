#!/bin/sh
# The Chromium benchmarks one after another. Each exits 1 when it misses its goal; the rest
# still run, so one miss does not hide the others' figures, and the status is 1 if any missed.
status=0
for bench in host_frames dashboard startup viewer track_surface widgets editor editor_panels inspector overlay sessions settings tools study tracks boards report online multilap engineer; do
  npx --no-install vite-node "bench/$bench.ts" || status=1
done
exit $status
