// Where the main thread's time per displayed frame goes: a Chromium trace of the screens the
// viewer and widget benchmarks measure (and the viewer's outside check, the race screen grown
// to 40 widgets), fed at 60 frames a second, its main-thread CPU time
// summed by phase (script, style, layout, pre-paint, paint, layerize, commit) per frame. Thread
// time, so steadier than the wall-clock figures on a loaded machine; the layer count beside, and
// how many frames rebuilt the compositor's layers from scratch (a painted area that moves or
// resizes, or a transform that changes, does; a repaint of the same area takes the quick path).
//   npx vite-node bench/frame_trace.ts [frames] [screen prefix]
// With $VARNELL_TRACE_DIR set, each screen's trace is kept there to open in DevTools; with
// $VARNELL_TRACE_TAIL set, a second line per screen sets the slowest 5 % of frames beside the
// middle ones, phase by phase, to tell a tail of periodic work or collection from plain noise.
import { writeFileSync } from "node:fs";
import { cpus, loadavg } from "node:os";
import { join } from "node:path";

import { launchChromium } from "../tests/support/chromium";
import { benchDocument, benchNodes, openFedPage, type FrameWorld } from "../tests/support/frame_timing";
import { cspHeader } from "../tests/support/policy";
import { distDir } from "../tests/support/policy_probe";
import { startStaticServer } from "../tests/support/static_server";
import { grownRaceDocument } from "../tests/support/viewer_documents";
import { benchMix, frameWorld, gridDocument } from "../tests/support/widgets_world";

interface TraceEvent {
  name: string;
  ph: string;
  ts: number;
  dur?: number;
  tdur?: number;
  pid: number;
  tid: number;
  args?: { name?: string };
}

// The trace events that stand for a phase; one inside another counts once, for the outer.
const kPhases: Readonly<Record<string, string>> = {
  FunctionCall: "script",
  EvaluateScript: "script",
  TimerFire: "script",
  FireAnimationFrame: "script",
  EventDispatch: "script",
  RunMicrotasks: "script",
  UpdateLayoutTree: "style",
  Layout: "layout",
  PrePaint: "pre-paint",
  Paint: "paint",
  Layerize: "layerize",
  Commit: "commit",
};

// Collections count as a phase of their own only in the frame-by-frame view.
const kCollections: Readonly<Record<string, string>> = { MinorGC: "gc", MajorGC: "gc" };

// The renderer main thread's complete events in time order, outer before inner.
function mainThreadEvents(events: TraceEvent[]): TraceEvent[] {
  // The page's renderer is the busiest: Chromium keeps a spare one too.
  const mains = events.filter((event) => event.ph === "M" && event.name === "thread_name" && event.args?.name === "CrRendererMain");
  const ownOf = (main: TraceEvent) => events.filter((event) => event.pid === main.pid && event.tid === main.tid && event.ph === "X");
  const own = mains.map(ownOf).reduce<TraceEvent[]>((busiest, list) => (list.length > busiest.length ? list : busiest), []);
  if (own.length === 0) throw new Error("no renderer main thread in the trace");
  return own.sort((a, b) => a.ts - b.ts || (b.dur ?? 0) - (a.dur ?? 0));
}

// Milliseconds of thread time by phase, into the bucket `bucketOf` picks for each event.
function sumPhases(own: TraceEvent[], phases: Readonly<Record<string, string>>, bucketOf: (event: TraceEvent) => Record<string, number> | undefined): void {
  let openUntil = Number.NEGATIVE_INFINITY;
  for (const event of own) {
    const phase = phases[event.name];
    if (!phase || event.ts < openUntil) continue;
    openUntil = event.ts + (event.dur ?? 0);
    const times = bucketOf(event);
    if (times) times[phase] = (times[phase] ?? 0) + (event.tdur ?? event.dur ?? 0) / 1000;
  }
}

// Milliseconds of thread time by phase on the renderer's main thread.
function phaseTimes(events: TraceEvent[]): Record<string, number> {
  const times: Record<string, number> = {};
  sumPhases(mainThreadEvents(events), kPhases, () => times);
  return times;
}

const round3 = (ms: number) => Math.round(ms * 1000) / 1000;

function meanPhases(frames: Record<string, number>[]): Record<string, number> {
  const sums: Record<string, number> = {};
  for (const frame of frames) for (const [phase, ms] of Object.entries(frame)) sums[phase] = (sums[phase] ?? 0) + ms;
  return Object.fromEntries(Object.entries(sums).map(([phase, ms]) => [phase, round3(ms / Math.max(1, frames.length))]));
}

// Thread time by phase per displayed frame: a frame starts with the first animation-frame
// callback more than a quarter of a 60 Hz period after the last frame's start. The slowest
// 5 % against the middle fifth, and the frame numbers of the slowest modulo 15 (work at
// 4 Hz lands on every fifteenth frame).
function tailTimes(events: TraceEvent[]) {
  const own = mainThreadEvents(events);
  const starts: number[] = [];
  for (const event of own) if (event.name === "FireAnimationFrame" && !(event.ts - (starts[starts.length - 1] ?? Number.NEGATIVE_INFINITY) < 4000)) starts.push(event.ts);
  const frames = starts.map(() => ({}) as Record<string, number>);
  let at = -1;
  sumPhases(own, { ...kPhases, ...kCollections }, (event) => {
    while (at + 1 < starts.length && event.ts >= (starts[at + 1] as number)) at += 1;
    return frames[at];
  });
  const total = (frame: Record<string, number>) => Object.values(frame).reduce((sum, ms) => sum + ms, 0);
  const order = frames.map((frame, index) => ({ index, ms: total(frame) })).sort((a, b) => a.ms - b.ms);
  const count = order.length;
  const slowest = order.slice(Math.floor(count * 0.95));
  const middle = order.slice(Math.floor(count * 0.4), Math.floor(count * 0.6));
  return {
    frames: count,
    msPerFrameP50: round3(order[Math.floor(count * 0.5)]?.ms ?? Number.NaN),
    msPerFrameP95: round3(order[Math.floor(count * 0.95)]?.ms ?? Number.NaN),
    middle: meanPhases(middle.map((frame) => frames[frame.index] as Record<string, number>)),
    slowest: meanPhases(slowest.map((frame) => frames[frame.index] as Record<string, number>)),
    slowestWithCollection: slowest.filter((frame) => (frames[frame.index]?.gc ?? 0) > 0).length,
    slowestModulo15: slowest.map((frame) => frame.index % 15).sort((a, b) => a - b),
  };
}

async function traceScreen(name: string, origin: string, json: string, world: FrameWorld, frames: number) {
  const chromium = await launchChromium();
  try {
    const { page, feed } = await openFedPage(chromium.browser, origin, json, world);
    const cdp = await page.createCDPSession();
    let layers = 0;
    cdp.on("LayerTree.layerTreeDidChange", (event: { layers?: unknown[] }) => {
      layers = event.layers?.length ?? layers;
    });
    await cdp.send("LayerTree.enable");
    await feed(60);
    await page.tracing.start({ categories: ["devtools.timeline", "disabled-by-default-devtools.timeline", "blink"] });
    await feed(frames);
    const text = new TextDecoder().decode(await page.tracing.stop());
    const keep = process.env.VARNELL_TRACE_DIR;
    if (keep) writeFileSync(join(keep, `${name.replace(/ /g, "-")}.json`), text);
    const trace = JSON.parse(text) as { traceEvents: TraceEvent[] };
    const layerRebuilds = mainThreadEvents(trace.traceEvents).filter((event) => event.name === "PaintArtifactCompositor::Update").length;
    return { times: phaseTimes(trace.traceEvents), layers, layerRebuilds, tail: process.env.VARNELL_TRACE_TAIL ? tailTimes(trace.traceEvents) : undefined };
  } finally {
    await chromium.close();
  }
}

async function main() {
  const frames = Number(process.argv[2] ?? 300);
  const only = process.argv[3] ?? "";
  const screens: Record<string, [string, FrameWorld]> = {
    viewer: [benchDocument(benchNodes(40)), {}],
    "viewer empty": [benchDocument([]), {}],
    "race grown": [grownRaceDocument(40), {}],
    widgets: [gridDocument(benchMix), frameWorld()],
    "widgets empty": [gridDocument([], 0), frameWorld()],
  };
  const site = await startStaticServer(distDir(), cspHeader("release"));
  try {
    for (const [name, [json, world]] of Object.entries(screens)) {
      if (!name.startsWith(only)) continue;
      const load = loadavg()[0] ?? Number.NaN;
      const { times, layers, layerRebuilds, tail } = await traceScreen(name, site.origin, json, world, frames);
      const perFrame = (ms: number) => Math.round((ms / frames) * 1000) / 1000;
      const total = Object.values(times).reduce((sum, ms) => sum + ms, 0);
      const phases = Object.fromEntries(Object.entries(times).map(([phase, ms]) => [phase, perFrame(ms)]));
      console.log(
        JSON.stringify({ screen: name, frames, msPerFrame: perFrame(total), phases, layers, layerRebuilds, loadAverage: Math.round(load * 100) / 100, cpus: cpus().length }),
      );
      if (tail) console.log(JSON.stringify({ screen: name, tail }));
    }
  } finally {
    await site.close();
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
