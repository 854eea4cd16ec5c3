// The dashboard viewer in Chromium: a screen of 40 widgets of the value, engine, race and
// decoration renderers, and an empty screen, each fed 60 frames a second by the fake bridge
// for 1,200 displayed frames. Main-thread time per displayed frame (animation frame start to
// the end of its rendering, plus frame delivery): p50, p95 and max; Chromium's task time per
// frame beside it. Exit 1 when the 40-widget p95 misses 4 ms.
import { cpus, loadavg } from "node:os";

import { TelemetryStore } from "../src/host/telemetry";
import { registry } from "../src/registry";
import { benchDocument, benchNodes, measureFrames } from "../tests/support/frame_timing";
import { distDir } from "../tests/support/policy_probe";

const kFrames = 1200;
const kGoalP95Ms = 4;

// The store takes frames in place: its value array is the one it started with.
function storeKeepsItsArray(): boolean {
  const store = new TelemetryStore(registry.channels, () => 0);
  const values = store.values;
  const frame = { seq: 0, t: 0, cap: 4, source: 1, v: registry.channels.map((_, at) => at) };
  for (let seq = 1; seq <= kFrames; ++seq) store.applyFrame({ ...frame, seq });
  return store.values === values && store.values[3] === 3;
}

async function main() {
  const before = loadavg()[0] ?? Number.NaN;
  const results = await measureFrames(distDir(), { "40 widgets": benchDocument(benchNodes(40)), "empty screen": benchDocument([]) }, kFrames);
  const after = loadavg()[0] ?? Number.NaN;
  console.log(`dashboard viewer in Chromium, ${kFrames} frames at 60/s (load average ${before.toFixed(2)} → ${after.toFixed(2)} on ${cpus().length} cores)`);
  console.table(
    Object.entries(results).map(([screen, figures]) => ({
      screen,
      frames: figures.frames,
      p50Ms: figures.p50.toFixed(2),
      p95Ms: figures.p95.toFixed(2),
      maxMs: figures.max.toFixed(2),
      chromiumTaskMsPerFrame: figures.taskMsPerFrame.toFixed(2),
    })),
  );
  const inPlace = storeKeepsItsArray();
  console.log(`store takes frames in place: ${inPlace ? "yes" : "no"}`);
  const p95 = results["40 widgets"]?.p95 ?? Number.NaN;
  console.log(`40-widget p95 ${p95.toFixed(2)} ms against the goal of ${kGoalP95Ms} ms: ${p95 <= kGoalP95Ms ? "met" : "missed"}`);
  if (!(p95 <= kGoalP95Ms) || !inPlace) process.exitCode = 1;
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
