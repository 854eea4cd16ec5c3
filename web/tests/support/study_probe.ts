// The lap study on the release page in the fake desktop shell, answered with the back end's
// own answers: "See on the track" on a stored lap, the friend's session's compare entry, Space,
// Page Down, the workbench editor and a narrow window.
import { mkdir } from "node:fs/promises";
import { dirname } from "node:path";

import type { Page } from "puppeteer-core";

import { launchChromium } from "./chromium";
import { type FakeBridgeRecord, installFakeBridge } from "./fake_bridge";
import { cspHeader } from "./policy";
import { screenshotPath } from "./policy_probe";
import { openSessionsPage, sessionAnswers } from "./sessions_probe";
import { kOwnAnalyses, kOwnLaps, kOwnTrace, kStudySessions, kTrackMap } from "./study_answers";
import { startStaticServer } from "./static_server";
import { sleep, until } from "./waiting";

export interface StudyReport {
  singleLap: boolean;
  twoLaps: boolean;
  labelAdvances: boolean;
  corners: number;
  focusedCorner: number | null;
  mapZoomed: boolean;
  benchSaved: boolean;
  mapDrawn: boolean;
  chartDrawn: boolean;
  narrowStacked: boolean;
  // The map's line legend and the learned outline's source badge are shown.
  mapLegend: boolean;
  mapSource: string | null;
  // The chart's zoom tool zooms and brings its scroll bar.
  chartZoomed: boolean;
  minimapZoom: number;
  // In the editor: the new panel's south-east handle dragged 100 px right saves a wider panel,
  // and the layers tab lists every panel front to back.
  editorResized: boolean;
  layers: string[];
  screenshots: string[];
  consoleErrors: string[];
}

export function studyAnswers(): Record<string, unknown> {
  return {
    ...sessionAnswers(),
    query_sessions: kStudySessions,
    list_sessions: kStudySessions.items,
    list_laps: kOwnLaps,
    lap_analyses: kOwnAnalyses,
    lap_trace: kOwnTrace,
    track_map: kTrackMap,
    save_app_settings: null,
  };
}

const calls = (page: Page, method: string) => page.evaluate((name) => window.__fakeBridge.calls.filter((call) => call.method === name), method) as Promise<FakeBridgeRecord[]>;

async function shoot(page: Page, name: string, list: string[]): Promise<void> {
  const path = screenshotPath(name);
  await mkdir(dirname(path), { recursive: true });
  await page.screenshot({ path: path as `${string}.png`, fullPage: true });
  list.push(path);
}

// Whether a canvas holds any pixel that is not fully transparent.
const drawn = (page: Page, selector: string) =>
  page.$eval(selector, (canvas) => {
    const c = canvas as HTMLCanvasElement;
    const data = c.getContext("2d")?.getImageData(0, 0, c.width, c.height).data;
    if (!data) return false;
    for (let i = 3; i < data.length; i += 4) if ((data[i] as number) > 0) return true;
    return false;
  });

const label = (page: Page) => page.$eval('[data-study="label"]', (element) => element.textContent ?? "");

export async function probeStudy(dist: string): Promise<StudyReport> {
  const site = await startStaticServer(dist, cspHeader("release"));
  const chromium = await launchChromium();
  const consoleErrors: string[] = [];
  const screenshots: string[] = [];
  try {
    const page = await chromium.browser.newPage();
    await page.setViewport({ width: 1400, height: 1000 });
    page.on("console", (message) => {
      if (message.type() === "error") consoleErrors.push(message.text());
    });
    page.on("pageerror", (error) => consoleErrors.push(String(error)));
    await page.evaluateOnNewDocument(installFakeBridge, studyAnswers());
    await openSessionsPage(page, site.origin);
    await page.waitForSelector("tr[data-session]", { timeout: 15_000 });

    // "See on the track" on the first own session's first lap.
    await page.click('tr[data-session] [data-action="expand"]');
    await page.waitForSelector('.sessions-expanded tr[data-lap] [data-action="see-lap"]');
    await page.click('.sessions-expanded tr[data-lap] [data-action="see-lap"]');
    await page.waitForSelector('[data-study="view"] canvas[data-study="map"]', { timeout: 15_000 });
    await sleep(300);
    const singleLap = (await page.$eval('[data-study="view"]', (view) => view.getAttribute("data-single"))) === "true";
    const mapDrawn = await drawn(page, 'canvas[data-study="map"]');
    const chartDrawn = await drawn(page, 'canvas[data-study="chart"]');
    const corners = await page.$$eval('[data-study="corners"] [data-corner]', (list) => list.length);
    const mapLegend = (await page.$('[data-study="map-legend"]')) !== null;
    const mapSource = await page.$eval('[data-study="map-source"]', (badge) => badge.getAttribute("data-quality")).catch(() => null);
    await page.click('[data-action="chart-zoom-in"]');
    await page.waitForSelector('[data-study="chart-scroll"]', { timeout: 5_000 });
    const chartZoomed = (await page.$eval('canvas[data-study="chart"]', (canvas) => canvas.getAttribute("data-window"))) !== "0.0000-1.0000";
    await page.click('[data-action="chart-all"]');
    await shoot(page, "study-one-lap", screenshots);
    // A press on the minimap centres the main map there at a zoom of at least 3.
    await page.click('canvas[data-study="minimap"]');
    const minimapZoom = await until("the main map zoomed from the minimap", async () => {
      const zoom = Number(await page.$eval('canvas[data-study="map"]', (canvas) => canvas.getAttribute("data-zoom")));
      return zoom >= 3 ? zoom : undefined;
    }).catch(() => 0);
    await page.click('[data-action="fit"]');

    // Space plays: the label moves on.
    const before = await label(page);
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    await page.keyboard.press("Space");
    await sleep(600);
    await page.keyboard.press("Space");
    const labelAdvances = (await label(page)) !== before;

    // Page Down: the next corner is focused and the map zooms onto it.
    await page.keyboard.press("Home");
    await page.keyboard.press("PageDown");
    await page.waitForSelector('[data-study="corners"][data-focused]');
    await sleep(300);
    const focusedCorner = Number(await page.$eval('[data-study="corners"]', (strip) => strip.getAttribute("data-focused")));
    const mapZoomed = Number(await page.$eval('canvas[data-study="map"]', (canvas) => canvas.getAttribute("data-zoom"))) > 1;
    await shoot(page, "study-focused-corner", screenshots);

    // The workbench editor adds a panel and saves it to `trackBench`.
    await page.click('[data-action="edit-bench"]');
    await page.waitForSelector('[data-study="editor"]');
    const savesBefore = (await calls(page, "save_app_settings")).length;
    await page.click('[data-add="gg"] [data-action="add-panel"]');
    const benchSaved = await until("the saved workbench", async () => {
      const saves = await calls(page, "save_app_settings");
      const last = saves.at(-1)?.params as { json?: string } | undefined;
      if (saves.length <= savesBefore || !last?.json) return undefined;
      const bench = (JSON.parse(last.json) as { trackBench?: { id: string }[] }).trackBench ?? [];
      return bench.some((panel) => panel.id === "gg2") ? true : undefined;
    });
    const widthOf = async (id: string) => {
      const saves = await calls(page, "save_app_settings");
      const last = saves.at(-1)?.params as { json?: string } | undefined;
      return ((JSON.parse(last?.json ?? "{}") as { trackBench?: { id: string; w: number }[] }).trackBench ?? []).find((panel) => panel.id === id)?.w ?? 0;
    };
    const widthBefore = await widthOf("gg2");
    const handle = await page.$('[data-panel="gg2"] [data-handle="se"]');
    // The mouse reaches only what the viewport shows: the analysis page's tabs and lap picker
    // above the study put the new panel's handle below it.
    await handle?.scrollIntoView();
    const box = await handle?.boundingBox();
    let editorResized = false;
    if (box) {
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.down();
      await page.mouse.move(box.x + 60, box.y + 5, { steps: 4 });
      await page.mouse.move(box.x + 100, box.y + 5, { steps: 4 });
      await page.mouse.up();
      editorResized = (await until("the resized panel", async () => ((await widthOf("gg2")) > widthBefore ? true : undefined)).catch(() => false)) === true;
    }
    await page.click('[data-tab="layers"]');
    const layers = await page.$$eval('[data-study="layers"] [data-layer]', (list) => list.map((item) => item.getAttribute("data-layer") ?? ""));
    await shoot(page, "study-editor", screenshots);
    await page.click('[data-action="done"]');

    // The friend's session's compare entry: two laps.
    await page.evaluate(() => (document.querySelector('[data-tour="nav-sessions"]') as HTMLElement).click());
    await page.waitForSelector("tr[data-session]");
    const friendRow = await page.$$eval("tr[data-session]", (rows) => rows.findIndex((row) => row.textContent?.includes("Guest 2")));
    const compareButtons = await page.$$('tr[data-session] [data-action="compare"]');
    await compareButtons[friendRow]?.click();
    await page.waitForSelector('[data-study="view"][data-single="false"]', { timeout: 15_000 });
    await sleep(300);
    const twoLaps = (await page.$$('[data-study="card-b"]')).length === 1;
    await shoot(page, "study-two-laps", screenshots);

    await page.setViewport({ width: 700, height: 900 });
    await sleep(300);
    const narrowStacked = (await page.$eval('[data-study="bench"]', (bench) => bench.getAttribute("data-stacked"))) === "true";
    await shoot(page, "study-narrow", screenshots);
    return {
      singleLap,
      twoLaps,
      labelAdvances,
      corners,
      focusedCorner,
      mapZoomed,
      benchSaved,
      mapDrawn,
      chartDrawn,
      narrowStacked,
      mapLegend,
      mapSource,
      chartZoomed,
      minimapZoom,
      editorResized,
      layers,
      screenshots,
      consoleErrors,
    };
  } finally {
    await chromium.close();
    await site.close();
  }
}
