// The Analysis page on the release page in the fake desktop shell, answered with the back
// end's own answers: each tab, the comparison's automatic partner, a chart click seeking the
// study, and a training goal's status saved.
import { mkdir } from "node:fs/promises";
import { dirname } from "node:path";

import type { Page } from "puppeteer-core";

import { analysisAnswers } from "./analysis_answers";
import { launchChromium } from "./chromium";
import { type FakeBridgeRecord, installFakeBridge } from "./fake_bridge";
import { cspHeader } from "./policy";
import { screenshotPath } from "./policy_probe";
import { startStaticServer } from "./static_server";
import { sleep, until } from "./waiting";

export interface AnalysisReport {
  tabs: number;
  partner: boolean;
  difference: string;
  zonesListed: number;
  chartSeeks: boolean;
  multilapPlots: number;
  // Load sent the request once; a changed lap of slot B hid the comparison without a request,
  // and choosing the frozen lap again showed it.
  multilapFrozen: { requests: number; hidden: boolean; loadOffered: boolean; shownAgain: boolean };
  progressPoints: number;
  goalSaved: boolean;
  goalUpdate: unknown;
  // View section of a goal whose source lap is gone: the message, and the goal still listed.
  sourceMissing: { note: string; goals: number };
  // While following a driver: no status choice, notes field, save or delete; View section stays.
  followingEditors: { status: number; notes: number; save: number; remove: number; view: number };
  screenshots: string[];
  consoleErrors: string[];
}

const calls = (page: Page, method: string) => page.evaluate((name) => window.__fakeBridge.calls.filter((call) => call.method === name), method) as Promise<FakeBridgeRecord[]>;

async function shoot(page: Page, name: string, list: string[]): Promise<void> {
  const path = screenshotPath(name);
  await mkdir(dirname(path), { recursive: true });
  await page.screenshot({ path: path as `${string}.png`, fullPage: true });
  list.push(path);
}

const openTab = (page: Page, tab: string) => page.click(`[data-page="analysis"] [data-tab="${tab}"]`);

// `answers` replaces the captured answers by method (the outside check's own captures).
export async function probeAnalysis(dist: string, answers: Record<string, unknown> = {}): Promise<AnalysisReport> {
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
    await page.evaluateOnNewDocument(installFakeBridge, { ...analysisAnswers(), ...answers });
    await page.goto(`${site.origin}/`);
    await page.waitForSelector('[data-tour="nav-analysis"]', { timeout: 15_000 });
    await page.evaluate(() => (document.querySelector('[data-tour="nav-analysis"]') as HTMLElement).click());
    await page.waitForSelector('[data-page="analysis"] [role="tablist"]', { timeout: 15_000 });
    const tabs = await page.$$eval('[data-page="analysis"] [role="tab"]', (list) => list.length);

    // One lap: the first own session's best lap in the study.
    await page.waitForSelector('[data-tab-body="lap"] [data-study="view"]', { timeout: 15_000 });
    await sleep(300);
    await shoot(page, "analysis-one-lap", screenshots);

    // Compare laps: B becomes the newest other session of the same car and track.
    await openTab(page, "compare");
    await page.waitForSelector('[data-tile="difference"] [data-value="difference"]', { timeout: 15_000 });
    const partner = await page.$eval('[data-picker="b"] [data-choice="session"]', (select) => (select as HTMLSelectElement).value !== "");
    const difference = await page.$eval('[data-tile="difference"] [data-value="difference"]', (value) => value.textContent ?? "");
    const zonesListed = await page.$$eval('[data-part="won"] li[data-zone]', (list) => list.length);
    await page.waitForSelector('[data-tab-body="compare"] [data-study="view"]', { timeout: 15_000 });
    await sleep(300);
    const label = () => page.$eval('[data-tab-body="compare"] [data-study="label"]', (element) => element.textContent ?? "");
    const before = await label();
    const chart = await page.$('[data-part="compare-chart"] svg');
    const box = await chart?.boundingBox();
    // The element's own click scrolls it into view first.
    if (box) await chart?.click({ offset: { x: box.width * 0.6, y: box.height / 2 } });
    const chartSeeks = await until("the study sought from the chart", async () => ((await label()) !== before ? true : undefined), 5_000).catch(() => false);
    await shoot(page, "analysis-compare", screenshots);

    // Session report: the block of the first row.
    await openTab(page, "report");
    await page.waitForSelector('[data-tab-body="report"] [data-block="session-analysis"]', { timeout: 15_000 });
    await sleep(300);
    await shoot(page, "analysis-report", screenshots);

    let multilapPlots = 0;
    const multilapFrozen = { requests: 0, hidden: false, loadOffered: false, shownAgain: false };
    let progressPoints = 0;
    await openTab(page, "multilap");
    if (await page.$('[data-tab-body="multilap"]')) {
      await page.waitForSelector('[data-tab-body="multilap"] [data-slot="A"] [data-choice="session"] option:nth-child(2)', { timeout: 15_000 });
      const pickSlot = async (letter: string, index: number) => {
        const value = await page.$eval(`[data-slot="${letter}"] [data-choice="session"]`, (select, at) => (select as HTMLSelectElement).options[at as number]?.value ?? "", index);
        await page.select(`[data-slot="${letter}"] [data-choice="session"]`, value);
        await page.waitForSelector(`[data-slot="${letter}"] [data-choice="lap"] option:nth-child(2)`, { timeout: 10_000 });
        const lap = await page.$eval(`[data-slot="${letter}"] [data-choice="lap"]`, (select, at) => (select as HTMLSelectElement).options[at as number]?.value ?? "", index);
        await page.select(`[data-slot="${letter}"] [data-choice="lap"]`, lap);
      };
      await pickSlot("A", 1);
      await pickSlot("B", 2);
      await page.click('[data-action="multilap-load"]');
      await page.waitForSelector('[data-multilap="plot"]', { timeout: 15_000 });
      multilapPlots = await page.$$eval('[data-multilap="plot"]', (list) => list.length);
      await shoot(page, "analysis-multilap", screenshots);
      const frozenLap = await page.$eval('[data-slot="B"] [data-choice="lap"]', (select) => (select as HTMLSelectElement).value);
      const otherLap = await page.$eval('[data-slot="B"] [data-choice="lap"]', (select) => (select as HTMLSelectElement).options[1]?.value ?? "");
      await page.select('[data-slot="B"] [data-choice="lap"]', otherLap);
      multilapFrozen.hidden = await until("the comparison hidden", async () => ((await page.$('[data-multilap="comparison"]')) === null ? true : undefined), 5_000).catch(
        () => false,
      );
      multilapFrozen.loadOffered = await page.$eval('[data-action="multilap-load"]', (button) => !(button as HTMLButtonElement).disabled);
      await page.select('[data-slot="B"] [data-choice="lap"]', frozenLap);
      multilapFrozen.shownAgain = await until("the comparison shown again", async () => ((await page.$('[data-multilap="plot"]')) !== null ? true : undefined), 5_000).catch(
        () => false,
      );
      multilapFrozen.requests = (await calls(page, "multilap_compare")).length;
    }
    // Progress: the two sessions' best laps plotted.
    await openTab(page, "progress");
    await page.waitForSelector('[data-tab-body="progress"] [data-progress="chart"] circle', { timeout: 15_000 });
    progressPoints = await page.$$eval('[data-tab-body="progress"] > [data-progress="chart"] circle', (list) => list.length);
    await sleep(300);
    await shoot(page, "analysis-progress", screenshots);

    // Training: the goal's status changed and saved.
    await openTab(page, "training");
    await page.waitForSelector('[data-goal="goal-1"] [data-goal="status"]', { timeout: 15_000 });
    await page.select('[data-goal="goal-1"] [data-goal="status"]', "practicing");
    await page.click('[data-goal="goal-1"] [data-action="save-goal"]');
    const goalUpdate = await until("the goal's update", async () => (await calls(page, "training_goal_update"))[0]?.params);
    const goalSaved = await until("the saved badge", async () => {
      const badge = await page.$eval('[data-goal="goal-1"] [data-goal="badge"]', (b) => b.textContent ?? "");
      return badge === "Practicing" ? true : undefined;
    }).catch(() => false);
    await shoot(page, "analysis-training", screenshots);
    await page.click('[data-goal="goal-1"] [data-action="view-section"]');
    const note = await until("the source-missing note", async () => {
      const text = await page.$eval('[data-goal="goal-1"] [data-goal="note"]', (n) => n.textContent ?? "").catch(() => "");
      return text.includes("no longer") ? text : undefined;
    }).catch(() => "");
    const sourceMissing = { note, goals: await page.$$eval('[data-goal] [data-goal="badge"]', (list) => list.length) };

    // Following a driver: the goals reload read-only.
    await page.evaluate(
      (message) => window.__fakeBridge.push(message),
      JSON.stringify({ t: "remote", d: { role: "engineer", state: "connected", driver: "Ana", path: "direct" } }),
    );
    await page.waitForFunction(() => document.querySelector('[data-goal="goal-1"] [data-goal="status"]') === null, { timeout: 10_000 }).catch(() => undefined);
    await page.waitForSelector('[data-goal="goal-1"] [data-action="view-section"]', { timeout: 10_000 }).catch(() => undefined);
    const count = (selector: string) => page.$$eval(`[data-goal="goal-1"] ${selector}`, (list) => list.length);
    const followingEditors = {
      status: await count('[data-goal="status"]'),
      notes: await count('[data-goal="notes"]'),
      save: await count('[data-action="save-goal"]'),
      remove: await count('[data-action="delete-goal"]'),
      view: await count('[data-action="view-section"]'),
    };
    await shoot(page, "analysis-training-following", screenshots);
    return {
      tabs,
      partner,
      difference,
      zonesListed,
      chartSeeks,
      multilapPlots,
      multilapFrozen,
      progressPoints,
      goalSaved,
      goalUpdate,
      sourceMissing,
      followingEditors,
      screenshots,
      consoleErrors,
    };
  } finally {
    await chromium.close();
    await site.close();
  }
}
