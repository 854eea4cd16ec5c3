// The session library in Chromium on a fake back end of 10,000 sessions in pages of 50: from
// the navigation to the first 50 rows painted, and from "Next"'s answer to the next 50 painted,
// each against an anchor page drawing the same 50 rows with the same texts from the same answer
// (bench/anchor.ts) in the same run. Goal: each median within 2 × the anchor's. Load average
// printed beside; the first-rows ratio comes last.
import { cpus, loadavg } from "node:os";

import type { Page } from "puppeteer-core";

import { launchChromium } from "../tests/support/chromium";
import { installFakeBridge } from "../tests/support/fake_bridge";
import { cspHeader } from "../tests/support/policy";
import { distDir } from "../tests/support/policy_probe";
import { kQuerySessions } from "../tests/support/sessions_answers";
import { sessionAnswers } from "../tests/support/sessions_probe";
import { startStaticServer } from "../tests/support/static_server";
import { sleep } from "../tests/support/waiting";
import { rowsAnchorSite } from "./anchor";

const kTotal = 10_000;
const kPage = 50;
const kRuns = 15;
const kFactor = 2;
const template = kQuerySessions.items[0] as Record<string, unknown>;

// Page `index` of the fake library: 50 rows of the captured row, each its own id and times.
function pageAnswer(index: number): { items: Record<string, unknown>[]; total: number } {
  const items = Array.from({ length: kPage }, (_, at) => {
    const n = index * kPage + at;
    const startedMs = 1_798_414_799_708 - n * 3_600_000;
    return {
      ...template,
      id: `session-${String(n).padStart(5, "0")}`,
      startedMs,
      endedMs: startedMs + 600_000 + (n % 7) * 60_000,
      laps: 3 + (n % 5),
      bestLapMs: 50_633 + (n % 11) * 37,
    };
  });
  return { items, total: kTotal };
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[values.length >> 1] ?? Number.NaN;

// Runs in the page, once: `__rowsDrawn(id, start)` resolves with the ms from `start` until the
// first task after the frame in which a row of `id` is in the table.
function installRowsDrawn(): void {
  (window as unknown as { __rowsDrawn: (id: string, start: number) => Promise<number> }).__rowsDrawn = (id, start) =>
    new Promise((done) => {
      const painted = () =>
        requestAnimationFrame(() => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => done(performance.now() - start);
          channel.port2.postMessage(0);
        });
      const there = () => document.querySelector(`tr[data-session="${id}"]`) !== null;
      if (there()) return painted();
      const observer = new MutationObserver(() => {
        if (!there()) return;
        observer.disconnect();
        painted();
      });
      observer.observe(document.body, { subtree: true, childList: true });
    });
}

type Drawn = { __rowsDrawn: (id: string, start: number) => Promise<number> };

async function firstRows(page: Page): Promise<number> {
  await page.bringToFront();
  await page.evaluate(() => (document.querySelector('[data-tour="nav-dashboard"]') as HTMLElement).click());
  await sleep(150);
  const last = (pageAnswer(0).items.at(-1) as { id: string }).id;
  return page.evaluate((id) => {
    const result = (window as unknown as Drawn).__rowsDrawn(id, performance.now());
    (document.querySelector('[data-tour="nav-sessions"]') as HTMLElement).click();
    return result;
  }, last);
}

async function nextRows(page: Page, index: number): Promise<number> {
  await page.bringToFront();
  const answer = pageAnswer(index);
  await page.evaluate((value) => window.__fakeBridge.answer("query_sessions", value), answer as unknown as Record<string, unknown>);
  const last = (answer.items.at(-1) as { id: string }).id;
  return page.evaluate((id) => {
    const wait = (window as unknown as Drawn).__rowsDrawn;
    const calls = window.__fakeBridge.calls;
    const before = calls.length;
    // The fake bridge answers at once: the answer is there when the request is recorded.
    const started = new Promise<number>((ready) => {
      const look = () => {
        const call = calls.slice(before).find((entry) => entry.method === "query_sessions");
        if (call) ready(call.at);
        else setTimeout(look, 0);
      };
      look();
    });
    const result = started.then((at) => wait(id, at));
    (document.querySelector('[data-action="next"]') as HTMLElement).click();
    return result;
  }, last);
}

async function main() {
  const before = loadavg()[0] ?? Number.NaN;
  const chromium = await launchChromium();
  const site = await startStaticServer(distDir(), cspHeader("release"));
  const anchorSite = await startStaticServer(await rowsAnchorSite(), cspHeader("release"));
  try {
    const page = await chromium.browser.newPage();
    await page.setViewport({ width: 1600, height: 1000 });
    await page.evaluateOnNewDocument(installFakeBridge, { ...sessionAnswers(), query_sessions: pageAnswer(0) });
    await page.goto(`${site.origin}/`);
    await page.waitForSelector('[data-tour="nav-sessions"]', { timeout: 15_000 });
    // The page modules are fetched 4 s after start; the navigation measured is the user's, not
    // the first download of the module.
    await sleep(5000);
    await page.evaluate(installRowsDrawn);
    const anchorPage = await chromium.browser.newPage();
    await anchorPage.setViewport({ width: 1600, height: 1000 });
    await anchorPage.goto(`${anchorSite.origin}/`);

    const own = { first: [] as number[], next: [] as number[] };
    const bare = { first: [] as number[], next: [] as number[] };
    // A page in the background gets no animation frames: each measurement brings its page to
    // the front first.
    const draw = async (text: string) => {
      await anchorPage.bringToFront();
      return anchorPage.evaluate((answer) => (window as unknown as { __drawRows: (text: string) => Promise<number> }).__drawRows(answer), text);
    };
    const clear = () => anchorPage.evaluate(() => document.getElementById("rows")?.replaceChildren());
    // One warm-up each, then the runs alternate between the page and its anchor.
    await firstRows(page);
    await draw(JSON.stringify(pageAnswer(0)));
    for (let run = 0; run < kRuns; ++run) {
      await page.evaluate((value) => window.__fakeBridge.answer("query_sessions", value), pageAnswer(0) as unknown as Record<string, unknown>);
      own.first.push(await firstRows(page));
      await clear();
      bare.first.push(await draw(JSON.stringify(pageAnswer(0))));
      for (let step = 1; step <= 3; ++step) {
        await sleep(50);
        own.next.push(await nextRows(page, step));
        bare.next.push(await draw(JSON.stringify(pageAnswer(step))));
      }
    }
    const after = loadavg()[0] ?? Number.NaN;
    const figures = {
      first: { own: median(own.first), bare: median(bare.first) },
      next: { own: median(own.next), bare: median(bare.next) },
    };
    console.log(`sessions page in Chromium, ${kTotal} sessions in pages of ${kPage} (load average ${before.toFixed(2)} → ${after.toFixed(2)} on ${cpus().length} cores)`);
    console.table([
      {
        measure: "navigation → first 50 rows",
        runs: own.first.length,
        pageMedianMs: figures.first.own.toFixed(2),
        anchorMedianMs: figures.first.bare.toFixed(2),
        ratio: (figures.first.own / figures.first.bare).toFixed(2),
      },
      {
        measure: "Next's answer → next 50 rows",
        runs: own.next.length,
        pageMedianMs: figures.next.own.toFixed(2),
        anchorMedianMs: figures.next.bare.toFixed(2),
        ratio: (figures.next.own / figures.next.bare).toFixed(2),
      },
    ]);
    const nextMet = figures.next.own <= kFactor * figures.next.bare;
    const firstMet = figures.first.own <= kFactor * figures.first.bare;
    console.log(`next rows ${figures.next.own.toFixed(2)} ms against ${kFactor} × the anchor's ${figures.next.bare.toFixed(2)} ms: ${nextMet ? "met" : "missed"}`);
    console.log(
      `first rows ${figures.first.own.toFixed(2)} ms against ${kFactor} × the anchor's ${figures.first.bare.toFixed(2)} ms (ratio ${(figures.first.own / figures.first.bare).toFixed(2)}, load average ${after.toFixed(2)}): ${firstMet ? "met" : "missed"}`,
    );
    if (!nextMet || !firstMet) process.exitCode = 1;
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
