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
  const chromium = await launchChromium();
  try {
    const page = await chromium.browser.newPage();
    await page.evaluateOnNewDocument(installFakeBridge);
    await page.goto(`${site.origin}/`);
    await page.waitForFunction(() => document.documentElement.dataset.host === "desktop");
    const cdp = await page.createCDPSession();
    const heap = async () => {
      await cdp.send("HeapProfiler.collectGarbage");
      return (await cdp.send("Runtime.getHeapUsage")).usedSize;
    };
    const run = (count: number, channels: number) =>
      page.evaluate(
        (count: number, channels: number) => {
          const texts = [0, 1].map((odd) =>
            JSON.stringify({
              t: "frame",
              d: { seq: odd, t: odd, cap: 4, source: 1, v: Array.from({ length: channels }, (_, i) => (i % 17 === 0 ? null : i * 1.5 + odd)) },
            }),
          );
          const times = new Float64Array(count);
          const push = window.__fakeBridge.push;
          for (let at = 0; at < count; ++at) {
            const start = performance.now();
            push(texts[at & 1]);
            times[at] = performance.now() - start;
          }
          return { isolated: crossOriginIsolated, times: Array.from(times) };
        },
        count,
        channels,
      );
    const warm = await run(kWarmFrames, registry.channelCount);
    const afterWarm = await heap();
    const rest = await run(kFrames - kWarmFrames, registry.channelCount);
    const afterAll = await heap();
    const isolated = warm.isolated && rest.isolated;
    const sorted = [...warm.times, ...rest.times].sort((a, b) => a - b);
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
