// The session analysis block and the expanded row's panels on the release page in the fake
// desktop shell, answered with the back end's own answers: the block's three views, guided
// coaching, the report export, the race history and a named reference saved and listed.
import { mkdir } from "node:fs/promises";
import { dirname } from "node:path";

import type { Page } from "puppeteer-core";

import { launchChromium } from "./chromium";
import { type FakeBridgeRecord, installFakeBridge } from "./fake_bridge";
import { cspHeader } from "./policy";
import { screenshotPath } from "./policy_probe";
import {
  kGoalLimit,
  kLapAnalyses,
  kRaceHistory,
  kReportLaps,
  kReportSessionId,
  kReportSessions,
  kReportTrace,
  kReportTrackMap,
  kSessionReport,
  kSessionStints,
} from "./report_answers";
import { openSessionsPage } from "./sessions_probe";
import { startStaticServer } from "./static_server";
import { sleep, until } from "./waiting";

export interface ReportProbe {
  views: number;
  opportunities: number;
  noOpportunityBanner: boolean;
  exportName: string;
  exportFirstLine: string;
  raceHistory: boolean;
  referenceSaved: boolean;
  stints: boolean;
  chart: boolean;
  saveExerciseText: string | null;
  savedReference: unknown;
  screenshots: string[];
  consoleErrors: string[];
}

export interface ReportProbeOptions {
  // Another `session_report` answer than the captured one.
  report?: unknown;
  // Refuse `training_goal_create` with the goal limit.
  goalLimit?: boolean;
  // Screenshot names get this suffix.
  tag?: string;
  // Answers by method over the captured ones (an outside check's own captures).
  answers?: Record<string, unknown>;
}

const kSettings = JSON.stringify({ wizardDone: true, termsAccepted: 2, tourDone: 1, game: "gt7", gameAuto: false, language: "en" });

export function reportAnswers(options: ReportProbeOptions = {}): Record<string, unknown> {
  return {
    load_app_settings: kSettings,
    query_sessions: kReportSessions,
    session_catalog: [],
    storage_info: { recordingsBytes: 0 },
    session_metadata: null,
    list_laps: kReportLaps,
    session_report: options.report ?? kSessionReport,
    lap_analyses: kLapAnalyses,
    lap_trace: kReportTrace,
    track_map: kReportTrackMap,
    session_stints: kSessionStints,
    session_race_history: kRaceHistory,
    reference_laps: [],
    save_reference_lap: { id: "ref-1" },
    save_text_file: { saved: true },
    training_goal_create: { id: "goal-1" },
    ...(options.goalLimit ? { __refuse: { training_goal_create: kGoalLimit } } : {}),
    ...options.answers,
  };
}

// The first row of the `query_sessions` answer the probe is given.
function firstSessionId(answers: Record<string, unknown>): string {
  const page = answers.query_sessions as { items?: { id?: unknown }[] } | undefined;
  const id = page?.items?.[0]?.id;
  return typeof id === "string" ? id : kReportSessionId;
}

const calls = (page: Page, method: string) => page.evaluate((name) => window.__fakeBridge.calls.filter((call) => call.method === name), method) as Promise<FakeBridgeRecord[]>;

async function shoot(page: Page, name: string, list: string[]): Promise<void> {
  const path = screenshotPath(name);
  await mkdir(dirname(path), { recursive: true });
  await page.screenshot({ path: path as `${string}.png`, fullPage: true });
  list.push(path);
}

async function shootPart(page: Page, selector: string, name: string, list: string[]): Promise<void> {
  const element = await page.$(selector);
  if (!element) throw new Error(`${selector} is not on the page`);
  const path = screenshotPath(name);
  await mkdir(dirname(path), { recursive: true });
  await element.screenshot({ path: path as `${string}.png` });
  list.push(path);
}

const kBlock = '[data-block="session-analysis"]';

export async function probeReport(dist: string, options: ReportProbeOptions = {}): Promise<ReportProbe> {
  const site = await startStaticServer(dist, cspHeader("release"));
  const chromium = await launchChromium();
  const consoleErrors: string[] = [];
  const screenshots: string[] = [];
  const tag = options.tag ?? "";
  try {
    const page = await chromium.browser.newPage();
    // Tall enough that each part's screenshot fits the viewport.
    await page.setViewport({ width: 1400, height: 2600 });
    page.on("console", (message) => {
      if (message.type() === "error") consoleErrors.push(message.text());
    });
    page.on("pageerror", (error) => consoleErrors.push(String(error)));
    const answers = reportAnswers(options);
    const sessionId = firstSessionId(answers);
    await page.evaluateOnNewDocument(installFakeBridge, answers);
    await openSessionsPage(page, site.origin);
    await page.waitForSelector(`tr[data-session="${sessionId}"]`, { timeout: 15_000 });
    await page.click(`tr[data-session="${sessionId}"] [data-action="expand"]`);
    await page.waitForSelector(`${kBlock} [data-view="report"]`, { timeout: 15_000 });
    await page.waitForSelector(`${kBlock} [data-part="study"] canvas, ${kBlock} [data-study="no-trace"]`, { timeout: 15_000 });
    await sleep(300);
    const views = await page.$$eval(`${kBlock} [data-view-choice]`, (list) => list.length);
    const opportunities = await page.$$eval(`${kBlock} [data-opportunity]`, (list) => list.length);
    const noOpportunityBanner = (await page.$(`${kBlock} [data-state="no-opportunities"]`)) !== null;
    await shootPart(page, kBlock, `report-view${tag}`, screenshots);

    let saveExerciseText: string | null = null;
    if (opportunities > 0) {
      await page.click(`${kBlock} [data-action="save-exercise"]`);
      saveExerciseText = await until("the save outcome", () =>
        page.evaluate((block) => {
          const state = document.querySelector(`${block} [data-save]`)?.getAttribute("data-save");
          if (state === "saving" || state === "idle") return undefined;
          return document.querySelector(`${block} [data-line="save-failure"]`)?.textContent ?? document.querySelector(`${block} [data-save] button`)?.textContent ?? "";
        }, kBlock),
      );
      await shootPart(page, `${kBlock} [data-opportunity]`, `report-coaching${tag}`, screenshots);
    }

    // "Export report": the file name and the text reach the shell's save dialog.
    await page.click(`${kBlock} [data-action="export-report"]`);
    const save = (await until("the report save", async () => (await calls(page, "save_text_file"))[0]?.params)) as { defaultName?: string; content?: string };
    const exportName = save.defaultName ?? "";
    const exportFirstLine = (save.content ?? "").split("\n")[0] ?? "";

    // The detailed analysis with its zones table.
    await page.click(`${kBlock} [data-mode-choice="detailed"]`);
    await page.waitForSelector(`${kBlock} [data-part="zones"]`);
    await shootPart(page, kBlock, `report-detailed${tag}`, screenshots);

    await page.click(`${kBlock} [data-view-choice="laps"]`);
    const chart = await until("the lap chart", () => page.$(`${kBlock} [data-part="chart"] polyline`).then((found) => (found ? true : undefined)));
    await shootPart(page, kBlock, `report-laps${tag}`, screenshots);

    await page.click(`${kBlock} [data-view-choice="stints"]`);
    const stints = await until("the stints", () => page.$(`${kBlock} .stints-card`).then((found) => (found ? true : undefined)));
    await page.evaluate((block) => document.querySelector(`${block} .stints-card details`)?.setAttribute("open", ""), kBlock);
    await shootPart(page, kBlock, `report-stints${tag}`, screenshots);

    const raceHistory = await until("the race history", () => page.$('[data-panel="race-history"] [data-part="timeline"]').then((found) => (found ? true : undefined)));
    await shootPart(page, '[data-panel="race-history"]', `race-history${tag}`, screenshots);

    // Save a reference: after the save the list is read again and shows it.
    await page.waitForSelector('[data-panel="references"] [data-state="empty"]');
    await shootPart(page, '[data-panel="references"]', `references-empty${tag}`, screenshots);
    const lap = (answers.list_laps as Record<string, unknown>[])[0] as Record<string, unknown>;
    const row = (answers.query_sessions as { items: Record<string, unknown>[] }).items[0] as Record<string, unknown>;
    await page.evaluate((saved) => window.__fakeBridge.answer("reference_laps", [saved]), {
      ...row,
      id: "ref-1",
      name: "Race pace",
      createdMs: 1,
      sessionId,
      lapId: lap.lapId,
      lap: lap.number,
      timeMs: lap.timeMs,
      driver: "",
      hasTrace: true,
    });
    await page.type('[data-panel="references"] [data-field="reference-name"]', "Race pace");
    await page.click('[data-panel="references"] [data-action="save-reference"]');
    const savedReference = await until("the reference save", async () => (await calls(page, "save_reference_lap"))[0]?.params);
    const referenceSaved = await until("the saved reference", () => page.$('[data-panel="references"] [data-reference="ref-1"]').then((found) => (found ? true : undefined)));
    await shootPart(page, '[data-panel="references"]', `references-saved${tag}`, screenshots);
    await page.evaluate(() => window.scrollTo(0, 0));
    await shoot(page, `report-expanded-row${tag}`, screenshots);
    return {
      views,
      opportunities,
      noOpportunityBanner,
      exportName,
      exportFirstLine,
      raceHistory,
      referenceSaved,
      stints,
      chart,
      saveExerciseText,
      savedReference,
      screenshots,
      consoleErrors,
    };
  } finally {
    await chromium.close();
    await site.close();
  }
}
