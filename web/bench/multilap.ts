// The Analysis page's Multiple laps in Chromium: four laps × six channels × 2,000 axis points.
// The first draw (from Load to the end of the frame that shows the six plots and the value
// table, over repeated Loads) against 2 × an anchor page of bench/anchor.ts drawing the same six
// plots with the same point counts and the same table; and the replay at its 50 ms clock, the
// main-thread time per frame p95 against 2 × the anchor moving the same cursor lines and
// changing the same value-table texts, in the same run. Absolute figures and the load average
// printed beside; the replay's ratio line comes last.
import { cpus, loadavg } from "node:os";

import type { Page } from "puppeteer-core";

import { analysisAnswers } from "../tests/support/analysis_answers";
import { launchChromium } from "../tests/support/chromium";
import { installFakeBridge } from "../tests/support/fake_bridge";
import { cspHeader } from "../tests/support/policy";
import { distDir } from "../tests/support/policy_probe";
import { startStaticServer } from "../tests/support/static_server";
import { sleep } from "../tests/support/waiting";
import { kFrameMeter, multilapAnchorSite } from "./anchor";

const kLaps = 4;
const kPoints = 2_000;
const kChannels = ["vehicle.speed", "inputs.throttle", "inputs.brake", "transmission.gear", "engine.rpm", "inputs.steering"];
const kLoads = 15;
const kFrames = 300;
const kFactor = 2;

const percentile = (values: number[], share: number) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * share))] ?? Number.NaN;

// A distance-aligned answer of four 90 s laps, every channel a smooth series per lap.
function report(): Record<string, unknown> {
  const axis = Array.from({ length: kPoints }, (_, i) => i / (kPoints - 1));
  const laps = Array.from({ length: kLaps }, (_, lap) => ({
    selection: { sessionId: `s${lap}`, lapId: `l${lap}` },
    session: { driver: null, fuelUnit: "L" },
    summary: { number: lap + 1, timeMs: 90_000 + lap * 250, valid: true, invalidReason: null, estimated: false, drift: false },
    lengthM: 3_125 + lap,
    partial: false,
    elapsedMs: axis.map((x) => x * (90_000 + lap * 250)),
    values: Object.fromEntries(kChannels.map((id, c) => [id, axis.map((x, i) => (id === "transmission.gear" ? 2 + ((i >> 7) % 5) : 50 + 40 * Math.sin(x * 20 + lap * 0.1 + c)))])),
  }));
  return { alignment: "distance", axis, channels: kChannels, laps };
}

type Measured = Window & { __measureFrames: (n: number) => Promise<number[]> };

async function pickSlots(page: Page): Promise<void> {
  await page.waitForSelector('[data-tab-body="multilap"] [data-slot="A"] [data-choice="session"] option:nth-child(2)', { timeout: 15_000 });
  for (let at = 2; at < kLaps; ++at) await page.click('[data-tab-body="multilap"] [data-action="multilap-add-lap"]');
  const letters = ["A", "B", "C", "D"];
  for (let at = 0; at < kLaps; ++at) {
    const slot = `[data-slot="${letters[at]}"]`;
    const session = await page.$eval(`${slot} [data-choice="session"]`, (select, n) => (select as HTMLSelectElement).options[n as number]?.value ?? "", 1 + (at % 2));
    await page.select(`${slot} [data-choice="session"]`, session);
    await page.waitForSelector(`${slot} [data-choice="lap"] option:nth-child(3)`, { timeout: 10_000 });
    const lap = await page.$eval(`${slot} [data-choice="lap"]`, (select, n) => (select as HTMLSelectElement).options[n as number]?.value ?? "", 1 + Math.floor(at / 2));
    await page.select(`${slot} [data-choice="lap"]`, lap);
  }
  // Six channels: the four defaults and two added.
  while ((await page.$$('[data-multilap="channel"]')).length < kChannels.length) await page.click('[data-action="multilap-add-channel"]');
}

// Load pressed, to the first task after the frame that shows every plot and the table.
const timedLoad = (page: Page, plots: number) =>
  page.evaluate(
    (count) =>
      new Promise<number>((done) => {
        const start = performance.now();
        (document.querySelector('[data-action="multilap-load"]') as HTMLButtonElement).click();
        const check = () => {
          if (document.querySelectorAll('[data-multilap="plot"] path').length < count || !document.querySelector('[data-multilap="values"]')) {
            requestAnimationFrame(check);
            return;
          }
          requestAnimationFrame(() => {
            const channel = new MessageChannel();
            channel.port1.onmessage = () => done(performance.now() - start);
            channel.port2.postMessage(0);
          });
        };
        requestAnimationFrame(check);
      }),
    plots,
  );

async function main() {
  const before = loadavg()[0] ?? Number.NaN;
  const answer = report();
  const chromium = await launchChromium();
  const site = await startStaticServer(distDir(), cspHeader("release"));
  let anchorSite: { origin: string; close(): Promise<void> } | null = null;
  try {
    const page = await chromium.browser.newPage();
    await page.setViewport({ width: 1400, height: 1000 });
    await page.evaluateOnNewDocument(installFakeBridge, { ...analysisAnswers(), multilap_channels: [...kChannels, "engine.oilTemp"], multilap_compare: answer });
    await page.goto(`${site.origin}/`);
    await page.waitForSelector('[data-tour="nav-analysis"]', { timeout: 15_000 });
    await page.evaluate(() => (document.querySelector('[data-tour="nav-analysis"]') as HTMLElement).click());
    await page.waitForSelector('[data-page="analysis"] [data-tab="multilap"]', { timeout: 15_000 });
    await page.click('[data-page="analysis"] [data-tab="multilap"]');
    await pickSlots(page);
    const plots = kLaps * kChannels.length;
    const draws: number[] = [];
    for (let run = 0; run < kLoads; ++run) {
      draws.push(await timedLoad(page, plots));
      await sleep(100);
    }
    const points = await page.$$eval('[data-multilap="plot"] path', (paths) => paths.reduce((n, p) => n + (p.getAttribute("d")?.split(/[LMHV]/).length ?? 0), 0));
    await page.evaluate(kFrameMeter);
    await page.click('[data-multilap="comparison"] [data-action="play"]');
    const own = await page.evaluate((count) => (window as unknown as Measured).__measureFrames(count), kFrames);
    await page.click('[data-multilap="comparison"] [data-action="play"]');

    anchorSite = await startStaticServer(await multilapAnchorSite(), cspHeader("release"));
    const anchor = await chromium.browser.newPage();
    await anchor.setViewport({ width: 1400, height: 1000 });
    await anchor.goto(`${anchorSite.origin}/`);
    await sleep(300);
    const text = JSON.stringify(answer);
    const bareDraws: number[] = [];
    for (let run = 0; run < kLoads; ++run) {
      bareDraws.push(await anchor.evaluate((t) => (window as unknown as { __draw: (text: string) => Promise<number> }).__draw(t), text));
      await sleep(100);
    }
    await anchor.evaluate(() => (window as unknown as { __play: () => void }).__play());
    const bare = await anchor.evaluate((count) => (window as unknown as Measured).__measureFrames(count), kFrames);
    const after = loadavg()[0] ?? Number.NaN;

    const drawP50 = percentile(draws, 0.5);
    const bareDrawP50 = percentile(bareDraws, 0.5);
    const ownP95 = percentile(own, 0.95);
    const bareP95 = percentile(bare, 0.95);
    console.log(
      `multi-lap page in Chromium, ${kLaps} laps × ${kChannels.length} channels × ${kPoints} axis points (${points} path commands drawn; load average ${before.toFixed(2)} → ${after.toFixed(2)} on ${cpus().length} cores)`,
    );
    console.table([
      { measure: "first draw, page", runs: draws.length, p50Ms: drawP50.toFixed(2), p95Ms: percentile(draws, 0.95).toFixed(2) },
      { measure: "first draw, anchor", runs: bareDraws.length, p50Ms: bareDrawP50.toFixed(2), p95Ms: percentile(bareDraws, 0.95).toFixed(2) },
      { measure: "replay frame, page", runs: own.length, p50Ms: percentile(own, 0.5).toFixed(2), p95Ms: ownP95.toFixed(2) },
      { measure: "replay frame, anchor", runs: bare.length, p50Ms: percentile(bare, 0.5).toFixed(2), p95Ms: bareP95.toFixed(2) },
    ]);
    const drawMet = drawP50 <= kFactor * bareDrawP50;
    console.log(
      `first draw median ${drawP50.toFixed(2)} ms against ${kFactor} × the anchor's ${bareDrawP50.toFixed(2)} ms (ratio ${(drawP50 / bareDrawP50).toFixed(2)}): ${drawMet ? "met" : "missed"}`,
    );
    const replayMet = ownP95 <= kFactor * bareP95;
    console.log(
      `replay p95 ${ownP95.toFixed(2)} ms against ${kFactor} × the anchor's ${bareP95.toFixed(2)} ms (ratio ${(ownP95 / bareP95).toFixed(2)}, load average ${after.toFixed(2)}): ${replayMet ? "met" : "missed"}`,
    );
    if (!drawMet || !replayMet) process.exitCode = 1;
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
