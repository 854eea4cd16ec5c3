// The main window's start in Chromium with a fake desktop bridge: navigation start to first
// contentful paint and to "ready" (the end of start-up), on a cold load and on a second load
// from the warm cache, and the JS the page fetched before its first paint. Medians of 7.
import { cpus, loadavg } from "node:os";

import { launchChromium } from "../tests/support/chromium";
import { installFakeBridge } from "../tests/support/fake_bridge";
import { cspHeader } from "../tests/support/policy";
import { distDir } from "../tests/support/policy_probe";
import { kFirstStartSettings } from "../tests/support/shell_probe";
import { startStaticServer } from "../tests/support/static_server";

const kRuns = 7;
const kGoalFirstPaintMs = 1000;

interface Load {
  firstPaint: number;
  ready: number;
  jsBytes: number;
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? 0;

async function main() {
  const site = await startStaticServer(distDir(), cspHeader("release"));
  const chromium = await launchChromium();
  const cold: Load[] = [];
  const warm: Load[] = [];
  try {
    for (let run = 0; run < kRuns; ++run) {
      const context = await chromium.browser.createBrowserContext();
      const page = await context.newPage();
      await page.evaluateOnNewDocument(installFakeBridge, {
        app_info: { appVersion: "0.7.0", platform: "linux" },
        load_app_settings: kFirstStartSettings,
      });
      for (const list of [cold, warm]) {
        await page.goto(`${site.origin}/`);
        await page.waitForFunction(() => performance.getEntriesByName("varnell:ready").length > 0, { timeout: 20_000 });
        list.push(
          await page.evaluate(() => {
            const paint = performance.getEntriesByName("first-contentful-paint")[0]?.startTime ?? Number.NaN;
            const ready = performance.getEntriesByName("varnell:ready")[0]?.startTime ?? Number.NaN;
            const scripts = (performance.getEntriesByType("resource") as PerformanceResourceTiming[]).filter(
              (entry) => entry.initiatorType === "script" && entry.startTime < paint,
            );
            return { firstPaint: paint, ready, jsBytes: scripts.reduce((sum, entry) => sum + entry.decodedBodySize, 0) };
          }),
        );
      }
      await context.close();
    }
  } finally {
    await chromium.close();
    await site.close();
  }
  const row = (name: string, loads: Load[]) => ({
    load: name,
    firstPaintMs: Math.round(median(loads.map((l) => l.firstPaint))),
    readyMs: Math.round(median(loads.map((l) => l.ready))),
    jsBeforePaintBytes: median(loads.map((l) => l.jsBytes)),
  });
  const rows = [row("cold", cold), row("warm", warm)];
  console.log(`start-up in Chromium, medians of ${kRuns} (load average ${loadavg()[0]?.toFixed(1)} on ${cpus().length} cores)`);
  console.table(rows);
  const warmPaint = rows[1]?.firstPaintMs ?? Number.NaN;
  console.log(`warm first paint ${warmPaint} ms against the goal of ${kGoalFirstPaintMs} ms: ${warmPaint <= kGoalFirstPaintMs ? "met" : "missed"}`);
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
