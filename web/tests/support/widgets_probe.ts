// The chart, race and track map renderers on the release page inside the fake desktop shell:
// a session with a learned oval, 30 cars in the standings and the oval's `track_map` answer.
// Reports the track map requests, the tower's positions, the ACC note, how many canvases hold
// pixels, and screenshots of the field screen, the real map at two zooms, the tower, the radar
// and the engineering and strategy screens.
import { mkdir } from "node:fs/promises";
import { dirname } from "node:path";

import type { ElementHandle, Page } from "puppeteer-core";

import { launchChromium } from "./chromium";
import { installFakeBridge, type FakeBridgeRecord } from "./fake_bridge";
import { cspHeader } from "./policy";
import { screenshotPath } from "./policy_probe";
import { startStaticServer } from "./static_server";
import { feedFrames, frameValues } from "./viewer_feed";
import { sleep, until } from "./waiting";
import { statusPayload } from "./event_payloads";

export interface WidgetsReport {
  trackMapRequests: number;
  towerPositions: number[];
  towerWaiting: string;
  accNote: boolean;
  accNoteGone: boolean;
  accSteps: number;
  canvases: number;
  canvasesDrawn: number;
  blankCanvases: string[];
  screenshots: string[];
  consoleErrors: string[];
}

export interface WidgetsWorld {
  document: string; // the field screen first, then the default screens
  session: unknown;
  standings: unknown[];
  trackMap: unknown;
  values: Record<string, number>;
  // Values of one frame before the others, so the radar learns the car's heading.
  start: Record<string, number>;
}

const calls = (page: Page) => page.evaluate(() => window.__fakeBridge.calls) as Promise<FakeBridgeRecord[]>;
const push = (page: Page, message: unknown) => page.evaluate((m) => window.__fakeBridge.push(m), message);

async function shoot(target: Page | ElementHandle, name: string, into: string[]): Promise<void> {
  const path = screenshotPath(name);
  await mkdir(dirname(path), { recursive: true });
  await target.screenshot({ path: path as `${string}.png` });
  into.push(path);
}

// Runs in the page: the data-type of every widget canvas that has no pixel set.
function blankCanvases(): { total: number; blank: string[] } {
  const blank: string[] = [];
  const canvases = Array.from(document.querySelectorAll(".w-frame canvas")) as HTMLCanvasElement[];
  for (const canvas of canvases) {
    const context = canvas.getContext("2d");
    const data = context?.getImageData(0, 0, canvas.width, canvas.height).data;
    let set = false;
    if (data) for (let at = 3; at < data.length && !set; at += 4) set = (data[at] as number) > 0;
    if (!set) blank.push((canvas.closest(".w-frame") as HTMLElement | null)?.dataset.type ?? "?");
  }
  return { total: canvases.length, blank };
}

export async function probeWidgets(dist: string, world: WidgetsWorld): Promise<WidgetsReport> {
  const site = await startStaticServer(dist, cspHeader("release"));
  const chromium = await launchChromium();
  const consoleErrors: string[] = [];
  const screenshots: string[] = [];
  try {
    const page = await chromium.browser.newPage();
    await page.setViewport({ width: 1600, height: 900 });
    page.on("console", (message) => {
      if (message.type() === "error") consoleErrors.push(message.text());
    });
    page.on("pageerror", (error) => consoleErrors.push(String(error)));
    await page.evaluateOnNewDocument(installFakeBridge, { load_document: world.document, track_map: world.trackMap });
    await page.goto(`${site.origin}/`);
    await page.waitForSelector('.w-frame[data-type="race.tower"]', { timeout: 15_000 });
    const towerWaiting = await until("the waiting tower", () => page.evaluate(() => document.querySelector<HTMLElement>(".r-tower-waiting")?.innerText.trim() || undefined));

    await push(page, { t: "status", d: statusPayload({ state: "CONNECTED", source: "live", game: "gt7" }) });
    await push(page, { t: "meta", d: { "vehicle.carName": "2019 Porsche 911 GT3 R", "vehicle.manufacturer": "Porsche", "vehicle.class": "GT3" } });
    await push(page, { t: "session", d: world.session });
    await push(page, { t: "standings", d: world.standings });
    await push(page, JSON.stringify({ t: "frame", d: { seq: 1, t: 1, cap: 4, source: 1, v: frameValues({ ...world.values, ...world.start }) } }));
    await sleep(150);
    await page.evaluate(feedFrames, frameValues(world.values), 60);
    const towerPositions = await until("the tower rows", async () => {
      const shown = await page.$$eval(".r-tower-row[data-position]", (rows) => rows.map((row) => Number((row as HTMLElement).dataset.position)));
      return shown.length > 0 ? shown : undefined;
    });
    await until("the real track outline", async () => ((await calls(page)).some((c) => c.method === "track_map") ? true : undefined));
    // A new session snapshot of the same track asks nothing again.
    await push(page, { t: "session", d: { ...(world.session as object) } });
    await sleep(1_500);
    const trackMapRequests = (await calls(page)).filter((c) => c.method === "track_map").length;
    const drawn = (await page.evaluate(blankCanvases)) as { total: number; blank: string[] };
    await shoot(page, "widgets-field", screenshots);
    for (const [type, name] of [
      ["race.tower", "widgets-tower"],
      ["race.radar", "widgets-radar"],
    ] as const) {
      const element = await page.$(`.w-frame[data-type="${type}"]`);
      if (element) await shoot(element, name, screenshots);
    }
    const maps = await page.$$('.w-frame[data-type="map.simple"]');
    for (const [at, element] of maps.entries()) await shoot(element, `widgets-real-track-${at === 0 ? "whole" : "zoomed"}`, screenshots);

    await push(page, { t: "status", d: statusPayload({ state: "CONNECTED", source: "live", game: "acc" }) });
    await push(page, { t: "meta", d: { "acc.broadcasting": "off" } });
    const noteShown = () => page.evaluate(() => getComputedStyle(document.querySelector(".r-tower .acc-note") as Element).display !== "none");
    const accNote = await until("the ACC note", async () => ((await noteShown()) ? true : undefined));
    await page.click(".r-tower .acc-note-button");
    const accSteps = await page.$$eval(".acc-dialog-steps li", (items) => items.length);
    await shoot(page, "widgets-acc-dialog", screenshots);
    await page.click(".acc-dialog-close");
    await push(page, { t: "meta", d: { "acc.broadcasting": "on" } });
    const accNoteGone = await until("the ACC note gone", async () => ((await noteShown()) ? undefined : true));

    await push(page, { t: "status", d: statusPayload({ state: "CONNECTED", source: "live", game: "gt7" }) });
    for (const [key, name] of [
      ["4", "widgets-engineering"],
      ["5", "widgets-strategy"],
    ] as const) {
      await page.keyboard.press(key);
      await sleep(1_300);
      await shoot(page, name, screenshots);
    }
    await page.evaluate(feedFrames, null, 0);
    return {
      trackMapRequests,
      towerPositions,
      towerWaiting,
      accNote,
      accNoteGone,
      accSteps,
      canvases: drawn.total,
      canvasesDrawn: drawn.total - drawn.blank.length,
      blankCanvases: drawn.blank,
      screenshots,
      consoleErrors,
    };
  } finally {
    await chromium.close();
    await site.close();
  }
}
