// The chart, race and track map renderers at 60 frames a second in Chromium: a screen of 40
// widgets (four time graphs, two real track maps, G-G, four corners, the tower, the radar and
// the lap table among value widgets) and an empty page, 1,200 frames each. Prints JSON with
// the load average; exit 1 when the dashboard's p95 is above 4 ms.
import { cpus, loadavg } from "node:os";

import { distDir } from "../tests/support/policy_probe";
import { measureFrames } from "../tests/support/frame_timing";
import { benchMix, frameWorld, gridDocument } from "../tests/support/widgets_world";

const kGoalP95Ms = 4;

async function main() {
  const round = (value: number) => Math.round(value * 1000) / 1000;
  const results = await measureFrames(distDir(), { dashboard: gridDocument(benchMix), empty: gridDocument([], 0) }, 1200, frameWorld());
  const figures = Object.fromEntries(Object.entries(results).map(([name, value]) => [name, Object.fromEntries(Object.entries(value).map(([key, v]) => [key, round(v)]))]));
  console.log(JSON.stringify({ ...figures, goals: { p95Ms: kGoalP95Ms }, loadAverage: loadavg().map((v) => Math.round(v * 100) / 100), cpus: cpus().length }));
  if ((results.dashboard?.p95 ?? Infinity) > kGoalP95Ms) process.exitCode = 1;
}

void main();
