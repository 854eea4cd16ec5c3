// The inspector on the release page in a pane window inside the fake desktop shell: its rows,
// live values from frames, the crossed cells at packet level A and how many cell texts its
// 10 Hz refresh writes.
import { mkdir } from "node:fs/promises";
import { dirname } from "node:path";

import type { Page } from "puppeteer-core";

import { launchChromium } from "./chromium";
import { installFakeBridge } from "./fake_bridge";
import { cspHeader } from "./policy";
import { screenshotPath } from "./policy_probe";
import { startStaticServer } from "./static_server";
import { feedFrames, frameValues } from "./viewer_feed";
import { sleep, until } from "./waiting";

export interface InspectorReport {
  rows: number;
  unavailableRows: number;
  rpm: string;
  rpmAvailable: string;
  levelA: { packetB: string; system: string };
  // Cell texts written during one second of identical frames, by column.
  steadyWrites: { value: number; available: number; updated: number };
  // Value cells written after only engine.rpm changed.
  rpmOnlyValueWrites: number;
  filtered: number;
  screenshot: string;
  consoleErrors: string[];
}

const cell = (page: Page, id: string, name: string) =>
  page.evaluate((channel, column) => document.querySelector(`tr[data-channel="${channel}"] [data-cell="${column}"]`)?.textContent ?? "", id, name);

// Counts text writes into the live cells from now on, by column.
function watchWrites(): void {
  const counts = { value: 0, available: 0, updated: 0 };
  const observer = new MutationObserver((records) => {
    for (const record of records) {
      const target = record.target instanceof HTMLElement ? record.target : record.target.parentElement;
      const column = target?.dataset.cell as keyof typeof counts | undefined;
      if (column && column in counts) counts[column] += 1;
    }
  });
  const body = document.querySelector(".inspector-table tbody");
  if (body) observer.observe(body, { subtree: true, childList: true, characterData: true });
  (window as unknown as { __writes: typeof counts }).__writes = counts;
}

const writes = (page: Page) => page.evaluate(() => ({ ...(window as unknown as { __writes: { value: number; available: number; updated: number } }).__writes }));

export async function probeInspector(dist: string): Promise<InspectorReport> {
  const site = await startStaticServer(dist, cspHeader("release"));
  const chromium = await launchChromium();
  const consoleErrors: string[] = [];
  try {
    const page = await chromium.browser.newPage();
    await page.setViewport({ width: 1400, height: 900 });
    page.on("console", (message) => {
      if (message.type() === "error") consoleErrors.push(message.text());
    });
    page.on("pageerror", (error) => consoleErrors.push(String(error)));
    await page.evaluateOnNewDocument(installFakeBridge, { load_app_settings: JSON.stringify({ technical: true, game: "gt7", gameAuto: false }) });
    await page.goto(`${site.origin}/?window=inspector`);
    await page.waitForSelector('tr[data-channel="engine.rpm"]', { timeout: 15_000 });
    const rows = await page.$$eval(".inspector-page [data-card=channels] tbody tr", (list) => list.length);
    const unavailableRows = await page.$$eval("[data-unavailable]", (list) => list.length);

    const race = { "engine.rpm": 6400, "vehicle.speed": 50, "connection.packetRate": 60, "steering.wheelRotation": 2 };
    await page.evaluate(feedFrames, frameValues(race), 60);
    const rpm = await until("the rpm value", async () => {
      const shown = await cell(page, "engine.rpm", "value");
      return shown !== "" && shown !== "—" ? shown : undefined;
    });
    const rpmAvailable = await cell(page, "engine.rpm", "available");
    await sleep(300);
    await page.evaluate(watchWrites);
    await sleep(1000);
    const steadyWrites = await writes(page);

    await page.evaluate(watchWrites);
    await page.evaluate(feedFrames, frameValues({ ...race, "engine.rpm": 6500 }), 60);
    await sleep(400);
    const rpmOnlyValueWrites = (await writes(page)).value;
    await page.evaluate(feedFrames, frameValues({ ...race, "engine.rpm": 6500 + 10 }), 60);
    await sleep(2600);
    const path = screenshotPath("inspector");
    await mkdir(dirname(path), { recursive: true });
    await page.screenshot({ path: path as `${string}.png` });

    // Packet level A: the feeder stops and one frame of capability 1 arrives.
    await page.evaluate(feedFrames, null, 0);
    await page.evaluate((v) => window.__fakeBridge.push(JSON.stringify({ t: "frame", d: { seq: 100000, t: 100000, cap: 1, source: 1, v } })), frameValues(race));
    const packetB = await until("the crossed packet B cell", async () => ((await cell(page, "steering.wheelRotation", "available")) === "✕" ? "✕" : undefined));
    const system = await cell(page, "connection.packetRate", "available");

    await page.type(".inspector-search", "rpm");
    await sleep(200);
    const filtered = await page.$$eval(".inspector-page [data-card=channels] tbody tr", (list) => list.length);
    return { rows, unavailableRows, rpm, rpmAvailable, levelA: { packetB, system }, steadyWrites, rpmOnlyValueWrites, filtered, screenshot: path, consoleErrors };
  } finally {
    await chromium.close();
    await site.close();
  }
}
