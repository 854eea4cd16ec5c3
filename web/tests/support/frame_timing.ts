// Frame times of the viewer in Chromium: the built page with the fake bridge, a document whose
// first screen holds the given widgets, fed frames at 60 per second. Each displayed frame is
// measured in the page from its animation frame's start to the first task after its rendering,
// plus the time the frames delivered since the previous one took to arrive; Chromium's own
// task time per frame is the check.
import type { Browser, Page } from "puppeteer-core";

import { lookupWidget, newNode } from "../../src/dashboard/catalogue";
import type { WidgetNode } from "../../src/dashboard/document/types";
import { defaultDashboard } from "../../src/dashboard/templates";
import { launchChromium } from "./chromium";
import { installFakeBridge } from "./fake_bridge";
import { cspHeader } from "./policy";
import { startStaticServer } from "./static_server";
import { kRaceValues } from "./viewer_probe";
import { frameValues } from "./viewer_feed";
import { statusPayload } from "./event_payloads";

// Widget types of the value, engine, race and decoration renderers, repeated to fill a screen.
export const kBenchTypes = [
  "speed.number",
  "rpm.number",
  "timing.lastLap",
  "timing.currentLap",
  "delta.number",
  "delta.bar",
  "gear.large",
  "gear.rpm",
  "rpm.bar",
  "rpm.segmented",
  "shift.lights",
  "speed.gauge",
  "rpm.arc",
  "speed.bar",
  "rev.alert",
  "rev.limiter",
  "timing.lapCounter",
  "race.position",
  "session.flag",
  "inputs.pedals",
  "inputs.throttleBrake",
  "diag.connected",
  "generic.status",
  "deco.text",
];

export function benchNodes(count: number): WidgetNode[] {
  const columns = 8;
  const rows = Math.ceil(count / columns);
  const width = 1920 / columns;
  const height = 1080 / rows;
  return Array.from({ length: count }, (_, at) => {
    const type = kBenchTypes[at % kBenchTypes.length] as string;
    const entry = lookupWidget(type);
    if (!entry) throw new Error(`no widget type ${type}`);
    const node = newNode(entry, (at % columns) * width, Math.floor(at / columns) * height, type);
    return { ...node, width: Math.floor(width) - 8, height: Math.floor(height) - 8, zIndex: at };
  });
}

export function benchDocument(nodes: WidgetNode[]): string {
  const doc = defaultDashboard("en", "gt7");
  const screen = doc.screens[0];
  if (!screen) throw new Error("no first screen");
  screen.nodes = nodes;
  doc.alerts = [];
  return JSON.stringify(doc);
}

export interface FrameFigures {
  frames: number;
  p50: number;
  p95: number;
  max: number;
  taskMsPerFrame: number;
}

export function percentile(sorted: number[], p: number): number {
  if (sorted.length === 0) return Number.NaN;
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))] as number;
}

// Installed before the page's scripts: the moment the first animation-frame callback of each
// frame starts, whoever registered it.
function markFrameStarts(): void {
  const own = window.requestAnimationFrame.bind(window);
  let last = Number.NaN;
  const marks = window as unknown as { __frameStartAt: number };
  marks.__frameStartAt = 0;
  window.requestAnimationFrame = (callback) =>
    own((time) => {
      if (time !== last) {
        last = time;
        marks.__frameStartAt = performance.now();
      }
      callback(time);
    });
}

// What a measured page holds besides its document: more bridge answers, events pushed once
// before the frames, the frame values, and a path the car drives round (a point every sixth
// frame) when the position matters.
export interface FrameWorld {
  answers?: Record<string, unknown>;
  events?: unknown[];
  values?: Record<string, number>;
  path?: [number, number][];
}

// Runs in the page: feeds frames at `hz` with moving values and measures `count` displayed
// frames.
function measureInPage(
  values: (number | null)[],
  at: { speed: number; rpm: number; x: number; z: number },
  path: [number, number][],
  hz: number,
  count: number,
): Promise<number[]> {
  return new Promise((done) => {
    const times: number[] = [];
    let delivery = 0;
    let seq = 0;
    const frame = values.slice();
    const feed = setInterval(() => {
      seq += 1;
      frame[at.speed] = 40 + 20 * Math.sin(seq / 30);
      frame[at.rpm] = 6500 + 1500 * Math.sin(seq / 20);
      const point = path[Math.floor(seq / 6) % Math.max(1, path.length)];
      if (point) [frame[at.x], frame[at.z]] = point;
      const text = JSON.stringify({ t: "frame", d: { seq, t: seq, cap: 4, source: 1, v: frame } });
      const start = performance.now();
      window.__fakeBridge.push(text);
      delivery += performance.now() - start;
    }, 1000 / hz);
    const channel = new MessageChannel();
    let frameStart = 0;
    let owed = 0;
    const marks = window as unknown as { __frameStartAt: number };
    channel.port1.onmessage = () => {
      times.push(performance.now() - frameStart + owed);
      if (times.length >= count) {
        clearInterval(feed);
        done(times);
        return;
      }
      requestAnimationFrame(onFrame);
    };
    const onFrame = () => {
      frameStart = marks.__frameStartAt;
      owed = delivery;
      delivery = 0;
      channel.port2.postMessage(0);
    };
    requestAnimationFrame(onFrame);
  });
}

export interface FedPage {
  page: Page;
  // Feeds frames at 60 per second until `count` frames are displayed; their times.
  feed: (count: number) => Promise<number[]>;
}

// A page of the built viewer showing the document, connected and told the world's events.
export async function openFedPage(browser: Browser, origin: string, json: string, world: FrameWorld = {}): Promise<FedPage> {
  const ids = (await import("../../generated/registry.json")).default.channels.map((channel: { id: string }) => channel.id);
  const at = { speed: ids.indexOf("vehicle.speed"), rpm: ids.indexOf("engine.rpm"), x: ids.indexOf("motion.position.x"), z: ids.indexOf("motion.position.z") };
  const values = frameValues({ ...kRaceValues, ...world.values });
  const path = world.path ?? [];
  const page = await browser.newPage();
  await page.setViewport({ width: 1920, height: 1080 });
  await page.evaluateOnNewDocument(installFakeBridge, { ...world.answers, load_document: json });
  await page.evaluateOnNewDocument(markFrameStarts);
  await page.goto(`${origin}/`);
  await page.waitForSelector(".viewer", { timeout: 15_000 });
  await page.evaluate(
    (events) => {
      for (const event of events) window.__fakeBridge.push(event);
    },
    [{ t: "status", d: statusPayload({ state: "CONNECTED", source: "live", game: "gt7" }) }, ...(world.events ?? [])],
  );
  return { page, feed: (count) => page.evaluate(measureInPage, values, at, path, 60, count) };
}

export async function measureFrames(dist: string, documents: Record<string, string>, frames: number, world: FrameWorld = {}): Promise<Record<string, FrameFigures>> {
  const site = await startStaticServer(dist, cspHeader("release"));
  const chromium = await launchChromium();
  const results: Record<string, FrameFigures> = {};
  try {
    for (const [name, json] of Object.entries(documents)) {
      const { page, feed } = await openFedPage(chromium.browser, site.origin, json, world);
      const cdp = await page.createCDPSession();
      await cdp.send("Performance.enable");
      const task = async () => (await cdp.send("Performance.getMetrics")).metrics.find((metric) => metric.name === "TaskDuration")?.value ?? 0;
      // A second of warm-up, then the measured frames.
      await feed(60);
      const before = await task();
      const times = await feed(frames);
      const taskSeconds = (await task()) - before;
      const sorted = [...times].sort((a, b) => a - b);
      results[name] = {
        frames: times.length,
        p50: percentile(sorted, 0.5),
        p95: percentile(sorted, 0.95),
        max: sorted[sorted.length - 1] ?? Number.NaN,
        taskMsPerFrame: (taskSeconds * 1000) / Math.max(1, times.length),
      };
      await page.close();
    }
  } finally {
    await chromium.close();
    await site.close();
  }
  return results;
}
