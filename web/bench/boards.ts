// The Tracks page's marking card in Chromium, open on a session with a stopped car whose speed
// creeps between 0.1 and 0.3 m/s (so the card's readout changes at its 10 Hz), fed 60 frames a
// second: the main-thread time of every displayed frame, p95, against an anchor page of
// bench/anchor.ts (none of our code) changing as many text nodes at 10 Hz, in the same run.
// Goal: p95 within 2 × the anchor's. Absolute figures and the load average printed beside;
// the ratio line comes last.
import { cpus, loadavg } from "node:os";

import type { Page } from "puppeteer-core";

import { carValues, openCard, openTracksTab } from "../tests/support/boards_probe";
import { launchChromium } from "../tests/support/chromium";
import { createFakeOnline } from "../tests/support/fake_online";
import { cspHeader } from "../tests/support/policy";
import { distDir } from "../tests/support/policy_probe";
import { startStaticServer } from "../tests/support/static_server";
import { textAnchorSite } from "./anchor";

const kFrames = 600;
const kFactor = 2;

// Runs in the page: the main-thread time of `count` displayed frames, from the animation frame
// to the first task after its rendering.
function measureFrames(count: number): Promise<number[]> {
  return new Promise((done) => {
    const times: number[] = [];
    const channel = new MessageChannel();
    let start = 0;
    channel.port1.onmessage = () => {
      times.push(performance.now() - start);
      if (times.length >= count) done(times);
      else requestAnimationFrame(onFrame);
    };
    const onFrame = () => {
      start = performance.now();
      channel.port2.postMessage(0);
    };
    requestAnimationFrame(onFrame);
  });
}

// Runs in the page: 60 frames a second of a stopped car creeping 0.1 ↔ 0.3 m/s.
function feedCreeping(slow: (number | null)[], faster: (number | null)[]): void {
  let seq = 0;
  setInterval(() => {
    seq += 1;
    window.__fakeBridge.push(JSON.stringify({ t: "frame", d: { seq, t: seq, cap: 4, source: 1, v: seq % 12 < 6 ? slow : faster } }));
  }, 1000 / 60);
}

const percentile = (values: number[], share: number) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * share))] ?? Number.NaN;

async function readoutChanges(page: Page, ms: number): Promise<number> {
  return page.evaluate(
    (wait) =>
      new Promise<number>((done) => {
        let changes = 0;
        const target = document.querySelector('[data-part="position"]');
        const observer = new MutationObserver((records) => {
          changes += records.length;
        });
        if (target) observer.observe(target, { subtree: true, childList: true, characterData: true });
        setTimeout(() => {
          observer.disconnect();
          done(changes);
        }, wait);
      }),
    ms,
  );
}

async function main() {
  const before = loadavg()[0] ?? Number.NaN;
  const online = createFakeOnline();
  const site = await startStaticServer(distDir(), cspHeader("release"), {}, undefined, online);
  const anchorSite = await startStaticServer(await textAnchorSite(30, 1, 100), cspHeader("release"));
  const chromium = await launchChromium();
  const errors: string[] = [];
  try {
    const page = await openTracksTab(chromium.browser, site.origin, errors);
    await openCard(page);
    await page.evaluate(() => {
      const feed = (window as unknown as { __feed?: { timer: ReturnType<typeof setInterval> } }).__feed;
      if (feed) clearInterval(feed.timer);
    });
    await page.evaluate(feedCreeping, carValues(469.2, 3, 0.1), carValues(469.2, 3, 0.3));
    const changesPerSecond = (await readoutChanges(page, 2000)) / 2;
    await page.evaluate(measureFrames, 60);
    const own = await page.evaluate(measureFrames, kFrames);
    await page.close();

    const anchor = await chromium.browser.newPage();
    await anchor.setViewport({ width: 1300, height: 1000 });
    await anchor.goto(`${anchorSite.origin}/`);
    await anchor.evaluate(measureFrames, 60);
    const bare = await anchor.evaluate(measureFrames, kFrames);
    const after = loadavg()[0] ?? Number.NaN;

    const ownP95 = percentile(own, 0.95);
    const bareP95 = percentile(bare, 0.95);
    console.log(
      `marking card in Chromium, 60 frames/s of a stopped car, readout changes ${changesPerSecond.toFixed(1)}/s (load average ${before.toFixed(2)} → ${after.toFixed(2)} on ${cpus().length} cores)`,
    );
    console.table([
      { page: "tracks page, marking card open", frames: own.length, p50Ms: percentile(own, 0.5).toFixed(2), p95Ms: ownP95.toFixed(2) },
      { page: "anchor: one text node at 10 Hz", frames: bare.length, p50Ms: percentile(bare, 0.5).toFixed(2), p95Ms: bareP95.toFixed(2) },
    ]);
    if (errors.length > 0) console.log(`page errors: ${errors.join(" | ")}`);
    const met = ownP95 <= kFactor * bareP95;
    console.log(
      `marking card frame p95 ${ownP95.toFixed(2)} ms against ${kFactor} × the anchor's ${bareP95.toFixed(2)} ms (ratio ${(ownP95 / bareP95).toFixed(2)}, load average ${after.toFixed(2)}): ${met ? "met" : "missed"}`,
    );
    if (!met) process.exitCode = 1;
  } finally {
    await chromium.close();
    await site.close();
    await anchorSite.close();
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
