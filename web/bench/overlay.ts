// The game overlay in Chromium (its window marker set, fed through the same fake desktop bridge)
// with the 40-widget screen on the overlay screen, against the dashboard page drawing the same
// widgets on its first screen in the same run (the same renderers draw both), each fed 60
// frames a second; a bare anchor changing 16 text nodes a frame printed beside. Main-thread
// time of each frame that changed the DOM: p95 of the overlay ≤ 1.1 × the dashboard's.
import { cpus, loadavg } from "node:os";

import type { Browser } from "puppeteer-core";

import { launchChromium } from "../tests/support/chromium";
import { installFakeBridge } from "../tests/support/fake_bridge";
import { benchDocument, benchNodes } from "../tests/support/frame_timing";
import { cspHeader } from "../tests/support/policy";
import { distDir } from "../tests/support/policy_probe";
import { startStaticServer } from "../tests/support/static_server";
import { registry } from "../src/registry";
import { textAnchorSite } from "./anchor";
import { measureChangingFrames, startMovingFrames } from "./refresh_meter";

const kFrames = 600;
const kFactor = 1.1;

function figures(times: number[]) {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (p: number) => sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))] ?? Number.NaN;
  return { frames: times.length, p50: at(0.5), p95: at(0.95) };
}

function overlayDocument(): string {
  const doc = JSON.parse(benchDocument(benchNodes(40))) as { screens: { nodes: unknown[] }[] };
  const widgets = doc.screens[0]?.nodes ?? [];
  (doc.screens[4] as { nodes: unknown[] }).nodes = widgets;
  return JSON.stringify(doc);
}

async function measurePage(browser: Browser, url: string, json: string, selector: string, marker: boolean) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1920, height: 1080 });
  await page.evaluateOnNewDocument(installFakeBridge, { load_document: json, load_app_settings: JSON.stringify({ game: "gt7", gameAuto: false }) });
  if (marker)
    await page.evaluateOnNewDocument(() => {
      (window as unknown as Record<string, unknown>).__VARNELL_OVERLAY__ = { screen: 5, native: true };
    });
  await page.goto(url);
  await page.waitForSelector(selector, { timeout: 15_000 });
  await page.evaluate(() => window.__fakeBridge.push({ t: "status", d: { state: "CONNECTED", source: "live", game: "gt7" } }));
  await page.evaluate(startMovingFrames, registry.channels.length, 60);
  await page.evaluate(measureChangingFrames, 60, 10_000);
  const result = await page.evaluate(measureChangingFrames, kFrames, 60_000);
  await page.close();
  return figures(result.times);
}

async function main() {
  const before = loadavg()[0] ?? Number.NaN;
  const chromium = await launchChromium();
  const site = await startStaticServer(distDir(), cspHeader("release"));
  try {
    const json = overlayDocument();
    const dashboard = await measurePage(chromium.browser, `${site.origin}/`, json, ".viewer .w-frame", false);
    const overlay = await measurePage(chromium.browser, `${site.origin}/`, json, '.overlay-root[data-variant="game"] .w-frame', true);
    const anchorSite = await startStaticServer(await textAnchorSite(48, 16, 0), cspHeader("release"));
    const anchorPage = await chromium.browser.newPage();
    await anchorPage.goto(`${anchorSite.origin}/`);
    await anchorPage.evaluate(measureChangingFrames, 60, 10_000);
    const anchor = figures((await anchorPage.evaluate(measureChangingFrames, kFrames, 60_000)).times);
    await anchorSite.close();
    const after = loadavg()[0] ?? Number.NaN;
    console.log(`game overlay against the dashboard page, 40 widgets, 60 frames/s (load average ${before.toFixed(2)} → ${after.toFixed(2)} on ${cpus().length} cores)`);
    console.table(
      Object.entries({ dashboard, overlay, "anchor (16 texts)": anchor }).map(([page, each]) => ({
        page,
        frames: each.frames,
        p50Ms: each.p50.toFixed(2),
        p95Ms: each.p95.toFixed(2),
      })),
    );
    const met = overlay.p95 <= kFactor * dashboard.p95;
    console.log(
      `overlay p95 ${overlay.p95.toFixed(2)} ms against ${kFactor} × the dashboard's ${dashboard.p95.toFixed(2)} ms (anchor ${anchor.p95.toFixed(2)} ms): ${met ? "met" : "missed"}`,
    );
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
