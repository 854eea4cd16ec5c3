// The real track drawing in Chromium: a 5,000-point circuit of about 7 km with kerbs on a
// quarter of its edges and grass, sand and dirt beside its bends. Times building its kerb flags
// and surface tiles once (a fresh map object each run) and a redraw of its whole surface on a
// 1280 × 720 canvas at the device pixel ratio 2. Prints JSON; exit 1 when a goal is missed.
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { cpus, loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { build } from "vite";
import { messagesPlugin } from "../scripts/messages_plugin";

import { launchChromium } from "../tests/support/chromium";

const kGoalBuildMs = 30;
const kGoalRedrawMs = 3;

async function bundle(): Promise<string> {
  const out = await mkdtemp(join(tmpdir(), "varnell-track-bench-"));
  try {
    await build({
      configFile: false,
      plugins: [messagesPlugin(fileURLToPath(new URL("../", import.meta.url)), { eager: true })],
      logLevel: "silent",
      build: {
        outDir: out,
        emptyOutDir: true,
        minify: true,
        lib: { entry: fileURLToPath(new URL("track_entry.ts", import.meta.url)), name: "VarnellTrack", formats: ["iife"], fileName: () => "track.js" },
      },
    });
    return await readFile(join(out, "track.js"), "utf8");
  } finally {
    await rm(out, { recursive: true, force: true });
  }
}

declare global {
  interface Window {
    VarnellTrack: typeof import("./track_entry");
  }
}

async function main() {
  const script = await bundle();
  const chromium = await launchChromium();
  try {
    const page = await chromium.browser.newPage();
    await page.setViewport({ width: 1280, height: 720, deviceScaleFactor: 2 });
    await page.addScriptTag({ content: script });
    const report = await page.evaluate(() => {
      const lib = window.VarnellTrack;
      const median = (times: number[]) => [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)] ?? 0;
      const p95 = (times: number[]) => [...times].sort((a, b) => a - b)[Math.floor(times.length * 0.95)] ?? 0;
      const n = 5000;
      const left: number[][] = [];
      const right: number[][] = [];
      const marks: number[][] = [];
      // A wobbly loop: radius 1,100 m ± 250 m.
      const at = (i: number, offset: number) => {
        const a = (2 * Math.PI * i) / n;
        const r = 1100 + 250 * Math.sin(5 * a) + offset;
        return [r * Math.cos(a), r * Math.sin(a) * 0.8];
      };
      for (let i = 0; i < n; ++i) {
        left.push(at(i, 6));
        right.push(at(i, -6));
        const bend = Math.floor(i / 250) % 4;
        if (bend === 0) marks.push([...at(i, 6.6), 2], [...at(i, -6.6), 2]);
        if (bend !== 2) for (const d of [9, 11, 13, 15]) marks.push([...at(i + 0.3, d), bend === 1 ? 8 : bend === 3 ? 16 : 4]);
      }
      const answer = { left, right, closed: true, marks, markSize: 1.5, runoff: [], walls: [left.map((p) => [p[0]! * 1.02, p[1]! * 1.02])] };
      const colors = lib.mapColorsFrom(() => "");
      const buildTimes: number[] = [];
      let tiles = 0;
      for (let run = 0; run < 15; ++run) {
        const map = lib.readTrackMap(answer)!;
        const start = performance.now();
        lib.computeKerbFlags(map);
        tiles = lib.surfaceTiles(map, colors).length;
        buildTimes.push(performance.now() - start);
      }
      const canvas = document.createElement("canvas");
      canvas.width = 2560;
      canvas.height = 1440;
      document.body.appendChild(canvas);
      const context = canvas.getContext("2d")!;
      context.scale(2, 2);
      const map = lib.readTrackMap(answer)!;
      const scale = Math.min(1280 / 3000, 720 / 2400);
      const project = (x: number, z: number) => [640 + x * scale, 360 - z * scale] as const;
      lib.drawTrackSurface(context, map, project, scale, colors);
      const redraws: number[] = [];
      for (let run = 0; run < 60; ++run) {
        const start = performance.now();
        context.clearRect(0, 0, 1280, 720);
        lib.drawTrackSurface(context, map, project, scale, colors);
        context.getImageData(0, 0, 1, 1); // waits for the drawing to be done
        redraws.push(performance.now() - start);
      }
      // Zoomed in as a map following the car, where the kerbs are drawn: 4 px per metre.
      const near = (x: number, z: number) => [640 + (x - 1350) * 4, 360 - z * 4] as const;
      const zoomed: number[] = [];
      for (let run = 0; run < 60; ++run) {
        const start = performance.now();
        context.clearRect(0, 0, 1280, 720);
        lib.drawTrackSurface(context, map, near, 4, colors, { clip: { x0: 0, y0: 0, x1: 1280, y1: 720 } });
        context.getImageData(0, 0, 1, 1);
        zoomed.push(performance.now() - start);
      }
      return {
        points: n,
        marks: marks.length,
        tiles,
        buildMs: median(buildTimes),
        buildMaxMs: Math.max(...buildTimes),
        redrawMs: median(redraws),
        redrawP95Ms: p95(redraws),
        zoomedRedrawMs: median(zoomed),
        zoomedRedrawP95Ms: p95(zoomed),
      };
    });
    const round = (value: number) => Math.round(value * 1000) / 1000;
    const result = {
      ...Object.fromEntries(Object.entries(report).map(([key, value]) => [key, round(value)])),
      goals: { buildMs: kGoalBuildMs, redrawMs: kGoalRedrawMs },
      loadAverage: loadavg().map((v) => Math.round(v * 100) / 100),
      cpus: cpus().length,
    };
    console.log(JSON.stringify(result));
    if (report.buildMs > kGoalBuildMs || report.redrawMs > kGoalRedrawMs) process.exitCode = 1;
  } finally {
    await chromium.close();
  }
}

void main();
