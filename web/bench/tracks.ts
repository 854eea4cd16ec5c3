// The tracks page in Chromium: a keystroke in the search of a 500-layout catalogue to the end
// of the next frame (p95), and an update of 25 CSV files of 100 KB and 100 track files of
// 300 KB from the loopback server with the back end's answers faked, each against an anchor
// page of bench/anchor.ts (the same names filtered with `includes` and the same chips
// replaced; the same files fetched) in the same run. Goal: each within 2 × the anchor's.
// Load average printed beside; the keystroke ratio comes last.
import { cpus, loadavg } from "node:os";

import type { Page } from "puppeteer-core";

import { kWorldCircuits } from "../src/pages/tracks/datasets";
import { launchChromium } from "../tests/support/chromium";
import { installFakeBridge } from "../tests/support/fake_bridge";
import { cspHeader } from "../tests/support/policy";
import { distDir } from "../tests/support/policy_probe";
import { type RecordingRoute, startStaticServer } from "../tests/support/static_server";
import { tracksAnswers } from "../tests/support/tracks_probe";
import { sleep } from "../tests/support/waiting";
import { tracksAnchorSite } from "./anchor";

const kLayouts = 500;
const kKeys = 80;
const kUpdates = 5;
const kFactor = 2;
const kWords = ["Autodromo", "Circuit", "Nürburgring", "Spa", "Suzuka", "Monza", "Tokyo", "Laguna", "Interlagos", "Brands"];

function catalogue() {
  return Array.from({ length: kLayouts }, (_, at) => {
    const place = `${kWords[at % kWords.length]} ${Math.floor(at / 10)}`;
    return {
      id: `l${at}`,
      name: `${place} - Layout ${at % 5}${at % 2 ? " (Reverse)" : ""}`,
      layout: `Layout ${at % 5}`,
      reverse: at % 2 === 1,
      surveyed: at % 3 === 0,
      lengthM: 3000 + at * 7,
    };
  });
}

function datasetFiles(): { files: Map<string, string>; paths: string[] } {
  const files = new Map<string, string>();
  const row = "1234.567,-987.654,12.5\n";
  for (const name of kWorldCircuits) files.set(`world/${name}.csv`, `x,z,w\n${row.repeat(Math.ceil(100_000 / row.length))}`);
  const paths = Array.from({ length: 100 }, (_, at) => `tracks/t${at}.json`);
  const edge = { x: 1234.5678, z: -987.6543, hx: 0.6, hz: 0.8, side: "left", kind: "kerb", extra: "dropped" };
  const edges = Array.from({ length: Math.ceil(300_000 / JSON.stringify(edge).length) }, () => edge);
  const file = JSON.stringify({ meta: { updated_at: "2026-12-01" }, edges, corners: [], sections: [] });
  for (const path of paths) files.set(`gt7/${path}`, file);
  files.set("gt7/index.json", JSON.stringify({ tracks: paths }));
  files.set("gt7/signatures.json", "{}");
  return { files, paths };
}

const percentile = (values: number[], share: number) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * share))] ?? Number.NaN;
const median = (values: number[]) => percentile(values, 0.5);

// Sets the search field's text as a keystroke does and answers the ms to the first task after
// the next frame.
function keystroke(page: Page, selector: string, text: string): Promise<number> {
  return page.evaluate(
    (where, value) =>
      new Promise<number>((done) => {
        const input = document.querySelector(where) as HTMLInputElement;
        const start = performance.now();
        input.value = value;
        input.dispatchEvent(new Event("input", { bubbles: true }));
        requestAnimationFrame(() => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => done(performance.now() - start);
          channel.port2.postMessage(0);
        });
      }),
    selector,
    text,
  );
}

function searchText(at: number): string {
  const word = (kWords[at % kWords.length] as string).toLowerCase();
  return word.slice(0, 1 + (at % word.length));
}

// One update from the click to the success toast.
function update(page: Page): Promise<number> {
  return page.evaluate(
    () =>
      new Promise<number>((done) => {
        document.querySelectorAll(".toast").forEach((node) => (node as HTMLElement).click());
        const start = performance.now();
        const look = () => {
          if (document.querySelector('.toast[data-tone="success"]')) done(performance.now() - start);
          else requestAnimationFrame(look);
        };
        (document.querySelector('[data-action="update"]') as HTMLElement).click();
        requestAnimationFrame(look);
      }),
  );
}

async function main() {
  const before = loadavg()[0] ?? Number.NaN;
  const { files, paths } = datasetFiles();
  const route: RecordingRoute = { prefix: "/ds/", files, seen: [] };
  const site = await startStaticServer(distDir(), cspHeader("release"), {}, route);
  const anchorRoute: RecordingRoute = { prefix: "/ds/", files, seen: [] };
  const anchorSite = await startStaticServer(await tracksAnchorSite(), cspHeader("release"), {}, anchorRoute);
  const chromium = await launchChromium();
  try {
    const page = await chromium.browser.newPage();
    await page.setViewport({ width: 1400, height: 1000 });
    const layouts = catalogue();
    await page.evaluateOnNewDocument(installFakeBridge, {
      ...tracksAnswers(),
      track_catalog: { layouts, circuits: [] },
      track_pack_needs: paths,
      track_pack_refresh: { info: { layouts: 500, surveyed: 167, built: "2026-12-28" }, improved: 100 },
    });
    await page.goto(`${site.origin}/`);
    await page.waitForSelector('[data-tour="nav-tracks"]', { timeout: 15_000 });
    // The page modules are fetched 4 s after start; what is measured is the page, not its download.
    await sleep(5000);
    await page.evaluate(() => (document.querySelector('[data-tour="nav-tracks"]') as HTMLElement).click());
    await page.waitForSelector('[data-field="search"]', { timeout: 15_000 });
    await page.waitForFunction(() => document.querySelector(".splash") === null, { timeout: 15_000 });
    const anchor = await chromium.browser.newPage();
    await anchor.setViewport({ width: 1400, height: 1000 });
    await anchor.goto(`${anchorSite.origin}/`);
    await anchor.evaluate(
      (names) => (window as unknown as { __setNames: (list: string[]) => void }).__setNames(names),
      layouts.map((entry) => `${entry.name} ${entry.layout}`),
    );

    const own = { keys: [] as number[], update: [] as number[] };
    const bare = { keys: [] as number[], update: [] as number[] };
    // A page in the background gets no animation frames: each measurement brings its page to
    // the front first; the runs alternate between the page and its anchor.
    for (let at = 0; at < kKeys; ++at) {
      const text = searchText(at);
      await page.bringToFront();
      own.keys.push(await keystroke(page, '[data-field="search"]', text));
      await anchor.bringToFront();
      bare.keys.push(await keystroke(anchor, "#search", text));
    }
    const urls = [...kWorldCircuits.map((name) => `/ds/world/${name}.csv`), "/ds/gt7/index.json", "/ds/gt7/signatures.json", ...paths.map((path) => `/ds/gt7/${path}`)];
    for (let run = 0; run <= kUpdates; ++run) {
      await page.bringToFront();
      const mine = await update(page);
      await anchor.bringToFront();
      const theirs = await anchor.evaluate((list) => (window as unknown as { __fetchAll: (urls: string[]) => Promise<number> }).__fetchAll(list), urls);
      // The first of each is a warm-up.
      if (run === 0) continue;
      own.update.push(mine);
      bare.update.push(theirs);
    }
    const after = loadavg()[0] ?? Number.NaN;
    const keys = { own: percentile(own.keys, 0.95), bare: percentile(bare.keys, 0.95) };
    const updates = { own: median(own.update), bare: median(bare.update) };
    console.log(`tracks page in Chromium, ${kLayouts} layouts, ${urls.length} dataset files (load average ${before.toFixed(2)} → ${after.toFixed(2)} on ${cpus().length} cores)`);
    console.table([
      {
        measure: "search keystroke → next frame (p95)",
        runs: own.keys.length,
        pageMs: keys.own.toFixed(2),
        anchorMs: keys.bare.toFixed(2),
        ratio: (keys.own / keys.bare).toFixed(2),
      },
      {
        measure: "update of 25 CSV + 100 track files (median)",
        runs: own.update.length,
        pageMs: updates.own.toFixed(1),
        anchorMs: updates.bare.toFixed(1),
        ratio: (updates.own / updates.bare).toFixed(2),
      },
    ]);
    const updateMet = updates.own <= kFactor * updates.bare;
    const keysMet = keys.own <= kFactor * keys.bare;
    console.log(
      `update ${updates.own.toFixed(1)} ms against ${kFactor} × the anchor's ${updates.bare.toFixed(1)} ms (ratio ${(updates.own / updates.bare).toFixed(2)}): ${updateMet ? "met" : "missed"}`,
    );
    console.log(
      `search keystroke p95 ${keys.own.toFixed(2)} ms against ${kFactor} × the anchor's ${keys.bare.toFixed(2)} ms (ratio ${(keys.own / keys.bare).toFixed(2)}, load average ${after.toFixed(2)}): ${keysMet ? "met" : "missed"}`,
    );
    if (!updateMet || !keysMet) process.exitCode = 1;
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
