// The engineer's timing tower in Chromium while following: 60 cars, a standings message every
// 100 ms for 30 s, each from the message to the end of the next frame, p95 against an anchor
// page of bench/anchor.ts (none of our code) rewriting the same cells from the same messages,
// in the same run. Goal: p95 within 2 × the anchor's. bench/engineer.ts and the engineer check
// run it.
import { cpus, loadavg } from "node:os";

import { launchChromium } from "../tests/support/chromium";
import { standingPayload } from "../tests/support/event_payloads";
import { installFakeBridge } from "../tests/support/fake_bridge";
import { cspHeader } from "../tests/support/policy";
import { startStaticServer } from "../tests/support/static_server";
import { towerAnchorSite } from "./anchor";
import { percentile } from "./online_library";

const kCars = 60;
const kEveryMs = 100;
const kMessages = 300; // 30 s at 10 Hz
const kFactor = 2;

// Ten messages of the whole field, cycled: gaps, intervals and last laps move every message.
function variants(): string[] {
  return Array.from({ length: 10 }, (_, step) =>
    JSON.stringify({
      t: "standings",
      d: Array.from({ length: kCars }, (_, index) =>
        standingPayload({
          position: index + 1,
          player: index === 19,
          number: String(index + 2),
          name: `Driver ${index + 1}`,
          team: `Team ${index % 12}`,
          laps: 12 - (index > 55 ? 1 : 0),
          gapMs: index * 1_850 + step * 37,
          intervalMs: index === 0 ? null : 1_850 + ((index + step) % 7) * 11,
          lapsDown: index > 55 ? 1 : 0,
          lastLapMs: 101_000 + index * 90 + step * 13,
          bestLapMs: 100_500 + index * 80,
          pitStops: index % 3,
          inPit: (index + step) % 29 === 0,
          out: index === 59,
        }),
      ),
    }),
  );
}

// Runs in the page: sends the messages through the fake bridge at the given pace, each timed to
// the end of the next frame.
function sendStandings(messages: string[], count: number, everyMs: number): Promise<number[]> {
  return new Promise((done) => {
    const times: number[] = [];
    let sent = 0;
    const timer = setInterval(() => {
      const start = performance.now();
      (window as unknown as { __fakeBridge: { push: (m: string) => void } }).__fakeBridge.push(messages[sent % messages.length] as string);
      sent += 1;
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          times.push(performance.now() - start);
          if (times.length >= count) done(times);
        };
        channel.port2.postMessage(0);
      });
      if (sent >= count) clearInterval(timer);
    }, everyMs);
  });
}

export interface TowerMeasured {
  heading: string;
  rows: Record<string, unknown>[];
  line: string;
  met: boolean;
}

export async function measureEngineerTower(dist: string): Promise<TowerMeasured> {
  const before = loadavg()[0] ?? Number.NaN;
  const site = await startStaticServer(dist, cspHeader("release"));
  const anchorSite = await startStaticServer(await towerAnchorSite(), cspHeader("release"));
  const chromium = await launchChromium();
  const messages = variants();
  try {
    const page = await chromium.browser.newPage();
    await page.setViewport({ width: 1300, height: 1000 });
    await page.evaluateOnNewDocument(installFakeBridge, {
      // The desk's screen and study off: the tower alone against the anchor's table.
      load_app_settings: JSON.stringify({ game: "f1", gameAuto: false, language: "en", engineerDesk: { screen: -1, analysis: false } }),
      remote_status: { role: "engineer", state: "connected", driver: "Ana", path: "direct" },
    });
    await page.goto(`${site.origin}/`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === "1", { timeout: 20_000 });
    await page.evaluate(() => {
      const button = document.querySelector('[data-tour="nav-engineer"]') as HTMLElement | null;
      if (button) button.click();
    });
    await page.waitForSelector(".engineer-tower", { timeout: 15_000 });
    await page.evaluate((first) => (window as unknown as { __fakeBridge: { push: (m: string) => void } }).__fakeBridge.push(first), messages[0] as string);
    await page.waitForFunction((cars) => document.querySelectorAll(".engineer-tower tbody tr").length === cars, { timeout: 15_000 }, kCars);
    const own = await page.evaluate(sendStandings, messages, kMessages, kEveryMs);
    const columns = await page.evaluate(() => document.querySelectorAll(".engineer-tower thead th").length);
    await page.close();

    const anchor = await chromium.browser.newPage();
    await anchor.setViewport({ width: 1300, height: 1000 });
    await anchor.goto(`${anchorSite.origin}/`);
    const bare = await anchor.evaluate(
      (list, count, everyMs) => (window as unknown as { __tower: (v: string[], c: number, e: number) => Promise<number[]> }).__tower(list, count, everyMs),
      messages,
      kMessages,
      kEveryMs,
    );
    const after = loadavg()[0] ?? Number.NaN;
    const ownP95 = percentile(own, 0.95);
    const bareP95 = percentile(bare, 0.95);
    const met = ownP95 <= kFactor * bareP95;
    return {
      heading: `engineer timing tower in Chromium, ${kCars} cars (${columns} columns), standings every ${kEveryMs} ms for ${(kMessages * kEveryMs) / 1000} s (load average ${before.toFixed(2)} → ${after.toFixed(2)} on ${cpus().length} cores)`,
      rows: [
        { page: "engineer page, timing tower", messages: own.length, p50Ms: percentile(own, 0.5).toFixed(2), p95Ms: ownP95.toFixed(2), maxMs: Math.max(...own).toFixed(2) },
        { page: "anchor: rewrite the same cells", messages: bare.length, p50Ms: percentile(bare, 0.5).toFixed(2), p95Ms: bareP95.toFixed(2), maxMs: Math.max(...bare).toFixed(2) },
      ],
      line: `engineer tower p95 ${ownP95.toFixed(2)} ms against ${kFactor} × the anchor's ${bareP95.toFixed(2)} ms (ratio ${(ownP95 / bareP95).toFixed(2)}, load average ${after.toFixed(2)}): ${met ? "met" : "missed"}`,
      met,
    };
  } finally {
    await chromium.close();
    await site.close();
    await anchorSite.close();
  }
}
