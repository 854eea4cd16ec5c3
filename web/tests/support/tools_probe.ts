// The Tools page on the release page in the fake desktop shell: each game's calculator, F1 25's
// setup in the car beside the suggestion, and the strategy planner built from a captured
// `session_stints` answer whose measured pit loss is saved for the track.
import { readFileSync } from "node:fs";
import { mkdir } from "node:fs/promises";
import { dirname } from "node:path";

import type { Page } from "puppeteer-core";

import { launchChromium } from "./chromium";
import { type FakeBridgeRecord, installFakeBridge } from "./fake_bridge";
import { cspHeader } from "./policy";
import { screenshotPath } from "./policy_probe";
import { startStaticServer } from "./static_server";
import { until } from "./waiting";

export interface ToolsReport {
  // The page's text per game.
  texts: Record<string, string>;
  f1InGame: boolean;
  f1Changed: number;
  pitLine: string;
  savedManual: unknown;
  // The library tab: the setup_save parameters, the 64-row limit, delete only after its question.
  librarySaved: unknown;
  addDisabledAt64: boolean;
  deleteAsked: boolean;
  deleted: unknown;
  // The A/B tab: the sessions offered as B against the race A, the setup_compare parameters,
  // the cards, the chart's dots per side and the changed parameters' rows.
  offeredB: string[];
  compared: unknown;
  cards: string[];
  dots: { a: number; b: number };
  dotTitle: string;
  changedParameters: string[];
  screenshots: string[];
  consoleErrors: string[];
}

const settingsFor = (game: string) => JSON.stringify({ wizardDone: true, termsAccepted: 2, tourDone: 1, game, gameAuto: false, language: "en" });

export const kStintsAnswer: unknown = JSON.parse(readFileSync(new URL("../fixtures/stints/pit_in_lap.json", import.meta.url), "utf8"));

export const kToolsSession = {
  id: "s-suzuka",
  title: "Practice",
  notes: "",
  startedMs: Date.UTC(2026, 11, 20, 18, 0),
  endedMs: Date.UTC(2026, 11, 20, 18, 30),
  status: "closed",
  source: "live",
  driver: null,
  gameId: "gt7",
  carKey: "c1",
  carName: "Porsche 911 RSR",
  trackKey: "suzuka",
  trackName: "Suzuka Circuit",
  category: "",
  sessionType: "practice",
  laps: 9,
  bestLapMs: 89_600,
  recordingPath: null,
  recordingBytes: null,
  favorite: false,
  excludedFromStats: false,
  fuelUnit: "L",
};

export function toolsAnswers(game: string): Record<string, unknown> {
  return {
    load_app_settings: settingsFor(game),
    list_sessions: [{ ...kToolsSession, gameId: game }],
    session_stints: kStintsAnswer,
    session_metadata: null,
    save_app_settings: null,
    setup_library: [kSavedSetup],
    session_setup: null,
    setup_save: { id: "new" },
    setup_delete: null,
    setup_comparison_sessions: kCompareCandidates,
    setup_compare: kComparison,
  };
}

const candidate = (sessionId: string, title: string, setupName: string, sessionType: string) => ({
  sessionId,
  title,
  setupName,
  carName: "Porsche 911 RSR",
  trackName: "Suzuka Circuit",
  startedMs: Date.UTC(2026, 11, 20, 18, 0),
  gameId: "gt7",
  carKey: "c1",
  trackKey: "suzuka",
  sessionType,
});

// Two races and a practice of the same car and track: the practice is never offered against a race.
export const kCompareCandidates = {
  sessions: [
    candidate("s-race-1", "Sunday race", "Suzuka base", "race"),
    candidate("s-race-2", "Monday race", "Stiffer rear", "race"),
    candidate("s-practice", "Warm-up", "Suzuka base", "practice"),
  ],
  truncated: false,
};

const lap = (number: number, timeMs: number) => ({ lapId: number, number, timeMs });
const compareSide = (id: string, title: string, setupName: string, laps: { lapId: number; number: number; timeMs: number }[], springFront: number) => ({
  setup: { id: `setup-${id}`, name: setupName, parameters: [{ key: "gt7.springFront", value: springFront, unit: "Hz" }] },
  session: { id, title, carName: "Porsche 911 RSR", trackName: "Suzuka Circuit", sessionType: "race", status: "closed" },
  eligibleLaps: laps.length,
  totalLaps: laps.length + 2,
  unknownPitLaps: 0,
  exclusions: { pit: 1, outLap: 1 },
  truncated: false,
  traceLimited: false,
  bestLapMs: Math.min(...laps.map((entry) => entry.timeMs)),
  averageMs: laps.reduce((sum, entry) => sum + entry.timeMs, 0) / laps.length,
  medianMs: laps[Math.floor(laps.length / 2)]?.timeMs ?? null,
  consistencyMs: laps.length > 1 ? 412 : null,
  laps,
});

// A with three eligible laps, B with one (so B's card carries the small-sample hint and the
// back end gives no delta).
export const kComparison = {
  a: compareSide("s-race-1", "Sunday race", "Suzuka base", [lap(2, 90_412), lap(3, 89_876), lap(4, 90_104)], 2.62),
  b: compareSide("s-race-2", "Monday race", "Stiffer rear", [lap(2, 89_650)], 2.7),
  delta: { bestLapMs: null, averageMs: null, medianMs: null, consistencyMs: null },
  differences: [{ key: "gt7.springFront", a: { value: 2.62, unit: "Hz" }, b: { value: 2.7, unit: "Hz" }, delta: 0.08000000000000007 }],
};

export const kSavedSetup = {
  id: "setup-1",
  name: "Suzuka base",
  notes: "Stiffer rear",
  gameId: "gt7",
  carKey: "c1",
  carName: "Porsche 911 RSR",
  trackKey: "",
  trackName: "",
  createdMs: Date.UTC(2026, 11, 20),
  parameters: [{ key: "gt7.springFront", value: 2.62, unit: "Hz" }],
};

export const kF1Setup = JSON.stringify([
  { key: "frontWing", value: 30 },
  { key: "rearWing", value: 24 },
  { key: "tyrePressureFL", value: 24.2 },
  { key: "tyrePressureFR", value: 24.0 },
]);

const calls = (page: Page, method: string) => page.evaluate((name) => window.__fakeBridge.calls.filter((call) => call.method === name), method) as Promise<FakeBridgeRecord[]>;

async function shoot(page: Page, name: string, list: string[]): Promise<void> {
  const path = screenshotPath(name);
  await mkdir(dirname(path), { recursive: true });
  await page.screenshot({ path: path as `${string}.png`, fullPage: true });
  list.push(path);
}

export async function openToolsPage(page: Page, origin: string, game: string): Promise<void> {
  await page.evaluateOnNewDocument(installFakeBridge, toolsAnswers(game));
  await page.goto(`${origin}/`);
  await page.waitForSelector('[data-tour="nav-tools"]', { timeout: 15_000 });
  await page.evaluate(() => (document.querySelector('[data-tour="nav-tools"]') as HTMLElement).click());
  await page.waitForSelector('[data-page="tools"]', { timeout: 15_000 });
}

const pageText = (page: Page) => page.$eval('[data-page="tools"]', (node) => (node as HTMLElement).innerText);

export async function probeTools(dist: string): Promise<ToolsReport> {
  const site = await startStaticServer(dist, cspHeader("release"));
  const chromium = await launchChromium();
  const consoleErrors: string[] = [];
  const screenshots: string[] = [];
  const texts: Record<string, string> = {};
  let f1InGame = false;
  let f1Changed = 0;
  let pitLine = "";
  let savedManual: unknown = null;
  let librarySaved: unknown = null;
  let addDisabledAt64 = false;
  let deleteAsked = false;
  let deleted: unknown = null;
  let offeredB: string[] = [];
  let compared: unknown = null;
  let cards: string[] = [];
  let dots = { a: 0, b: 0 };
  let dotTitle = "";
  let changedParameters: string[] = [];
  try {
    for (const game of ["gt7", "f1", "forza", "fh", "acc"]) {
      const page = await chromium.browser.newPage();
      await page.setViewport({ width: 1400, height: 1000 });
      page.on("console", (message) => {
        if (message.type() === "error") consoleErrors.push(`${game}: ${message.text()}`);
      });
      page.on("pageerror", (error) => consoleErrors.push(`${game}: ${String(error)}`));
      await openToolsPage(page, site.origin, game);
      if (game === "f1") {
        await page.evaluate((text) => window.__fakeBridge.push({ t: "meta", d: { "car.setup": text } }), kF1Setup);
        f1InGame = Boolean(await until("the in-game column", () => page.evaluate(() => (document.body.innerText.includes("In the game now") ? true : undefined))));
        f1Changed = await page.$$eval('[data-changed="true"]', (list) => list.length);
      }
      if (game === "gt7") {
        pitLine = String(
          await until("the measured pit line", () => page.$eval('[data-strategy="pit-line"]', (node) => (node as HTMLElement).innerText || undefined).catch(() => undefined)),
        );
        await page.click('[data-action="use-measured"]');
        await until("the save button", () => page.$('[data-action="save-pit"]').then((button) => button ?? undefined));
        await page.click('[data-action="save-pit"]');
        savedManual = await until("the saved settings", async () => {
          for (const call of (await calls(page, "save_app_settings")).reverse()) {
            const json = (call.params as { json?: string }).json;
            const stored = json ? (JSON.parse(json) as { pitLossManual?: unknown[] }) : {};
            if (stored.pitLossManual && stored.pitLossManual.length > 0) return stored.pitLossManual;
          }
          return undefined;
        });
      }
      texts[game] = await pageText(page);
      if (game === "gt7") {
        await shoot(page, "tools-gt7", screenshots);
        await page.click('[data-tab-button="setups"]');
        await page.waitForSelector('[name="library-source"]');
        await page.select('[name="library-source"]', kToolsSession.id);
        await page.type('[name="setup-name"]', "Wet");
        await page.type('[name="parameter-1"]', "gt7.springFront");
        await page.type('[name="value-1"]', "2,5");
        await page.type('[name="unit-1"]', "Hz");
        await page.click('[data-action="save-setup"]');
        librarySaved = await until("setup_save", async () => (await calls(page, "setup_save"))[0]?.params);
        await until("the cleared form", () => page.$eval('[name="setup-name"]', (field) => ((field as HTMLInputElement).value === "" ? true : undefined)));
        await page.select('[name="library-source"]', kToolsSession.id);
        for (let rows = 1; rows < 64; ++rows) await page.click('[data-action="add-parameter"]');
        addDisabledAt64 = await page.$eval('[data-action="add-parameter"]', (button) => (button as HTMLButtonElement).disabled);
        await page.click('[data-action="delete-setup"]');
        deleteAsked = (await page.$('[data-library="confirm-delete"]')) !== null && (await calls(page, "setup_delete")).length === 0;
        await shoot(page, "tools-library", screenshots);
        await page.click('[data-action="confirm-delete-setup"]');
        deleted = await until("setup_delete", async () => (await calls(page, "setup_delete"))[0]?.params);

        await page.click('[data-tab-button="comparison"]');
        await page.waitForSelector('[name="compare-a"] option[value="s-race-1"]');
        await page.select('[name="compare-a"]', "s-race-1");
        offeredB = await page.$$eval('[name="compare-b"] option', (list) => list.map((option) => (option as HTMLOptionElement).value).filter((value) => value !== ""));
        await page.select('[name="compare-b"]', "s-race-2");
        compared = await until("setup_compare", async () => (await calls(page, "setup_compare"))[0]?.params);
        await page.waitForSelector('[data-compare="chart"] circle');
        cards = await page.$$eval("[data-compare-card]", (list) => list.map((card) => (card as HTMLElement).innerText));
        dots = await page.evaluate(() => ({ a: document.querySelectorAll('circle[data-dot="A"]').length, b: document.querySelectorAll('circle[data-dot="B"]').length }));
        dotTitle = await page.$eval('circle[data-dot="B"] title', (title) => title.textContent ?? "");
        await page.click('[data-compare="lap-fold"] summary');
        changedParameters = await page.$$eval('[data-table="compare-parameters"] tbody tr', (list) => list.map((row) => (row as HTMLElement).innerText));
        texts.comparison = await pageText(page);
        await shoot(page, "tools-comparison", screenshots);
        await page.close();
        continue;
      }
      await shoot(page, `tools-${game}`, screenshots);
      await page.close();
    }
  } finally {
    await chromium.close();
    await site.close();
  }
  return {
    texts,
    f1InGame,
    f1Changed,
    pitLine,
    savedManual,
    librarySaved,
    addDisabledAt64,
    deleteAsked,
    deleted,
    offeredB,
    compared,
    cards,
    dots,
    dotTitle,
    changedParameters,
    screenshots,
    consoleErrors,
  };
}
