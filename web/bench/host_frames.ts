// The built page inside a fake desktop shell: how long one 258-value frame text takes from the
// shell's channel to the telemetry store, over 10,000 frames, and whether the page's heap
// grows with the frames. The page is served cross-origin isolated so that its clock has
// microsecond resolution. Prints JSON; exit 1 when a goal is missed.
import { cpus, loadavg } from "node:os";

import { launchChromium } from "../tests/support/chromium";
import { installFakeBridge } from "../tests/support/fake_bridge";
import { cspHeader } from "../tests/support/policy";
import { distDir } from "../tests/support/policy_probe";
import { startStaticServer } from "../tests/support/static_server";
import { registry } from "../src/registry";

const kFrames = 10_000;
const kWarmFrames = 1_000;
const kGoalP95Us = 50;
const kGoalHeapBytes = 64 * 1024;

async function main() {
  const site = await startStaticServer(distDir(), cspHeader("release"), {
    "Cross-Origin-Opener-Policy": "same-origin",
    "Cross-Origin-Embedder-Policy": "require-corp",
  });
  // The heap is read in the page, after a full collection, between the frames of one task: read
  // from outside, the page's own timers and animation frames ran between the collection and the
  // reading, and two readings with nothing between them differed by up to 64 KB.
  const chromium = await launchChromium(["--js-flags=--expose-gc", "--enable-precise-memory-info"]);
  try {
    const page = await chromium.browser.newPage();
    await page.evaluateOnNewDocument(installFakeBridge);
    await page.goto(`${site.origin}/`);
    await page.waitForFunction(() => document.documentElement.dataset.host === "desktop");
    const measured = await page.evaluate(
      (total: number, warmCount: number, channels: number) => {
        const texts = [0, 1].map((odd) =>
          JSON.stringify({
            t: "frame",
            d: { seq: odd, t: odd, cap: 4, source: 1, v: Array.from({ length: channels }, (_, i) => (i % 17 === 0 ? null : i * 1.5 + odd)) },
          }),
        );
        const collector = window as unknown as { gc: () => void };
        const heap = () => {
          collector.gc();
          return (performance as unknown as { memory: { usedJSHeapSize: number } }).memory.usedJSHeapSize;
        };
        const times = new Float64Array(total);
        const push = window.__fakeBridge.push;
        const run = (from: number, to: number) => {
          for (let at = from; at < to; ++at) {
            const start = performance.now();
            push(texts[at & 1]);
            times[at] = performance.now() - start;
          }
        };
        run(0, warmCount);
        const afterWarm = heap();
        run(warmCount, total);
        const afterAll = heap();
        return { isolated: crossOriginIsolated, times: Array.from(times), afterWarm, afterAll };
      },
      kFrames,
      kWarmFrames,
      registry.channelCount,
    );
    const { isolated, afterWarm, afterAll } = measured;
    const sorted = [...measured.times].sort((a, b) => a - b);
    const percentile = (p: number) => Math.round((sorted[Math.floor(p * (sorted.length - 1))] ?? 0) * 1000 * 10) / 10;
    const report = {
      frames: kFrames,
      isolated,
      p50Us: percentile(0.5),
      p95Us: percentile(0.95),
      goalP95Us: kGoalP95Us,
      heapAfter1000: afterWarm,
      heapAfter10000: afterAll,
      heapGrowth: afterAll - afterWarm,
      goalHeapGrowth: kGoalHeapBytes,
      loadAverage: loadavg().map((v) => Math.round(v * 100) / 100),
      cpus: cpus().length,
    };
    console.log(JSON.stringify(report));
    if (report.p95Us > kGoalP95Us || report.heapGrowth > kGoalHeapBytes) process.exitCode = 1;
  } finally {
    await chromium.close();
    await site.close();
  }
}

main().catch((error: unknown) => {
  console.error(`error: ${error instanceof Error ? error.message : String(error)}`);
  process.exitCode = 1;
});
