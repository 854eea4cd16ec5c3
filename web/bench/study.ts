// The lap study: `prepareLap` of a 120 s lap at 60 Hz with every channel (a pure function; goal
// ≤ 30 ms median), and two laps playing at 1× with map, chart, minimap and g-g in Chromium:
// main-thread time per displayed frame, p95 against 2 × an anchor page (bench/anchor.ts) that
// draws the same four canvases at the same sizes with the same point counts each frame and
// changes the same read-out texts, in the same run. Load average printed; the ratio comes last.
import { cpus, loadavg } from "node:os";

import { launchChromium } from "../tests/support/chromium";
import { installFakeBridge } from "../tests/support/fake_bridge";
import { cspHeader } from "../tests/support/policy";
import { distDir } from "../tests/support/policy_probe";
import { openSessionsPage } from "../tests/support/sessions_probe";
import { studyAnswers } from "../tests/support/study_probe";
import { startStaticServer } from "../tests/support/static_server";
import { sleep } from "../tests/support/waiting";
import { registry } from "../src/registry";
import { prepareLap } from "../src/study/prepare";
import { kFrameMeter, studyAnchorSite } from "./anchor";

const kFrames = 600;
const kFactor = 2;
const kPrepareGoalMs = 30;

const percentile = (values: number[], p: number) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))] ?? Number.NaN;

// 120 s at 60 Hz, every registry channel a number series (distance rising).
function longTrace() {
  const n = 120 * 60;
  const t = Array.from({ length: n }, (_, i) => (i * 1000) / 60);
  const channels: Record<string, number[]> = {};
  for (const channel of registry.channels) channels[channel.id] = Array.from({ length: n }, (_, i) => Math.sin(i / 50) * 100);
  channels["lap.distance"] = Array.from({ length: n }, (_, i) => i * 0.7);
  return { trace: { t, channels }, channelCount: Object.keys(channels).length };
}

function benchPrepare(): { median: number; channels: number } {
  const { trace, channelCount } = longTrace();
  const times: number[] = [];
  for (let run = 0; run < 25; ++run) {
    const start = performance.now();
    prepareLap(trace, 120_000);
    times.push(performance.now() - start);
  }
  return { median: percentile(times.slice(5), 0.5), channels: channelCount };
}

async function main() {
  const before = loadavg()[0] ?? Number.NaN;
  const prepared = benchPrepare();
  console.log(
    `prepareLap of 120 s at 60 Hz with ${prepared.channels} channels: median ${prepared.median.toFixed(2)} ms (goal ≤ ${kPrepareGoalMs} ms): ${prepared.median <= kPrepareGoalMs ? "met" : "missed"}`,
  );

  const chromium = await launchChromium();
  const site = await startStaticServer(distDir(), cspHeader("release"));
  let anchorSite: { origin: string; close(): Promise<void> } | null = null;
  try {
    const page = await chromium.browser.newPage();
    await page.setViewport({ width: 1400, height: 1000 });
    await page.evaluateOnNewDocument(installFakeBridge, studyAnswers());
    await openSessionsPage(page, site.origin);
    await page.waitForSelector("tr[data-session]", { timeout: 15_000 });
    const friend = await page.$$eval("tr[data-session]", (rows) => rows.findIndex((row) => row.textContent?.includes("Guest 2")));
    await (await page.$$('tr[data-session] [data-action="compare"]'))[friend]?.click();
    await page.waitForSelector('[data-study="view"][data-single="false"] canvas[data-study="map"]', { timeout: 15_000 });
    await sleep(500);
    const size = (selector: string) => page.$eval(selector, (c) => [(c as HTMLElement).clientWidth, (c as HTMLElement).clientHeight] as [number, number]);
    const shape = {
      canvases: {
        map: await size('canvas[data-study="map"]'),
        chart: await size('canvas[data-study="chart"]'),
        minimap: await size('canvas[data-study="minimap"]'),
        gg: await size('canvas[data-study="gg"]'),
      },
      pathPoints: 1013,
      chartPoints: 601,
      ggDots: 2 * 1013,
      texts: 8,
    };
    await page.evaluate(kFrameMeter);
    await page.keyboard.press("Space");
    const own = (await page.evaluate((count) => (window as unknown as { __measureFrames: (n: number) => Promise<number[]> }).__measureFrames(count), kFrames)) as number[];
    await page.keyboard.press("Space");
    const anchorDir = await studyAnchorSite(shape);
    anchorSite = await startStaticServer(anchorDir, cspHeader("release"));
    const anchorPage = await chromium.browser.newPage();
    await anchorPage.setViewport({ width: 1400, height: 1000 });
    await anchorPage.goto(`${anchorSite.origin}/`);
    await sleep(300);
    const bare = (await anchorPage.evaluate((count) => (window as unknown as { __measureFrames: (n: number) => Promise<number[]> }).__measureFrames(count), kFrames)) as number[];
    const after = loadavg()[0] ?? Number.NaN;
    const ownP95 = percentile(own, 0.95);
    const bareP95 = percentile(bare, 0.95);
    console.log(`lap study playback in Chromium, two laps at 1× (load average ${before.toFixed(2)} → ${after.toFixed(2)} on ${cpus().length} cores)`);
    console.table([
      { measure: "study page", frames: own.length, p50Ms: percentile(own, 0.5).toFixed(2), p95Ms: ownP95.toFixed(2) },
      { measure: "anchor page", frames: bare.length, p50Ms: percentile(bare, 0.5).toFixed(2), p95Ms: bareP95.toFixed(2) },
    ]);
    const met = ownP95 <= kFactor * bareP95;
    console.log(
      `playback p95 ${ownP95.toFixed(2)} ms against ${kFactor} × the anchor's ${bareP95.toFixed(2)} ms (ratio ${(ownP95 / bareP95).toFixed(2)}, load average ${after.toFixed(2)}): ${met ? "met" : "missed"}`,
    );
    if (!met || prepared.median > kPrepareGoalMs) process.exitCode = 1;
  } finally {
    await chromium.close();
    await site.close();
    await anchorSite?.close();
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
