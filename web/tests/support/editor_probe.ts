// The dashboard editor on the release page inside the fake desktop shell: gestures by
// Chromium's own mouse, keyboard and touch input on a screen of the probe's own widgets, the
// commands, the library search, the orientation and the two overlay bars, with screenshots.
import { mkdir } from "node:fs/promises";
import { dirname } from "node:path";

import type { Browser, Page } from "puppeteer-core";

import type { DashboardDocument } from "../../src/dashboard/document/types";
import { launchChromium } from "./chromium";
import { type FakeBridgeRecord, installFakeBridge } from "./fake_bridge";
import { editorDocument } from "./editor_documents";
import { cspHeader } from "./policy";
import { screenshotPath } from "./policy_probe";
import { startStaticServer } from "./static_server";
import { sleep, until } from "./waiting";

export interface EditorReport {
  pressMoved: boolean;
  pressSelected: boolean;
  pressSaves: number;
  snapped: number;
  guideShown: boolean;
  altGuide: boolean;
  shiftAxis: [number, number];
  multiDrag: number;
  groupClick: string;
  doubleClick: string;
  marquee: string[];
  // R's right edge after its west handle went past the minimum width, and its size after a
  // Shift drag of its south-east corner with snapping off.
  westRight: number;
  westWidth: number;
  shiftCorner: [number, number];
  shiftArrow: number;
  mod4Screen: number;
  dropAt: [number, number];
  pinch: string;
  pinchListed: boolean;
  notSent: string[];
  noneForAb: number;
  savesPerGesture: number;
  portraitAlt: boolean;
  resetAlt: boolean;
  saveBeforeEdit: boolean;
  gameBar: string;
  obsAddress: string;
  streamWithoutPort: string;
  menuItems: number;
  emptyTitle: string;
  screenshots: string[];
  consoleErrors: string[];
}

const kSettings = JSON.stringify({ retentionDays: 30, wizardDone: true, termsAccepted: 2, tourDone: 1, game: "gt7", gameAuto: false, overlay: { enabled: true } });

async function shoot(page: Page, name: string, into: string[]): Promise<void> {
  const path = screenshotPath(name);
  await mkdir(dirname(path), { recursive: true });
  await page.screenshot({ path: path as `${string}.png` });
  into.push(path);
}

const calls = (page: Page) => page.evaluate(() => window.__fakeBridge.calls) as Promise<FakeBridgeRecord[]>;
const saves = async (page: Page) => (await calls(page)).filter((call) => call.method === "save_document");

// A frame's rectangle in canvas units, from its own style.
const frameRect = (page: Page, id: string) =>
  page.evaluate((node) => {
    const frame = document.querySelector<HTMLElement>(`.ed-stage .w-frame[data-node="${node}"]`);
    if (!frame) return null;
    return { x: Number.parseFloat(frame.style.left), y: Number.parseFloat(frame.style.top) };
  }, id);

const frameSize = (page: Page, id: string) =>
  page.evaluate((node) => {
    const frame = document.querySelector<HTMLElement>(`.ed-stage .w-frame[data-node="${node}"]`);
    const read = (value: string | undefined) => Number.parseFloat(value ?? "");
    return { x: read(frame?.style.left), width: read(frame?.style.width), height: read(frame?.style.height) };
  }, id);

const outlines = (page: Page) => page.$$eval("[data-outline]", (marks) => marks.map((mark) => (mark as HTMLElement).dataset.outline ?? "").sort());

// The screen point of a canvas point.
async function screenPoint(page: Page, x: number, y: number): Promise<{ x: number; y: number }> {
  return page.evaluate(
    (cx, cy) => {
      const stage = document.querySelector<HTMLElement>(".ed-stage");
      const box = stage?.getBoundingClientRect();
      const zoom = Number(document.querySelector<HTMLElement>(".ed-area")?.dataset.zoom ?? "1");
      return { x: (box?.left ?? 0) + cx * zoom, y: (box?.top ?? 0) + cy * zoom };
    },
    x,
    y,
  );
}

async function drag(page: Page, from: { x: number; y: number }, by: { x: number; y: number }, steps = 6): Promise<void> {
  const start = await screenPoint(page, from.x, from.y);
  const zoom = await page.evaluate(() => Number(document.querySelector<HTMLElement>(".ed-area")?.dataset.zoom ?? "1"));
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  for (let step = 1; step <= steps; ++step) await page.mouse.move(start.x + (by.x * zoom * step) / steps, start.y + (by.y * zoom * step) / steps);
  await page.mouse.up();
}

async function click(page: Page, at: { x: number; y: number }, modifier?: "Shift"): Promise<void> {
  const point = await screenPoint(page, at.x, at.y);
  if (modifier) await page.keyboard.down(modifier);
  await page.mouse.click(point.x, point.y);
  if (modifier) await page.keyboard.up(modifier);
}

async function withKey(page: Page, modifier: "Control" | "Shift", key: "KeyZ" | "Digit4" | "ArrowRight"): Promise<void> {
  await page.keyboard.down(modifier);
  await page.keyboard.press(key);
  await page.keyboard.up(modifier);
}

async function waitSaves(page: Page, count: number): Promise<void> {
  await until(`${count} saves`, async () => ((await saves(page)).length >= count ? true : undefined));
}

export async function openEditor(browser: Browser, origin: string, answers: Record<string, unknown>, errors: string[], width = 1600): Promise<Page> {
  const page = await browser.newPage();
  await page.setViewport({ width, height: 1240 });
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  page.on("pageerror", (error) => errors.push(String(error)));
  await page.evaluateOnNewDocument(installFakeBridge, answers as never);
  await page.goto(`${origin}/`);
  await page.waitForFunction(() => document.documentElement.dataset.ready === "1", { timeout: 20_000 });
  await page.click('[data-tour="nav-editor"]');
  await page.waitForSelector(".ed-stage .w-frame", { timeout: 15_000 });
  return page;
}

async function setZoom(page: Page, value: string): Promise<void> {
  await page.select('select[data-control="zoom"]', value);
  await sleep(100);
}

async function pinch(page: Page): Promise<void> {
  const session = await page.createCDPSession();
  const mid = await screenPoint(page, 300, 1000);
  const touch = (points: { x: number; y: number }[], type: string) =>
    session.send("Input.dispatchTouchEvent", { type: type as "touchStart", touchPoints: points.map((point, id) => ({ x: point.x, y: point.y, id })) });
  await touch([{ x: mid.x - 150, y: mid.y }], "touchStart");
  await touch(
    [
      { x: mid.x - 150, y: mid.y },
      { x: mid.x + 150, y: mid.y },
    ],
    "touchStart",
  );
  for (let step = 1; step <= 5; ++step)
    await touch(
      [
        { x: mid.x - 150 + step * 5, y: mid.y },
        { x: mid.x + 150 - step * 5, y: mid.y },
      ],
      "touchMove",
    );
  await session.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await session.detach();
}

export interface EditorProbeOptions {
  // The stored document the fake bridge's `load_document` answers.
  document?: DashboardDocument;
  // `overlay_status`'s answer on the second page, which must offer the settings.
  portlessStatus?: unknown;
}

export async function probeEditor(dist: string, options: EditorProbeOptions = {}): Promise<EditorReport> {
  const site = await startStaticServer(dist, cspHeader("release"));
  const chromium = await launchChromium();
  const consoleErrors: string[] = [];
  const screenshots: string[] = [];
  try {
    const answers = {
      load_app_settings: kSettings,
      load_document: JSON.stringify(options.document ?? editorDocument()),
      overlay_status: { port: 37850, lanIp: null },
      overlay_state: { shown: false, editing: false },
    };
    const page = await openEditor(chromium.browser, site.origin, answers, consoleErrors);
    await setZoom(page, "1");

    // A 2-pixel press selects without moving or saving.
    const before = (await saves(page)).length;
    const a = await screenPoint(page, 100, 450);
    await page.mouse.move(a.x, a.y);
    await page.mouse.down();
    await page.mouse.move(a.x + 2, a.y);
    await page.mouse.up();
    await sleep(1_200);
    const pressRect = await frameRect(page, "A");
    const pressMoved = pressRect?.x !== 0;
    const pressSelected = (await outlines(page)).join() === "A";
    const pressSaves = (await saves(page)).length - before;

    // Grid 8: 13 units right lands on 16; one save for the gesture.
    await drag(page, { x: 100, y: 450 }, { x: 13, y: 0 });
    await waitSaves(page, before + 1);
    await sleep(1_000);
    const snapped = (await frameRect(page, "A"))?.x ?? -1;
    const savesPerGesture = (await saves(page)).length - before;

    // A guide at the canvas centre (A's centre on 960), gone with Alt.
    const start = await screenPoint(page, 116, 450);
    await page.mouse.move(start.x, start.y);
    await page.mouse.down();
    for (let step = 1; step <= 8; ++step) await page.mouse.move(start.x + (843 * step) / 8, start.y + 1);
    await sleep(100);
    const guideShown = (await page.$$(".ed-guide")).length > 0;
    await page.keyboard.down("Alt");
    await page.mouse.move(start.x + 845, start.y + 1);
    await sleep(50);
    const altGuide = (await page.$$(".ed-guide")).length > 0;
    await page.keyboard.up("Alt");
    await page.keyboard.press("Escape");
    await page.mouse.up();
    await withKey(page, "Control", "KeyZ");
    await sleep(100);

    // Shift keeps the larger axis only.
    const axisFrom = (await frameRect(page, "A")) ?? { x: 0, y: 0 };
    await page.keyboard.down("Shift");
    await drag(page, { x: axisFrom.x + 100, y: 450 }, { x: 80, y: 30 });
    await page.keyboard.up("Shift");
    await sleep(100);
    const axisTo = (await frameRect(page, "A")) ?? { x: 0, y: 0 };
    const shiftAxis: [number, number] = [axisTo.x - axisFrom.x, axisTo.y - axisFrom.y];

    // Three selected widgets drag together (the whole canvas in view from here).
    await setZoom(page, "0.5");
    await click(page, { x: 520, y: 180 });
    await click(page, { x: 800, y: 180 }, "Shift");
    await click(page, { x: 1080, y: 180 }, "Shift");
    const rowBefore = await Promise.all(["B", "C", "D"].map((id) => frameRect(page, id)));
    await drag(page, { x: 520, y: 180 }, { x: 0, y: 70 });
    await sleep(150);
    const rowAfter = await Promise.all(["B", "C", "D"].map((id) => frameRect(page, id)));
    const multiDrag = rowAfter.filter((rect, at) => rect && rowBefore[at] && rect.y === (rowBefore[at]?.y ?? 0) + 70).length;

    // The guides in view: the row's middle on A's middle.
    const row = await screenPoint(page, 520, 250);
    await page.mouse.move(row.x, row.y);
    await page.mouse.down();
    for (let step = 1; step <= 6; ++step) await page.mouse.move(row.x - step * 10, row.y + step * 16.6);
    await sleep(100);
    await shoot(page, "editor-guides", screenshots);
    await page.keyboard.down("Alt");
    await page.mouse.move(row.x + 400, row.y + 400);
    await page.mouse.move(row.x, row.y);
    await page.keyboard.up("Alt");
    await page.mouse.up();
    await sleep(50);

    // Resizing: the west handle past the minimum width keeps the right edge; Shift keeps the
    // ratio on a corner.
    await click(page, { x: 1400, y: 450 });
    await page.click("label.ed-check:nth-of-type(2) input");
    await page.keyboard.down("Shift");
    await drag(page, { x: 1504, y: 500 }, { x: 100, y: 3 });
    await page.keyboard.up("Shift");
    await sleep(50);
    const cornered = await frameSize(page, "R");
    const shiftCorner: [number, number] = [cornered.width, cornered.height];
    await withKey(page, "Control", "KeyZ");
    await page.click("label.ed-check:nth-of-type(2) input");
    await sleep(50);
    await drag(page, { x: 1304, y: 450 }, { x: 300, y: 0 });
    await sleep(50);
    const west = await frameSize(page, "R");
    const westRight = west.x + west.width;
    const westWidth = west.width;

    // A click in a group selects the group, a double click the child.
    await click(page, { x: 1400, y: 750 });
    const groupClick = (await outlines(page)).join() === "G" ? "group" : (await outlines(page)).join();
    const child = await screenPoint(page, 1400, 750);
    await page.mouse.click(child.x, child.y, { count: 2 });
    await sleep(50);
    const doubleClick = (await outlines(page)).join();

    // A Shift marquee adds E and never the hidden H.
    await click(page, { x: 100 + shiftAxis[0] + 16, y: 450 });
    await page.keyboard.down("Shift");
    await drag(page, { x: 460, y: 760 }, { x: 420, y: 200 });
    await page.keyboard.up("Shift");
    const marquee = await outlines(page);

    // Shift+arrow with grid 10 and snapping on: 20 units.
    await page.select('select[aria-label="Grid size"]', "10");
    await click(page, { x: 560, y: 840 });
    const eBefore = (await frameRect(page, "E"))?.x ?? 0;
    await withKey(page, "Shift", "ArrowRight");
    await sleep(50);
    const shiftArrow = ((await frameRect(page, "E"))?.x ?? 0) - eBefore;
    await page.select('select[aria-label="Grid size"]', "8");

    // The context menu of a widget.
    const menuAt = await screenPoint(page, 560, 840);
    await page.mouse.click(menuAt.x, menuAt.y, { button: "right" });
    await page.waitForSelector(".ed-menu");
    await sleep(400);
    const menuItems = (await page.$$(".ed-menu button")).length;
    await shoot(page, "editor-menu", screenshots);
    await page.keyboard.press("Escape");
    await sleep(50);

    // Portrait editing records the screen's `alt`; "Rearrange automatically" removes it.
    await setZoom(page, "fit");
    await page.click('[data-orient="portrait"]');
    await sleep(200);
    const savesBeforePortrait = (await saves(page)).length;
    const eRect = await page.evaluate(() => {
      const frame = document.querySelector<HTMLElement>('.ed-stage .w-frame[data-node="E"]');
      return frame ? { x: Number.parseFloat(frame.style.left) + 20, y: Number.parseFloat(frame.style.top) + 20 } : { x: 0, y: 0 };
    });
    await drag(page, eRect, { x: 40, y: 0 });
    await waitSaves(page, savesBeforePortrait + 1);
    const lastDoc = async () => JSON.parse(String(((await saves(page)).at(-1)?.params as { json?: string } | undefined)?.json ?? "{}")) as DashboardDocument;
    const portraitAlt = (await lastDoc()).screens[0]?.alt !== undefined;
    await shoot(page, "editor-portrait", screenshots);
    await page.click('[data-action="orient-reset"]');
    await waitSaves(page, savesBeforePortrait + 2);
    const resetAlt = (await lastDoc()).screens[0]?.alt === undefined;
    await page.click('[data-orient="landscape"]');
    await setZoom(page, "1");

    // Mod+4 edits the fourth screen, empty here.
    await withKey(page, "Control", "Digit4");
    await sleep(100);
    const mod4Screen = await page.$eval(".ed-stage", (stage) => Number((stage as HTMLElement).dataset.screen));
    const emptyTitle = await page.$eval(".ed-empty h2", (title) => (title as HTMLElement).innerText);
    await setZoom(page, "fit");
    await shoot(page, "editor-empty", screenshots);

    // A 300 × 200 rectangle dropped at (100, 100) lands at (0, 0).
    await setZoom(page, "1");
    const dropPoint = await screenPoint(page, 100, 100);
    await page.evaluate((point) => {
      const stage = document.querySelector(".ed-stage");
      const data = new DataTransfer();
      data.setData("application/x-varnell-widget", "deco.rect");
      stage?.dispatchEvent(new DragEvent("dragover", { dataTransfer: data, clientX: point.x, clientY: point.y, bubbles: true, cancelable: true }));
      stage?.dispatchEvent(new DragEvent("drop", { dataTransfer: data, clientX: point.x, clientY: point.y, bubbles: true, cancelable: true }));
    }, dropPoint);
    await sleep(100);
    const dropped = await page.evaluate(() => {
      const frame = document.querySelector<HTMLElement>('.ed-stage .w-frame[data-type="deco.rect"]');
      return frame ? [Number.parseFloat(frame.style.left), Number.parseFloat(frame.style.top)] : [-1, -1];
    });
    const dropAt: [number, number] = [dropped[0] ?? -1, dropped[1] ?? -1];

    // A pinch from 300 to 250 pixels at zoom 1 sets 0.83, listed as "83%".
    await pinch(page);
    await sleep(100);
    const pinchZoom = await page.$eval('select[data-control="zoom"]', (select) => (select as HTMLSelectElement).value);
    const pinchListed = await page.$$eval('select[data-control="zoom"] option', (options) => options.some((option) => (option as HTMLOptionElement).textContent === "83%"));

    // The library: "drs" lists the DRS value under "Not sent by GT7", "ab" nothing there.
    await page.type(".ed-search input", "drs");
    await sleep(150);
    const notSent = await page.$$eval("[data-unavailable]", (items) => items.map((item) => ((item as HTMLElement).dataset.unavailable ?? "").split(".").at(-1) ?? ""));
    await page.click(".ed-search input", { clickCount: 3 });
    await page.type(".ed-search input", "ab");
    await sleep(150);
    const noneForAb = (await page.$$("[data-unavailable]")).length;

    // The game overlay bar: "Edit over the game" saves first.
    await page.click('[data-screen-tab="4"]');
    await page.waitForSelector('[data-bar="game"] [data-action="overlay-edit"]');
    await shoot(page, "editor-game-bar", screenshots);
    const gameBar = await page.$eval('[data-bar="game"]', (bar) => (bar as HTMLElement).innerText);
    const mark = (await calls(page)).length;
    await page.click('[data-action="overlay-edit"]');
    await until("overlay_edit", async () => ((await calls(page)).some((call) => call.method === "overlay_edit") ? true : undefined));
    const order = (await calls(page))
      .slice(mark)
      .map((call) => call.method)
      .filter((method) => method === "save_document" || method === "overlay_edit");
    const saveBeforeEdit = order[0] === "save_document" && order.includes("overlay_edit");

    // The stream bar: the OBS address from the port.
    await page.click('[data-screen-tab="5"]');
    const obsAddress = await until("the OBS address", () => page.evaluate(() => document.querySelector<HTMLElement>('[data-action="obs-copy"]')?.dataset.address ?? undefined));
    await shoot(page, "editor-stream-bar", screenshots);

    // A narrow window: the library as a drawer.
    await page.setViewport({ width: 1200, height: 800 });
    await page.click('[data-screen-tab="0"]');
    await page.waitForSelector('[data-action="library"]');
    await page.click('[data-action="library"]');
    await sleep(400);
    await shoot(page, "editor-drawer", screenshots);
    await page.close();

    // Without a port the stream bar offers the settings.
    const portless = await openEditor(
      chromium.browser,
      site.origin,
      { ...answers, overlay_status: "portlessStatus" in options ? options.portlessStatus : { port: null, lanIp: null } },
      consoleErrors,
    );
    await portless.click('[data-screen-tab="5"]');
    await portless.waitForSelector('[data-bar="stream"] [data-action="open-settings"]');
    const streamWithoutPort = await portless.$eval('[data-action="open-settings"]', (button) => (button as HTMLElement).innerText);
    await portless.close();

    return {
      pressMoved,
      pressSelected,
      pressSaves,
      snapped,
      guideShown,
      altGuide,
      shiftAxis,
      multiDrag,
      groupClick,
      doubleClick,
      marquee,
      westRight,
      westWidth,
      shiftCorner,
      shiftArrow,
      mod4Screen,
      dropAt,
      pinch: pinchZoom,
      pinchListed,
      notSent,
      noneForAb,
      savesPerGesture,
      portraitAlt,
      resetAlt,
      saveBeforeEdit,
      gameBar,
      obsAddress,
      streamWithoutPort,
      menuItems,
      emptyTitle,
      screenshots,
      consoleErrors,
    };
  } finally {
    await chromium.close();
    await site.close();
  }
}
