// The dashboard viewer on the release page inside the fake desktop shell: the gt7 default
// document fed by frames, the status lines, an alert, a key, an unknown widget type and a
// screenshot of each screen and each theme.
import { mkdir } from "node:fs/promises";
import { dirname } from "node:path";

import type { Page } from "puppeteer-core";

import { kWheels, treadChannels } from "../../src/widgets/corners";
import { launchChromium } from "./chromium";
import { decodePng } from "./png";
import { installFakeBridge, type FakeBridgeRecord } from "./fake_bridge";
import { cspHeader } from "./policy";
import { screenshotPath } from "./policy_probe";
import { startStaticServer } from "./static_server";
import { feedFrames, frameValues } from "./viewer_feed";
import { sleep, until } from "./waiting";
import type { EngineStatus } from "../../generated/events";
import { statusPayload } from "./event_payloads";

export interface ViewerReport {
  speed: string;
  lastLap: string;
  delta: string;
  gear: string;
  shiftLightsLit: number;
  shiftLights: number;
  waiting: string;
  demo: string;
  lowFuelBanner: boolean;
  qualifying: string;
  unknownWidget: string;
  unknownLogs: number;
  // The hostile text's shown text and background image, and the hostile image's content.
  hostile: { text: string; backgroundImage: string; images: number; imageText: string; cornerImages: string[] };
  // With packet A frames: the placeholder's text, and whether the hidden ones are drawn.
  packetA: { placeholder: string; hideShown: boolean; gatedShown: boolean };
  acksFor5Frames: number;
  // Bars on the race screen: the fraction each fill was given and how far its colour is
  // painted along its middle line from the side it grows from.
  fills: Record<"rpm" | "deltaGain" | "throttle", Fill>;
  screenshots: string[];
  consoleErrors: string[];
}

export const kRaceValues: Record<string, number> = {
  "vehicle.speed": 58.3,
  "timing.lastLap": 101874,
  "delta.live": -117,
  "transmission.gear": 4,
  "flags.inGear": 1,
  "engine.rpm": 7400,
  "engine.alertRpmMin": 7000,
  "engine.alertRpmMax": 8000,
  "fuel.lapsRemaining": 12,
  "timing.lapCount": 3,
};

export interface Fill {
  given: number;
  painted: number;
  lengthPx: number;
}

// The farthest pixel of the fill's own colour on the line through its middle, counted from the
// side it grows from, as a fraction of the line (a marker drawn over the fill does not cut it).
async function paintedFill(page: Page, selector: string, from: "left" | "right" | "bottom"): Promise<Fill> {
  const fill = await page.$(selector);
  const box = await fill?.boundingBox();
  if (!fill || !box) throw new Error(`no ${selector} on the page`);
  const { colour, given } = await fill.evaluate((node) => {
    const style = getComputedStyle(node);
    return { colour: style.color, given: Number.parseFloat(style.getPropertyValue("--fill")) / 100 };
  });
  const [red, green, blue] = (colour.match(/\d+/g) ?? []).map(Number);
  const image = decodePng(Buffer.from(await page.screenshot({ clip: box })), selector);
  const vertical = from === "bottom";
  const length = vertical ? image.height : image.width;
  let reach = 0;
  for (let step = 0; step < length; ++step) {
    const x = vertical ? image.width >> 1 : from === "left" ? step : image.width - 1 - step;
    const y = vertical ? image.height - 1 - step : image.height >> 1;
    const at = (y * image.width + x) * image.channels;
    const near = (channel: number, want: number | undefined) => Math.abs((image.pixels[at + channel] as number) - (want ?? -999)) <= 24;
    if (near(0, red) && near(1, green) && near(2, blue)) reach = step + 1;
  }
  return { given, painted: reach / length, lengthPx: length };
}

const text = (page: Page, selector: string) => page.evaluate((s) => (document.querySelector(s) as HTMLElement | null)?.innerText.trim() ?? "", selector);

const calls = (page: Page) => page.evaluate(() => window.__fakeBridge.calls) as Promise<FakeBridgeRecord[]>;

const status = (source: EngineStatus["source"]) => ({ t: "status", d: statusPayload({ state: "CONNECTED", source, game: "gt7" }) });

export const kThemes = ["carbon", "night", "day", "paddock", "amber", "gt", "contrast"];

async function shoot(page: Page, name: string, into: string[]): Promise<void> {
  const path = screenshotPath(name);
  await mkdir(dirname(path), { recursive: true });
  await page.screenshot({ path: path as `${string}.png` });
  into.push(path);
}

// `themed` gives the document of a theme preset and the screen colour its palette publishes.
export async function probeViewer(dist: string, unknownDocument: string, themed: (preset: string) => [string, string]): Promise<ViewerReport> {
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
    await page.evaluateOnNewDocument(installFakeBridge);
    await page.goto(`${site.origin}/`);
    await page.waitForSelector('.w-frame[data-type="speed.number"] .r-value', { timeout: 15_000 });
    // The painted fills are read from pixels: the start-up splash must have left.
    await page.waitForFunction(() => document.querySelector(".splash") === null, { timeout: 15_000 });

    // Five frames at once are acknowledged once.
    await page.evaluate((v) => {
      for (let seq = 1; seq <= 5; ++seq) window.__fakeBridge.push(JSON.stringify({ t: "frame", d: { seq, t: seq, cap: 4, source: 1, v } }));
    }, frameValues(kRaceValues));
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 50)))));
    const acksFor5Frames = (await calls(page)).filter((c) => c.method === "frame_ack").length;

    await page.evaluate((message) => window.__fakeBridge.push(message), status("live"));
    await page.evaluate(feedFrames, frameValues(kRaceValues), 60);
    const speed = await until("the speed", async () => {
      const shown = await text(page, '.w-frame[data-type="speed.number"] .r-value');
      return shown === "210" ? shown : undefined;
    });
    await sleep(200);
    const lastLap = await text(page, '.w-frame[data-type="timing.lastLap"] .r-value');
    const delta = await text(page, '.w-frame[data-type="delta.number"] .r-value');
    const gear = await text(page, '.w-frame[data-type="gear.large"] .r-gear-value');
    const lights = await page.$$eval('.w-frame[data-type="shift.lights"] .r-shift-led', (leds) => leds.map((led) => (led as HTMLElement).dataset.lit));
    await page.evaluate(feedFrames, frameValues({ ...kRaceValues, "inputs.throttle": 60 }), 60);
    await until("the throttle", async () => ((await text(page, '.w-frame[data-type="inputs.pedals"] .r-pedal:last-child .r-pedal-value')) === "60" ? true : undefined));
    await sleep(100);
    const fills = {
      rpm: await paintedFill(page, '.w-frame[data-type="rpm.bar"] .r-fill', "left"),
      deltaGain: await paintedFill(page, '.w-frame[data-type="delta.bar"] .r-delta-gain', "right"),
      throttle: await paintedFill(page, '.w-frame[data-type="inputs.pedals"] .r-pedal:last-child .r-fill', "bottom"),
    };
    await page.evaluate(feedFrames, frameValues(kRaceValues), 60);
    await shoot(page, "viewer-race", screenshots);

    await page.evaluate(feedFrames, frameValues({ ...kRaceValues, "fuel.lapsRemaining": 1 }), 60);
    const lowFuelBanner = await until("the low fuel banner", async () =>
      (await page.$$eval(".alert-banner", (banners) => banners.some((banner) => (banner as HTMLElement).innerText.includes("LOW FUEL")))) ? true : undefined,
    );
    await shoot(page, "viewer-low-fuel", screenshots);

    await page.keyboard.press("2");
    await sleep(150);
    const qualifying = await text(page, ".viewer-screen-name");
    await sleep(1_200);
    await shoot(page, "viewer-screen-2", screenshots);
    for (const key of ["3", "4"] as const) {
      await page.keyboard.press(key);
      await sleep(1_300);
      await shoot(page, `viewer-screen-${key}`, screenshots);
    }
    await page.keyboard.press("1");
    // Held upright: the automatic rearrangement on the swapped canvas.
    await page.setViewport({ width: 900, height: 1600 });
    await sleep(600);
    await shoot(page, "viewer-portrait", screenshots);
    await page.setViewport({ width: 1600, height: 900 });

    await page.evaluate(feedFrames, null, 0);
    const waiting = await until("the waiting line", async () => {
      const shown = await text(page, ".viewer-status");
      return shown.startsWith("WAITING") ? shown : undefined;
    });
    await page.evaluate((message) => window.__fakeBridge.push(message), status("demo"));
    const demo = await until("the demo line", async () => {
      const shown = await text(page, ".viewer-status");
      return shown === "DEMO DATA" ? shown : undefined;
    });

    // Each theme, through a document saved by another window.
    await page.evaluate(feedFrames, frameValues(kRaceValues), 30);
    for (const preset of kThemes) {
      const [json, screen] = themed(preset);
      await page.evaluate((own) => window.__fakeBridge.answer("load_document", own), json);
      await page.evaluate(() => window.__fakeBridge.push({ t: "synced", d: { what: "document", game: "gt7", origin: "other" } }));
      await until(`the ${preset} theme`, () => page.evaluate((colour) => (document.documentElement.style.getPropertyValue("--t-screen") === colour ? true : undefined), screen));
      await sleep(400);
      await shoot(page, `viewer-theme-${preset}`, screenshots);
    }

    await page.evaluate((v) => ((window as unknown as { __raceFrame: unknown }).__raceFrame = v), frameValues(kRaceValues));
    await page.evaluate((json) => window.__fakeBridge.answer("load_document", json), unknownDocument);
    await page.evaluate(() => window.__fakeBridge.push({ t: "synced", d: { what: "document", game: "gt7", origin: "other" } }));
    const unknownWidget = await until("the unknown widget", async () => (await text(page, ".w-unknown")) || undefined);
    // Tyre temperatures across each tread, so the tyre diagram mixes its colour stops.
    const treads = Object.fromEntries(kWheels.flatMap((wheel) => [`tyres.${wheel}.temperature`, ...treadChannels(wheel)].map((id, at) => [id, 70 + at * 8])));
    await page.evaluate(feedFrames, frameValues({ ...kRaceValues, ...treads }), 30);
    await sleep(500);
    const hostile = await page.evaluate(() => {
      const box = document.querySelector('[data-node="hostile-text"]');
      const image = document.querySelector('[data-node="hostile-image"]');
      return {
        text: box?.querySelector(".r-text-body")?.textContent ?? "",
        backgroundImage: box ? getComputedStyle(box.querySelector(".w-bg") as Element).backgroundImage + getComputedStyle(box).backgroundImage : "",
        images: image?.querySelectorAll("img").length ?? -1,
        imageText: (image as HTMLElement | null)?.innerText.trim() ?? "",
        cornerImages: Array.from(document.querySelectorAll('[data-node="hostile-corners"] .r-corner')).map((cell) => getComputedStyle(cell).backgroundImage),
      };
    });
    await page.evaluate(feedFrames, null, 0);
    await page.evaluate(() => {
      const page = window as unknown as { __packetA?: ReturnType<typeof setInterval> };
      const v = (window as unknown as { __raceFrame: (number | null)[] }).__raceFrame;
      let seq = 10_000;
      page.__packetA = setInterval(() => window.__fakeBridge.push(JSON.stringify({ t: "frame", d: { seq: ++seq, t: seq, cap: 1, source: 1, v } })), 33);
    });
    await sleep(800);
    const packetA = await page.evaluate(() => {
      const shown = (id: string) => {
        const box = document.querySelector(`[data-node="${id}"]`) as HTMLElement | null;
        return box !== null && getComputedStyle(box).display !== "none";
      };
      return {
        placeholder: (document.querySelector('[data-node="needs-b-placeholder"] .w-placeholder') as HTMLElement | null)?.innerText ?? "",
        hideShown: shown("needs-b-hide"),
        gatedShown: shown("shown-above-300"),
      };
    });
    await page.evaluate(() => clearInterval((window as unknown as { __packetA?: ReturnType<typeof setInterval> }).__packetA));
    const unknownLogs = (await calls(page)).filter((c) => c.method === "log" && JSON.stringify(c.params).includes('unknown widget type \\"xyz\\"')).length;
    await page.evaluate(feedFrames, null, 0);
    return {
      speed,
      lastLap,
      delta,
      gear,
      shiftLightsLit: lights.filter((lit) => lit === "1").length,
      shiftLights: lights.length,
      waiting,
      demo,
      lowFuelBanner,
      qualifying,
      unknownWidget,
      unknownLogs,
      hostile,
      packetA,
      acksFor5Frames,
      fills,
      screenshots,
      consoleErrors,
    };
  } finally {
    await chromium.close();
    await site.close();
  }
}
