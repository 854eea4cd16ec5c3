// The overlay pages on the release build: the stream, widget and phone variants served by the
// loopback overlay server with its "/ws", and the game overlay inside the fake desktop shell
// (the window marker set by the test) edited through an overlay event.
import { readFileSync } from "node:fs";
import { mkdir } from "node:fs/promises";
import { dirname } from "node:path";

import type { Browser, Page } from "puppeteer-core";

import { launchChromium } from "./chromium";
import { type FakeBridgeRecord, installFakeBridge } from "./fake_bridge";
import { startOverlayServer } from "./overlay_server";
import { cspHeader } from "./policy";
import { screenshotPath } from "./policy_probe";
import { startStaticServer } from "./static_server";
import { frameValues } from "./viewer_feed";
import { sleep, until } from "./waiting";

export interface OverlayReport {
  streamWidgets: number;
  streamPosition: string;
  streamRootClasses: string;
  streamBackground: string;
  widgetCanvas: [number, number];
  widgetFrames: number;
  phoneBackground: string;
  // Settings or document saves asked by the browser variants.
  writes: number;
  // Whether any request carried the access key of the address.
  keyRead: boolean;
  requestsWhileLoading: string[];
  gameBannerText: string;
  editGrabs: number;
  editSaves: number;
  movedBy: [number, number];
  editLeft: boolean;
  screenshots: string[];
  consoleErrors: string[];
}

const kKey = "k3yk3yk3yk3yk3yk3yk3yk3y";
const kSettings = JSON.stringify({ game: "gt7", gameAuto: false, lastScreen: 0, technical: false });
const kRace = { "vehicle.speed": 50, "engine.rpm": 6400, "transmission.gear": 3, "flags.inGear": 1, "timing.lapCount": 2 };

async function shoot(page: Page, name: string, into: string[]): Promise<void> {
  const path = screenshotPath(name);
  await mkdir(dirname(path), { recursive: true });
  await page.screenshot({ path: path as `${string}.png` });
  into.push(path);
}

async function openPage(browser: Browser, errors: string[], width = 1280, height = 720): Promise<Page> {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  page.on("pageerror", (error) => errors.push(String(error)));
  return page;
}

const frames = (page: Page) => page.$$eval(".overlay-stage .w-frame", (list) => list.length);

export async function probeOverlay(dist: string, groupFile: string): Promise<OverlayReport> {
  const chromium = await launchChromium();
  const server = await startOverlayServer(dist, { load_app_settings: kSettings, load_document: null, frame_ack: null, subscribe: null });
  const consoleErrors: string[] = [];
  const screenshots: string[] = [];
  try {
    server.feed(frameValues(kRace), 30);
    // The stream overlay on screen 6.
    const stream = await openPage(chromium.browser, consoleErrors);
    await stream.goto(`${server.origin}/?overlay=1&screen=6&key=${kKey}`);
    await stream.waitForSelector(".overlay-stage .w-frame", { timeout: 15_000 });
    await sleep(1500);
    const streamWidgets = await frames(stream);
    const streamPosition = await stream.$eval(".overlay-root", (root) => (root as HTMLElement).dataset.position ?? "");
    const streamRootClasses = await stream.evaluate(() => document.documentElement.className);
    const streamBackground = await stream.evaluate(() => getComputedStyle(document.body).backgroundColor);
    const requestsWhileLoading = [...new Set(server.requests.map((request) => request.method))];
    await shoot(stream, "overlay-stream", screenshots);
    await stream.close();

    // A single widget: the group of the fixture, asked from screen 1 while it lives on screen 2.
    server.answer("load_document", readFileSync(groupFile, "utf8"));
    const widget = await openPage(chromium.browser, consoleErrors, 900, 500);
    await widget.goto(`${server.origin}/?overlay=1&screen=1&widget=g`);
    await widget.waitForSelector(".overlay-stage[data-canvas]", { timeout: 15_000 });
    await sleep(800);
    const canvas = await widget.$eval(".overlay-stage", (stage) => (stage as HTMLElement).dataset.canvas ?? "");
    const [cw, ch] = canvas.split("x").map(Number);
    const widgetFrames = await frames(widget);
    await shoot(widget, "overlay-widget", screenshots);
    await widget.close();

    // The phone page.
    server.answer("load_document", null);
    const phone = await openPage(chromium.browser, consoleErrors, 412, 915);
    await phone.goto(`${server.origin}/?overlay=1&phone=1&screen=1&key=${kKey}`);
    await phone.waitForSelector(".overlay-stage .w-frame", { timeout: 15_000 });
    await sleep(1200);
    const phoneBackground = await phone.evaluate(() => getComputedStyle(document.body).backgroundColor);
    await shoot(phone, "overlay-phone", screenshots);
    await phone.close();
    server.stopFrames();

    const writes = server.requests.filter((request) => request.method === "save_document" || request.method === "save_app_settings").length;
    const keyRead = JSON.stringify(server.requests).includes(kKey);

    const game = await probeGameOverlay(chromium.browser, dist, consoleErrors, screenshots);
    return {
      streamWidgets,
      streamPosition,
      streamRootClasses,
      streamBackground,
      widgetCanvas: [cw ?? 0, ch ?? 0],
      widgetFrames,
      phoneBackground,
      writes,
      keyRead,
      requestsWhileLoading,
      ...game,
      screenshots,
      consoleErrors,
    };
  } finally {
    await chromium.close();
    await server.close();
  }
}

type GameReport = Pick<OverlayReport, "gameBannerText" | "editGrabs" | "editSaves" | "movedBy" | "editLeft">;

async function probeGameOverlay(browser: Browser, dist: string, errors: string[], screenshots: string[]): Promise<GameReport> {
  const site = await startStaticServer(dist, cspHeader("release"));
  try {
    const page = await openPage(browser, errors);
    await page.evaluateOnNewDocument(installFakeBridge, { load_app_settings: kSettings, overlay_state: { shown: true, editing: false }, save_document: null, overlay_edit: null });
    await page.evaluateOnNewDocument(() => {
      (window as unknown as Record<string, unknown>).__VARNELL_OVERLAY__ = { screen: 5, native: true };
    });
    await page.goto(`${site.origin}/`);
    await page.waitForSelector('.overlay-root[data-variant="game"] .overlay-stage .w-frame', { timeout: 15_000 });
    await page.evaluate(() => window.__fakeBridge.push({ t: "engineerMessage", d: { text: `Box this lap. ${"x".repeat(200)}`, kind: "box" } }));
    const gameBannerText = await until("the engineer banner", () => page.evaluate(() => document.querySelector(".overlay-banner-text")?.textContent ?? undefined));
    await shoot(page, "overlay-game", screenshots);

    await page.evaluate(() => window.__fakeBridge.push({ t: "overlay", d: { shown: true, editing: true } }));
    await page.waitForSelector(".overlay-grab", { timeout: 5000 });
    const editGrabs = await page.$$eval(".overlay-grab", (list) => list.length);
    await shoot(page, "overlay-edit", screenshots);
    // A widget in the lower half, dragged up and right: clear of the edit bar and of the edges.
    const grabs = await page.$$(".overlay-grab");
    let grab = grabs[0];
    for (const each of grabs) {
      const place = await each.boundingBox();
      if (place && place.y > 300 && place.x > 300 && place.x < 900) grab = each;
    }
    const box = await grab?.boundingBox();
    if (!grab || !box) throw new Error("no grab box");
    const id = await grab.evaluate((element) => (element as HTMLElement).dataset.node ?? "");
    await page.mouse.move(box.x + 10, box.y + 10);
    await page.mouse.down();
    for (let step = 1; step <= 5; ++step) await page.mouse.move(box.x + 10 + step * 8, box.y + 10 - step * 6);
    await page.mouse.up();
    const saves = await until("the save", async () => {
      const list = ((await page.evaluate(() => window.__fakeBridge.calls)) as FakeBridgeRecord[]).filter((call) => call.method === "save_document");
      return list.length > 0 ? list : undefined;
    });
    await sleep(500);
    const allSaves = ((await page.evaluate(() => window.__fakeBridge.calls)) as FakeBridgeRecord[]).filter((call) => call.method === "save_document");
    const saved = JSON.parse(String((saves[0]?.params as { json?: string }).json)) as { screens: { nodes: { id: string }[] }[] };
    const inSaved = saved.screens[4]?.nodes.some((node) => node.id === id) ?? false;
    // The grab box follows the document the release loaded.
    const after = inSaved ? await (await page.$(`.overlay-grab[data-node="${id}"]`))?.boundingBox() : undefined;
    await page.keyboard.press("Escape");
    const editLeft = await until("the leave request", async () =>
      ((await page.evaluate(() => window.__fakeBridge.calls)) as FakeBridgeRecord[]).some(
        (call) => call.method === "overlay_edit" && (call.params as { editing?: unknown }).editing === false,
      )
        ? true
        : undefined,
    );
    return {
      gameBannerText,
      editGrabs,
      editSaves: allSaves.length,
      movedBy: after ? [after.x - box.x, after.y - box.y] : [Number.NaN, Number.NaN],
      editLeft,
    };
  } finally {
    await site.close();
  }
}
