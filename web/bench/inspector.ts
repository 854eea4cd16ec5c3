// The inspector's 10 Hz refresh in Chromium: GT7's 185 channels fed 60 frames a second with
// every value moving, main-thread time of each refresh frame (a frame that changed the DOM)
// against an anchor page changing as many text nodes at 10 Hz with none of our code. Goal: p95
// within 2 × the anchor's p95. Load average printed beside.
import { cpus, loadavg } from "node:os";

import { launchChromium } from "../tests/support/chromium";
import { installFakeBridge } from "../tests/support/fake_bridge";
import { cspHeader } from "../tests/support/policy";
import { distDir } from "../tests/support/policy_probe";
import { startStaticServer } from "../tests/support/static_server";
import { registry } from "../src/registry";
import { textAnchorSite } from "./anchor";
import { measureChangingFrames, startMovingFrames } from "./refresh_meter";

const kRefreshes = 200;
const kFactor = 2;

function p95(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(0.95 * sorted.length))] ?? Number.NaN;
}

const mean = (values: number[]) => values.reduce((sum, value) => sum + value, 0) / Math.max(1, values.length);

async function main() {
  const before = loadavg()[0] ?? Number.NaN;
  const chromium = await launchChromium();
  const site = await startStaticServer(distDir(), cspHeader("release"));
  try {
    const page = await chromium.browser.newPage();
    await page.setViewport({ width: 1600, height: 1000 });
    await page.evaluateOnNewDocument(installFakeBridge, { load_app_settings: JSON.stringify({ technical: true, game: "gt7", gameAuto: false }) });
    await page.goto(`${site.origin}/?window=inspector`);
    await page.waitForSelector('tr[data-channel="engine.rpm"]', { timeout: 15_000 });
    const rows = await page.$$eval(".inspector-page [data-card=channels] tbody tr", (list) => list.length);
    await page.evaluate(startMovingFrames, registry.channels.length, 60);
    await page.evaluate(measureChangingFrames, 20, 10_000);
    const inspector = await page.evaluate(measureChangingFrames, kRefreshes, 60_000);
    await page.close();

    const changes = Math.round(mean(inspector.changes));
    const anchorDir = await textAnchorSite(rows * 3, changes, 98);
    const anchorSite = await startStaticServer(anchorDir, cspHeader("release"));
    const anchorPage = await chromium.browser.newPage();
    await anchorPage.setViewport({ width: 1600, height: 1000 });
    await anchorPage.goto(`${anchorSite.origin}/`);
    await anchorPage.evaluate(measureChangingFrames, 20, 10_000);
    const anchor = await anchorPage.evaluate(measureChangingFrames, kRefreshes, 60_000);
    await anchorSite.close();

    const after = loadavg()[0] ?? Number.NaN;
    const own = p95(inspector.times);
    const bare = p95(anchor.times);
    console.log(`inspector refresh in Chromium, ${rows} rows, 60 frames/s (load average ${before.toFixed(2)} → ${after.toFixed(2)} on ${cpus().length} cores)`);
    console.table([
      {
        page: "inspector",
        refreshes: inspector.times.length,
        textsPerRefresh: changes,
        p50Ms: [...inspector.times].sort((a, b) => a - b)[inspector.times.length >> 1]?.toFixed(2),
        p95Ms: own.toFixed(2),
      },
      {
        page: "anchor",
        refreshes: anchor.times.length,
        textsPerRefresh: Math.round(mean(anchor.changes)),
        p50Ms: [...anchor.times].sort((a, b) => a - b)[anchor.times.length >> 1]?.toFixed(2),
        p95Ms: bare.toFixed(2),
      },
    ]);
    const met = own <= kFactor * bare;
    console.log(`inspector refresh p95 ${own.toFixed(2)} ms against ${kFactor} × the anchor's ${bare.toFixed(2)} ms: ${met ? "met" : "missed"}`);
    if (!met) process.exitCode = 1;
  } finally {
    await chromium.close();
    await site.close();
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
