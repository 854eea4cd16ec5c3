// What a driver sees first, on the release page inside the fake desktop shell: which game's
// document the window ends on when the settings name GT7 and the engine runs the F1 demo
// (the status before the start-up's switch and after it), every text of the four default GT7
// screens at 1440 × 900 with its size on screen and the labels that cut their glyphs, and the
// contrast of the tyre corners' texts on their coloured cells in every theme.
import { mkdir } from "node:fs/promises";
import { dirname } from "node:path";

import type { Browser, KeyInput, Page } from "puppeteer-core";

import { defaultDashboard } from "../../src/dashboard/templates";
import { kThemePresets } from "../../src/viewer/themes";
import { launchChromium } from "./chromium";
import { type FakeBridgeRecord, installFakeBridge } from "./fake_bridge";
import { statusPayload } from "./event_payloads";
import { cspHeader } from "./policy";
import { screenshotPath } from "./policy_probe";
import { startStaticServer } from "./static_server";
import { cutLabels, forgetCanvasTexts, type MeasuredText, measureStageTexts, recordCanvasTexts } from "./text_measure";
import { feedFrames, frameValues } from "./viewer_feed";
import { sleep, until } from "./waiting";
import { raceValues, session, standings } from "./widgets_world";

export interface GameStartReport {
  loaded: string[];
  flagShown: boolean;
  positionShown: boolean;
  flagShownLater: boolean;
  settingsGame: string | undefined;
  settingsStatus: string;
}

export interface CellContrast {
  theme: string;
  temperature: number;
  text: string;
  background: string;
  ratio: number;
}

export interface DriverViewReport {
  statusFirst: GameStartReport;
  statusLater: GameStartReport;
  screens: { screen: number; texts: MeasuredText[]; cut: string[] }[];
  contrast: CellContrast[];
  consoleErrors: string[];
  screenshots: string[];
}

const kSettings = JSON.stringify({ retentionDays: 30, wizardDone: true, game: "gt7", gameAuto: true });
const f1Demo = { t: "status", d: statusPayload({ state: "CONNECTED", source: "demo", game: "f1" }) };

const calls = (page: Page) => page.evaluate(() => window.__fakeBridge.calls) as Promise<FakeBridgeRecord[]>;
const push = (page: Page, message: unknown) => page.evaluate((m) => window.__fakeBridge.push(m), message as never);

async function shoot(page: Page, name: string, into: string[]): Promise<void> {
  const path = screenshotPath(name);
  await mkdir(dirname(path), { recursive: true });
  await page.screenshot({ path: path as `${string}.png` });
  into.push(path);
}

async function openPage(browser: Browser, origin: string, answers: Record<string, unknown>, errors: string[]): Promise<Page> {
  const page = await browser.newPage();
  await page.setViewport({ width: 1440, height: 900 });
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  page.on("pageerror", (error) => errors.push(String(error)));
  await page.evaluateOnNewDocument(recordCanvasTexts);
  await page.evaluateOnNewDocument(installFakeBridge, answers as never);
  await page.goto(`${origin}/`);
  await page.waitForFunction(() => document.documentElement.dataset.ready === "1", { timeout: 20_000 });
  return page;
}

const shown = (page: Page, type: string) => page.evaluate((t) => document.querySelector(`.viewer-stage .w-frame[data-type="${t}"]`) !== null, type);

// A start-up with the settings' game GT7 while the engine runs the F1 demo.
async function gameStart(browser: Browser, origin: string, statusFirst: boolean, errors: string[], shots: string[]): Promise<GameStartReport> {
  const page = await openPage(
    browser,
    origin,
    { load_app_settings: kSettings, __delayMs: { load_document: 300 }, ...(statusFirst ? { __onRequest: { load_app_settings: [f1Demo] } } : {}) },
    errors,
  );
  if (!statusFirst) await push(page, f1Demo);
  await until("the F1 document", async () => ((await shown(page, "session.flag")) ? true : undefined), 8_000).catch(() => undefined);
  await sleep(1_500);
  const flagShown = await shown(page, "session.flag");
  const positionShown = await shown(page, "race.position");
  await shoot(page, `driver-view-f1-${statusFirst ? "status-first" : "status-later"}`, shots);
  // A later status of the same run changes nothing.
  await push(page, f1Demo);
  await sleep(1_500);
  const flagShownLater = await shown(page, "session.flag");
  // The settings page says what the dashboard says.
  await page.evaluate(() => (document.querySelector('[data-tour="nav-settings"]') as HTMLElement | null)?.click());
  const settingsStatus = await until(
    "the settings page",
    () => page.evaluate(() => document.querySelector(".connection-panel .status-badge strong")?.textContent?.trim() || undefined),
    8_000,
  ).catch(() => "");
  const all = await calls(page);
  const loaded = all.filter((c) => c.method === "load_document").map((c) => String((c.params as { game?: string } | undefined)?.game));
  const saved = all.filter((c) => c.method === "save_app_settings").at(-1);
  const settingsGame = (JSON.parse((saved?.params as { json?: string } | undefined)?.json ?? "{}") as { game?: string }).game;
  await page.close();
  return { loaded, flagShown, positionShown, flagShownLater, settingsGame, settingsStatus };
}

const kTemperatures = [20, 55, 70, 80, 90, 100, 115, 140];

export async function probeDriverView(dist: string): Promise<DriverViewReport> {
  const site = await startStaticServer(dist, cspHeader("release"));
  const chromium = await launchChromium();
  const consoleErrors: string[] = [];
  const screenshots: string[] = [];
  try {
    const statusFirst = await gameStart(chromium.browser, site.origin, true, consoleErrors, screenshots);
    const statusLater = await gameStart(chromium.browser, site.origin, false, consoleErrors, screenshots);

    // The four default GT7 screens with a session of laps, standings and live values.
    const page = await openPage(chromium.browser, site.origin, { load_app_settings: kSettings, load_document: JSON.stringify(defaultDashboard("en", "gt7")) }, consoleErrors);
    await push(page, { t: "status", d: statusPayload({ state: "CONNECTED", source: "live", game: "gt7" }) });
    await push(page, { t: "session", d: session });
    await push(page, { t: "standings", d: standings() });
    await page.evaluate(feedFrames, frameValues(raceValues), 30);
    const screens: DriverViewReport["screens"] = [];
    for (const screen of [1, 2, 3, 4]) {
      await page.keyboard.press(String(screen) as KeyInput);
      await sleep(1_300);
      await page.evaluate(forgetCanvasTexts);
      await sleep(700);
      screens.push({ screen, texts: await page.evaluate(measureStageTexts), cut: await page.evaluate(cutLabels) });
      await shoot(page, `driver-view-gt7-screen-${screen}`, screenshots);
    }
    await page.evaluate(feedFrames, null, 0);
    await page.close();

    // The tyre corners of the race screen in every theme, at temperatures along the ramp.
    const contrast: CellContrast[] = [];
    for (const preset of kThemePresets) {
      const doc = defaultDashboard("en", "gt7");
      doc.theme = { preset: preset.id, border: "off", borderColor: "", borderWidth: 2 };
      const themed = await openPage(chromium.browser, site.origin, { load_app_settings: kSettings, load_document: JSON.stringify(doc) }, consoleErrors);
      await push(themed, { t: "status", d: statusPayload({ state: "CONNECTED", source: "live", game: "gt7" }) });
      for (let at = 0; at < kTemperatures.length; at += 4) {
        const [fl, fr, rl, rr] = kTemperatures.slice(at, at + 4) as [number, number, number, number];
        const values = { ...raceValues, "tyres.fl.temperature": fl, "tyres.fr.temperature": fr, "tyres.rl.temperature": rl, "tyres.rr.temperature": rr };
        await themed.evaluate(feedFrames, frameValues(values), 30);
        await sleep(400);
        const cells = await themed.evaluate(() =>
          Array.from(document.querySelectorAll(".viewer-stage .r-corner")).flatMap((cell) => {
            const background = getComputedStyle(cell).backgroundColor;
            return Array.from(cell.querySelectorAll(".r-corner-name, .r-corner-value")).map((text) => ({
              text: getComputedStyle(text).color,
              opacity: getComputedStyle(text).opacity,
              background,
            }));
          }),
        );
        cells.forEach((cell, index) => {
          const temperature = [fl, fr, rl, rr][Math.floor(index / 2) % 4] as number;
          contrast.push({ theme: preset.id, temperature, text: cell.text, background: cell.background, ratio: cellRatio(cell.text, cell.background, Number(cell.opacity)) });
        });
        if (at === 0) await shoot(themed, `driver-view-corners-${preset.id}`, screenshots);
      }
      await themed.evaluate(feedFrames, null, 0);
      await themed.close();
    }
    return { statusFirst, statusLater, screens, contrast, consoleErrors, screenshots };
  } finally {
    await chromium.close();
    await site.close();
  }
}

function rgb(css: string): [number, number, number, number] {
  const parts = (/rgba?\(([^)]*)\)/.exec(css)?.[1] ?? "0,0,0,0").split(",").map((part) => Number.parseFloat(part));
  return [parts[0] ?? 0, parts[1] ?? 0, parts[2] ?? 0, parts[3] ?? 1];
}

function luminance([r, g, b]: readonly number[]): number {
  const lin = (v: number) => {
    const c = v / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * lin(r as number) + 0.7152 * lin(g as number) + 0.0722 * lin(b as number);
}

// The contrast of a text of colour `text` (at `opacity`) on an opaque `background`.
function cellRatio(text: string, background: string, opacity: number): number {
  const bg = rgb(background);
  const fg = rgb(text);
  const alpha = (fg[3] ?? 1) * (Number.isFinite(opacity) ? opacity : 1);
  const seen = [0, 1, 2].map((at) => (fg[at] as number) * alpha + (bg[at] as number) * (1 - alpha));
  const a = luminance(seen);
  const b = luminance(bg);
  return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
}
